/*
 * Small stateless helpers for the printer code. They cover ASCII character tests, in-place
 * trimming and filtering of texts, and splitting of separated lists. They read decimal,
 * hexadecimal and little-endian numbers, copy into optional outputs, count days from 2000, and
 * check and format tax codes and tax totals. Several helpers read their texts as if
 * zero-terminated, through At, so a check one past the end sees '\0' instead of failing. Results
 * come back as return codes (0 for success in the validators and digit parsers) or through output
 * arguments, which are often left untouched on failure. BusyWaitClockTicks works through the
 * platform clock.
 */
#include "core/text_helpers.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "platform/clock.h"
#include "platform/host.h"

namespace core {
namespace {

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

// The character at i, or the terminator when the text is shorter: the helpers were written for
// zero-terminated texts and read one position past the end in their checks.
char At(std::string_view text, std::size_t i) { return i < text.size() ? text[i] : '\0'; }

// The leading decimal number of a text, as the C library reads it.
long long LeadingNumber(std::string_view text) {
    // A string_view need not be zero-terminated, so strtoll reads a copy. It stops at the first
    // non-digit and gives 0 when there is none; for example, "12ab" gives 12.
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 10);
}

// The number of leap days from 2000 up to the end of year 2000 + y (none before 2000).
int LeapDaysThrough(int y) { return y < 0 ? 0 : y / 4 + 1; }

// February is 28 here. DaysSince2000 adds leap days separately, and DaysInMonth returns 29 itself.
constexpr std::array<int, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

// ---- Character tests ----
bool IsDigitChar(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAlphanumeric(int c) { return IsDigitChar(c) || IsLetter(c); }
bool IsLowerCaseLetter(int c) { return c >= 'a' && c <= 'z'; }
// 0x61..0x7E covers the lower-case letters and the four characters after 'z'.
bool IsLowerAsciiRange(int c) { return c >= 0x61 && c <= 0x7E; }
bool IsHexDigit(int c) {
    return IsDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int ToLowerAscii(int c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
int ToUpperAscii(int c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// ---- In-place editing ----
void TrimLeadingBlanks(std::string& text) { text.erase(0, text.find_first_not_of(' ')); }

// Strips trailing blanks and newlines. An all-blank text becomes empty, because npos leads to
// erase(0).
void TrimTrailingBlanks(std::string& text) {
    const std::size_t last = text.find_last_not_of(" \n");
    text.erase(last == std::string::npos ? 0 : last + 1);
}

// Always keeps the last character, so "000" becomes "0" and "0070" becomes "70".
void TrimLeadingZeros(std::string& text) {
    std::size_t n = 0;
    while (n + 1 < text.size() && text[n] == '0') ++n;
    text.erase(0, n);
}

void KeepAlphanumerics(std::string& text) {
    std::erase_if(text, [](char c) { return !IsAlphanumeric(Byte(c)); });
}

void KeepDigits(std::string& text) {
    std::erase_if(text, [](char c) { return !IsDigitChar(Byte(c)); });
}

void RemoveControlChars(std::string& text) {
    std::erase_if(text, [](char c) { return Byte(c) < 0x20; });
}

// The buffer keeps its size: the kept characters move to the front and the freed tail is
// zero-filled. For example, "a-b-" without '-' becomes "ab" followed by two zeros.
void RemoveCharacter(std::span<char> buffer, char c) {
    auto end = std::remove(buffer.begin(), buffer.end(), c);
    std::fill(end, buffer.end(), '\0');
}

// Removes '.', '-' and '/' from the left only while the text is longer than limit. "12.345-6" with
// limit 7 loses just the '.' and becomes "12345-6".
void RemovePunctuationBeyondLength(std::string& text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size() && text.size() > limit) {
        const char c = text[i];
        if (c == '.' || c == '-' || c == '/') {
            text.erase(i, 1);
        } else {
            ++i;
        }
    }
}

// Scanning from the end, count is the run of characters since the last digit seen, trailing blanks
// excluded. When a digit is followed by a non-blank character and more than 30 counted characters,
// the spot after it is marked. The blank goes in there once a non-blank non-digit character turns
// up further left. So "Item 12" followed by 31 letters becomes "Item 12 " plus the letters. Just
// the number and the letters stays unchanged, as does any text under 32 characters.
int InsertBlankAfterNumber(std::string& text) {
    const std::size_t len = text.size();
    if (len < 32) return 0;
    int count = 0;
    bool counting = false;
    std::size_t mark = std::string::npos;
    // k-- > 0 visits len-1 down to 0 without an unsigned underflow.
    for (std::size_t k = len; k-- > 0;) {
        const unsigned char c = Byte(text[k]);
        if (c > 0x20) counting = true;  // trailing blanks do not count
        if (IsDigitChar(c)) {
            if (count > 30 && mark == std::string::npos && k + 1 < len && Byte(text[k + 1]) > 0x20)
                mark = k + 1;
            count = 0;
            continue;
        }
        if (c > 0x20 && mark != std::string::npos) {
            text.insert(mark, 1, ' ');
            return 1;
        }
        if (counting) ++count;
    }
    return 0;
}

// An n below 1 counts as blank. A text shorter than n is not blank, even if all its characters are
// spaces.
bool IsBlankLine(std::string_view text, int n) {
    if (n < 1) return true;
    if (text.size() < static_cast<std::size_t>(n)) return false;
    return std::all_of(text.begin(), text.begin() + n, [](char c) { return c == ' '; });
}

// ---- Separated lists ----
std::optional<std::string_view> NextSeparatedField(FieldCursor& cursor, char separator) {
    // Only fields closed by the separator are returned. "a;b;c" gives "a" and "b" and drops the
    // unterminated "c", while empty fields between separators are kept.
    if (cursor.pos >= cursor.text.size()) return std::nullopt;
    const std::size_t at = cursor.text.find(separator, cursor.pos);
    if (at == std::string_view::npos) {
        cursor.pos = cursor.text.size();
        return std::nullopt;
    }
    const std::string_view field = cursor.text.substr(cursor.pos, at - cursor.pos);
    cursor.pos = at + 1;
    return field;
}

std::vector<std::string> SeparatedFields(std::string_view text, char separator) {
    std::vector<std::string> fields;
    FieldCursor cursor{text};
    while (auto field = NextSeparatedField(cursor, separator)) fields.emplace_back(*field);
    return fields;
}

// Unlike NextSeparatedField, the last field needs no separator, so "a|b" gives "a" and "b". A
// trailing separator moves pos to the end, so "a|" gives only "a".
std::optional<std::string_view> SplitNextField(FieldCursor& cursor, char separator) {
    if (cursor.pos >= cursor.text.size()) return std::nullopt;
    const std::size_t at = cursor.text.find(separator, cursor.pos);
    const std::size_t end = at == std::string_view::npos ? cursor.text.size() : at;
    const std::string_view field = cursor.text.substr(cursor.pos, end - cursor.pos);
    cursor.pos = at == std::string_view::npos ? cursor.text.size() : at + 1;
    return field;
}

// Empty fields are dropped, so "|a||b|" gives "a" and "b".
std::vector<std::string> SplitSkippingEmpty(std::string_view text) {
    std::vector<std::string> fields;
    FieldCursor cursor{text};
    while (auto field = SplitNextField(cursor, '|')) {
        if (!field->empty()) fields.emplace_back(*field);
    }
    return fields;
}

// ---- Numbers and texts ----
namespace {
// Reads exactly n characters. One past the text's end reads as '\0', so a text shorter than n
// fails with 13. value is zeroed first and stays 0 on failure; for example, "12a" with n 3 leaves
// 0.
template <typename T>
int ParseDecimalDigits(std::string_view chars, std::size_t n, T& value) {
    using U = std::make_unsigned_t<T>;
    value = 0;
    U v = 0;  // wraps like the fixed-width register it stands for, without overflow
    for (std::size_t i = 0; i < n; ++i) {
        const char c = At(chars, i);
        if (!IsDigitChar(Byte(c))) return 13;
        v = static_cast<U>(v * 10u + static_cast<U>(c - '0'));
    }
    value = static_cast<T>(v);
    return 0;
}

// Any other character counts as 0, so HexPairToByte('G', '1') gives 0x01.
int HexNibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}
}  // namespace

int ParseDecimalDigits32(std::string_view chars, std::size_t n, int32_t& value) {
    return ParseDecimalDigits(chars, n, value);
}

int ParseDecimalDigits16(std::string_view chars, std::size_t n, int16_t& value) {
    return ParseDecimalDigits(chars, n, value);
}

// A negative n gives 0. The product is kept unsigned, so a large n wraps instead of overflowing a
// signed value; n up to 18 is exact.
int64_t PowerOfTen(int n) {
    if (n < 0) return 0;
    uint64_t v = 1;
    for (int i = 0; i < n; ++i) v *= 10u;
    return static_cast<int64_t>(v);
}

uint8_t HexPairToByte(char high, char low) {
    return static_cast<uint8_t>((HexNibble(high) << 4) | HexNibble(low));
}

// strtoll in base 16 also accepts leading blanks, a sign and a 0x prefix, and gives 0 when there
// are no hex digits.
int64_t ParseHex(std::string_view text) {
    const std::string copy(text);
    return std::strtoll(copy.c_str(), nullptr, 16);
}

namespace {

// Where the reading of a number text stands: its sign and its leading digits, or nothing.
struct LeadingDigitsRead {
    bool negative = false;
    std::string_view digits;
};

std::optional<LeadingDigitsRead> ReadLeadingDigits(std::string_view text) {
    // A '|' anywhere, even after the number, makes the whole text no number.
    if (text.find('|') != std::string_view::npos) return std::nullopt;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    LeadingDigitsRead read;
    read.negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    std::size_t end = i;
    while (end < text.size() && IsDigitChar(static_cast<unsigned char>(text[end]))) ++end;
    // A sign with no digit after it, or no digit at all, is no number. "  -42abc" reads as
    // negative with the digits "42".
    if (end == i) return std::nullopt;
    // "18,00" or "10.50" is an amount written with its decimals: read as 18 or 10 it would be
    // another amount than the caller's, so it is no number of a field that implies its decimals.
    const bool decimalMark = end + 1 < text.size() && (text[end] == ',' || text[end] == '.') &&
                             IsDigitChar(static_cast<unsigned char>(text[end + 1]));
    if (decimalMark) return std::nullopt;
    // A mark not followed by a digit, as in "12," or "12.", does not count, so these read as 12.
    read.digits = text.substr(i, end - i);
    return read;
}

}  // namespace

std::optional<int64_t> LeadingDecimalNumber(std::string_view text) {
    constexpr int64_t kHeld = 1000000000000000000;  // 10^18
    const std::optional<LeadingDigitsRead> read = ReadLeadingDigits(text);
    if (!read) return std::nullopt;
    int64_t value = 0;
    // Saturates instead of overflowing. Every 18-digit number is exact, but once the value reaches
    // 10^17 the next digit fixes it at 10^18; nineteen nines give 10^18.
    for (char c : read->digits) value = value >= kHeld / 10 ? kHeld : value * 10 + (c - '0');
    return read->negative ? -value : value;
}

std::string_view LeadingDecimalDigits(std::string_view text) {
    const std::optional<LeadingDigitsRead> read = ReadLeadingDigits(text);
    return read ? read->digits : std::string_view();
}

// Leading zeros are dropped only as far as needed to fit. "000123" with 4 places gives "0123",
// "12345" gives no value, and an empty or non-digit text gives none.
std::optional<std::string> DigitsInField(std::string_view text, std::size_t fieldChars) {
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (!IsDigitChar(static_cast<unsigned char>(c))) return std::nullopt;
    while (text.size() > fieldChars && text.front() == '0') text.remove_prefix(1);
    if (text.size() > fieldChars) return std::nullopt;
    return std::string(text);
}

// At most four bytes are read, the first as the lowest. Fewer bytes leave the high bytes zero; for
// example, {0x01, 0x02} gives 513. It always returns 1.
int LittleEndianToInt(std::span<const uint8_t> bytes, int32_t& value) {
    uint32_t v = 0;
    const std::size_t n = std::min<std::size_t>(bytes.size(), 4);
    for (std::size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    value = static_cast<int32_t>(v);
    return 1;
}

int LittleEndianToInt(std::string_view bytes, int32_t& value) {
    return LittleEndianToInt(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
        value);
}

// "1234" with 2 decimals becomes "12340" with 3 and "123" with 1. The check below needs the
// integer digits, one more position and toDecimals to fit within maximum.
int RescaleDecimalText(std::string_view source, std::string& destination, std::size_t maximum,
                       int fromDecimals, int toDecimals) {
    const long long len = static_cast<long long>(source.size());
    // Equal decimals are copied only when size < maximum. Otherwise the check below reduces to len
    // + 1 > maximum and returns 1.
    if (fromDecimals == toDecimals && source.size() < maximum) {
        destination.assign(source);
        return 0;
    }
    if ((len - fromDecimals) + 1 + toDecimals > static_cast<long long>(maximum)) return 1;
    if (fromDecimals < toDecimals) {
        destination.assign(source);
        destination.append(static_cast<std::size_t>(toDecimals - fromDecimals), '0');
    } else {
        // Dropping more decimals than there are characters leaves an empty text rather than a
        // negative length.
        const long long keep =
            std::max(0LL, len - (static_cast<long long>(fromDecimals) - toDecimals));
        destination.assign(source.substr(0, static_cast<std::size_t>(keep)));
    }
    return 0;
}

// A negative value leaves destination unchanged.
void IntToOptionalText(long value, std::string* destination) {
    if (destination != nullptr && value >= 0) *destination = std::to_string(value);
}

// The destination is cleared first, so a negative value leaves it empty. Otherwise it gets at
// least four lowercase hex digits: 255 gives "00ff" and 70000 gives "11170".
void IntToHex4OptionalText(long value, std::string* destination) {
    if (destination == nullptr) return;
    destination->clear();
    if (value < 0) return;
    char text[32];
    std::snprintf(text, sizeof text, "%04lx", static_cast<unsigned long>(value));
    *destination = text;
}

void CopyToOptionalOutput(std::string_view source, std::string* destination) {
    if (destination != nullptr) destination->assign(source);
}

// Copies at most capacity - 1 characters and always terminates. A zero capacity writes nothing.
void CopyToOptionalOutput(std::string_view source, char* destination, std::size_t capacity) {
    if (destination == nullptr || capacity == 0) return;
    const std::size_t n = std::min(source.size(), capacity - 1);
    std::memcpy(destination, source.data(), n);
    destination[n] = '\0';
}

void CopyToOptionalOutputN(std::string_view source, std::string* destination, std::size_t n) {
    if (destination != nullptr) destination->assign(source.substr(0, std::min(n, source.size())));
}

// Fills exactly n bytes: the text up to its first zero byte or n characters, then zeros. A text of
// n or more characters therefore gets no terminator, and "AB" with n 4 gives 'A' 'B' 0 0.
void CopyToOptionalOutputN(std::string_view source, char* destination, std::size_t n) {
    if (destination == nullptr) return;
    const std::size_t textLength = std::min(source.find('\0'), source.size());
    const std::size_t copied = std::min(textLength, n);
    std::memcpy(destination, source.data(), copied);
    std::memset(destination + copied, 0, n - copied);
}

// ---- Dates ----
int DaysSince2000(int day, int month, int year) {
    // y counts whole years since 2000, and LeapDaysThrough includes 2000 itself. In January and
    // February the current year's leap day has not come yet, so one fewer year is counted. Day 1
    // of month 3 of 2000 gives 0 + 1 + 59 + 0 = 60, and day 15 of month 1 of 2000 gives 14.
    int y = year - 2000;
    int days = y * 365;
    if (month == 1 || month == 2) --y;
    days += LeapDaysThrough(y);
    for (int m = 1; m < month && m <= 12; ++m)
        days += kMonthLengths[static_cast<std::size_t>(m - 1)];
    return days + day - 1;
}

// Reads two digits of day, two of month and four of year at fixed places. A short text or any
// non-digit gives -1, as does a month outside 1..12.
int DaysSince2000(std::string_view ddmmyyyy) {
    int32_t day = 0;
    int32_t month = 0;
    int32_t year = 0;
    if (ParseDecimalDigits32(ddmmyyyy.substr(0, std::min<std::size_t>(2, ddmmyyyy.size())), 2,
                             day) != 0 ||
        ParseDecimalDigits32(ddmmyyyy.substr(std::min<std::size_t>(2, ddmmyyyy.size())), 2,
                             month) != 0 ||
        ParseDecimalDigits32(ddmmyyyy.substr(std::min<std::size_t>(4, ddmmyyyy.size())), 4, year) !=
            0 ||
        month < 1 || month > 12) {
        return -1;
    }
    return DaysSince2000(day, month, year);
}

int DaysInMonth(int month, int year) {
    if (month < 1 || month > 12) return 0;
    // Gregorian leap rule: February has 29 days in years divisible by 4, except centuries not
    // divisible by 400.
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) return 29;
    return kMonthLengths[static_cast<std::size_t>(month - 1)];
}

// Texts are read by their leading number, so "03x" is month 3. A non-number reads as 0, which
// gives 0 days.
int DaysInMonth(std::string_view month, std::string_view year) {
    return DaysInMonth(static_cast<int>(LeadingNumber(month)),
                       static_cast<int>(LeadingNumber(year)));
}

// ---- Tax codes ----
namespace {
bool IsOneOf(char c, std::string_view upperLetters) {
    return upperLetters.find(static_cast<char>(ToUpperAscii(Byte(c)))) != std::string_view::npos;
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return IsDigitChar(Byte(c)); });
}

int ValidateTaxLetter(std::string_view code) {
    if (code.empty() || code.size() > 2) return 1;
    const char first = code[0];
    const char second = At(code, 1);
    if (IsOneOf(first, "FIN")) return (second == '\0' || ToUpperAscii(Byte(second)) == 'S') ? 0 : 1;
    if (IsOneOf(first, "ST")) return IsLetter(Byte(second)) ? 0 : 1;
    return 1;
}

int ValidateTotaliserCode(std::string_view code) {
    if (code.empty() || !IsOneOf(code[0], "MS")) return 1;
    const char second = At(code, 1);
    auto digitsAt = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i <= to; ++i) {
            if (!IsDigitChar(Byte(At(code, i)))) return false;
        }
        return true;
    };
    if (IsDigitChar(Byte(second))) return digitsAt(2, 4) ? 0 : 1;
    if (second != '\0' && IsOneOf(second, "TFIN")) return digitsAt(2, 3) ? 0 : 1;
    return 1;
}

