#include "link/transport_base.h"

#include <cstdio>

namespace printerlink {
namespace {

// The garbage path gives the printer this long to finish whatever it is sending...
constexpr uint32_t kGarbageSettleMs = 2000;
// ...and drops what keeps coming for at most this long, so that a line that never falls silent
// cannot hold the caller.
constexpr uint32_t kDrainLimitMs = 10000;

}  // namespace

TransportBase::TransportBase(LinkServices& services, size_t bufferSize, uint32_t payloadLimit)
    : bufferSize_(bufferSize), payloadLimit_(payloadLimit), io_(bufferSize), services_(services) {}

void TransportBase::LogLine(const std::string& text) {
    if (services_.log != nullptr) services_.log->WriteLine(text.c_str(), logLevel_);
}

void TransportBase::LogSilence(int32_t port, uint32_t elapsedMs) {
    // Tenths of a second, shown only when there are any: "15 s", "2.5 s".
    const unsigned tenths = static_cast<unsigned>(elapsedMs / 100);
    char seconds[24];
    if (tenths % 10 == 0)
        std::snprintf(seconds, sizeof seconds, "%u s", tenths / 10);
    else
        std::snprintf(seconds, sizeof seconds, "%u.%u s", tenths / 10, tenths % 10);
    char line[64];
    if (port > 0)
        std::snprintf(line, sizeof line, "COM%02d: no answer in %s", static_cast<int>(port),
                      seconds);
    else
        std::snprintf(line, sizeof line, "USB: no answer in %s", seconds);
    LogLine(line);
}

void TransportBase::LogDump(const char* title, std::span<const uint8_t> bytes,
                            bool nativeCommandSet) {
    if (logLevel_ == 0 || services_.log == nullptr || !services_.log->IsOn()) return;
    if (!secretRequest_ || std::string_view(title) != "LLO") {
        services_.log->WriteHexDump(title, bytes.data(), static_cast<int>(bytes.size()), logLevel_,
                                    nativeCommandSet);
        return;
    }
    // What goes out after the command code stays out of the log: the lead bytes up to the code
    // (ACK, STX, sequence byte, two code bytes; SOH, sequence, command, extension on the second
    // set) show which command it was.
    std::vector<uint8_t> masked(bytes.begin(), bytes.end());
    size_t keep = 0;
    while (keep < masked.size() && masked[keep] != ctl::kStx && masked[keep] != ctl::kSoh) ++keep;
    keep = keep < masked.size() ? keep + 4 : 0;
    for (size_t i = keep; i < masked.size(); ++i) masked[i] = '*';
    services_.log->WriteHexDump(title, masked.data(), static_cast<int>(masked.size()), logLevel_,
                                nativeCommandSet);
}

void TransportBase::DrainLine(bool clearLineErrors) {
    platform::Clock& clock = services_.clock;
    clock.SleepMs(kGarbageSettleMs);
    const uint32_t start = clock.TickMs();
    for (;;) {
        if (clearLineErrors) io_.ClearLineErrors();
        uint8_t byte = 0;
        if (io_.ReadByte(byte, kReplyByteTimeoutMs) != status::kSuccess) break;
        if (clock.TickMs() - start >= kDrainLimitMs) break;
    }
    io_.Purge();
}

TransportStatus TransportBase::ReadNativeReply(const NativeReadOptions& options) {
    // The command being exchanged decides the interim limit, also while a lone NAK asks for its
    // reply again.
    const InterimLimit limit = LookupInterimLimit(policy_, saved_.FramedPayload(), oneShot_);
    int32_t interimCount = 0;
    NativeReplyParser parser(bufferSize_ - 1);  // one byte stays for the terminating zero
    reply_.clear();
    lastStoredCount_ = 0;

    for (;;) {
        uint8_t byte = 0;
        if (io_.ReadByte(byte, kReplyByteTimeoutMs) != status::kSuccess) {
            reply_ = parser.Stored();
            // A printer that acknowledged the frame has it: its reply is asked for with the lone
            // NAK rather than by sending the frame again.
            lastStoredCount_ = parser.TakenCount();
            oneShot_.GiveBack();
            return status::kNoReply;
        }
        switch (parser.Push(byte)) {
            case NativeReplyParser::Event::kNeedMore:
                continue;
            case NativeReplyParser::Event::kNak:
                reply_ = parser.Stored();
                lastStoredCount_ = reply_.size();
                LogDump("LLI", reply_, true);
                oneShot_.GiveBack();
                return status::kNak;
            case NativeReplyParser::Event::kGarbageLead:
                DrainLine(options.clearLineErrorsWhileDraining);
                oneShot_.GiveBack();
                return status::kWriteTimeoutOrBadLead;
            case NativeReplyParser::Event::kNoStxAfterAck:
                reply_ = parser.Stored();
                lastStoredCount_ = parser.TakenCount();
                return status::kNoReply;
            case NativeReplyParser::Event::kInterimFrame:
                LogDump("LLI", parser.Stored(), true);
                if (limit.covered && interimCount == limit.limit) {
                    reply_ = parser.Stored();
                    lastStoredCount_ = reply_.size();
                    return status::kTooManyInterimFrames;
                }
                if (limit.covered) ++interimCount;
                parser.ClearInterim();
                continue;
            case NativeReplyParser::Event::kFrame:
                reply_ = parser.Stored();
                lastStoredCount_ = reply_.size();
                LogDump("LLI", reply_, true);
                if (options.compareChecksum &&
                    !NativeFrame::VerifyChecksum(reply_.data(), reply_.size())) {
                    oneShot_.GiveBack();
                    return status::kBadChecksum;
                }
                return status::kSuccess;
            case NativeReplyParser::Event::kOverflow:
                // Longer than any reply can be: refuse it and let the line fall quiet.
                lastStoredCount_ = parser.Stored().size();
                reply_.clear();
                DrainLine(options.clearLineErrorsWhileDraining);
                oneShot_.GiveBack();
                return status::kTooLong;
        }
    }
}

}  // namespace printerlink
