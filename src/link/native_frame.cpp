/*
 * Builds native request frames and reads native replies from byte buffers. The field adder appends
 * converted, optionally escaped fields to a RequestBuffer, and Build wraps that payload with STX,
 * a sequence byte, ETX and a four-character checksum. NativeReplyParser is fed one byte at a time
 * and stores the frame from its sequence byte on. VerifyChecksum, CountFields and ReadField then
 * work on that stored copy, which no longer holds the STX.
 */
#include "link/native_frame.h"

#include <random>

namespace printerlink {
namespace {

// Returns the digit value, or -1 for any other byte, which AppendField turns into kBadHexDigit.
int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// ---------------------------------------------------------------------------------------------

uint8_t NativeSequenceCounter::Next() {
    ++value_;
    // From 0xFF the increment wraps to 0x00, which is below 0x81 and so becomes 0x81; a value set
    // below 0x81 also advances to 0x81.
    if (value_ < kInitial) value_ = kInitial;
    return value_;
}

uint8_t NativeSequenceCounter::DrawNew(uint32_t seedTick) {
    // OR-ing 1 keeps the seed odd and so never zero.
    std::minstd_rand generator(seedTick | 1u);
    uint8_t value = value_;
    while (value == value_) {
        // generator() % 127 spans 0..126, so the value lies in 0x81..0xFF; the loop draws again
        // while it equals the current value.
        value = static_cast<uint8_t>(generator() % 127u + kInitial);
    }
    value_ = value;
    return value;
}

// ---------------------------------------------------------------------------------------------

bool NativeFrame::IsFramingByte(uint8_t byte) {
    // Covers STX, ETX and 0x1A..0x1F, ESC and FS among them, so an ESC or FS inside field data is
    // escaped like STX and ETX.
    return byte == 0x02 || byte == 0x03 || (byte >= 0x1A && byte <= 0x1F);
}

TransportStatus NativeFrame::AddField(RequestBuffer& request, const void* data, uint32_t length,
                                      int32_t kind, uint8_t more, uint32_t payloadLimit) {
    return detail::AppendField(request, data, length, kind, more, payloadLimit, true, ctl::kFs);
}

TransportStatus detail::AppendField(RequestBuffer& request, const void* data, uint32_t length,
                                    int32_t kind, uint8_t more, uint32_t payloadLimit, bool escape,
                                    uint8_t separator) {
    // Summed in 64 bits so a large length cannot wrap; the limit counts characters passed, which
    // for hexadecimal text is twice the bytes added.
    if (static_cast<uint64_t>(request.payloadCount) + length > payloadLimit) {
        return status::kTooLong;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Converted into a separate vector first, so a bad hexadecimal pair returns before the request
    // is touched.
    std::vector<uint8_t> converted;
    if (kind == kFieldHexText) {
        converted.reserve(length / 2 + 1);
        for (uint32_t i = 0; i < length; i += 2) {
            int high = HexValue(bytes[i]);
            // An odd length pairs the last character with the text's terminator.
            int low = i + 1 < length ? HexValue(bytes[i + 1]) : -1;
            if (high < 0 || low < 0) return status::kBadHexDigit;
            // Example: "1b" gives 1 * 16 + 11 = 0x1B, which then goes out as ESC, 0x1B.
            converted.push_back(static_cast<uint8_t>(high * 16 + low));
        }
    } else if (kind == kFieldRaw) {
        converted.assign(bytes, bytes + length);
    } else {
        return status::kBadFieldType;
    }
    for (uint8_t b : converted) {
        if (escape && NativeFrame::IsFramingByte(b)) request.payload.push_back(ctl::kEsc);
        request.payload.push_back(b);
    }
    if (more != 0) request.payload.push_back(separator);
    // Counts the length passed in, not the bytes appended, so escapes and separators do not count
    // toward the limit.
    request.payloadCount += length;
    request.fieldFlag = RequestBuffer::kFieldAdded;
    return status::kSuccess;
}

TransportStatus NativeFrame::Build(uint8_t sequence, std::span<const uint8_t> payload,
                                   size_t frameLimit, std::vector<uint8_t>& frame) {
    const size_t length = payload.size() + 3;  // STX, sequence, payload, ETX
    // The frame goes out with four checksum characters behind and the ACK in front.
    if (length >= frameLimit || length + 5 > frameLimit) return status::kTooLong;
    frame.clear();
    frame.reserve(length + 5);
    frame.push_back(ctl::kStx);
    frame.push_back(sequence);
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(ctl::kEtx);
    AppendChecksum(frame);
    return status::kSuccess;
}

void NativeFrame::AppendChecksum(std::vector<uint8_t>& frame) {
    uint32_t sum = 0;
    // The sum covers every byte already in the frame, STX and ETX included. Example: STX, 0x81,
    // ETX sums to 0x86 and appends "0086".
    for (uint8_t b : frame) sum += b;
    sum &= 0xFFFFu;
    for (int shift = 12; shift >= 0; shift -= 4) {
        frame.push_back(static_cast<uint8_t>(kHexDigits[(sum >> shift) & 0xFu]));
    }
}

bool NativeFrame::VerifyChecksum(const uint8_t* reply, size_t length) {
    if (reply == nullptr || length < 4) return false;
    uint32_t sum = ctl::kStx;
    // Every byte but the last four is summed, the stored ETX included; the characters must match
    // in upper case, as AppendChecksum writes them.
    for (size_t i = 0; i + 4 < length; ++i) sum += reply[i];
    sum &= 0xFFFFu;
    const uint8_t* check = reply + length - 4;
    for (int i = 0; i < 4; ++i) {
        int shift = 12 - 4 * i;
        if (check[i] != static_cast<uint8_t>(kHexDigits[(sum >> shift) & 0xFu])) return false;
    }
    return true;
}

int32_t NativeFrame::CountFields(std::span<const uint8_t> stored) {
    int32_t count = 0;
    size_t escapeRun = 0;
    for (uint8_t b : stored) {
        // A separator counts only after an even run of ESC bytes: in ESC ESC FS the two ESCs
        // escape each other and the FS counts, in ESC FS it does not.
        if ((b == ctl::kFs || b == ctl::kEtx) && escapeRun % 2 == 0) ++count;
        escapeRun = b == ctl::kEsc ? escapeRun + 1 : 0;
    }
    return count;
}

TransportStatus NativeFrame::ReadField(std::span<const uint8_t> stored, int32_t index, int32_t type,
                                       ReplyField& field) {
    field = ReplyField{};
    if (index < 1 || index > CountFields(stored)) return status::kBadFieldIndex;

    // Walk from the byte after the sequence byte to the ETX, unescaping.
    std::vector<uint8_t> content;
    int32_t fieldNumber = 1;
    bool found = false;
    // Starts at 1 to skip the sequence byte; an ESC copies the next byte into the field whatever
    // it is, matching the parity rule of CountFields.
    for (size_t i = 1; i < stored.size(); ++i) {
        uint8_t b = stored[i];
        if (b == ctl::kEsc && i + 1 < stored.size()) {
            content.push_back(stored[++i]);
            continue;
        }
        if (b == ctl::kFs || b == ctl::kEtx) {
            if (fieldNumber == index) {
                found = true;
                break;
            }
            // The checksum characters after the ETX never belong to a field.
            if (b == ctl::kEtx) break;
            ++fieldNumber;
            content.clear();
            continue;
        }
        content.push_back(b);
    }
    if (!found) {
        if (type == 8) field.width = 0;
        return status::kFieldMissing;
    }

    // Missing bytes read as 0: a one-byte field 0x07 read as type 2 at index 3 gives 0x0700.
    auto byteAt = [&](size_t i) -> uint32_t { return i < content.size() ? content[i] : 0u; };
    uint32_t value = 0;
    switch (type) {
        case 0:
        case 1:
            field.number = byteAt(0);
            field.width = 1;
            field.length = 1;
            return status::kSuccess;
        case 2:
        case 3:
            // Fields 1 to 5 are taken as two binary bytes, high first; later fields go through
            // ParseDecimalField.
            if (index <= 5) {
                field.number = byteAt(0) * 256u + byteAt(1);
                field.width = 2;
                field.length = 2;
                return status::kSuccess;
            }
            if (!ParseDecimalField(content.data(), content.size(), value)) {
                field.width = type == 2 ? 2 : 4;
                return status::kBadFieldType;
            }
            // Type 2 keeps the low 16 bits, so 0x12345 becomes 0x2345; type 3 keeps all 32.
            field.number = type == 2 ? (value & 0xFFFFu) : value;
            field.width = type == 2 ? 2 : 4;
            field.length = 2;
            return status::kSuccess;
        default:
            return ConvertWideOrTextField(type, std::move(content), field);
    }
}

// ---------------------------------------------------------------------------------------------

void NativeReplyParser::Reset() {
    state_ = State::kLead;
    stored_.clear();
    leadBytes_ = 0;
    escapeRun_ = 0;
    checksumLeft_ = 0;
    interim_ = false;
}

// Sets kAfterAck so the next frame must begin with STX; any other byte gives kNoStxAfterAck.
void NativeReplyParser::ClearInterim() {
    stored_.clear();
    leadBytes_ = 0;
    interim_ = false;
    escapeRun_ = 0;
    state_ = State::kAfterAck;
}

NativeReplyParser::Event NativeReplyParser::Push(uint8_t byte) {
    auto store = [&]() -> bool {
        // On reaching the capacity the parser stops in kDone, so the byte that did not fit and
        // every later one are dropped.
        if (stored_.size() >= capacity_) {
            state_ = State::kDone;
            return false;
        }
        stored_.push_back(byte);
        return true;
    };
    switch (state_) {
        case State::kLead:
            if (byte == ctl::kStx) {
                ++leadBytes_;
                state_ = State::kSequence;
                return Event::kNeedMore;
            }
            if (byte == ctl::kAck) {
                ++leadBytes_;
                state_ = State::kAfterAck;
                return Event::kNeedMore;
            }
            // Anything but STX or ACK ends this reply; a NAK becomes the only stored byte.
            state_ = State::kDone;
            if (byte == ctl::kNak) {
                stored_.assign(1, byte);
                return Event::kNak;
            }
            return Event::kGarbageLead;
        case State::kAfterAck:
            if (byte == ctl::kStx) {
                ++leadBytes_;
                state_ = State::kSequence;
                return Event::kNeedMore;
            }
            state_ = State::kDone;
            return Event::kNoStxAfterAck;
        case State::kSequence:
            // The stored reply starts at the sequence byte; an interim frame is stored the same
            // way, for the log.
            stored_.clear();
            leadBytes_ = 0;
            escapeRun_ = 0;
            // The sequence byte 0x80 marks an interim frame; it is stored like any other and
            // reported as kInterimFrame at its end.
            interim_ = byte == InterimFrame::kSequenceByte;
            if (!store()) return Event::kOverflow;
            state_ = State::kInFrame;
            return Event::kNeedMore;
        case State::kInFrame: {
            // An odd run of ESC bytes before this byte means it is escaped: ESC ETX is data, ESC
            // ESC ETX ends the frame.
            const bool escaped = escapeRun_ % 2 == 1;
            if (byte == ctl::kStx && !escaped) {
                // A bare STX starts the frame again.
                state_ = State::kSequence;
                return Event::kNeedMore;
            }
            if (!store()) return Event::kOverflow;
            if (byte == ctl::kEtx && !escaped) {
                state_ = State::kChecksum;
                // The ETX itself is stored; exactly four checksum bytes follow it.
                checksumLeft_ = 4;
                return Event::kNeedMore;
            }
            escapeRun_ = byte == ctl::kEsc ? escapeRun_ + 1 : 0;
            return Event::kNeedMore;
        }
        case State::kChecksum:
            if (!store()) return Event::kOverflow;
            if (--checksumLeft_ > 0) return Event::kNeedMore;
            state_ = State::kDone;
            return interim_ ? Event::kInterimFrame : Event::kFrame;
        case State::kDone:
            // After kDone every byte is ignored and answered with kNeedMore until Reset or
            // ClearInterim.
            break;
    }
    return Event::kNeedMore;
}

}  // namespace printerlink