int ValidateTaxRateArgument(std::string& code) {
    switch (code.size()) {
        case 1:
            return IsDigitChar(Byte(code[0])) ? 0 : 1;
        case 2: {
            const int a = ToUpperAscii(Byte(code[0]));
            if (a == ToUpperAscii(Byte(code[1])) && (a == 'F' || a == 'I' || a == 'N')) {
                code.assign(1, static_cast<char>(a));
            }
            return 0;
        }
        case 4:
            return AllDigits(code) ? 0 : 1;
        case 5:
            return (code[2] == ',' && AllDigits(code.substr(0, 2)) && AllDigits(code.substr(3)))
                       ? 0
                       : 1;
        default:
            return 1;
    }
}
}  // namespace

// kind picks the check: 0 tax letter, 1 totaliser code, 2 tax-rate argument, which may rewrite
// code. Any other kind fails with 1.
int ValidateTaxCode(std::string& code, int kind) {
    switch (kind) {
        case 0:
            return ValidateTaxLetter(code);
        case 1:
            return ValidateTotaliserCode(code);
        case 2:
            return ValidateTaxRateArgument(code);
        default:
            return 1;
    }
}

// True unless the first character is 'T' or the second is a digit. "FS" is special; "T01" and "F1"
// are not.
bool IsSpecialTaxCode(std::string_view code) {
    return At(code, 0) != 'T' && !IsDigitChar(Byte(At(code, 1)));
}

