// The printer's peripherals and utilities: paper feed and cut (with the DKR/ECF data query's feed
// pair 35). Each records in the state what it got, so that tests read back what reached the
// printer.

#include "bytes.h"
#include "commands.h"

namespace emulator {
namespace {

NativeResult FeedPaper(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 1, 1)) return *refused;
    auto lines = ParseDecimal(request.params[0], 99);
    if (!lines) return NativeResult{kRcMissingFields, {}};
    context.state.SetInt("paper_fed_lines",
                         context.state.GetInt("paper_fed_lines") + static_cast<int64_t>(*lines));
    context.state.Set("paper_last_feed", request.params[0]);
    return NativeResult{};
}

NativeResult CutPaper(CommandContext& context, const NativeRequest& request) {
    if (auto refused = CheckRequestShape(request, {0x0000}, 0, 0)) return *refused;
    context.state.SetInt("paper_cuts", context.state.GetInt("paper_cuts") + 1);
    return NativeResult{};
}

}  // namespace

void RegisterPeripheralCommands(CommandTable& table) {
    table.AddNative(0x0701, "paper feed", FeedPaper);
    table.AddNative(0x0702, "paper cut", CutPaper);
    // The data query's pair "35&n" feeds n lines; any other selector of index 99 without a row of
    // its own is unknown.
    table.AddDataQuery(
        99, "*",
        [](CommandContext& c, int, const std::string& selector) -> std::optional<std::string> {
            const std::string prefix = "35&";
            if (selector.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
            auto lines = ParseDecimal(selector.substr(prefix.size()), 0xFFFFFFFFu);
            if (!lines) return std::nullopt;
            c.state.SetInt("paper_fed_lines",
                           c.state.GetInt("paper_fed_lines") + static_cast<int64_t>(*lines));
            c.state.Set("paper_last_feed", selector.substr(prefix.size()));
            return std::string();
        });
}

}  // namespace emulator
