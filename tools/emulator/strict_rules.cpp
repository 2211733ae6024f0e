#include "strict_rules.h"

#include <cstdio>

#include "dkr_frame.h"
#include "native_frame.h"

namespace emulator {

namespace {

std::string ByteText(uint8_t b) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", b);
    return text;
}

}  // namespace

std::string NativeFrameFault(std::string_view unit) {
    if (unit.empty() || static_cast<unsigned char>(unit[0]) != kAck)
        return "request without its leading ACK";
    std::string_view frame = unit.substr(1);
    // STX, sequence, ETX and the checksum at the least; the scanner delivers no less.
    if (frame.size() < 7) return "request too short";
    const uint8_t sequence = static_cast<uint8_t>(frame[1]);
    if (sequence < 0x81) return "sequence byte " + ByteText(sequence) + " outside 0x81..0xFF";
    const std::string_view payload = frame.substr(2, frame.size() - 7);
    for (size_t i = 0; i < payload.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(payload[i]);
        if (b == kEsc) {
            ++i;  // the escaped byte is data, whatever it is
        } else if (b != kFs && IsFramingByte(b)) {
            return "unescaped " + ByteText(b) + " inside request";
        }
    }
    return {};
}

std::string DkrParameterFault(std::string_view rawParams) {
    if (rawParams.empty() || static_cast<unsigned char>(rawParams.back()) == kItemSeparator)
        return {};
    return "parameter without its trailing '|'";
}

std::string SequenceGuard::JudgeNative(uint8_t sequence, std::string_view frame,
                                       uint64_t nowMs) const {
    if (!native_.known || sequence != native_.sequence) return {};
    return JudgeResend(native_, sequence, frame, nowMs);
}

std::string SequenceGuard::JudgeDkr(uint8_t sequence, uint8_t held, std::string_view frame,
                                    uint64_t nowMs) const {
    if (!dkrSynchronised_) return {};
    if (sequence == static_cast<uint8_t>(held + 1)) return {};
    if (dkr_.known && sequence == held && sequence == dkr_.sequence)
        return JudgeResend(dkr_, sequence, frame, nowMs);
    return "sequence byte " + ByteText(sequence) + " does not follow " + ByteText(held) +
           " (the last SYN answer or frame taken)";
}

std::string SequenceGuard::JudgeResend(const Taken& last, uint8_t sequence, std::string_view frame,
                                       uint64_t nowMs) const {
    if (frame != last.frame)
        return "sequence byte " + ByteText(sequence) + " repeated for a different request";
    if (answerInDoubt_ || nowMs - last.atMs >= kHostGaveUpMs) return {};
    return "sequence byte " + ByteText(sequence) + " repeated after a good reply";
}

void SequenceGuard::TookNative(uint8_t sequence, std::string_view frame, uint64_t nowMs) {
    native_ = Taken{true, sequence, std::string(frame), nowMs};
}

void SequenceGuard::TookDkr(uint8_t sequence, std::string_view frame, uint64_t nowMs) {
    dkr_ = Taken{true, sequence, std::string(frame), nowMs};
}

void SequenceGuard::NewOpening() {
    native_ = Taken{};
    answerInDoubt_ = false;
}

}  // namespace emulator
