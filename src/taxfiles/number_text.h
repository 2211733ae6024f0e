#pragma once
// Numbers written as text straight onto the end of the line being built. Every tax-file line is
// made of such fields and a run writes millions of lines, so the digits are placed by hand rather
// than through a formatted print and a temporary string per field. Every writer formats its
// numbers through these three, so that the files agree on how a number looks.

#include <cstddef>
#include <cstdint>
#include <string>

namespace taxfiles {

// The value without its sign (the most negative value included).
inline uint64_t Magnitude(int64_t value) {
    return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

// The value as std::to_string writes it: a '-' when negative, then its digits.
void AppendNumber(std::string& out, int64_t value);
// Exactly width digits, zero-filled on the left; a value with more digits keeps its lowest.
void AppendZeroFilled(std::string& out, uint64_t value, std::size_t width);
// The value with that many implied decimals, at least one digit before the point: 123456 with two
// decimals is "1234" point "56", 5 is "0" point "05". No decimals: the digits alone.
void AppendFixedPoint(std::string& out, uint64_t value, int decimals, char point);

}  // namespace taxfiles
