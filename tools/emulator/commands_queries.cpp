// The information queries of the native set: counters, clock, the last document, the fiscal day,
// item information, owner data, decimal places, the tax, payment, non-fiscal and report tables,
// the totals and the small settings a program reads before it sells.

#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "commands.h"
#include "configuration_tables.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {

namespace {

std::string Format(const char* format, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

NativeResult Answer(std::vector<std::string> data) {
    NativeResult result;
    result.data = std::move(data);
    return result;
}

struct tm PrinterTime(const CommandContext& context) {
    time_t t = static_cast<time_t>(PrinterEpochSeconds(context));
    struct tm local {};
    localtime_r(&t, &local);
    return local;
}

NativeResult Counters(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    std::vector<std::string> data;
    for (int i = 1; i <= PrinterState::kCounterCount; ++i)
        data.push_back(Format("%06lld", context.state.Counter(i)));
    return Answer(std::move(data));
}

// Date DDMMYYYY and time HHMMSS.
NativeResult Clock(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    struct tm t = PrinterTime(context);
    char date[48], time[48];
    std::snprintf(date, sizeof date, "%02d%02d%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
    return Answer({date, time});
}

// Type (01 fiscal coupon, 02 cancelled fiscal coupon; 00 before any), date, time and value.
NativeResult LastDocumentQuery(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    LastDocument d = fiscal.lastDocument();
    return Answer({Format("%02lld", d.type), d.date, d.time, Format("%014lld", d.value)});
}

// The fiscal day: opening date and time, last reduction date and time, first COO of the day,
// current COO, CRZ, coupons of the day, coupons cancelled in the day, CCF; then three flags: day
// open, day must be closed (reduction Z pending), reduction Z of the day done.
NativeResult JournalData(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    const PrinterState& s = context.state;
    auto text = [&](const char* key, const char* fallback) {
        std::string v = s.Get(key);
        return v.empty() ? std::string(fallback) : v;
    };
    auto yes = [&](const char* key) { return std::string(s.GetInt(key) ? "S" : "N"); };
    return Answer({text("day_open_date", "00000000"), text("day_open_time", "000000"),
                   text("last_z_date", "00000000"), text("last_z_time", "000000"),
                   Format("%06lld", s.GetInt("day_first_coo")), Format("%06lld", s.Counter(1)),
                   Format("%06lld", s.Counter(2)), Format("%06lld", s.GetInt("day_coupons")),
                   Format("%06lld", s.GetInt("day_cancelled")), Format("%06lld", s.Counter(8)),
                   yes("day_open"), yes("reduction_z_pending"), yes("day_z_done")});
}

// One item of the open coupon: code, quantity, unit, unit price, tax code, total, discount,
// surcharge, and whether it was cancelled ('S'/'N').
NativeResult ItemInformation(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const Coupon& c = fiscal.coupon();
    if (!c.open) return NativeResult{kRcWrongState, {}};
    auto n = ParseDecimal(Trim(request.params[0]), 999);
    if (!n) return NativeResult{kRcNumericField, {}};
    if (*n == 0 || *n > c.items.size()) return NativeResult{0x0907, {}};  // "Item nao encontrado"
    const CouponItem& it = c.items[*n - 1];
    return Answer({it.code, Format("%lld", it.quantity), it.unit, Format("%lld", it.unitPrice),
                   it.tax, Format("%lld", it.total), Format("%lld", it.discount),
                   Format("%lld", it.surcharge), it.cancelled ? "S" : "N"});
}

NativeResult LastItemNumber(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    return Answer({Format("%03lld", static_cast<long long>(fiscal.coupon().items.size()))});
}

// Four cliché lines and a fifth (empty), CNPJ, IE, IM, ECF number, store number, the date the
// user was registered, the user number.
NativeResult UserData(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    return Answer(UserDataFields(context.state));
}

NativeResult DecimalPlaces(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    return Answer(
        {Format("%lld", fiscal.quantityDecimals()), Format("%lld", fiscal.priceDecimals())});
}

// Records of three fields per rate: code, rate, total (extension 0000: the fiscal day, 0001:
// the open coupon).
NativeResult TaxTable(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const auto totals =
        request.extension == 0x0001 ? fiscal.CouponTaxTotals() : fiscal.DayTaxTotals();
    std::vector<std::string> data;
    for (const auto& r : fiscal.taxRates()) {
        auto it = totals.find(r.code);
        data.push_back(r.code);
        data.push_back(Format("%04lld", r.rate));
        data.push_back(Format("%lld", it == totals.end() ? 0 : it->second));
    }
    return Answer(std::move(data));
}

// Twenty-one totals of the fiscal day (extension 0000) or of the open coupon (0001): 1 grand
// total, 2 gross, 3 ICMS voids, 4 ICMS discounts, 5 ISSQN net, 6 ISSQN voids, 7 ISSQN discounts,
// 8 ICMS net, 9 ICMS surcharges, 10 ISSQN surcharges, 11 non-taxed net (F, I, N and their ISSQN
// forms), 12..14 non-fiscal voids, discounts and surcharges, 15 change, 16..21 the F, I, N, FS,
// IS and NS totals.
NativeResult Totals(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const bool coupon = request.extension == 0x0001;
    std::map<std::string, int64_t> t;
    std::map<std::string, int64_t> taxes;
    if (coupon) {
        const Coupon& c = fiscal.coupon();
        taxes = fiscal.CouponTaxTotals();
        for (const auto& it : c.items) {
            const bool iss =
                !it.tax.empty() && (it.tax[0] == 'S' || (it.tax.size() == 2 && it.tax[1] == 'S'));
            if (it.cancelled) {
                t[iss ? "voids_iss" : "voids_icms"] += it.total;
                continue;
            }
            t[iss ? "discounts_iss" : "discounts_icms"] += it.discount;
            t[iss ? "surcharges_iss" : "surcharges_icms"] += it.surcharge;
        }
        t["gross"] = c.Gross();
        t["change"] = c.Change();
        t["grand_total"] = fiscal.GrandTotal();
    } else {
        taxes = fiscal.DayTaxTotals();
        for (const char* key : {"gross", "voids_icms", "voids_iss", "discounts_icms",
                                "discounts_iss", "surcharges_icms", "surcharges_iss", "change"})
            t[key] = fiscal.DayTotal(key);
        t["grand_total"] = fiscal.GrandTotal();
    }
    int64_t icmsNet = 0, issNet = 0, untaxed = 0;
    for (const auto& [code, value] : taxes) {
        if (code.size() == 2 && code[0] == 'T')
            icmsNet += value;
        else if (code.size() == 2 && code[0] == 'S')
            issNet += value;
        else
            untaxed += value;
    }
    auto tax = [&](const char* code) {
        auto it = taxes.find(code);
        return Format("%lld", it == taxes.end() ? 0 : it->second);
    };
    return Answer({Format("%lld", t["grand_total"]),
                   Format("%lld", t["gross"]),
                   Format("%lld", t["voids_icms"]),
                   Format("%lld", t["discounts_icms"]),
                   Format("%lld", issNet),
                   Format("%lld", t["voids_iss"]),
                   Format("%lld", t["discounts_iss"]),
                   Format("%lld", icmsNet),
                   Format("%lld", t["surcharges_icms"]),
                   Format("%lld", t["surcharges_iss"]),
                   Format("%lld", untaxed),
                   "0",
                   "0",
                   "0",
                   Format("%lld", t["change"]),
                   tax("F"),
                   tax("I"),
                   tax("N"),
                   tax("FS"),
                   tax("IS"),
                   tax("NS")});
}

// The totals of one reduction by its CRZ: the open day, which the next reduction will close (CRZ
// counter + 1), from the day's totals, and the last closed day as its reduction kept them; the
// printer keeps no other closed day. Extension 0000 lists the ICMS rates and 0001 the ISSQN
// rates, each "%04d" with its total.
NativeResult JournalTotals(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 1, 1)) return *refused;
    auto crz = ParseDecimal(Trim(request.params[0]), 9999);
    if (!crz) return NativeResult{kRcNumericField, {}};
    const char kind = request.extension == 0x0000 ? 'T' : 'S';
    const PrinterState& s = context.state;
    if (static_cast<int64_t>(*crz) == s.Counter(kCounterCrz) + 1)
        return Answer(OpenDayJournalTotals(context, kind, static_cast<int64_t>(*crz)));
    if (s.GetInt("closed_day_crz") != 0 && static_cast<int64_t>(*crz) == s.GetInt("closed_day_crz"))
        return Answer(Split(s.Get(std::string("closed_day_totals_") + kind), ';'));
    return NativeResult{kRcInvalidCommand, {}};
}

// The day's gross sale, the grand total and the amount due on the open coupon ("0" without one).
NativeResult GrossSale(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const Coupon& c = fiscal.coupon();
    return Answer({Format("%lld", fiscal.DayTotal("gross")), Format("%lld", fiscal.GrandTotal()),
                   Format("%lld", c.open ? c.Due() : 0)});
}

// One entry of a table by its number: extension 0000 payment methods (name, the day's amount,
// the open coupon's amount, '1' when tied to a card voucher, '0' when not), 0001 non-fiscal
// totalisers (name, total, count), 0002 management reports (name, count). Every position of a
// table's capacity answers; a free one with a blank name.
NativeResult TableEntry(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002}, 1, 1)) return *refused;
    auto n = ParseDecimal(Trim(request.params[0]), 99);
    if (!n) return NativeResult{kRcNumericField, {}};
    const int number = static_cast<int>(*n);
    if (request.extension == 0x0000) {
        FiscalState fiscal(context.state, PrinterEpochSeconds(context));
        for (const auto& m : fiscal.paymentMethods()) {
            if (m.number != number) continue;
            int64_t inCoupon = 0;
            for (const auto& p : fiscal.coupon().payments)
                if (p.method == number) inCoupon += p.amount;
            return Answer({m.name, Format("%lld", fiscal.PaymentDayTotal(number)),
                           Format("%lld", inCoupon), m.linked ? "1" : "0"});
        }
        // A free position of the table answers a blank row; beyond the table: unknown.
        if (number >= 1 && static_cast<size_t>(number) <= kPaymentCapacity)
            return Answer({"", "0", "0", "0"});
        return NativeResult{kRcPaymentNotFound, {}};
    }
    const bool nonFiscal = request.extension == 0x0001;
    const size_t capacity = nonFiscal ? kNonFiscalCapacity : kReportCapacity;
    if (number < 1 || static_cast<size_t>(number) > capacity)
        return NativeResult{static_cast<uint16_t>(nonFiscal ? 0x0E15 : 0x0E17), {}};
    auto names = Split(context.state.Get(nonFiscal ? "nonfiscal_table" : "report_table"), ',');
    const std::string name = static_cast<size_t>(number) <= names.size()
                                 ? DecodeField(Trim(names[number - 1]))
                                 : std::string();
    if (nonFiscal) {
        const NonFiscalDayTotal day = NonFiscalDayTotalOf(context.state, number);
        return Answer({name, Format("%lld", static_cast<long long>(day.amount)),
                       Format("%lld", static_cast<long long>(day.count))});
    }
    return Answer({name, "0"});
}

