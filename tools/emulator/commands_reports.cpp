// The fiscal day's reports: reading X (0802), reduction Z (0801) and day opening (0805). Each is a
// printed document (the COO advances) and is refused while a coupon is open. The reduction closes
// the fiscal day: the CRZ advances, the day's totals start again from zero, the grand total stays,
// and the next document opens a new day. The printer keeps the host waiting with interim frames
// while it prints.

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {

namespace {

constexpr uint16_t kRcDayOpen = 0x0802;  // "Comando invalido com jornada fiscal aberta"

// Last-document types of the reports (the coupon's are 1 and 2).
constexpr int kDocReadingX = 3;
constexpr int kDocReductionZ = 4;

// Interim frames the printer sends while it prints each report.
constexpr int kReadingInterimFrames = 2;
constexpr int kReductionInterimFrames = 3;

// Extension bits of the reduction: 1 the request carries the date and time the printer's clock
// takes, 2 daylight saving starts, 4 it ends.
constexpr uint16_t kReductionSetsClock = 0x0001;
constexpr uint16_t kReductionDaylightOn = 0x0002;
constexpr uint16_t kReductionDaylightOff = 0x0004;

std::string Fmt(const char* format, long long value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Amount(int64_t cents) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld,%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return text;
}

// A report is a document: the COO advances and it becomes the last document.
int64_t PrintDocument(CommandContext& context, int type, int64_t value) {
    PrinterState& s = context.state;
    const int64_t coo = s.Counter(kCounterCoo) + 1;
    s.SetCounter(kCounterCoo, coo);
    const DateTime now = PrinterNow(context);
    s.Set("last_document",
          std::to_string(type) + "," + now.date + "," + now.time + "," + std::to_string(value));
    return coo;
}

// The printed lines of a reading X or a reduction Z: counters and the day's totals.
std::vector<std::string> ReportLines(CommandContext& context, const std::string& title) {
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const PrinterState& s = context.state;
    const DateTime now = PrinterNow(context);
    std::vector<std::string> lines = {
        title,
        "DATA " + now.date + " HORA " + now.time,
        "COO " + Fmt("%06lld", s.Counter(kCounterCoo)),
        "CRZ " + Fmt("%04lld", s.Counter(kCounterCrz)),
        "CCF " + Fmt("%06lld", s.Counter(kCounterCcf)),
        "GT " + Amount(fiscal.GrandTotal()),
        "VENDA BRUTA " + Amount(fiscal.DayTotal("gross")),
    };
    for (const auto& [code, total] : fiscal.DayTaxTotals())
        lines.push_back(PadRight(code, 4) + " " + Amount(total));
    return lines;
}

// A report line of 56 columns: the label, then the value ending in the last column.
std::string Labelled(const std::string& label, const std::string& value) {
    std::string line = label;
    if (line.size() + value.size() < 56) line.resize(56 - value.size(), ' ');
    return line + value;
}

std::string DayMonthYear(const std::string& ddmmyyyy) {
    if (ddmmyyyy.size() != 8) return ddmmyyyy;
    return ddmmyyyy.substr(0, 2) + "/" + ddmmyyyy.substr(2, 2) + "/" + ddmmyyyy.substr(4, 4);
}

// The printed reduction Z, section by section as the printer lays it out: the fiscal day's
// counters and totals, the ICMS rows (each rate with its total ending in column 35, then F, I,
// N), the ISSQN rows, the non-fiscal totalisers, their totals, and the reduction's date, time
// and serial number. The figures are those the queries answer just before the reduction, so a
// record read back from this text agrees with one gathered from the queries.
std::vector<std::string> ReductionLines(CommandContext& context) {
    FiscalState fiscal(context.state, PrinterEpochSeconds(context));
    const PrinterState& s = context.state;
    const DateTime now = PrinterNow(context);
    const std::string movement = s.GetInt("day_open") ? s.Get("day_open_date") : now.date;
    auto counter = [&](int n, const char* format) { return Fmt(format, s.Counter(n)); };
    auto day = [&](const char* name) { return Amount(fiscal.DayTotal(name)); };
    std::vector<std::string> lines = {
        "REDUCAO Z",
        "MOVIMENTO DO DIA: " + DayMonthYear(movement),
        Labelled("Geral de Operacao Nao-Fiscal:", counter(4, "%06lld")),
        Labelled("Contador de Reinicio de Operacao:", Fmt("%03lld", s.Counter(3) % 1000)),
        Labelled("Contador de Reducoes Z:", Fmt("%04lld", s.Counter(2) % 10000)),
        Labelled("Contador de Cupom Fiscal:", counter(8, "%06lld")),
        Labelled("Contador de Fita-Detalhe:", counter(10, "%06lld")),
        Labelled("Comprovante de Credito ou Debito:", Fmt("%04lld", s.Counter(5) % 10000)),
        Labelled("Geral de Relatorio Gerencial:", counter(7, "%06lld")),
        Labelled("Geral Oper. Nao-Fiscal Canc.:", Fmt("%04lld", s.Counter(6) % 10000)),
        Labelled("Cupom Fiscal Cancelado:", Fmt("%04lld", s.Counter(9) % 10000)),
        Labelled("VENDA BRUTA DIARIA:", day("gross")),
        Labelled("TOTALIZADOR GERAL:", Amount(fiscal.GrandTotal())),
        Labelled("CANCELAMENTO ICMS:", day("voids_icms")),
        Labelled("DESCONTO ICMS:", day("discounts_icms")),
        Labelled("ACRESCIMO ICMS:", day("surcharges_icms")),
        Labelled("CANCELAMENTO ISSQN:", day("voids_iss")),
        Labelled("DESCONTO ISSQN:", day("discounts_iss")),
        Labelled("ACRESCIMO ISSQN:", day("surcharges_iss")),
    };
    const auto taxes = fiscal.DayTaxTotals();
    auto total = [&](const std::string& code) {
        auto it = taxes.find(code);
        return it == taxes.end() ? int64_t{0} : it->second;
    };
    auto rateRows = [&](char kind) {
        for (const TaxRate& r : fiscal.taxRates()) {
            if (r.code.empty() || r.code[0] != kind) continue;
            std::string row = std::string(1, kind) + Fmt("%02lld", r.rate / 100) + "," +
                              Fmt("%02lld", r.rate % 100);
            const std::string amount = Amount(total(r.code));
            row.resize(35 - std::min<size_t>(amount.size(), 18), ' ');
            lines.push_back(row + amount);
        }
    };
    lines.push_back(std::string(26, ' ') + "ICMS");
    rateRows('T');
    lines.push_back(Labelled("F1  Substituicao Tributaria", Amount(total("F"))));
    lines.push_back(Labelled("I1  Isento", Amount(total("I"))));
    lines.push_back(Labelled("N1  Nao Incidencia", Amount(total("N"))));
    lines.push_back(std::string(25, ' ') + "ISSQN");
    rateRows('S');
    lines.push_back(Labelled("FS1 Substituicao Tributaria", Amount(total("FS"))));
    lines.push_back(Labelled("IS1 Isento", Amount(total("IS"))));
    lines.push_back(Labelled("NS1 Nao Incidencia", Amount(total("NS"))));
    // The totalisers as the table query answers them: each its day's net and receipts.
    lines.push_back(std::string(15, ' ') + "TOTALIZADORES NAO FISCAIS");
    int64_t nonFiscalTotal = 0;
    const auto names = Split(s.Get("nonfiscal_table"), ',');
    for (size_t n = 0; n < names.size(); ++n) {
        const std::string name = DecodeField(Trim(names[n]));
        if (name.empty() || name[0] == ' ') continue;
        std::string row =
            " " + Fmt("%02lld", static_cast<long long>(n + 1)) + "  " + PadRight(name, 15);
        row.resize(31, ' ');
        const NonFiscalDayTotal day = NonFiscalDayTotalOf(s, static_cast<int>(n + 1));
        nonFiscalTotal += day.amount;
        lines.push_back(Labelled(row + Fmt("%04lld", static_cast<long long>(day.count % 10000)),
                                 Amount(day.amount)));
    }
    lines.push_back(Labelled("Total Oper Nao Fiscais", Amount(nonFiscalTotal)));
    lines.push_back(Labelled("CANC NAO-FISC:", Amount(0)));
    lines.push_back(Labelled("DESC NAO-FISC:", Amount(0)));
    lines.push_back(Labelled("ACRE NAO-FISC:", Amount(0)));
    lines.push_back(Labelled("Comprovante Nao Emitido:", Fmt("%04lld", s.Counter(13) % 10000)));
    lines.push_back("Serie MFD: " + s.Get("serial"));
    lines.push_back(Labelled("", DayMonthYear(now.date) + " " + now.time.substr(0, 2) + ":" +
                                     now.time.substr(2, 2) + ":" + now.time.substr(4, 2)));
    lines.push_back("FAB:" + s.Get("serial") + " BR");
    return lines;
}

bool CouponOpen(CommandContext& context) {
    return FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open;
}

// DDMMYYYY and HHMMSS of a real moment, as the printer's local time in seconds; nullopt otherwise.
std::optional<int64_t> ParseMoment(const std::string& date, const std::string& time) {
    if (date.size() != 8 || time.size() != 6) return std::nullopt;
    auto d = ParseDecimal(date, 99999999);
    auto t = ParseDecimal(time, 999999);
    if (!d || !t) return std::nullopt;
    struct tm local {};
    local.tm_mday = static_cast<int>(*d / 1000000);
    local.tm_mon = static_cast<int>(*d / 10000 % 100) - 1;
    local.tm_year = static_cast<int>(*d % 10000) - 1900;
    local.tm_hour = static_cast<int>(*t / 10000);
    local.tm_min = static_cast<int>(*t / 100 % 100);
    local.tm_sec = static_cast<int>(*t % 100);
    local.tm_isdst = -1;
    const struct tm asked = local;
    const time_t seconds = mktime(&local);
    if (seconds == static_cast<time_t>(-1) || local.tm_mday != asked.tm_mday ||
        local.tm_mon != asked.tm_mon || local.tm_hour != asked.tm_hour ||
        local.tm_min != asked.tm_min || local.tm_sec != asked.tm_sec)
        return std::nullopt;
    return static_cast<int64_t>(seconds);
}

NativeResult Refused(uint16_t code) {
    NativeResult r;
    r.returnCode = code;
    return r;
}

NativeResult ReadingX(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0003}, 0, 0)) return *refused;
    if (CouponOpen(context)) return Refused(kRcWrongState);
    const int64_t coo = PrintDocument(context, kDocReadingX, 0);
    NativeResult result;
    result.interimFrames = kReadingInterimFrames;
    result.data = {Fmt("%04lld", coo % 10000), "N"};
    for (std::string& line : ReportLines(context, "LEITURA X")) result.data.push_back(line);
    return result;
}

