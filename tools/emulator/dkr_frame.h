#pragma once
// The DKR/ECF frame of the second command set, printer side.
// Request: SOH seq cmd ext nLo nHi params(n, each ended by '|') sum, the sum being the 8-bit sum
// of every byte after SOH. Full reply: SOH seq cmd ext class subcode f5 f6 flags dLo dHi data(d)
// sum, so its length is 12 + d. NAK reply: NAK cmd ext class subcode f5.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace emulator {

constexpr unsigned char kSoh = 0x01;
constexpr unsigned char kEnq = 0x05;
constexpr unsigned char kDc1 = 0x11;
constexpr unsigned char kSyn = 0x16;
constexpr unsigned char kItemSeparator = 0x7C;
constexpr size_t kDkrMaxParams = 36863;

uint8_t DkrChecksum(std::string_view bytesAfterSoh);

struct DkrRequest {
    uint8_t sequence = 0;
    uint8_t command = 0;
    uint8_t extension = 0;
    std::string rawParams;            // the n parameter bytes as sent
    std::vector<std::string> params;  // split at '|', the empty piece behind the last one dropped
};

enum class DkrParse { Ok, BadChecksum, Malformed };
// Parses a whole request frame, SOH through the checksum byte. On BadChecksum the sequence,
// command and extension are filled in.
DkrParse ParseDkrRequestFrame(std::string_view frame, DkrRequest& out);
// The total length of a request frame whose first six bytes are known (7 + n).
size_t DkrRequestLength(std::string_view header);

// The five status bytes of a reply. The library derives the native words from them; class 16
// passes a native return code through (field6 high byte, subcode low byte).
struct DkrStatus {
    uint8_t errorClass = 0;
    uint8_t subcode = 0;
    uint8_t field5 = 0;
    uint8_t field6 = 0;
    uint8_t flags = 0;
};

std::string BuildDkrFullReply(uint8_t sequence, uint8_t command, uint8_t extension,
                              const DkrStatus& status, std::string_view data);
std::string BuildDkrNakReply(uint8_t command, uint8_t extension, const DkrStatus& status);
std::string BuildDkrSynReply(uint8_t sequence);

// The byte whose bit 0 set says "no further block" in a reply fetched by enquiry.
constexpr size_t kDkrMoreDataByte = 5;

// "1A"-style text of a command byte.
std::string DkrCodeText(uint8_t command);

}  // namespace emulator
