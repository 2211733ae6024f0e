#include "journal/ej_print_line.h"

#include <algorithm>
#include <cstring>

namespace journal {

int EJCountLineBreaks(const uint8_t* text, size_t n) {
    // Most texts hold no break at all.
    if (n == 0 || std::memchr(text, 0x0D, n) == nullptr) return 0;
    int count = 0;
    for (size_t i = 0; i < n; ++i) {
        if (text[i] == 0x1E) {
            i += 2;
            continue;
        }
        if (text[i] == 0x0D) ++count;
    }
    return count;
}

std::string EJPackedDigits(const uint8_t* p, size_t n, int& breaks) {
    std::string digits;
    breaks = 0;
    auto digit = [&](int nibble) {
        const int d = 15 - nibble;
        if (d >= 0 && d <= 9) digits += static_cast<char>('0' + d);
    };
    size_t i = 0;
    if (n >= 2 && p[0] == 0x1C) {
        if (p[1] == 0x00 || p[1] == 0x0D) {
            breaks = p[1] == 0x0D;
            return digits;
        }
        digit(p[1] & 0x0F);
        i = 2;
    }
    for (; i < n; ++i) {
        if (p[i] == 0x00 || p[i] == 0x0D) {
            breaks = p[i] == 0x0D;
            break;
        }
        digit(p[i] >> 4);
        digit(p[i] & 0x0F);
    }
    return digits;
}

void EJPlaceBytes(std::string& line, size_t column, std::string_view bytes) {
    if (line.size() < column + bytes.size()) line.resize(column + bytes.size(), '\0');
    // Blanks for what was never written before the column (found fast: lines are placed often).
    char* at = line.data();
    char* const end = at + column;
    if ((at = static_cast<char*>(std::memchr(at, '\0', column))) != nullptr)
        for (; at < end; ++at)
            if (*at == '\0') *at = ' ';
    std::copy(bytes.begin(), bytes.end(), line.begin() + static_cast<std::ptrdiff_t>(column));
}

int EJPlaceText(std::string& line, size_t column, const uint8_t* text, size_t n) {
    const int breaks = EJCountLineBreaks(text, n);
    EJPlaceBytes(line, column,
                 std::string_view(reinterpret_cast<const char*>(text),
                                  n - std::min<size_t>(n, static_cast<size_t>(breaks))));
    return breaks;
}

namespace {
int PlaceNumber(std::string& line, size_t column, const uint8_t* packed, size_t n,
                const char* suffix) {
    int breaks = 0;
    std::string digits = EJPackedDigits(packed, n, breaks);
    if (suffix != nullptr) digits += *suffix;
    EJPlaceBytes(line, column, digits);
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
    const size_t room = kLineWidth - std::min(labelLength, kLineWidth);
    line1.assign(text.substr(0, room));
    line2.assign(text.size() > room ? text.substr(room) : std::string_view());
}

}  // namespace journal
