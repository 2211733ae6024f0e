// Settings the library touches on its first printer call after loading and at every port
// opening: line spacing, automatic reduction Z and daylight saving.

#include "bytes.h"
#include "commands.h"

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

}  // namespace

void RegisterSettingsCommands(CommandTable& table) {
    table.AddNative(0x0750, "line spacing", LineSpacing);
    table.AddNative(0x0803, "set automatic reduction Z", SetAutoReductionZ);
    table.AddNative(0x0804, "automatic reduction Z state", AutoReductionZState);
    table.AddNative(0x0510, "toggle daylight saving", ToggleDaylightSaving);
    table.AddNative(0x0511, "daylight-saving state", DaylightSavingState);
}

}  // namespace emulator
