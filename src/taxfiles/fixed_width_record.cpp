#include "taxfiles/fixed_width_record.h"

namespace taxfiles {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Printable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

}  // namespace

FixedWidthRecord& FixedWidthRecord::Text(std::string_view value, std::size_t width) {
    const std::size_t used = value.size() < width ? value.size() : width;
    for (std::size_t i = 0; i < used; ++i) body_.push_back(Printable(value[i]));
    return Blanks(width - used);
}

FixedWidthRecord& FixedWidthRecord::Flag(char value) {
    body_.push_back(value == 0 ? ' ' : Printable(value));
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Number(int64_t value, std::size_t width) {
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits(width, '0');
    for (std::size_t i = width; i > 0 && magnitude != 0; --i) {
        digits[i - 1] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    body_ += digits;
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Digits(std::string_view value, std::size_t width) {
    const std::string digits = DigitsOf(value);
    if (digits.size() >= width) {
        body_ += digits.substr(digits.size() - width);
    } else {
        Zeros(width - digits.size());
        body_ += digits;
    }
    return *this;
}

FixedWidthRecord& FixedWidthRecord::Raw(std::string_view bytes) {
    body_ += bytes;
    return *this;
}

FixedWidthRecord& FixedWidthRecord::DigitRun(std::string_view text, std::size_t width) {
    if (text.size() != width || !IsAllDigits(text)) return Blanks(width);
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
    std::string digits = DigitsOf(text);
    if (digits.size() > 18) digits = digits.substr(digits.size() - 18);
    int64_t value = 0;
    for (char c : digits) value = value * 10 + (c - '0');
    return value;
}

}  // namespace taxfiles
