// The configuration commands of the native set: tax rates, payment methods, non-fiscal
// totalisers and management reports (add and delete), owner texts, municipal registration,
// currency, decimal places, rounding, document spacing, ISS discount, paper cut and the clock.
// Each change lands in the state that the information queries read back.

#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "commands.h"
#include "configuration_tables.h"
#include "fiscal_state.h"

namespace emulator {

namespace {

constexpr uint16_t kRcTaxTableFull = 0x0904;          // "Aliquotas em excesso"
constexpr uint16_t kRcDateInvalid = 0x020C;           // "Campo data invalido"
constexpr uint16_t kRcTimeInvalid = 0x020D;           // "Campo hora invalido"
constexpr uint16_t kRcOwnerTexts = 0x0508;            // "Dados de Cabecalho ou rodape invalidos"
constexpr uint16_t kRcPaymentPositionTaken = 0x050A;  // "Meio de pagamento ja definido"
constexpr uint16_t kRcPaymentTableFull = 0x050C;      // "Numero maximo de meios de pagamento ..."
constexpr uint16_t kRcPaymentNameTaken = 0x050D;      // "Meio de pagamento ja definido"
constexpr uint16_t kRcPaymentNumber = 0x050E;         // "Meio de pagamento invalido"
constexpr uint16_t kRcPaymentDescription = 0x050F;    // "Descricao do meio de pagamento invalido"
constexpr uint16_t kRcCnpj = 0x051C;                  // "Numero de CNPJ invalido"
constexpr uint16_t kRcSameCurrency = 0x051F;  // "Simbolo da moeda igual ao atualmente cadastrado"
constexpr uint16_t kRcTaxNotRegistered = 0x0521;  // "Aliquota nao cadastrada"
constexpr uint16_t kRcNonFiscalMissing = 0x0E15;  // "Operacao Nao-Fiscal nao cadastrada"
constexpr uint16_t kRcTotalisersFull =
    0x0E16;  // "Excesso de relatorios / operacoes nao-fiscais ..."
constexpr uint16_t kRcReportMissing = 0x0E17;   // "Relatorio nao encontrado"
constexpr uint16_t kRcNonFiscalTaken = 0x0E1C;  // "Operacao nao fiscal ja cadastrada"
constexpr uint16_t kRcReportTaken = 0x0E1D;     // "Relatorio gerencial ja cadastrado"

// Totalisers 01 (withdrawal) and 02 (change fund) belong to the printer.
constexpr size_t kFixedNonFiscal = 2;

constexpr size_t kDescriptionWidth = 40;
constexpr size_t kClicheWidth = 56;

NativeResult Refuse(uint16_t code) { return NativeResult{code, {}}; }

NativeResult Position(size_t position) {
    char text[8];
    std::snprintf(text, sizeof text, "%02zu", position);
    NativeResult result;
    result.data = {text};
    return result;
}

bool CouponOpen(CommandContext& context) {
    return FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open;
}

// A position parameter: digits only, 1..capacity.
std::optional<size_t> PositionParam(const std::string& text, size_t capacity) {
    auto n = ParseDecimal(Trim(text), 99);
    if (!n || *n < 1 || *n > capacity) return std::nullopt;
    return static_cast<size_t>(*n);
}

std::string PaymentName(const std::string& raw) {
    std::string name = DecodeField(raw);
    if (!name.empty() && name.back() == '*') name.pop_back();
    return name;
}

// 0540: extension 0000 an ICMS rate, 0001 an ISSQN rate; the rate in hundredths of a percent.
NativeResult AddTaxRate(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 1, 1)) return *refused;
    if (CouponOpen(context)) return Refuse(kRcWrongState);
    const std::string text = Trim(request.params[0]);
    if (text.empty() || text.size() > 4) return Refuse(kRcFieldSize);
    auto rate = ParseDecimal(text, 9999);
    if (!rate) return Refuse(kRcNumericField);
    if (*rate == 0) return Refuse(kRcTaxInvalid);
    PositionTable table(context.state, "tax_table", kTaxRateCapacity);
    auto free = table.FirstFree();
    if (!free) return Refuse(kRcTaxTableFull);
    char entry[8];
    std::snprintf(entry, sizeof entry, "%c%04u", request.extension == 0x0001 ? 'S' : 'T',
                  static_cast<unsigned>(*rate));
    table.Put(*free, entry);
    return Position(*free);
}

NativeResult DeleteTaxRate(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    if (CouponOpen(context)) return Refuse(kRcWrongState);
    auto position = PositionParam(request.params[0], kTaxRateCapacity);
    if (!position) return Refuse(kRcNumericField);
    PositionTable table(context.state, "tax_table", kTaxRateCapacity);
    if (!table.Taken(*position)) return Refuse(kRcTaxNotRegistered);
    table.Free(*position);
    return NativeResult{};
}

