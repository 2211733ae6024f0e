// Settings the library touches on its first printer call after loading and at every port
// opening (line spacing, automatic reduction Z, daylight saving), and the printer's own settings
// that the shop or the tax office changes now and then: the serial line's speed, the logo and its
// printing, the signing key and its enabling, the fiscalisation data with its confirmation and
// enabling, and the start of a new detail memory.

#include <cstdio>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"

namespace emulator {

namespace {

std::string YesNo(bool on) { return on ? "S" : "N"; }

NativeResult LineSpacing(CommandContext& context, const NativeRequest& request) {
    if (request.params.empty()) return NativeResult{kRcMissingFields, {}};
    auto value = ParseDecimal(Trim(request.params[0]), 255);
    if (!value) return NativeResult{0x0208, {}};  // "Campo numerico invalido"
    // Extension 0001 marks the library's own preset of its first call; both set the spacing.
    context.state.SetInt("line_spacing", static_cast<int64_t>(*value));
    return NativeResult{};
}

NativeResult AutoReductionZState(CommandContext& context, const NativeRequest&) {
    NativeResult result;
    result.data = {YesNo(context.state.GetInt("auto_reduction_z") != 0)};
    return result;
}

NativeResult SetAutoReductionZ(CommandContext& context, const NativeRequest& request) {
    if (!request.hasExtension || request.extension > 1)
        return NativeResult{kRcInvalidExtension, {}};
    context.state.SetInt("auto_reduction_z", request.extension);
    return NativeResult{};
}

NativeResult DaylightSavingState(CommandContext& context, const NativeRequest&) {
    NativeResult result;
    result.data = {YesNo(context.state.GetInt("daylight_saving") != 0)};
    return result;
}

NativeResult ToggleDaylightSaving(CommandContext& context, const NativeRequest&) {
    context.state.SetInt("daylight_saving", context.state.GetInt("daylight_saving") != 0 ? 0 : 1);
    return NativeResult{};
}

// A document (coupon, non-fiscal receipt, report) is open: the printer changes none of its
// settings under it.
bool DocumentOpen(const CommandContext& context) {
    return (context.state.GetHexWord("fiscal_status", 0xC000) & 0x0F) != 0;
}

NativeResult Refuse(uint16_t code) { return NativeResult{code, {}}; }

// A 32-digit hexadecimal fingerprint of a text (two rounds of FNV-1a), standing for the digest
// the printer prints on its receipts of a key or of the fiscalisation.
std::string Fingerprint(std::string_view text) {
    uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
    for (const unsigned char c : text) {
        a = (a ^ c) * 0x100000001B3ull;
        b = (b ^ c ^ 0x5A) * 0x100000001B3ull;
    }
    char out[40];
    std::snprintf(out, sizeof out, "%016llX%016llX", static_cast<unsigned long long>(a),
                  static_cast<unsigned long long>(b));
    return out;
}

// 000A: the extension is the speed code of the printer's serial port.
NativeResult SerialSpeed(CommandContext& context, const NativeRequest& request) {
    static constexpr int kSpeeds[] = {38400, 19200, 9600, 57600, 115200};
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0002, 0x0003, 0x0004}, 0, 0))
        return *refused;
    if (DocumentOpen(context)) return Refuse(kRcWrongState);
    context.state.SetInt("serial_speed", kSpeeds[request.extension]);
    return NativeResult{};
}

// 0412: a new detail memory, only between documents.
NativeResult NewDetailMemory(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    if (DocumentOpen(context)) return Refuse(kRcWrongState);
    context.state.SetInt("detail_memory_number", context.state.GetInt("detail_memory_number") + 1);
    return NativeResult{};
}

// 0520: the logo's bitmap (bytes) and its text.
NativeResult Logo(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 2)) return *refused;
    if (DocumentOpen(context)) return Refuse(kRcWrongState);
    const std::string& bitmap = request.params[0];
    if (bitmap.empty() || bitmap.size() > 720) return Refuse(kRcFieldSize);
    context.state.Set("logo_bitmap", ToHex(bitmap));
    context.state.Set("logo_text", request.params.size() > 1 ? request.params[1] : "");
    return NativeResult{};
}

