/*
 * Builds and parses the printer's native frames. A reply is built from its header words and data
 * fields: each field is escaped, the fields are joined with FS, and the result is wrapped in STX,
 * the sequence byte, ETX and a four-character checksum. A request goes the other way: the parser
 * checks its length, ETX position and checksum, then splits it into unescaped fields. The first
 * two fields become the code and the extension, and the rest become parameters. NativeCommand
 * fills the same request shape without going through a frame.
 */
#include "native_frame.h"

#include "bytes.h"

namespace emulator {

// The framing bytes are STX, ETX and 0x1A through 0x1F, a range that takes in ESC and FS.
bool IsFramingByte(unsigned char b) { return b == 0x02 || b == 0x03 || (b >= 0x1A && b <= 0x1F); }

std::string EscapeField(std::string_view raw) {
    std::string out;
    out.reserve(raw.size() + 4);
    for (unsigned char b : raw) {
        // ESC goes before the byte, so a bare ESC in a field becomes ESC ESC. SplitNativeFields
        // drops the first of the pair and keeps the second.
        if (IsFramingByte(b)) out.push_back(static_cast<char>(kEsc));
        out.push_back(static_cast<char>(b));
    }
    return out;
}

std::string NativeChecksum(std::string_view stxThroughEtx) {
    uint32_t sum = 0;
    for (unsigned char b : stxThroughEtx) sum += b;
    char text[5];
    static const char kDigits[] = "0123456789ABCDEF";
    // Only the low 16 bits reach the text, as nibbles from bit 12 down to bit 0. For example, a
    // sum of 0x1234A gives "234A".
    for (int i = 0; i < 4; ++i) text[i] = kDigits[(sum >> (12 - 4 * i)) & 0x0F];
    text[4] = 0;
    return std::string(text, 4);
}

std::string BuildNativeReplyFrame(uint8_t sequence, const std::vector<std::string>& fields) {
    std::string frame;
    frame.push_back(static_cast<char>(kStx));
    // The sequence byte is neither escaped nor separated, but it counts in the checksum.
    frame.push_back(static_cast<char>(sequence));
    for (size_t i = 0; i < fields.size(); ++i) {
        frame += EscapeField(fields[i]);
        // FS goes only between fields, so an empty vector and a single empty field give the same
        // frame.
        if (i + 1 < fields.size()) frame.push_back(static_cast<char>(kFs));
    }
    frame.push_back(static_cast<char>(kEtx));
    // The checksum covers every byte pushed so far, STX through ETX, escape bytes included.
    frame += NativeChecksum(frame);
    return frame;
}

std::string Word(uint16_t value) {
    std::string out;
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
    return out;
}

std::vector<std::string> ComposeNativeFields(const NativeReplyFields& reply) {
    std::vector<std::string> fields;
    fields.reserve(5 + reply.data.size());
    fields.push_back(Word(reply.printerStatus));
    fields.push_back(Word(reply.fiscalStatus));
    fields.push_back(reply.field3);
    fields.push_back(Word(reply.returnCode));
    fields.push_back(reply.field5);
    for (const auto& d : reply.data) fields.push_back(d);
    return fields;
}

std::vector<std::string> SplitNativeFields(std::string_view escapedPayload) {
    std::vector<std::string> fields;
    if (escapedPayload.empty()) return fields;
    std::string current;
    for (size_t i = 0; i < escapedPayload.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(escapedPayload[i]);
        // An ESC as the very last byte has nothing to escape and is kept as data.
        if (b == kEsc && i + 1 < escapedPayload.size()) {
            current.push_back(escapedPayload[++i]);
        } else if (b == kFs) {
            fields.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(b));
        }
    }
    // The last field is pushed even when empty, so the payload "A" FS splits into "A" and "".
    fields.push_back(current);
    return fields;
}

NativeRequest NativeCommand(uint16_t code, uint16_t extension, std::vector<std::string> params) {
    NativeRequest request;
    request.hasCode = true;
    request.code = code;
    request.hasExtension = true;
    request.extension = extension;
    request.params = std::move(params);
    // The code and the extension count as fields here, just as the parser counts them for a frame.
    request.fieldCount = 2 + request.params.size();
    return request;
}

NativeParse ParseNativeRequestFrame(std::string_view frame, NativeRequest& out) {
    out = NativeRequest{};
    // STX, sequence, ETX and four checksum characters at the least.
    if (frame.size() < 7 || static_cast<unsigned char>(frame[0]) != kStx)
        return NativeParse::Malformed;
    // ETX must sit just before the four checksum characters; an ETX inside a field would have been
    // escaped.
    size_t etx = frame.size() - 5;
    if (static_cast<unsigned char>(frame[etx]) != kEtx) return NativeParse::Malformed;
    // The comparison is exact, so lower-case hexadecimal in the frame reads as a bad checksum.
    if (NativeChecksum(frame.substr(0, etx + 1)) != frame.substr(etx + 1))
        return NativeParse::BadChecksum;
    out.sequence = static_cast<uint8_t>(frame[1]);
    std::vector<std::string> fields = SplitNativeFields(frame.substr(2, etx - 2));
    out.fieldCount = fields.size();
    // A code field of any other length leaves hasCode false and code 0. It still counts in
    // fieldCount but never lands in params.
    if (fields.size() >= 1 && fields[0].size() == 2) {
        out.hasCode = true;
        out.code = static_cast<uint16_t>((static_cast<unsigned char>(fields[0][0]) << 8) |
                                         static_cast<unsigned char>(fields[0][1]));
    }
    if (fields.size() >= 2 && fields[1].size() == 2) {
        out.hasExtension = true;
        out.extension = static_cast<uint16_t>((static_cast<unsigned char>(fields[1][0]) << 8) |
                                              static_cast<unsigned char>(fields[1][1]));
    }
    for (size_t i = 2; i < fields.size(); ++i) out.params.push_back(fields[i]);
    return NativeParse::Ok;
}

// Word puts the high byte first, so the hexadecimal text reads in the code's own digit order, for
// example 1 gives "0001".
std::string CodeText(uint16_t code) { return ToHex(Word(code)); }

}  // namespace emulator