// 050C: extension 0001 ties the method to a card voucher; number and description.
NativeResult AddPaymentMethod(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 2, 2)) return *refused;
    if (CouponOpen(context)) return Refuse(kRcWrongState);
    PositionTable table(context.state, "payment_table", kPaymentCapacity);
    if (!table.FirstFree()) return Refuse(kRcPaymentTableFull);
    auto position = PositionParam(request.params[0], kPaymentCapacity);
    if (!position) return Refuse(kRcPaymentNumber);
    const std::string name = Trim(request.params[1]);
    if (name.empty() || name.size() > kDescriptionWidth) return Refuse(kRcPaymentDescription);
    if (table.Taken(*position)) return Refuse(kRcPaymentPositionTaken);
    if (table.Find([&](const std::string& raw) { return SameName(PaymentName(raw), name); }))
        return Refuse(kRcPaymentNameTaken);
    table.Put(*position, EncodeField(name) + (request.extension == 0x0001 ? "*" : ""));
    return NativeResult{};
}

NativeResult DeletePaymentMethod(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    if (CouponOpen(context)) return Refuse(kRcWrongState);
    auto position = PositionParam(request.params[0], kPaymentCapacity);
    if (!position) return Refuse(kRcPaymentNumber);
    PositionTable table(context.state, "payment_table", kPaymentCapacity);
    if (!table.Taken(*position)) return Refuse(kRcPaymentNotFound);
    table.Free(*position);
    return NativeResult{};
}

// Non-fiscal totalisers and management reports: a name in the first free position.
struct NamedTable {
    const char* key;
    size_t capacity;
    uint16_t nameTaken;
    uint16_t missing;
    size_t fixed;  // leading positions that cannot be deleted
};
constexpr NamedTable kNonFiscal{"nonfiscal_table", kNonFiscalCapacity, kRcNonFiscalTaken,
                                kRcNonFiscalMissing, kFixedNonFiscal};
constexpr NamedTable kReports{"report_table", kReportCapacity, kRcReportTaken, kRcReportMissing, 0};

NativeHandler AddNamed(NamedTable which, std::initializer_list<uint16_t> extensions) {
    std::vector<uint16_t> known(extensions);
    return [which, known](CommandContext& context, const NativeRequest& request) -> NativeResult {
        if (!request.hasExtension) return Refuse(kRcMissingFields);
        bool listed = false;
        for (uint16_t e : known) listed = listed || e == request.extension;
        if (!listed) return Refuse(kRcInvalidExtension);
        if (auto refused = CheckRequestShape(request, {request.extension}, 1, 1)) return *refused;
        if (CouponOpen(context)) return Refuse(kRcWrongState);
        const std::string name = Trim(request.params[0]);
        if (name.empty() || name.size() > kDescriptionWidth) return Refuse(kRcFieldSize);
        PositionTable table(context.state, which.key, which.capacity);
        if (table.Find([&](const std::string& raw) { return SameName(DecodeField(raw), name); }))
            return Refuse(which.nameTaken);
        auto free = table.FirstFree();
        if (!free) return Refuse(kRcTotalisersFull);
        table.Put(*free, EncodeField(name));
        return Position(*free);
    };
}

NativeHandler DeleteNamed(NamedTable which) {
    return [which](CommandContext& context, const NativeRequest& request) -> NativeResult {
        if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
        if (CouponOpen(context)) return Refuse(kRcWrongState);
        auto position = PositionParam(request.params[0], which.capacity);
        if (!position) return Refuse(kRcNumericField);
        PositionTable table(context.state, which.key, which.capacity);
        if (!table.Taken(*position)) return Refuse(which.missing);
        if (*position <= which.fixed) return Refuse(kRcWrongState);
        table.Free(*position);
        return NativeResult{};
    };
}

// 0504: the four cliché lines, a fifth text the printer does not keep, the CNPJ and the IE: the
// texts 0507 answers in its first seven fields.
NativeResult UserTexts(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 7, 7)) return *refused;
    std::string cliche;
    for (size_t i = 0; i < 4; ++i) {
        if (request.params[i].size() > kClicheWidth) return Refuse(kRcOwnerTexts);
        if (i > 0) cliche.push_back(',');
        cliche += EncodeField(request.params[i]);
    }
    const std::string cnpj = Trim(request.params[5]);
    if (cnpj.size() > 18) return Refuse(kRcCnpj);
    const std::string ie = Trim(request.params[6]);
    if (ie.size() > 20) return Refuse(kRcFieldSize);
    context.state.Set("cliche", cliche);
    context.state.Set("cnpj", cnpj);
    context.state.Set("ie", ie);
    return NativeResult{};
}

NativeResult MunicipalRegistration(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    const std::string im = Trim(request.params[0]);
    if (im.size() > 20) return Refuse(kRcFieldSize);
    context.state.Set("im", im);
    return NativeResult{};
}

NativeResult CurrencySymbol(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    const std::string symbol = Trim(request.params[0]);
    if (symbol.empty() || symbol.size() > 4) return Refuse(kRcFieldSize);
    if (symbol == context.state.Get("currency")) return Refuse(kRcSameCurrency);
    context.state.Set("currency", symbol);
    return NativeResult{};
}

