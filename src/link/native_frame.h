#pragma once
// The native frame: STX, sequence byte, escaped FS-separated fields, ETX and four hexadecimal
// checksum characters, with a leading ACK on every request. Everything here works on byte
// buffers, without a device, so that it can be tested and fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/reply_field.h"
#include "link/transport_status.h"

namespace printerlink {

namespace ctl {
inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kEnq = 0x05;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kDc1 = 0x11;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kSyn = 0x16;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFs = 0x1C;
inline constexpr uint8_t kBar = 0x7C;
}  // namespace ctl

// Field kinds of the field adder.
inline constexpr int32_t kFieldHexText = 1;
inline constexpr int32_t kFieldRaw = 2;

// A request as the field adder builds it: the payload before framing.
struct RequestBuffer {
    static constexpr int32_t kNoFieldAdded = 1;
    static constexpr int32_t kFieldAdded = 2;

    std::vector<uint8_t> payload;
    uint32_t payloadCount = 0;  // characters passed since the request was emptied
    int32_t fieldFlag = kNoFieldAdded;

    void Clear() {
        payload.clear();
        payloadCount = 0;
        fieldFlag = kNoFieldAdded;
    }
    // The payload that goes into the frame: empty while no field was added.
    std::span<const uint8_t> FramedPayload() const {
        if (fieldFlag != kFieldAdded) return {};
        return payload;
    }
};

// The sequence byte of native requests: 0x81..0xFF, never 0x80. One per printer link, shared by
// its serial and USB transports.
class NativeSequenceCounter {
public:
    static constexpr uint8_t kInitial = 0x81;
    uint8_t Current() const { return value_; }
    // Advances (0xFF wraps to 0x81) and returns the new value.
    uint8_t Next();
    void Set(uint8_t value) { value_ = value; }
    // A random value in 0x81..0xFF other than the current one, seeded from the millisecond
    // tick given; becomes the current value.
    uint8_t DrawNew(uint32_t seedTick);

private:
    uint8_t value_ = kInitial;
};

// A reply frame with the sequence byte 0x80: the printer is still working on a long command.
struct InterimFrame {
    static constexpr uint8_t kSequenceByte = 0x80;
    static bool Is(std::span<const uint8_t> stored) {
        return !stored.empty() && stored[0] == kSequenceByte;
    }
};

namespace detail {
// The field adder of both sets: escape puts ESC before framing bytes; separator follows the field
// when more is not 0.
TransportStatus AppendField(RequestBuffer& request, const void* data, uint32_t length, int32_t kind,
                            uint8_t more, uint32_t payloadLimit, bool escape, uint8_t separator);
}  // namespace detail

class NativeFrame {
public:
    static bool IsFramingByte(uint8_t byte);

    // The field adder. kind 1: hexadecimal text, two characters a byte; kind 2: raw bytes.
    // Framing bytes get an ESC in front; more != 0 appends FS. Results 0, 9 (payload limit),
    // 10 (not a hexadecimal pair; the request is left as it was), 13 (unknown kind).
    static TransportStatus AddField(RequestBuffer& request, const void* data, uint32_t length,
                                    int32_t kind, uint8_t more, uint32_t payloadLimit);

    // STX, sequence, payload, ETX and the checksum. kTooLong when the frame reaches frameLimit or
    // would not fit in it with its checksum and the leading ACK.
    static TransportStatus Build(uint8_t sequence, std::span<const uint8_t> payload,
                                 size_t frameLimit, std::vector<uint8_t>& frame);

    // Appends the low 16 bits of the byte sum as four upper-case hexadecimal characters.
    static void AppendChecksum(std::vector<uint8_t>& frame);
    // Checks a stored reply (sequence byte .. checksum): the sum starts at 2 for the STX that is
    // not stored.
    static bool VerifyChecksum(const uint8_t* reply, size_t length);

    // Unescaped FS and ETX bytes of a stored reply.
    static int32_t CountFields(std::span<const uint8_t> stored);
    // One field (1-based) of a stored reply converted by type; results 0, 11, 12, 13.
    static TransportStatus ReadField(std::span<const uint8_t> stored, int32_t index, int32_t type,
                                     ReplyField& field);
};

// The reply state machine over single bytes, without time: the transport feeds each byte it
// reads and acts on the events. The stored reply begins at the sequence byte; its size is bounded
// by the capacity given (one byte is kept free for the terminating zero of the original buffer).
class NativeReplyParser {
public:
    enum class Event {
        kNeedMore,
        kNak,            // a lone NAK as the lead byte (stored)
        kGarbageLead,    // a lead byte that is none of STX, ACK, NAK
        kNoStxAfterAck,  // an ACK followed by something other than STX
        kInterimFrame,   // a whole interim frame is stored; ClearInterim() before going on
        kFrame,          // a whole frame is stored (checksum not judged here)
        kOverflow,       // the frame would not fit in the capacity
    };

    explicit NativeReplyParser(size_t capacity) : capacity_(capacity) {}

    void Reset();
    Event Push(uint8_t byte);
    // After an interim frame: drop it and expect a frame that starts directly with STX.
    void ClearInterim();

    const std::vector<uint8_t>& Stored() const { return stored_; }
    std::vector<uint8_t>& MutableStored() { return stored_; }
    // Bytes this reply has taken so far: the stored ones and the ACK and STX in front of them,
    // which count as received although the stored reply drops them once the frame starts.
    size_t TakenCount() const { return stored_.size() + leadBytes_; }

private:
    enum class State { kLead, kAfterAck, kSequence, kInFrame, kChecksum, kDone };

    size_t capacity_;
    State state_ = State::kLead;
    std::vector<uint8_t> stored_;
    size_t leadBytes_ = 0;  // ACK and STX taken before the sequence byte
    size_t escapeRun_ = 0;
    int checksumLeft_ = 0;
    bool interim_ = false;
};

}  // namespace printerlink
