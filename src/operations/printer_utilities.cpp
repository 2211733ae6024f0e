// Paper, customer display and firmware transfer.

#include "operations/printer_utilities.h"

#include <cstdint>

#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace operations {

namespace catalogue = printerlink::catalogue;

namespace {

// The DKR/ECF data query's pair that feeds the paper.
constexpr int kDkrEcfPairIndex = 99;
constexpr int kDkrEcfFeedPair = 35;
// The feed's line count goes out as at most two digits.
constexpr uint32_t kFeedLinesModulus = 100;

int RunMechanics(session::InterfaceCore& s, int32_t index, printerlink::CommandParams params) {
    printerlink::CommandReply reply;
    const int run =
        queries::RunNativeCommand(s, catalogue::kNativeMechanicsGroup, index, params, reply);
    return queries::NativeOutcome(run, reply, true);
}

}  // namespace

int PrinterUtilities::CutPaper() {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "DkrEcfCutPaper");
    return RunMechanics(session_, catalogue::kNativePaperCut, {0, {}});
}

int PrinterUtilities::FeedPaper(int lines) {
    if (!session_.connection.UsesNativeProtocol()) {
        std::string answer;
        return session_.connection.DkrEcfGetData(
            kDkrEcfPairIndex, queries::Format("%d&%d", kDkrEcfFeedPair, lines), answer);
    }
    const uint32_t count = static_cast<uint32_t>(lines) % kFeedLinesModulus;
    return RunMechanics(session_, catalogue::kNativePaperFeed,
                        {0, {queries::Format("%u", static_cast<unsigned>(count))}});
}

}  // namespace operations
