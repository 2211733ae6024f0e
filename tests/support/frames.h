#pragma once
// Whole frames as a test expects to see them on the line, built straight from the frame rules
// and from nothing of the library or the emulator, so that a misunderstanding in either of them
// shows up as a difference instead of being repeated here.
//
// Native frame: STX, sequence byte, fields (framing bytes escaped with ESC, FS between fields,
// ETX after the last), then the low 16 bits of the sum of STX..ETX as four upper-case hex digits.
// A request carries ACK in front; so may a reply.
// DKR/ECF frame: SOH, sequence, command, extension, then (request) the parameter length as two
// bytes little-endian and the parameters each followed by '|', or (full reply) five status bytes,
// the data length as two bytes little-endian and the data; last comes the 8-bit sum of every byte
// after SOH.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport::frames {

using Bytes = std::vector<uint8_t>;

inline constexpr uint8_t kSoh = 0x01;
inline constexpr uint8_t kStx = 0x02;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kAck = 0x06;
inline constexpr uint8_t kNak = 0x15;
inline constexpr uint8_t kSyn = 0x16;
inline constexpr uint8_t kEsc = 0x1B;
inline constexpr uint8_t kFs = 0x1C;
inline constexpr uint8_t kDkrSeparator = 0x7C;
inline constexpr uint8_t kInterimSequence = 0x80;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
inline std::string ToString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The bytes that may not stand bare inside a native field.
inline bool IsFramingByte(uint8_t b) { return b == kStx || b == kEtx || (b >= 0x1A && b <= 0x1F); }

inline Bytes Escaped(const Bytes& raw) {
    Bytes out;
    for (uint8_t b : raw) {
        if (IsFramingByte(b)) out.push_back(kEsc);
        out.push_back(b);
    }
    return out;
}

// A 16-bit word as two bytes, high byte first, as the native header fields carry it.
inline Bytes Word(uint16_t w) { return {uint8_t(w >> 8), uint8_t(w & 0xFF)}; }

// The four checksum characters of a native frame that runs from STX through ETX.
inline std::string NativeChecksum(const Bytes& stxThroughEtx) {
    uint32_t sum = 0;
    for (uint8_t b : stxThroughEtx) sum += b;
    char text[8];
    std::snprintf(text, sizeof text, "%04X", unsigned(sum & 0xFFFFu));
    return text;
}

// STX, sequence, the escaped fields, ETX, checksum; ACK in front when asked.
inline Bytes NativeFrame(uint8_t sequence, const std::vector<Bytes>& fields, bool ack) {
    Bytes frame{kStx, sequence};
    for (size_t i = 0; i < fields.size(); ++i) {
        const Bytes escaped = Escaped(fields[i]);
        frame.insert(frame.end(), escaped.begin(), escaped.end());
        if (i + 1 < fields.size()) frame.push_back(kFs);
    }
    frame.push_back(kEtx);
    const std::string sum = NativeChecksum(frame);
    frame.insert(frame.end(), sum.begin(), sum.end());
    if (ack) frame.insert(frame.begin(), kAck);
    return frame;
}

// A host request: ACK, then the frame whose fields are the command word, the extension word and
// the parameters.
inline Bytes NativeRequest(uint8_t sequence, uint16_t code, uint16_t extension,
                           const std::vector<Bytes>& params = {}) {
    std::vector<Bytes> fields{Word(code), Word(extension)};
    fields.insert(fields.end(), params.begin(), params.end());
    return NativeFrame(sequence, fields, true);
}

// A printer reply: the printer status, the fiscal status, an unused field, the return code, an
// unused field, then the command's data fields.
inline Bytes NativeStatusReply(uint8_t sequence, uint16_t printerStatus, uint16_t fiscalStatus,
                               uint16_t returnCode, const std::vector<Bytes>& data = {},
                               bool ack = true) {
    std::vector<Bytes> fields{Word(printerStatus), Word(fiscalStatus), {}, Word(returnCode), {}};
    fields.insert(fields.end(), data.begin(), data.end());
    return NativeFrame(sequence, fields, ack);
}

// The 8-bit sum of every byte after the lead byte.
inline uint8_t DkrChecksum(const Bytes& frame) {
    uint8_t sum = 0;
    for (size_t i = 1; i < frame.size(); ++i) sum = uint8_t(sum + frame[i]);
    return sum;
}

inline void AppendLittleEndian16(Bytes& out, size_t value) {
    out.push_back(uint8_t(value & 0xFF));
    out.push_back(uint8_t((value >> 8) & 0xFF));
}

// SOH, sequence, command, extension, parameter length, the parameters each followed by '|', sum.
inline Bytes DkrRequest(uint8_t sequence, uint8_t command, uint8_t extension,
                        const std::vector<Bytes>& params = {}) {
    Bytes data;
    for (const Bytes& p : params) {
        data.insert(data.end(), p.begin(), p.end());
        data.push_back(kDkrSeparator);
    }
    Bytes frame{kSoh, sequence, command, extension};
    AppendLittleEndian16(frame, data.size());
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(DkrChecksum(frame));
    return frame;
}

// A full reply: SOH, sequence, command, extension, the five status bytes, data length, data, sum.
inline Bytes DkrFullReply(uint8_t sequence, uint8_t command, uint8_t extension,
                          const Bytes& status5, const Bytes& data) {
    Bytes frame{kSoh, sequence, command, extension};
    frame.insert(frame.end(), status5.begin(), status5.end());
    AppendLittleEndian16(frame, data.size());
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(DkrChecksum(frame));
    return frame;
}

}  // namespace testsupport::frames
