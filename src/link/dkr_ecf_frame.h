#pragma once
// The frame of the printer's second command set (DKR/ECF), spoken over USB only: no escaping,
// a little-endian parameter length and an 8-bit checksum. Works on byte buffers, without a device.
//
// Full reply: SOH, sequence, command, extension, one byte, four bytes, the data length d as two
// bytes little-endian (bytes 9 and 10), d data bytes from byte 11, one checksum byte; 12 + d bytes.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "link/native_frame.h"
#include "link/reply_field.h"
#include "link/transport_status.h"

namespace printerlink {

// Process-wide state of the DKR/ECF link (held by the USB transport).
struct DkrEcfLinkState {
    uint8_t sequence = 0;        // advanced before every frame is built; set by every SYN
    uint8_t lastLead = 0;        // lead byte of the last reply
    uint8_t moreData = 0;        // 1 when the block just read announced further blocks
    uint8_t enquiryCounter = 0;  // counter byte sent with ENQ
};

class DkrEcfFrame {
public:
    static constexpr size_t kFullReplyOverhead = 12;  // stored length N = 12 + d
    static constexpr size_t kDataOffset = 11;
    static constexpr size_t kShortFormLength = 6;  // DC1 or NAK, one byte, four bytes
    static constexpr size_t kSynFormLength = 2;

    // The field adder of this set: as the native one, but '|' after a field instead of FS and
    // no ESC in front of any byte.
    static TransportStatus AddField(RequestBuffer& request, const void* data, uint32_t length,
                                    int32_t kind, uint8_t more, uint32_t payloadLimit);

    // SOH, sequence, command, extension, n (two bytes, low first), the n parameter bytes and the
    // checksum. The payload is command, extension and parameters; missing command or extension
    // bytes go out as 0. kTooLong when the frame would reach frameLimit.
    static TransportStatus Build(uint8_t sequence, std::span<const uint8_t> payload,
                                 size_t frameLimit, std::vector<uint8_t>& frame);
    // Appends the 8-bit sum of every byte after the SOH.
    static void AppendChecksum(std::vector<uint8_t>& frame);

    // 9 plus the separators in the data area of a full reply (9 for any shorter reply).
    static int32_t CountFields(std::span<const uint8_t> stored);
    // Index 0: the lead byte; 1..7: one status byte each; 8: the data length; 9: the whole data
    // area; 10 onward: the items of the data area separated by '|'. Results 0 or 13.
    static TransportStatus ReadField(std::span<const uint8_t> stored, int32_t index, int32_t type,
                                     ReplyField& field);
    // Bit 0 of byte 5 of a full reply clear: further blocks follow.
    static bool AnnouncesMoreData(std::span<const uint8_t> stored);
};

// Reads one reply form by its lead byte and lengths. Bytes of a full reply that would not fit
// the capacity are still consumed (so the line stays in step) but not stored; Overflowed() then
// tells the caller to refuse the reply.
class DkrEcfReplyParser {
public:
    enum class Event {
        kNeedMore,
        kDone,     // a whole reply form was consumed
        kBadLead,  // the lead byte is none of SOH, DC1, ACK, NAK, SYN
    };

    // The capacity holds at least the fixed part of every form.
    explicit DkrEcfReplyParser(size_t capacity) : capacity_(capacity < 16 ? 16 : capacity) {}

    void Reset();
    Event Push(uint8_t byte);
    // Data bytes of a full reply still to come (0 outside its data area); they may be pushed
    // at once, as a run of at most that many bytes.
    size_t DataWanted() const { return state_ == State::kData ? dataLeft_ : 0; }
    void PushData(std::span<const uint8_t> run);

    uint8_t Lead() const { return lead_; }
    bool Overflowed() const { return overflowed_; }
    const std::vector<uint8_t>& Stored() const { return stored_; }
    // The stored bytes, moved out: the parser holds none after.
    std::vector<uint8_t> TakeStored() { return std::move(stored_); }

private:
    enum class State { kLead, kFixed, kData, kChecksum, kDone };

    void Store(uint8_t byte);

    size_t capacity_;
    State state_ = State::kLead;
    uint8_t lead_ = 0;
    size_t consumed_ = 0;  // bytes of the form consumed so far, lead included
    size_t fixedEnd_ = 0;  // consumed count at which the fixed part ends
    size_t dataLeft_ = 0;
    bool overflowed_ = false;
    std::vector<uint8_t> stored_;
};

}  // namespace printerlink