// 0508: quantity decimals and price decimals, one digit each (0..3).
NativeResult DecimalPlaces(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 2, 2)) return *refused;
    if (CouponOpen(context)) return Refuse(kRcWrongState);
    auto quantity = ParseDecimal(Trim(request.params[0]), 3);
    auto price = ParseDecimal(Trim(request.params[1]), 3);
    if (!quantity || !price) return Refuse(kRcNumericField);
    context.state.SetInt("quantity_decimals", static_cast<int64_t>(*quantity));
    context.state.SetInt("price_decimals", static_cast<int64_t>(*price));
    return NativeResult{};
}

// 0509: extension 0000 truncation, 0001 rounding; the own-manufacture flag S or N.
NativeResult RoundTruncManufacturing(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 1, 1)) return *refused;
    if (context.state.GetInt("firmware_build") < 300) return Refuse(kRcInvalidCommand);
    const std::string flag = Trim(request.params[0]);
    if (flag != "S" && flag != "N") return Refuse(kRcBooleanField);
    context.state.Set("round_trunc", std::string(request.extension == 0x0001 ? "S" : "N") + flag);
    return NativeResult{};
}

NativeResult DocumentSpacing(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    auto value = ParseDecimal(Trim(request.params[0]), 255);
    if (!value) return Refuse(kRcNumericField);
    context.state.SetInt("document_spacing", static_cast<int64_t>(*value));
    return NativeResult{};
}

// A switch set by the extension alone: 0001 on ("S"), 0000 off ("N").
NativeHandler Switch(const char* key) {
    return [key](CommandContext& context, const NativeRequest& request) -> NativeResult {
        if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 0, 0)) return *refused;
        context.state.Set(key, request.extension == 0x0001 ? "S" : "N");
        return NativeResult{};
    };
}

// Two digits each from `text` at `at`; false when they are not digits.
bool TwoDigits(const std::string& text, size_t at, int& out) {
    auto v = ParseDecimal(std::string_view(text).substr(at, 2), 99);
    if (!v) return false;
    out = static_cast<int>(*v);
    return true;
}

// 0501: the date DDMMYY (or DDMMYYYY) and the time HHMMSS; extension 0001 gives the time as
// daylight-saving time and puts the printer on daylight saving, 0000 takes it off. The printer
// keeps the clock as its distance from the host's clock.
NativeResult SetClock(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001}, 2, 2)) return *refused;
    const std::string date = Trim(request.params[0]);
    const std::string time = Trim(request.params[1]);
    struct tm t {};
    int year = 0;
    if ((date.size() != 6 && date.size() != 8) || !TwoDigits(date, 0, t.tm_mday) ||
        !TwoDigits(date, 2, t.tm_mon))
        return Refuse(kRcDateInvalid);
    auto y = ParseDecimal(std::string_view(date).substr(4), 9999);
    if (!y) return Refuse(kRcDateInvalid);
    year = static_cast<int>(*y) + (date.size() == 6 ? 2000 : 0);
    if (time.size() != 6 || !TwoDigits(time, 0, t.tm_hour) || !TwoDigits(time, 2, t.tm_min) ||
        !TwoDigits(time, 4, t.tm_sec) || t.tm_hour > 23 || t.tm_min > 59 || t.tm_sec > 59)
        return Refuse(kRcTimeInvalid);
    const int day = t.tm_mday, month = t.tm_mon;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_isdst = -1;
    const time_t target = mktime(&t);
    if (target == static_cast<time_t>(-1) || t.tm_mday != day || t.tm_mon != month - 1 || month < 1)
        return Refuse(kRcDateInvalid);
    context.state.SetInt("clock_offset_s", static_cast<int64_t>(target) - context.epochSeconds);
    context.state.SetInt("daylight_saving", request.extension == 0x0001 ? 1 : 0);
    return NativeResult{};
}

}  // namespace

void RegisterConfigurationCommands(CommandTable& table) {
    table.AddNative(0x0540, "add tax rate", AddTaxRate);
    table.AddNative(0x0541, "delete tax rate", DeleteTaxRate);
    table.AddNative(0x050C, "add payment method", AddPaymentMethod);
    table.AddNative(0x050E, "delete payment method", DeletePaymentMethod);
    table.AddNative(0x0570, "add management report", AddNamed(kReports, {0x0000}));
    table.AddNative(0x0574, "delete management report", DeleteNamed(kReports));
    table.AddNative(0x0572, "add non-fiscal totaliser",
                    AddNamed(kNonFiscal, {0x0000, 0x0001, 0x0002, 0x0003}));
    table.AddNative(0x0576, "delete non-fiscal totaliser", DeleteNamed(kNonFiscal));
    table.AddNative(0x0504, "user texts", UserTexts);
    table.AddNative(0x050A, "municipal registration", MunicipalRegistration);
    table.AddNative(0x0580, "currency symbol", CurrencySymbol);
    table.AddNative(0x0508, "decimal places", DecimalPlaces);
    table.AddNative(0x0509, "rounding or truncation and manufacturing", RoundTruncManufacturing);
    table.AddNative(0x0752, "document spacing", DocumentSpacing);
    table.AddNative(0x0512, "ISS discount", Switch("iss_discount"));
    table.AddNative(0x0754, "paper cut", Switch("paper_cut"));
    table.AddNative(0x0501, "set clock", SetClock);
}

}  // namespace emulator