NativeResult ReductionZ(CommandContext& context, const NativeRequest& request) {
    if (auto refused =
            CheckRequestShape(request, {0x0000, 0x0001, 0x0002, 0x0003, 0x0004, 0x0005}, 0, 2))
        return *refused;
    PrinterState& s = context.state;
    if (CouponOpen(context)) return Refused(kRcWrongState);
    // A day already closed by its reduction takes no second one until a document opens the next.
    if (!s.GetInt("day_open") && s.GetInt("day_z_done")) return Refused(kRcDayClosed);
    std::optional<int64_t> clock;
    if (request.extension & kReductionSetsClock) {
        if (request.params.size() != 2) return Refused(kRcMissingFields);
        clock = ParseMoment(request.params[0], request.params[1]);
        if (!clock) return Refused(kRcNumericField);
    }
    if (clock) s.SetInt("clock_offset_s", *clock - context.epochSeconds);
    if (request.extension & kReductionDaylightOn) s.SetInt("daylight_saving", 1);
    if (request.extension & kReductionDaylightOff) s.SetInt("daylight_saving", 0);

    const int64_t crz = s.Counter(kCounterCrz) + 1;
    s.SetCounter(kCounterCrz, crz);
    NativeResult result;
    result.interimFrames = kReductionInterimFrames;
    result.data = {Fmt("%04lld", crz % 10000)};
    const int64_t gross = FiscalState(s, PrinterEpochSeconds(context)).DayTotal("gross");
    PrintDocument(context, kDocReductionZ, gross);
    // The report shows the day as it closes; then the day's totalisers start again.
    for (std::string& line : ReductionLines(context)) result.data.push_back(line);
    // The closed day's journal totals stay answerable by its CRZ.
    for (const char kind : {'T', 'S'}) {
        std::string joined;
        for (const std::string& field : OpenDayJournalTotals(context, kind, crz))
            joined += (joined.empty() ? "" : ";") + field;
        s.Set(std::string("closed_day_totals_") + kind, joined);
    }
    s.SetInt("closed_day_crz", crz);
    for (const char* key : {"day_tax_totals", "day_totals", "payment_totals", "nf_day_totals"})
        s.Set(key, "");
    s.SetInt("day_coupons", 0);
    s.SetInt("day_cancelled", 0);
    s.SetInt("day_open", 0);
    s.SetInt("reduction_z_pending", 0);
    s.SetInt("day_z_done", 1);
    const DateTime now = PrinterNow(context);
    s.Set("last_z_date", now.date);
    s.Set("last_z_time", now.time);
    return result;
}