void FormatTaxCodeIndex(std::string_view code, std::string& out) {
    if (code.empty()) return;
    const char first = code[0];
    if (IsOneOf(first, "FIN")) {
        if (ToUpperAscii(Byte(At(code, 1))) == 'S') {
            out = std::string(code) + "1";
        } else {
            out = std::string(1, first) + "1";
        }
        return;
    }
    if (code.size() < 2) return;
    const int second = ToLowerAscii(Byte(code[1]));
    if (second < 'a' || second > 'z') return;
    out = std::string(1, static_cast<char>(ToUpperAscii(Byte(first)))) +
          std::to_string(second - 'a' + 1);
}

// Stops at the first entry with an empty code. Mode 0 writes, per entry, the code right-aligned in
// two places, the rate's leading number in four digits and the value zero-padded to 17. Code "T",
// rate "1800" and value "1234" give " T1800", thirteen zeros and "1234". Mode 1 writes the code's
// letter and its running number per letter from 00. It then adds the rate (subMode 0), the value
// in 15 digits (subMode 1) or nothing.
int FormatTaxTotals(std::span<const TaxTotalEntry> table, std::string& out, int mode, int subMode) {
    if (mode != 0 && mode != 1) return 1;
    constexpr std::string_view kLetters = "FINST";
    std::array<int, kLetters.size()> running{};
    char field[64];
    for (const auto& entry : table) {
        if (entry.code.empty()) break;
        if (mode == 0) {
            std::snprintf(field, sizeof field, "%2.2s%04d", entry.code.c_str(),
                          static_cast<int>(LeadingNumber(entry.rate)));
            out += field;
            // A value of 17 characters or more is appended whole.
            if (entry.value.size() < 17) out.append(17 - entry.value.size(), '0');
            out += entry.value;
            continue;
        }
        const char letter = static_cast<char>(ToUpperAscii(Byte(entry.code[0])));
        const std::size_t slot = kLetters.find(letter);
        // Letters outside FINST are skipped without using up a number.
        if (slot == std::string_view::npos) continue;
        const int number = running[slot]++;
        if (subMode == 0) {
            std::snprintf(field, sizeof field, "%c%02d%04d", letter, number,
                          static_cast<int>(LeadingNumber(entry.rate)));
        } else if (subMode == 1) {
            std::snprintf(field, sizeof field, "%c%02d%015lld", letter, number,
                          LeadingNumber(entry.value));
        } else {
            std::snprintf(field, sizeof field, "%c%02d", letter, number);
        }
        out += field;
    }
    return mode == 0 ? 0 : 1;
}

// ---- Host and timing ----
bool IsHostRegsvr32(const std::string& hostExecutablePath) {
    // Case-sensitive substring match, so any path that contains the name matches.
    return hostExecutablePath.find("regsvr32.exe") != std::string::npos;
}

// n is in the clock's milliseconds, and 0 returns at once. The loop sleeps again whenever a sleep
// returns early, until the full n has passed.
void BusyWaitClockTicks(uint32_t n) {
    // Sleeps on the clock rather than spinning on it; an injected clock advances while sleeping.
    platform::Clock& clock = platform::GetClock();
    const uint32_t start = clock.TickMs();
    for (;;) {
        const uint32_t elapsed = clock.TickMs() - start;  // wraps like the tick itself
        if (elapsed >= n) return;
        clock.SleepMs(n - elapsed);
    }
}

}  // namespace core
