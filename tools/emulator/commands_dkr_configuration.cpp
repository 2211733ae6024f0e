// The second command set's configuration (group 5), its reduction Z and its intervention mode.
// Each setting lands in the state the data queries and the fiscal commands read, under the keys
// the native configuration uses where both sets have the setting, so a later query (of either
// set) reads what was set. The reduction Z and the clock run the native commands over the same
// fiscal day. While the intervention mode is on, the commands that print a fiscal document or
// report are refused.

#include <cstdio>
#include <string>
#include <vector>

#include "bytes.h"
#include "commands.h"
#include "configuration_tables.h"
#include "fiscal_state.h"

namespace emulator {
namespace {

constexpr uint16_t kRcTaxTableFull = 0x0904;  // "Aliquotas em excesso"

// Positions the second set's configuration commands take (1..30; 0 is the first free one).
constexpr size_t kDkrPositions = 30;

// The request's shape: extension 00 and exactly `count` parameters.
std::optional<DkrResult> Shape(const DkrRequest& request, size_t count) {
    if (request.extension != 0x00) return DkrRefused(kRcInvalidExtension);
    if (request.params.size() == count) return std::nullopt;
    DkrResult result;
    result.status.errorClass = 2;
    result.status.subcode = request.params.size() < count ? 2 : 3;  // missing, in excess
    return result;
}

bool DocumentOpen(CommandContext& context) {
    return FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open;
}

// A position parameter: "0" for the first free position, else 1..kDkrPositions.
std::optional<size_t> Position(PositionTable& table, const std::string& text) {
    auto n = ParseDecimal(Trim(text), kDkrPositions);
    if (!n) return std::nullopt;
    if (*n == 0) return table.FirstFree();
    return static_cast<size_t>(*n);
}

// A row of one of the printer's numbered tables: refused while a coupon is open, when the
// position is not a number or already taken, or when the table is full.
DkrResult PutRow(CommandContext& context, const DkrRequest& request, const char* key,
                 const std::string& entry, uint16_t full) {
    if (DocumentOpen(context)) return DkrRefused(kRcWrongState);
    PositionTable table(context.state, key, kDkrPositions);
    auto position = Position(table, request.params[0]);
    if (!position) return DkrRefused(Trim(request.params[0]) == "0" ? full : kRcNumericField);
    if (table.Taken(*position)) return DkrRefused(kRcWrongState);
    table.Put(*position, entry);
    return DkrResult{};
}

// 51: position, type ("T" ICMS, "S" ISS), rate in hundredths of a percent ("%04d").
DkrResult SetTaxRate(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 3)) return *refused;
    const std::string type = Trim(request.params[1]);
    if (type != "T" && type != "S") return DkrRefused(kRcTaxInvalid);
    auto rate = ParseDecimal(Trim(request.params[2]), 9999);
    if (!rate || Trim(request.params[2]).size() != 4) return DkrRefused(kRcNumericField);
    char entry[8];
    std::snprintf(entry, sizeof entry, "%s%04u", type.c_str(), static_cast<unsigned>(*rate));
    return PutRow(context, request, "tax_table", entry, kRcTaxTableFull);
}

// 54: position, description, linked to a card voucher ("1") or not ("0").
DkrResult SetPaymentMethod(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 3)) return *refused;
    const std::string name = Trim(request.params[1]);
    const std::string linked = Trim(request.params[2]);
    if (name.empty()) return DkrRefused(kRcFieldSize);
    if (linked != "0" && linked != "1") return DkrRefused(kRcBooleanField);
    return PutRow(context, request, "payment_table", EncodeField(name) + (linked == "1" ? "*" : ""),
                  kRcTooManyPayments);
}

// 55 and 56: position and description (55 also a type character the table does not keep).
DkrHandler NamedRow(const char* key, size_t count) {
    return [key, count](CommandContext& context, const DkrRequest& request) {
        if (auto refused = Shape(request, count)) return *refused;
        const std::string name = Trim(request.params[1]);
        if (name.empty()) return DkrRefused(kRcFieldSize);
        return PutRow(context, request, key, EncodeField(name), kRcWrongState);
    };
}

