/*
 * Reads and writes the request and reply frames laid out in dkr_frame.h. ParseDkrRequestFrame
 * checks the SOH byte, the length DkrRequestLength derives from the header and the DkrChecksum
 * over every byte after SOH, then splits the parameters at '|'. The three builders assemble full,
 * NAK and SYN replies; the full reply's checksum is summed the same way.
 */
#include "dkr_frame.h"

#include "bytes.h"

namespace emulator {

uint8_t DkrChecksum(std::string_view bytesAfterSoh) {
    uint8_t sum = 0;
    for (unsigned char b : bytesAfterSoh) sum = static_cast<uint8_t>(sum + b);
    return sum;
}

size_t DkrRequestLength(std::string_view header) {
    // With fewer than six bytes the result is 0, which no whole frame can match, since a frame is
    // at least 7 bytes.
    if (header.size() < 6) return 0;
    // Little-endian count: bytes 0x03,0x00 give n = 3 and a frame of 10 bytes (six header bytes,
    // three parameter bytes, one checksum).
    size_t n = static_cast<unsigned char>(header[4]) |
               (static_cast<size_t>(static_cast<unsigned char>(header[5])) << 8);
    return 7 + n;
}

DkrParse ParseDkrRequestFrame(std::string_view frame, DkrRequest& out) {
    out = DkrRequest{};
    if (frame.size() < 7 || static_cast<unsigned char>(frame[0]) != kSoh)
        return DkrParse::Malformed;
    // Checked before bytes 1 to 3 and back() are read, so those reads stay inside the frame.
    if (DkrRequestLength(frame) != frame.size()) return DkrParse::Malformed;
    out.sequence = static_cast<uint8_t>(frame[1]);
    out.command = static_cast<uint8_t>(frame[2]);
    out.extension = static_cast<uint8_t>(frame[3]);
    // The header stays readable after a checksum error, for the refusal that names the command.
    if (DkrChecksum(frame.substr(1, frame.size() - 2)) != static_cast<unsigned char>(frame.back()))
        return DkrParse::BadChecksum;
    // The parameters are the bytes between the six-byte header and the checksum.
    out.rawParams = std::string(frame.substr(6, frame.size() - 7));
    if (!out.rawParams.empty()) {
        out.params = Split(out.rawParams, static_cast<char>(kItemSeparator));
        // Each parameter ends in '|', so "A|B|" splits to "A","B","" and the trailing empty piece
        // is removed.
        if (!out.params.empty() && out.params.back().empty()) out.params.pop_back();
    }
    return DkrParse::Ok;
}

std::string BuildDkrFullReply(uint8_t sequence, uint8_t command, uint8_t extension,
                              const DkrStatus& status, std::string_view data) {
    std::string frame;
    // Eleven header and status bytes plus the checksum.
    frame.reserve(12 + data.size());
    frame.push_back(static_cast<char>(kSoh));
    frame.push_back(static_cast<char>(sequence));
    frame.push_back(static_cast<char>(command));
    frame.push_back(static_cast<char>(extension));
    frame.push_back(static_cast<char>(status.errorClass));
    frame.push_back(static_cast<char>(status.subcode));
    frame.push_back(static_cast<char>(status.field5));
    frame.push_back(static_cast<char>(status.field6));
    frame.push_back(static_cast<char>(status.flags));
    frame.push_back(static_cast<char>(data.size() & 0xFF));
    frame.push_back(static_cast<char>((data.size() >> 8) & 0xFF));
    frame.append(data);
    // The sum covers the status and length bytes as well as the data.
    frame.push_back(static_cast<char>(DkrChecksum(std::string_view(frame).substr(1))));
    return frame;
}

std::string BuildDkrNakReply(uint8_t command, uint8_t extension, const DkrStatus& status) {
    std::string frame;
    // A NAK reply has no sequence, length or checksum.
    frame.push_back(static_cast<char>(0x15));
    frame.push_back(static_cast<char>(command));
    frame.push_back(static_cast<char>(extension));
    frame.push_back(static_cast<char>(status.errorClass));
    frame.push_back(static_cast<char>(status.subcode));
    frame.push_back(static_cast<char>(status.field5));
    return frame;
}

std::string BuildDkrSynReply(uint8_t sequence) {
    std::string frame;
    frame.push_back(static_cast<char>(kSyn));
    frame.push_back(static_cast<char>(sequence));
    return frame;
}

std::string DkrCodeText(uint8_t command) {
    // A one-byte string gives exactly two hex digits, such as "1A" for 0x1A.
    return ToHex(std::string(1, static_cast<char>(command)));
}

}  // namespace emulator
