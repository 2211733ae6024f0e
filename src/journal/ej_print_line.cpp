/*
 * Turns the storage's encoded print bytes into text on a journal line. EJPlaceBytes is the common
 * writer: it overwrites a line at a column and fills gaps with blanks. The text and number placers
 * build on it and return how many line breaks (0x0D) ended their bytes. Packed numbers are decoded
 * by PackedDigitsInto.
 */
#include "journal/ej_print_line.h"

#include <algorithm>
#include <cstring>

namespace journal {

int EJCountLineBreaks(const uint8_t* text, size_t n) {
    // Most texts hold no break at all.
    if (n == 0 || std::memchr(text, 0x0D, n) == nullptr) return 0;
    int count = 0;
    // Breaks are counted only after the fast check found a 0x0D somewhere.
    for (size_t i = 0; i < n; ++i) {
        // A 0x1E and the two bytes after it are skipped (i += 2 plus the loop's ++), so a 0x0D
        // among those two is not counted.
        if (text[i] == 0x1E) {
            i += 2;
            continue;
        }
        if (text[i] == 0x0D) ++count;
    }
    return count;
}

namespace {
// The digits of a packed number into out (room for 2 * n), their count returned.
size_t PackedDigitsInto(const uint8_t* p, size_t n, char* out, int& breaks) {
    size_t count = 0;
    breaks = 0;
    auto digit = [&](int nibble) {
        // Each nibble stands for 15 minus itself, and only results 0..9 are kept: nibbles 6..15
        // give digits 9..0, and nibbles 0..5 are dropped. For example, the byte 0xFE gives "01".
        const int d = 15 - nibble;
        if (d >= 0 && d <= 9) out[count++] = static_cast<char>('0' + d);
    };
    size_t i = 0;
    // A leading 0x1C contributes only the low nibble of the byte after it. A 0x00 or 0x0D there
    // ends the number with no digits.
    if (n >= 2 && p[0] == 0x1C) {
        if (p[1] == 0x00 || p[1] == 0x0D) {
            breaks = p[1] == 0x0D;
            return count;
        }
        digit(p[1] & 0x0F);
        i = 2;
    }
    for (; i < n; ++i) {
        // 0x00 or 0x0D ends the digits; breaks is 1 only for 0x0D.
        if (p[i] == 0x00 || p[i] == 0x0D) {
            breaks = p[i] == 0x0D;
            break;
        }
        digit(p[i] >> 4);
        digit(p[i] & 0x0F);
    }
    return count;
}
}  // namespace

std::string EJPackedDigits(const uint8_t* p, size_t n, int& breaks) {
    std::string digits(2 * n, '\0');
    digits.resize(PackedDigitsInto(p, n, digits.data(), breaks));
    return digits;
}

void EJPlaceBytes(std::string& line, size_t column, std::string_view bytes) {
    const size_t had = line.size();
    // Bytes already past column + size stay as they were: the line is never shortened. For
    // example, "AB" with "X" at column 5 becomes "AB   X".
    if (had < column + bytes.size()) line.resize(column + bytes.size(), '\0');
    // Blanks for what was never written before the column: the bytes the line had (found fast:
    // lines are placed often), then whatever the line grew by up to the column.
    char* const text = line.data();
    const size_t kept = std::min(had, column);
    if (char* at = static_cast<char*>(std::memchr(text, '\0', kept)); at != nullptr)
        for (; at < text + kept; ++at)
            if (*at == '\0') *at = ' ';
    if (column > kept) std::memset(text + kept, ' ', column - kept);
    if (!bytes.empty()) std::memcpy(text + column, bytes.data(), bytes.size());
}

int EJPlaceText(std::string& line, size_t column, const uint8_t* text, size_t n) {
    const int breaks = EJCountLineBreaks(text, n);
    // The last `breaks` bytes are left out, clamped so the length cannot go below zero.
    EJPlaceBytes(line, column,
                 std::string_view(reinterpret_cast<const char*>(text),
                                  n - std::min<size_t>(n, static_cast<size_t>(breaks))));
    return breaks;
}

namespace {
int PlaceNumber(std::string& line, size_t column, const uint8_t* packed, size_t n,
                const char* suffix) {
    int breaks = 0;
    // Numbers are placed often: their digits go through a buffer on the stack.
    char small[128];
    std::string large;
    char* digits = small;
    // 2n digits plus one suffix byte must fit, so n of 64 or more goes to the heap.
    if (2 * n + 1 > sizeof small) {
        large.resize(2 * n + 1);
        digits = large.data();
    }
    size_t count = PackedDigitsInto(packed, n, digits, breaks);
    // The suffix follows the digits even when a break ended them.
    if (suffix != nullptr) digits[count++] = *suffix;
    EJPlaceBytes(line, column, std::string_view(digits, count));
    return breaks;
}
}  // namespace

int EJPlacePackedNumber(std::string& line, size_t column, const uint8_t* packed, size_t n) {
    return PlaceNumber(line, column, packed, n, nullptr);
}

int EJPlacePackedNumberWithSuffix(std::string& line, size_t column, const uint8_t* packed, size_t n,
                                  char suffix) {
    return PlaceNumber(line, column, packed, n, &suffix);
}

bool EJFormatDateTime(EJTextLine& line, EJDayNumber day, EJSecondsOfDay seconds, bool summerTime) {
    constexpr int kDayMonthYear = 2;
    constexpr int kHoursMinutesSeconds = 0;
    if (!EJDateTimeText(line, day, seconds, kDayMonthYear, kHoursMinutesSeconds, '/', ':', false,
                        1))
        return false;
    if (summerTime) AppendText(line, "V");
    return true;
}

void EJSplitTextAfterLabel(std::string_view text, size_t labelLength, std::string& line1,
                           std::string& line2) {
    constexpr size_t kLineWidth = 64;
    // A label of 64 or more leaves room 0, so all the text goes to line2. A 10-byte label splits
    // 70 bytes into 54 and 16.
    const size_t room = kLineWidth - std::min(labelLength, kLineWidth);
    line1.assign(text.substr(0, room));
    line2.assign(text.size() > room ? text.substr(room) : std::string_view());
}

}  // namespace journal