// Commands that keep their parameters as they came, one state key each ("" leaves one out).
DkrHandler Texts(std::vector<const char*> keys) {
    return [keys](CommandContext& context, const DkrRequest& request) {
        if (auto refused = Shape(request, keys.size())) return *refused;
        for (size_t i = 0; i < keys.size(); ++i)
            if (*keys[i] != '\0') context.state.Set(keys[i], request.params[i]);
        return DkrResult{};
    };
}

// 50: daylight saving "1" on, "0" off.
DkrResult DaylightSaving(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 1)) return *refused;
    const std::string state = Trim(request.params[0]);
    if (state != "0" && state != "1") return DkrRefused(kRcBooleanField);
    context.state.SetInt("daylight_saving", state == "1" ? 1 : 0);
    return DkrResult{};
}

// 52 and 53: six switches, each empty (0 or 1 on the host's side), "2" or "3".
DkrResult FinancialSwitches(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 6)) return *refused;
    std::string joined;
    for (const std::string& s : request.params) {
        if (!s.empty() && s != "2" && s != "3") return DkrRefused(kRcNumericField);
        joined += s + ",";
    }
    context.state.Set(request.command == 0x52 ? "financial_enabled" : "financial_disabled",
                      joined.substr(0, joined.size() - 1));
    return DkrResult{};
}

// A native command run over the same state, its refusal passed through as class 16.
DkrResult RunNative(CommandContext& context, uint16_t code, uint16_t extension,
                    std::vector<std::string> params, std::vector<std::string>* data = nullptr) {
    NativeResult result =
        context.table->RunNative(context, NativeCommand(code, extension, std::move(params)));
    if (result.returnCode != kRcOk) return DkrRefused(result.returnCode);
    if (data != nullptr) *data = std::move(result.data);
    return DkrResult{};
}

// 65: date DDMMYYYY, time HHMMSS, and "1" when the time is daylight-saving time.
DkrResult Clock(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 3)) return *refused;
    return RunNative(context, 0x0501, Trim(request.params[2]) == "1" ? 0x0001 : 0x0000,
                     {request.params[0], request.params[1]});
}

// 15: the reduction Z, with the date and time the printer's clock takes (both empty: its own),
// and a mode not kept. The answer's item is the new CRZ.
DkrResult ReductionZ(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 3)) return *refused;
    const std::string date = Trim(request.params[0]);
    const std::string time = Trim(request.params[1]);
    const bool setsClock = !date.empty() || !time.empty();
    return KeepingClosedDayTotalisers(context, [&] {
        std::vector<std::string> data;
        DkrResult result = RunNative(
            context, 0x0801, setsClock ? 0x0001 : 0x0000,
            setsClock ? std::vector<std::string>{date, time} : std::vector<std::string>{}, &data);
        if (result.status.errorClass == 0) result.data = JoinItems({data.empty() ? "" : data[0]});
        return result;
    });
}

// 46: date, time, a flag and a text, kept; the printer is then in its intervention mode.
DkrResult EnterTechnicalMode(CommandContext& context, const DkrRequest& request) {
    if (auto refused = Shape(request, 4)) return *refused;
    if (context.state.GetInt("technical_mode") || DocumentOpen(context))
        return DkrRefused(kRcWrongState);
    context.state.SetInt("technical_mode", 1);
    std::string joined;
    for (const std::string& p : request.params) joined += (joined.empty() ? "" : ",") + p;
    context.state.Set("technical_mode_entry", EncodeField(joined));
    return DkrResult{};
}