// Rounding ('S') or truncation ('N') of item totals, and own manufacture ('S'/'N'). Printers
// before firmware build 300 do not know the command.
NativeResult RoundTrunc(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    if (context.state.GetInt("firmware_build") < 300) return NativeResult{kRcInvalidCommand, {}};
    std::string v = context.state.Get("round_trunc") + "NN";
    return Answer({v.substr(0, 1), v.substr(1, 1)});
}

// A query that answers one state value as it is.
NativeHandler StateText(const char* key) {
    return [key](CommandContext& context, const NativeRequest& request) -> NativeResult {
        if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
        return Answer({context.state.Get(key)});
    };
}

NativeResult SetOperator(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 1, 1)) return *refused;
    if (request.params[0].size() > 20) return NativeResult{0x0504, {}};  // "Nome operador invalido"
    context.state.Set("operator", request.params[0]);
    return NativeResult{};
}

// Seconds spent issuing fiscal documents and seconds in operation, as two numbers.
NativeResult OperatingTimes(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    auto values = Split(context.state.Get("operating_times"), ',');
    auto value = [&](size_t i) {
        return i < values.size() && !Trim(values[i]).empty() ? Trim(values[i]) : "0";
    };
    return Answer({value(0), value(1)});
}

// Whether the tagged journal reading is supported for the given four-digit limit.
NativeResult TagSupport(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    if (!ParseDecimal(Trim(request.params[0]), 9999)) return NativeResult{kRcNumericField, {}};
    return Answer({context.state.GetInt("firmware_build") >= 297 ? "1" : "0"});
}

}  // namespace

