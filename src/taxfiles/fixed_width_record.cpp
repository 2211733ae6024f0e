/*
 * Implements the field appenders of FixedWidthRecord and the digit helpers declared with it. Each
 * appender grows body_ by exactly its field's width, except Flag, which adds one character, and
 * Raw, which adds its bytes as given. Text reserves its width in blanks and then copies into it;
 * Digits and DigitRun zero-fill. Only the ASCII characters '0' to '9' count as digits anywhere
 * here, and LastDigits is the shared way of keeping the rightmost digits of a text.
 */
#include "taxfiles/fixed_width_record.h"

#include <cctype>

#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t DigitCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) count += IsDigit(c) ? 1 : 0;
    return count;
}

// Hands the last `most` digits of the text to take, in order; the digits before them are left out.
template <typename Take>
void LastDigits(std::string_view text, std::size_t most, Take take) {
    const std::size_t count = DigitCount(text);
    // Digits past the last `most` are skipped from the front: "12.345" with most 3 counts 5
    // digits, skips 2 and takes '3', '4', '5'.
    std::size_t skip = count > most ? count - most : 0;
    for (char c : text) {
        if (!IsDigit(c)) continue;
        if (skip > 0) {
            --skip;
        } else {
            take(c);
        }
    }
}

char Printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

}  // namespace

FixedWidthRecord& FixedWidthRecord::Text(std::string_view value, std::size_t width) {
    // The whole width is first filled with blanks, so a short value is blank-filled on the right
    // and a long one is cut at the width.
    const std::size_t used = value.size() < width ? value.size() : width;
    const std::size_t at = body_.size();
    body_.resize(at + width, ' ');
    // Through one pointer taken once: the stores cannot then make the compiler read the string's
    // own pointer again for every character.
    char* const text = body_.data() + at;
    for (std::size_t i = 0; i < used; ++i) text[i] = Printable(value[i]);
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Flag(char value) {
    body_.push_back(value == 0 ? ' ' : Printable(value));
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Number(int64_t value, std::size_t width) {
    AppendZeroFilled(body_, Magnitude(value), width);
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Digits(std::string_view value, std::size_t width) {
    const std::size_t count = DigitCount(value);
    // The zeros make up whatever the digits leave of the width: "1-2" at width 4 gives "0012", and
    // "123456" at width 4 gives "3456".
    Zeros(width - (count < width ? count : width));
    LastDigits(value, width, [this](char c) { body_.push_back(c); });
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Raw(std::string_view bytes) {
    body_ += bytes;
    return *this;
}

FixedWidthRecord& FixedWidthRecord::DigitRun(std::string_view text, std::size_t width) {
    // A wrong length or any non-digit gives a field of zeros of the same width, so the record
    // keeps its layout width.
    if (text.size() != width || !IsAllDigits(text)) return Zeros(width);
    body_ += text;
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Repeat(char c, std::size_t n) {
    body_.append(n, c);
    return *this;
}

bool IsAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (IsDigit(c)) digits.push_back(c);
    }
    return digits;
}

int64_t NumberOfDigits(std::string_view text) {
    // Most texts are a number's digits alone: one pass, when there are few enough to all count.
    if (text.size() <= 18) {
        int64_t plain = 0;
        std::size_t i = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) plain = plain * 10 + (text[i] - '0');
        if (i == text.size()) return plain;
    }
    int64_t value = 0;
    LastDigits(text, 18, [&value](char c) { value = value * 10 + (c - '0'); });
    return value;
}

std::string FirstAlphanumerics(std::string_view text, std::size_t n) {
    std::string kept;
    for (char c : text) {
        // The check comes before the next character, so exactly n are kept once n are found. The
        // cast to unsigned char keeps std::isalnum defined for bytes above 0x7F.
        if (kept.size() == n) break;
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) kept.push_back(c);
    }
    return kept;
}

}  // namespace taxfiles
