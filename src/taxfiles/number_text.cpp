#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

// Writes the lowest `count` digits of the value backwards, ending just before end, and drops them
// from the value; past its own digits a value gives zeros. Where the digits start.
char* DigitsBefore(char* end, uint64_t& value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return end;
}

std::size_t DigitCount(uint64_t value) {
    std::size_t count = 1;
    while (value >= 10) {
        value /= 10;
        ++count;
    }
    return count;
}

}  // namespace

void AppendNumber(std::string& out, int64_t value) {
    if (value < 0) out.push_back('-');
    AppendFixedPoint(out, Magnitude(value), 0, '.');
}

void AppendZeroFilled(std::string& out, uint64_t value, std::size_t width) {
    out.resize(out.size() + width);
    DigitsBefore(out.data() + out.size(), value, width);
}

void AppendFixedPoint(std::string& out, uint64_t value, int decimals, char point) {
    const std::size_t fraction = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
    const std::size_t digits = DigitCount(value);
    const std::size_t whole = digits > fraction ? digits - fraction : 1;
    out.resize(out.size() + whole + fraction + (fraction > 0 ? 1 : 0));
    char* at = DigitsBefore(out.data() + out.size(), value, fraction);
    if (fraction > 0) *--at = point;
    DigitsBefore(at, value, whole);
}

}  // namespace taxfiles