std::vector<std::string> OpenDayJournalTotals(CommandContext& context, char kind, int64_t crz) {
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const auto taxes = fiscal.DayTaxTotals();
    auto tax = [&](const char* code) {
        auto it = taxes.find(code);
        return it == taxes.end() ? int64_t{0} : it->second;
    };
    int64_t icms = 0, iss = 0;
    std::vector<std::string> pairs;
    for (const TaxRate& rate : fiscal.taxRates()) {
        if (rate.code.size() != 2) continue;
        const int64_t total = tax(rate.code.c_str());
        (rate.code[0] == 'T' ? icms : iss) += total;
        if (rate.code[0] != kind) continue;
        pairs.push_back(Format("%04lld", rate.rate));
        pairs.push_back(Format("%lld", total));
    }
    const struct tm t = PrinterTime(context);
    char date[48], time[48];
    std::snprintf(date, sizeof date, "%02d%02d%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
    std::vector<std::string> data = {
        Format("%04lld", static_cast<long long>(crz)),
        Format("%06lld", context.state.Counter(kCounterCoo)),
        "000000",
        Format("%lld", fiscal.DayTotal("gross")),
    };
    for (const char* code : {"F", "I", "N", "FS", "IS", "NS"})
        data.push_back(Format("%lld", tax(code)));
    for (const char* key : {"voids_icms", "voids_iss", "", "discounts_icms", "discounts_iss", "",
                            "surcharges_icms", "surcharges_iss", ""})
        data.push_back(*key ? Format("%lld", fiscal.DayTotal(key)) : "0");
    data.push_back(Format("%lld", icms));
    data.push_back(Format("%lld", iss));
    data.push_back("0");
    data.push_back(date);
    data.push_back(time);
    data.push_back(Format("%lld", fiscal.GrandTotal()));
    data.insert(data.end(), pairs.begin(), pairs.end());
    return data;
}

std::vector<std::string> UserDataFields(const PrinterState& s) {
    std::vector<std::string> data;
    auto lines = Split(s.Get("cliche"), ',');
    for (size_t i = 0; i < 5; ++i)
        data.push_back(i < lines.size() && i < 4 ? DecodeField(lines[i]) : "");
    for (const char* key :
         {"cnpj", "ie", "im", "ecf_number", "store_number", "user_since", "user_number"})
        data.push_back(s.Get(key));
    return data;
}

void RegisterQueryCommands(CommandTable& table) {
    table.AddNative(0x0907, "counters", Counters);
    table.AddNative(0x0502, "real-time clock", Clock);
    table.AddNative(0x0908, "last document", LastDocumentQuery);
    table.AddNative(0x080A, "journal data", JournalData);
    table.AddNative(0x0904, "item information", ItemInformation);
    table.AddNative(0x0903, "last item number", LastItemNumber);
    table.AddNative(0x0507, "user data", UserData);
    table.AddNative(0x0585, "decimal places", DecimalPlaces);
    table.AddNative(0x0542, "tax-rate table", TaxTable);
    table.AddNative(0x0906, "totals", Totals);
    table.AddNative(0x090C, "daily gross sale", GrossSale);
    table.AddNative(0x090D, "journal totals of a reduction", JournalTotals);
    table.AddNative(0x0902, "payment and totaliser tables", TableEntry);
    table.AddNative(0x0586, "rounding or truncation and manufacturing", RoundTrunc);
    table.AddNative(0x0581, "currency symbol", StateText("currency"));
    table.AddNative(0x0905, "characters per line", StateText("chars_per_line"));
    table.AddNative(0x0551, "operator", StateText("operator"));
    table.AddNative(0x0550, "set operator", SetOperator);
    table.AddNative(0x0561, "grand-total code", StateText("gt_code"));
    table.AddNative(0x0513, "ISS discount", StateText("iss_discount"));
    table.AddNative(0x0755, "paper-cut state", StateText("paper_cut"));
    table.AddNative(0x0230, "command log", StateText("command_log"));
    table.AddNative(0x080C, "operating times", OperatingTimes);
    table.AddNative(0x0921, "tag support", TagSupport);
}

}  // namespace emulator
