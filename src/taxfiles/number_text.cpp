#include "taxfiles/number_text.h"

namespace taxfiles {

namespace {

// Writes the lowest digits of the value backwards into the `count` places before end, which hold
// '0' already (the zeros past the value's own digits stay), and drops them from the value. Where
// the places start.
char* DigitsBefore(char* end, uint64_t& value, std::size_t count) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char* const start = end - count;
    // Two digits a division while two places are left, then the last one.
    while (end - start >= 2 && value >= 10) {
        const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
        end -= 2;
        end[0] = kPairs[pair];
        end[1] = kPairs[pair + 1];
        value /= 100;
    }
    while (end > start && value != 0) {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return start;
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
    out.resize(out.size() + width, '0');
    DigitsBefore(out.data() + out.size(), value, width);
}

void AppendFixedPoint(std::string& out, uint64_t value, int decimals, char point) {
    const std::size_t fraction = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
    const std::size_t digits = DigitCount(value);
    const std::size_t whole = digits > fraction ? digits - fraction : 1;
    out.resize(out.size() + whole + fraction + (fraction > 0 ? 1 : 0), '0');
    char* at = DigitsBefore(out.data() + out.size(), value, fraction);
    if (fraction > 0) *--at = point;
    DigitsBefore(at, value, whole);
}

}  // namespace taxfiles
