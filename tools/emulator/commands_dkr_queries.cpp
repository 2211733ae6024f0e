// The second command set's table and totals queries: the answers the host reshapes into the
// first set's fixed-width tables; and the settings, basic-software versions and NFC-e texts the
// printer answers in the same query.

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "commands.h"
#include "fiscal_memory.h"
#include "fiscal_state.h"
#include "memory_format.h"

namespace emulator {
namespace {

// Data query 99 "36": the payment methods, "n|name|day total|in the coupon|linked" each, the
// amounts in cents.
std::optional<std::string> PaymentTable(CommandContext& context, int, const std::string&) {
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    std::vector<std::string> items;
    for (const auto& m : fiscal.paymentMethods()) {
        int64_t inCoupon = 0;
        for (const auto& p : fiscal.coupon().payments)
            if (p.method == m.number) inCoupon += p.amount;
        items.insert(items.end(), {std::to_string(m.number), m.name,
                                   std::to_string(fiscal.PaymentDayTotal(m.number)),
                                   std::to_string(inCoupon), m.linked ? "1" : "0"});
    }
    return JoinItems(items);
}

// Data queries 13 "0" and 2 "0": the management reports, "n|name" each, then "n|count" each
// (this printer keeps no counts: 0).
std::vector<std::string> ReportNames(const CommandContext& context) {
    std::vector<std::string> names;
    for (const std::string& name : Split(context.state.Get("report_table"), ','))
        names.push_back(DecodeField(Trim(name)));
    return names;
}
std::optional<std::string> ReportNameTable(CommandContext& context, int, const std::string&) {
    std::vector<std::string> items;
    const std::vector<std::string> names = ReportNames(context);
    for (size_t n = 0; n < names.size(); ++n)
        if (!names[n].empty()) items.insert(items.end(), {std::to_string(n + 1), names[n]});
    return JoinItems(items);
}
std::optional<std::string> ReportCountTable(CommandContext& context, int, const std::string&) {
    std::vector<std::string> items;
    const std::vector<std::string> names = ReportNames(context);
    for (size_t n = 0; n < names.size(); ++n)
        if (!names[n].empty()) items.insert(items.end(), {std::to_string(n + 1), "0"});
    return JoinItems(items);
}

// Data query 6 "01": the day's substitution, exempt and not-taxed totals, ICMS then ISSQN.
std::optional<std::string> TaxSummary(CommandContext& context, int, const std::string&) {
    const auto taxes = FiscalState(context.state, PrinterEpochSeconds(context)).DayTaxTotals();
    std::vector<std::string> items;
    for (const char* code : {"F", "I", "N", "FS", "IS", "NS"}) {
        auto it = taxes.find(code);
        items.insert(items.end(),
                     {std::string(code) + "1", std::to_string(it == taxes.end() ? 0 : it->second)});
    }
    return JoinItems(items);
}

// Data query 99 "14": the command log (`command_log`) and its length "%03d", as 0230 gives them.
std::optional<std::string> CommandLog(CommandContext& context, int, const std::string&) {
    const std::string log = context.state.Get("command_log");
    char length[16];
    std::snprintf(length, sizeof length, "%03zu", log.size());
    return JoinItems({log, length});
}

// Data query 99 "37": the basic-software versions the fiscal memory keeps, oldest first: their
// number, then per version its digits without the points, the date DDMMYYYY and the time HHMMSS
// it was recorded.
std::optional<std::string> BasicSoftwareVersions(CommandContext& context, int, const std::string&) {
    std::vector<std::string> entries;
    const FiscalMemory memory(context.state);
    for (const MfRecord& r : memory.records()) {
        if (r.type != kMfBasicSoftware) continue;
        std::string digits = Trim(ByteReader(r.data).Text(8));
        std::erase(digits, '.');
        entries.insert(entries.end(), {digits, DateText(static_cast<uint16_t>(r.day), false),
                                       TimeText(r.seconds, false)});
    }
    std::vector<std::string> items = {std::to_string(entries.size() / 3)};
    items.insert(items.end(), entries.begin(), entries.end());
    return JoinItems(items);
}

// A setting kept as one state key, answered as it is (empty when the printer has none).
DataQueryHandler StateAnswer(const char* key) {
    return [key](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
        return JoinItems({c.state.Get(key)});
    };
}

}  // namespace

void RegisterDkrQueryCommands(CommandTable& table) {
    table.AddDataQuery(99, "14", CommandLog);
    table.AddDataQuery(99, "20", StateAnswer("paper_cut"));
    // The settings the native set answers by 0905 and 0513, from the same keys.
    table.AddDataQuery(99, "05", StateAnswer("chars_per_line"));
    table.AddDataQuery(99, "16", StateAnswer("iss_discount"));
    table.AddDataQuery(99, "37", BasicSoftwareVersions);
    // The NFC-e texts of the last document, as the printer keeps them (none: empty).
    table.AddDataQuery(99, "55", StateAnswer("nfce_xml_55"));
    table.AddDataQuery(99, "57", StateAnswer("nfce_xml_57"));
    table.AddDataQuery(99, "36", PaymentTable);
    table.AddDataQuery(13, "0", ReportNameTable);
    table.AddDataQuery(2, "0", ReportCountTable);
    table.AddDataQuery(6, "01", TaxSummary);
}

}  // namespace emulator
