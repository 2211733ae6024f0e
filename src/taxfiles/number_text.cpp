#include "taxfiles/number_text.h"

#include <algorithm>

namespace taxfiles {

namespace {

// The digits of a value, lowest first; their count.
std::size_t DigitsReversed(uint64_t value, char (&digits)[20]) {
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return n;
}

}  // namespace

void AppendNumber(std::string& out, int64_t value) {
    if (value < 0) out.push_back('-');
    AppendFixedPoint(out, Magnitude(value), 0, '.');
}

void AppendZeroFilled(std::string& out, uint64_t value, std::size_t width) {
    const std::size_t at = out.size();
    out.append(width, '0');
    for (std::size_t i = at + width; i > at && value != 0; --i) {
        out[i - 1] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

void AppendFixedPoint(std::string& out, uint64_t value, int decimals, char point) {
    char digits[20];
    const std::size_t n = DigitsReversed(value, digits);
    const std::size_t fraction = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
    // Digit i counted from the right; the places past the value's own digits are zeros.
    auto digit = [&](std::size_t i) { return i < n ? digits[i] : '0'; };
    for (std::size_t i = std::max(n, fraction + 1); i-- > fraction;) out.push_back(digit(i));
    if (fraction == 0) return;
    out.push_back(point);
    for (std::size_t i = fraction; i-- > 0;) out.push_back(digit(i));
}

}  // namespace taxfiles
