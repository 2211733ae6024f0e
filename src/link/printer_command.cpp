#include "link/printer_command.h"

#include "link/command_catalogue.h"

namespace printerlink {

int32_t PrinterCommand::DispatchLoadedNative() {
    NativeDispatcher dispatcher = NativeCommandSet::DispatcherOfGroup(group_);
    if (dispatcher == nullptr) return kNotRunHere;
    return dispatcher(link_, index_, params_, reply_);
}

void PrinterCommand::RunPostCommandPair() {
    const int32_t group = group_;
    const int32_t index = index_;
    const CommandParams* params = params_;
    CommandReply* reply = reply_;

    const struct {
        int32_t variant;
        const char* text;
    } pair[] = {{3, ""}, {1, "0"}};
    for (const auto& step : pair) {
        pairParams_.variant = step.variant;
        pairParams_.text.assign(1, step.text);
        pairReply_ = CommandReply{};
        group_ = catalogue::kNativeQueryGroup;
        index_ = catalogue::kNativeDetailMemoryBlock;
        params_ = &pairParams_;
        reply_ = &pairReply_;
        ExecuteNative(false);
    }

    // A repetition must send the command being run, not 090E.
    group_ = group;
    index_ = index;
    params_ = params;
    reply_ = reply;
}

int32_t PrinterCommand::ExecuteNative(bool withPair) {
    CommandReply* const kept = reply_;
    const bool isPairCommand =
        group_ == catalogue::kNativeQueryGroup && index_ == catalogue::kNativeDetailMemoryBlock;
    int32_t result = 1;
    for (int tries = 1;; ++tries) {
        result = DispatchLoadedNative();
        if (withPair && !isPairCommand && postCommandDumpReset_ != nullptr &&
            *postCommandDumpReset_ != 0) {
            RunPostCommandPair();
        }
        // Only a reply that came back can ask for a re-run: a failed exchange leaves the reply
        // block as the earlier try filled it, and its stale 0x0201 would repeat a silent
        // printer's time-outs.
        if (result != ToResult(status::kSuccess) || kept == nullptr ||
            kept->returnCode != kReturnCodeBadFrame || tries >= kBadFrameTries)
            break;
    }
    return result;
}

// A native request on a link that speaks the second command set would go out in that set's frame,
// where the first byte of its code names another command (0541 there closes a coupon): it is never
// sent.
int32_t PrinterCommand::Execute() {
    if (link_.GetProtocolVariant() != kNativeProtocolVariant) return kNotRunHere;
    return ExecuteNative(true);
}

int32_t PrinterCommand::ExecuteDkrEcf(int32_t context) {
    if (context >= 0) lastDkrEcfContext_ = context;
    DkrEcfDispatcher dispatcher = DkrEcfCommandSet::DispatcherOfGroup(group_);
    if (dispatcher == nullptr) return kNotRunHere;
    ++dkrEcfRuns_;
    return dispatcher(link_, index_, dkrParams_, dkrReply_);
}

}  // namespace printerlink
