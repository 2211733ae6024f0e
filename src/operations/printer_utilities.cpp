// Paper, customer display and firmware transfer.

#include "operations/printer_utilities.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "operations/dkr_ecf_reports.h"
#include "queries/query_support.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

namespace {

// The DKR/ECF data query's pair that feeds the paper.
constexpr int kDkrEcfPairIndex = 99;
constexpr int kDkrEcfFeedPair = 35;
// The feed's line count goes out as at most two digits.
constexpr uint32_t kFeedLinesModulus = 100;
// Display settings above this are passed over without a command.
constexpr unsigned kDisplaySettingMax = 16;

// Passes true as NativeOutcome's third argument, where RunStrict passes false. This is the looser
// rule the paper commands use.
int RunMechanics(session::InterfaceCore& s, int32_t index, printerlink::CommandParams params) {
    printerlink::CommandReply reply;
    const int run =
        queries::RunNativeCommand(s, catalogue::kNativeMechanicsGroup, index, params, reply);
    return queries::NativeOutcome(run, reply, true);
}

}  // namespace

int PrinterUtilities::CutPaper() {
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfReports(session_).CutPaper();
    return RunMechanics(session_, catalogue::kNativePaperCut, {0, {}});
}

int PrinterUtilities::FeedPaper(int lines) {
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        // Sends the text "35&lines", for example "35&5", with the line count not reduced. The
        // answer is discarded and DkrEcfGetData's result is returned.
        return session_.connection.DkrEcfGetData(
            kDkrEcfPairIndex, queries::Format("%d&%d", kDkrEcfFeedPair, lines), answer);
    }
    // 7 stays 7 and 250 becomes 50. -1 casts to 4294967295, which becomes 95.
    const uint32_t count = static_cast<uint32_t>(lines) % kFeedLinesModulus;
    return RunMechanics(session_, catalogue::kNativePaperFeed,
                        {0, {queries::Format("%u", static_cast<unsigned>(count))}});
}

}  // namespace operations

namespace operations {

int PrinterUtilities::RunStrict(int32_t group, int32_t index, printerlink::CommandParams params,
                                printerlink::CommandReply* reply) {
    printerlink::CommandReply local;
    // Callers that do not need the reply pass nullptr, and the local reply gives RunNativeCommand
    // a target all the same.
    printerlink::CommandReply& answer = reply != nullptr ? *reply : local;
    const int run = queries::RunNativeCommand(session_, group, index, params, answer);
    return queries::NativeOutcome(run, answer, false);
}

// ---- customer display

int PrinterUtilities::DisplayText(const char* text) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "DisplayText");
    if (queries::RequireOutputs(session_, {text}) != 0) return queries::kResultFailed;
    return RunStrict(catalogue::kNativeDisplayGroup, catalogue::kDisplayText, {0, {text}});
}

int PrinterUtilities::DisplaySetCursor(int mode, int column, int row) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "DisplaySetCursor");
    // A 0 means the value is not given. Column 0 and row 3 send {"", "3"}, and a negative value
    // goes out with its minus sign.
    const auto number = [](int v) { return v == 0 ? std::string() : std::to_string(v); };
    return RunStrict(catalogue::kNativeDisplayGroup, catalogue::kDisplayCursor,
                     {mode, {number(column), number(row)}});
}

int PrinterUtilities::DisplayClear(int mode) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "DisplayClear");
    return RunStrict(catalogue::kNativeDisplayGroup, catalogue::kDisplayClear, {mode, {}});
}

int PrinterUtilities::ConfigureDisplay(int setting0, int setting1, int setting2) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "ConfigureDisplay");
    const int settings[] = {setting0, setting1, setting2};
    for (int variant = 0; variant < 3; ++variant) {
        // The unsigned cast makes a negative setting huge, so -1 is skipped like 17, while 16 is
        // sent.
        const unsigned value = static_cast<unsigned>(settings[variant]);
        if (value > kDisplaySettingMax) continue;
        // The first failure stops the loop after the earlier variants have already been sent.
        if (RunStrict(catalogue::kNativeDisplayGroup, catalogue::kDisplayConfigure,
                      {variant, {std::to_string(value)}}) != 0)
            return queries::kResultFailed;
    }
    // When every setting is skipped, the result is 0 and nothing has been sent.
    return 0;
}

int PrinterUtilities::InitializeDisplay(int mode) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "InitializeDisplay");
    return RunStrict(catalogue::kNativeDisplayGroup, catalogue::kDisplayInitialise, {mode, {}});
}

// ---- firmware transfer

int PrinterUtilities::FirmwareStep(int32_t variant, const std::string& text,
                                   std::vector<uint8_t>* data) {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "FirmwareTransfer");
    printerlink::CommandReply reply;
    if (int r = RunStrict(catalogue::kNativeQueryGroup, catalogue::kNativeFirmwareTransfer,
                          {variant, {text}}, &reply);
        r != 0)
        return r;
    // The start step passes nullptr, so only the command's outcome counts.
    if (data == nullptr) return 0;
    const std::string& area = queries::Slot(reply, 0);
    const long counted = queries::DecimalValue(queries::Slot(reply, 1));
    // A negative count gives 0. The count is then capped by the reply's size and by the block
    // size. A count of 3000 with 2100 bytes gives 2048, and a count of 500 with 300 bytes gives
    // 300.
    const size_t count = std::min(
        {counted < 0 ? size_t{0} : static_cast<size_t>(counted), area.size(), kFirmwareBlockBytes});
    // assign replaces the vector's contents, so its size tells the caller the block's length.
    data->assign(area.begin(), area.begin() + static_cast<std::ptrdiff_t>(count));
    return 0;
}

// The variants run 2 to start, 1 for each block and 3 to finish. The start and finish steps send
// "0".
int PrinterUtilities::StartFirmwareDownload() { return FirmwareStep(2, "0", nullptr); }

int PrinterUtilities::DownloadFirmwareBlock(const char* block, std::vector<uint8_t>* data) {
    if (queries::RequireOutputs(session_, {block, data}) != 0) return queries::kResultFailed;
    // The block number is read as every number is; it never reaches the printer as given ("1|00").
    session_.validator.Reset();
    int32_t number = 0;
    // Only the check matters here, with the block read as argument 1 up to INT32_MAX. The number
    // read is not used again.
    if (queries::ReadCallerNumber(session_, 1, block, INT32_MAX, number) != 0)
        return queries::kResultFailed;
    return FirmwareStep(1, std::string(core::LeadingDecimalDigits(block)), data);
}

int PrinterUtilities::FinishFirmwareDownload(std::vector<uint8_t>* data) {
    // The finish step needs data, because its reply carries the last block.
    if (queries::RequireOutputs(session_, {data}) != 0) return queries::kResultFailed;
    return FirmwareStep(3, "0", data);
}

}  // namespace operations