// 0591: 0000 no logo; 0001, 0003 and 0005 the printing forms.
NativeResult LogoPrinting(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000, 0x0001, 0x0003, 0x0005}, 0, 0))
        return *refused;
    context.state.SetInt("logo_printing", request.extension);
    return NativeResult{};
}

// 0521: the signing key (bytes); the answer identifies it and the printer.
NativeResult SetSigningKey(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    if (DocumentOpen(context)) return Refuse(kRcWrongState);
    const std::string& key = request.params[0];
    if (key.empty() || key.size() > 260) return Refuse(kRcFieldSize);
    context.state.Set("signing_key", ToHex(key));
    context.state.SetInt("signing_key_enabled", 0);
    const DateTime now = PrinterNow(context);
    NativeResult result;
    result.data = {Fingerprint(key), context.state.Get("serial"), context.state.Get("model"),
                   now.date, now.time};
    return result;
}

// 0525: enables the key set before, given again as its hexadecimal text.
NativeResult EnableSigningKey(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    const std::string key = context.state.Get("signing_key");
    const auto given = FromHex(Trim(request.params[0]));
    if (key.empty() || !given || ToHex(*given) != key) return Refuse(kRcWrongState);
    context.state.SetInt("signing_key_enabled", 1);
    return NativeResult{};
}

// 0503: the six texts of the fiscalisation, kept until confirmed.
NativeResult FiscalizationData(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 6, 6)) return *refused;
    if (DocumentOpen(context)) return Refuse(kRcWrongState);
    for (size_t i = 0; i < 6; ++i)
        context.state.Set("fiscalization_" + std::to_string(i + 1), request.params[i]);
    context.state.SetInt("fiscalization_state", 1);
    return NativeResult{};
}

// 0505: confirms the data given; the answer is what the printer prints on its receipt.
NativeResult ConfirmFiscalization(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    if (context.state.GetInt("fiscalization_state") < 1) return Refuse(kRcWrongState);
    std::string all;
    for (int i = 1; i <= 6; ++i) all += context.state.Get("fiscalization_" + std::to_string(i));
    context.state.SetInt("fiscalization_state", 2);
    const DateTime now = PrinterNow(context);
    NativeResult result;
    result.data = {Fingerprint(all),
                   context.state.Get("serial"),
                   context.state.Get("fiscalization_1"),
                   context.state.Get("fiscalization_2"),
                   now.date,
                   now.time};
    return result;
}

// 0506: enables the fiscalisation confirmed before.
NativeResult EnableFiscalization(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    if (context.state.GetInt("fiscalization_state") < 2) return Refuse(kRcWrongState);
    context.state.Set("fiscalization_enabled", request.params[0]);
    context.state.SetInt("fiscalization_state", 3);
    return NativeResult{};
}

}  // namespace

void RegisterSettingsCommands(CommandTable& table) {
    table.AddNative(0x000A, "printer serial speed", SerialSpeed);
    table.AddNative(0x0412, "new detail memory", NewDetailMemory);
    table.AddNative(0x0520, "logo", Logo);
    table.AddNative(0x0591, "logo printing", LogoPrinting);
    table.AddNative(0x0521, "set signing key", SetSigningKey);
    table.AddNative(0x0525, "enable signing key", EnableSigningKey);
    table.AddNative(0x0503, "fiscalisation data", FiscalizationData);
    table.AddNative(0x0505, "confirm fiscalisation", ConfirmFiscalization);
    table.AddNative(0x0506, "enable fiscalisation", EnableFiscalization);
    table.AddNative(0x0750, "line spacing", LineSpacing);
    table.AddNative(0x0803, "set automatic reduction Z", SetAutoReductionZ);
    table.AddNative(0x0804, "automatic reduction Z state", AutoReductionZState);
    table.AddNative(0x0510, "toggle daylight saving", ToggleDaylightSaving);
    table.AddNative(0x0511, "daylight-saving state", DaylightSavingState);
}

}  // namespace emulator