NativeResult OpenDay(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    PrinterState& s = context.state;
    if (CouponOpen(context)) return Refused(kRcWrongState);
    if (s.GetInt("reduction_z_pending")) return Refused(kRcDayMustClose);
    if (s.GetInt("day_open")) return Refused(kRcDayOpen);
    // The day the reduction closed opens again only on another date.
    if (uint16_t rc = DocumentOpeningRefusal(s, PrinterNow(context).date); rc != kRcOk)
        return Refused(rc);
    // The opening prints a reading X, the day's first document.
    const int64_t coo = PrintDocument(context, kDocReadingX, 0);
    const DateTime now = PrinterNow(context);
    s.SetInt("day_open", 1);
    s.Set("day_open_date", now.date);
    s.Set("day_open_time", now.time);
    s.SetInt("day_first_coo", coo);
    s.SetInt("day_coupons", 0);
    s.SetInt("day_cancelled", 0);
    s.SetInt("day_z_done", 0);
    NativeResult result;
    result.interimFrames = kReadingInterimFrames;
    return result;
}

}  // namespace

void RegisterReportCommands(CommandTable& table) {
    table.AddNative(0x0802, "reading X", ReadingX);
    table.AddNative(0x0801, "reduction Z", ReductionZ);
    table.AddNative(0x0805, "day opening", OpenDay);
}

}  // namespace emulator
