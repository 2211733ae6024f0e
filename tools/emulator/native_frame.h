#pragma once
// The native frame as the printer sees it: requests arrive as ACK STX seq payload ETX and four
// checksum characters; replies go out as STX seq fields ETX and four checksum characters.
// Written independently of the library's link layer on purpose.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

constexpr unsigned char kStx = 0x02;
constexpr unsigned char kEtx = 0x03;
constexpr unsigned char kAck = 0x06;
constexpr unsigned char kNak = 0x15;
constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kFs = 0x1C;
constexpr unsigned char kInterimSequence = 0x80;

// Bytes that may not appear bare inside a field.
bool IsFramingByte(unsigned char b);
// Prefixes every framing byte with ESC.
std::string EscapeField(std::string_view raw);
// Four upper-case hexadecimal characters of the low 16 bits of the byte sum.
std::string NativeChecksum(std::string_view stxThroughEtx);

// A complete reply frame (without the optional leading ACK): STX, sequence, the escaped fields
// separated by FS, ETX, checksum.
std::string BuildNativeReplyFrame(uint8_t sequence, const std::vector<std::string>& fields);

// The five header fields of every reply followed by the data fields.
struct NativeReplyFields {
    uint16_t printerStatus = 0;
    uint16_t fiscalStatus = 0;
    uint16_t returnCode = 0;
    std::string field3;  // not read by the host; the command code is echoed here
    std::string field5;  // not read by the host; the extension is echoed here
    std::vector<std::string> data;
};
std::vector<std::string> ComposeNativeFields(const NativeReplyFields& reply);
std::string Word(uint16_t value);  // two bytes, high byte first

// Splits an escaped payload at unescaped FS bytes and removes the escapes.
std::vector<std::string> SplitNativeFields(std::string_view escapedPayload);

struct NativeRequest {
    uint8_t sequence = 0;
    bool hasCode = false;  // field 1 holds exactly two bytes
    uint16_t code = 0;
    bool hasExtension = false;  // field 2 holds exactly two bytes
    uint16_t extension = 0;
    std::vector<std::string> params;  // fields 3 onward, unescaped
    size_t fieldCount = 0;            // 0 for an empty payload
};

enum class NativeParse { Ok, BadChecksum, Malformed };

// Parses a frame from STX through the fourth checksum character.
NativeParse ParseNativeRequestFrame(std::string_view frame, NativeRequest& out);
// A request as the frame parser gives it, for running a command without a frame.
NativeRequest NativeCommand(uint16_t code, uint16_t extension, std::vector<std::string> params);

// "0001"-style text of a command code.
std::string CodeText(uint16_t code);

}  // namespace emulator
