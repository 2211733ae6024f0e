#include "taxfiles/number_text.h"

#include <cstring>

namespace taxfiles {

namespace {

constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Room for every digit of a 64-bit value, and for the zeros and point of a field around them.
constexpr std::size_t kMostDigits = 20;
constexpr std::size_t kFieldRoom = 28;

// Writes the value's digits backwards ending at end, two a step from the table, and returns where
// they start: at least one digit ("0" for 0). The steps run in 32 bits once the value fits, where
// a division by 100 is a short multiplication; most amounts and counters fit from the start.
char* DigitsBackwards(char* end, uint64_t value) {
    while (value >= 100000000) {
        const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
        end -= 2;
        std::memcpy(end, kPairs + pair, 2);
        value /= 100;
    }
    auto small = static_cast<uint32_t>(value);
    while (small >= 100) {
        const std::size_t pair = 2 * static_cast<std::size_t>(small % 100);
        end -= 2;
        std::memcpy(end, kPairs + pair, 2);
        small /= 100;
    }
    if (small >= 10) {
        end -= 2;
        std::memcpy(end, kPairs + 2 * small, 2);
    } else {
        *--end = static_cast<char>('0' + small);
    }
    return end;
}

}  // namespace

void AppendNumber(std::string& out, int64_t value) {
    if (value < 0) out.push_back('-');
    AppendFixedPoint(out, Magnitude(value), 0, '.');
}

void AppendZeroFilled(std::string& out, uint64_t value, std::size_t width) {
    // The field is put together on the stack and appended in one piece.
    char field[kMostDigits + kFieldRoom];
    char* const end = field + sizeof field;
    char* start = DigitsBackwards(end, value);
    auto count = static_cast<std::size_t>(end - start);
    if (count >= width) {
        // Too many digits for the field: its lowest ones.
        out.append(end - width, width);
        return;
    }
    if (width - count > kFieldRoom) {
        out.append(width - count, '0');
    } else {
        std::memset(start - (width - count), '0', width - count);
        start -= width - count;
        count = width;
    }
    out.append(start, count);
}

void AppendFixedPoint(std::string& out, uint64_t value, int decimals, char point) {
    const std::size_t fraction = decimals > 0 ? static_cast<std::size_t>(decimals) : 0;
    char text[kMostDigits + kFieldRoom];
    char* const end = text + sizeof text;
    char* start = DigitsBackwards(end, value);
    const auto count = static_cast<std::size_t>(end - start);
    if (fraction == 0) {
        out.append(start, count);
        return;
    }
    if (fraction + 2 > kFieldRoom) {
        // A fraction wider than any layout has, and than any value's digits: piece by piece.
        out.push_back('0');
        out.push_back(point);
        out.append(fraction - count, '0');
        out.append(start, count);
        return;
    }
    // The fraction zero-filled on the left to its width, then the point moved in before it, and
    // at least one digit of whole part.
    if (count <= fraction) {
        std::memset(end - fraction - 1, '0', fraction + 1 - count);
        start = end - fraction - 1;
    }
    std::memmove(start - 1, start, static_cast<std::size_t>(end - fraction - start));
    --start;
    *(end - fraction - 1) = point;
    out.append(start, static_cast<std::size_t>(end - start));
}

}  // namespace taxfiles
