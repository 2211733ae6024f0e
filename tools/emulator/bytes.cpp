/*
 * Hexadecimal and decimal conversions and blank-aware text shaping used by the emulator. Each
 * function is standalone and returns a new string, or nullopt when the input cannot be parsed.
 * Nothing is shared between calls.
 */
#include "bytes.h"

namespace emulator {

namespace {
// The value of one hexadecimal digit in either case, or -1 for any other character, which the
// callers treat as a parse failure.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string ToHex(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Each byte becomes two digits, high nibble first, so 0xA1 gives "A1" and the output is always
    // twice the input's length.
    for (unsigned char b : bytes) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0F]);
    }
    return out;
}

std::optional<std::string> FromHex(std::string_view hex) {
    // An odd length cannot pair into bytes, so it fails before any digit is read.
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexValue(hex[i]);
        int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Any bad digit anywhere returns nullopt rather than a partial result.
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

std::optional<uint32_t> ParseHexNumber(std::string_view text, uint32_t max) {
    // Eight digits at most, so that any accepted text fits 32 bits. The 64-bit accumulator keeps
    // the comparison with max exact even for "FFFFFFFF".
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        int v = HexValue(c);
        if (v < 0) return std::nullopt;
        value = value * 16 + static_cast<uint64_t>(v);
    }
    if (value > max) return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<uint64_t> ParseDecimal(std::string_view text, uint64_t max) {
    // Nineteen decimal digits always fit in 64 bits (9999999999999999999 is below 2^64), so the
    // loop cannot overflow before the bound is checked.
    if (text.empty() || text.size() > 19) return std::nullopt;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Only space, tab, CR and LF count as blanks. Text made only of blanks gives an empty string.
std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t' || text[begin] == '\r' ||
                           text[begin] == '\n'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' ||
                           text[end - 1] == '\n'))
        --end;
    return std::string(text.substr(begin, end - begin));
}

// Every separator ends a part, so "a||b" gives three parts and a trailing separator gives an empty
// last part. Empty text gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t pos = text.find(separator, start);
        if (pos == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string PadRight(std::string_view text, size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
}

std::string PadLeft(std::string_view text, size_t width) {
    // Text that is too long is cut from the right, keeping its first `width` characters, as
    // PadRight does.
    if (text.size() >= width) return std::string(text.substr(0, width));
    return std::string(width - text.size(), ' ') + std::string(text);
}

}  // namespace emulator