// 47: without parameters, or with the six of the leaving with data (kept).
DkrResult LeaveTechnicalMode(CommandContext& context, const DkrRequest& request) {
    if (request.params.size() != 0) {
        if (auto refused = Shape(request, 6)) return *refused;
    } else if (request.extension != 0x00) {
        return DkrRefused(kRcInvalidExtension);
    }
    if (!context.state.GetInt("technical_mode")) return DkrRefused(kRcWrongState);
    context.state.SetInt("technical_mode", 0);
    std::string joined;
    for (const std::string& p : request.params) joined += (joined.empty() ? "" : ",") + p;
    context.state.Set("technical_mode_exit", EncodeField(joined));
    return DkrResult{};
}

// The data queries that read the owner facts these commands set.
DataQueryHandler StateItem(const char* key) {
    return [key](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
        return JoinItems({c.state.Get(key)});
    };
}

}  // namespace

void RegisterDkrConfigurationCommands(CommandTable& table) {
    table.AddDkr(0x15, "reduction Z", ReductionZ);
    table.AddDkr(0x18, "application message", Texts({"application_message"}));
    table.AddDkr(0x50, "daylight saving", DaylightSaving);
    table.AddDkr(0x51, "tax rate", SetTaxRate);
    table.AddDkr(0x52, "enable financial totaliser", FinancialSwitches);
    table.AddDkr(0x53, "disable financial totaliser", FinancialSwitches);
    table.AddDkr(0x54, "payment method", SetPaymentMethod);
    table.AddDkr(0x55, "non-fiscal totaliser", NamedRow("nonfiscal_table", 3));
    table.AddDkr(0x56, "management report", NamedRow("report_table", 2));
    table.AddDkr(0x59, "tax authority's public key", Texts({"authority_key_1", "authority_key_2"}));
    table.AddDkr(0x5A, "electronic transfer address", Texts({"transfer_address"}));
    table.AddDkr(0x5B, "store", Texts({"store_number"}));
    table.AddDkr(0x5C, "ECF number", Texts({"ecf_number"}));
    table.AddDkr(0x5D, "user information",
                 Texts({"user_information_1", "user_information_2", "user_information_3"}));
    table.AddDkr(0x5E, "authorised document count", Texts({"authorised_documents"}));
    table.AddDkr(
        0x5F, "CNPJ, IE and IM",
        Texts({"cnpj", "ie", "im", "tax_ids_4", "tax_ids_5", "tax_ids_number", "tax_ids_7"}));
    table.AddDkr(0x62, "currency symbol", Texts({"currency"}));
    table.AddDkr(0x65, "clock", Clock);
    table.AddDkr(0x95, "consumer data in the footer",
                 Texts({"footer_consumer_id", "footer_consumer_name", "footer_consumer_address"}));
    table.AddDkr(0x9A, "operator", Texts({"operator"}));
    table.AddDkr(0x9B, "grand-total coding", Texts({"gt_coding"}));
    table.AddDkr(0x46, "enter the intervention mode", EnterTechnicalMode);
    table.AddDkr(0x47, "leave the intervention mode", LeaveTechnicalMode);

    // The reduction data the host reads after a reduction: the CRZ from the fourth character.
    table.AddDataQuery(
        1, "05", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            char text[32];
            std::snprintf(text, sizeof text, "CRZ%04lld",
                          static_cast<long long>(c.state.Counter(kCounterCrz)));
            return JoinItems({text});
        });
    table.AddDataQuery(15, "10", StateItem("im"));
    table.AddDataQuery(15, "11", StateItem("currency"));
    table.AddDataQuery(99, "17", StateItem("operator"));

    // In the intervention mode no fiscal document or report is printed.
    for (uint8_t code : {0x01, 0x9C, 0x08, 0x0C, 0x10, 0x17, 0x14, 0x15, 0x16}) {
        DkrHandler inner = table.DkrHandlerOf(code);
        if (!inner) continue;
        table.AddDkr(code, table.DkrNameOf(code),
                     [inner](CommandContext& context, const DkrRequest& request) {
                         if (context.state.GetInt("technical_mode"))
                             return DkrRefused(kRcWrongState);
                         return inner(context, request);
                     });
    }
}

}  // namespace emulator
