/*
 * Tests AppendZeroFilled, AppendFixedPoint and AppendNumber against fixed cases, and against
 * std::to_string for every digit count from 1 to 20. Each helper starts its string with "<", so
 * every check also shows that the value is appended after what the string already holds rather
 * than replacing it.
 */
#include "taxfiles/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace taxfiles {
namespace {

// The largest unsigned 64-bit value has twenty digits: 18446744073709551615.
constexpr uint64_t kMost = std::numeric_limits<uint64_t>::max();

std::string ZeroFilled(uint64_t value, std::size_t width) {
    std::string out = "<";
    AppendZeroFilled(out, value, width);
    return out;
}

std::string FixedPoint(uint64_t value, int decimals, char point = ',') {
    std::string out = "<";
    AppendFixedPoint(out, value, decimals, point);
    return out;
}

std::string Number(int64_t value) {
    std::string out = "<";
    AppendNumber(out, value);
    return out;
}

struct TextCase {
    const char* what;
    std::string got;
    std::string expected;
};

// Covers widths of zero, widths narrower and wider than the value, and decimal counts that are
// negative, zero, or larger than the value's digit count.
TEST(NumberText, EveryFormWritesTheValueAfterWhatTheLineHolds) {
    const TextCase cases[] = {
        {"zero-filled to the width", ZeroFilled(42, 6), "<000042"},
        {"zero is all zeros", ZeroFilled(0, 3), "<000"},
        {"width 0 writes nothing", ZeroFilled(7, 0), "<"},
        {"too many digits keep the lowest", ZeroFilled(1234567, 4), "<4567"},
        {"a value past 32 bits", ZeroFilled(123456789012ULL, 14), "<00123456789012"},
        {"the largest value, cut", ZeroFilled(kMost, 5), "<51615"},
        {"the largest value, whole", ZeroFilled(kMost, 22), "<0018446744073709551615"},
        {"a field wider than any value", ZeroFilled(5, 40), "<" + std::string(39, '0') + "5"},
        {"two decimals", FixedPoint(123456, 2), "<1234,56"},
        {"fewer digits than decimals", FixedPoint(5, 2), "<0,05"},
        {"as many digits as decimals", FixedPoint(75, 2), "<0,75"},
        {"zero with decimals", FixedPoint(0, 3, '.'), "<0.000"},
        {"no decimals", FixedPoint(1000, 0), "<1000"},
        {"negative decimals count as none", FixedPoint(1000, -2), "<1000"},
        {"the largest value with decimals", FixedPoint(kMost, 4, '.'), "<1844674407370955.1615"},
        {"more decimals than any value has digits", FixedPoint(12, 30, '.'),
         "<0." + std::string(28, '0') + "12"},
        {"a number as std::to_string writes it", Number(-1200), "<-1200"},
        {"the most negative number", Number(std::numeric_limits<int64_t>::min()),
         "<-9223372036854775808"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// Every digit count, with widths and decimals around it, against the digits std::to_string gives:
// the 32-bit and 64-bit steps of the digit writer meet at eight and nine digits.
TEST(NumberText, AgreesWithToStringAcrossEveryDigitCount) {
    // A fixed seed keeps the random values, and so any failure, the same on every run.
    std::mt19937_64 random(45);
    uint64_t low = 1;
    for (int digits = 1; digits <= 20; ++digits) {
        // The values of that many digits run from low to high.
        const uint64_t high = digits < 20 ? low * 10 - 1 : kMost;
        // One-digit values start at 0 rather than 1.
        const uint64_t first = digits == 1 ? 0 : low;
        // Tries both ends of the range and one value between them; high - first + 1 stays within
        // 64 bits even for twenty digits.
        for (const uint64_t value : {first, high, first + random() % (high - first + 1)}) {
            const std::string plain = std::to_string(value);
            for (std::size_t width = 0; width <= 24; ++width) {
                // Keeps the lowest width digits or zero-fills up to width: 1234 becomes 34 in
                // width 2 and 001234 in width 6.
                const std::string expected = plain.size() >= width
                                                 ? plain.substr(plain.size() - width)
                                                 : std::string(width - plain.size(), '0') + plain;
                ASSERT_EQ(ZeroFilled(value, width), "<" + expected) << value << " in " << width;
            }
            for (int decimals = 1; decimals <= 22; ++decimals) {
                const auto d = static_cast<std::size_t>(decimals);
                // Zero-pads so that at least one digit precedes the point: 5 with two decimals
                // becomes 005, then 0,05.
                const std::string padded =
                    plain.size() > d ? plain : std::string(d + 1 - plain.size(), '0') + plain;
                const std::string expected =
                    padded.substr(0, padded.size() - d) + "," + padded.substr(padded.size() - d);
                ASSERT_EQ(FixedPoint(value, decimals), "<" + expected)
                    << value << " with " << decimals;
            }
            // Zero decimals write the plain digits with no point.
            ASSERT_EQ(FixedPoint(value, 0), "<" + plain);
        }
        // low stops at 10^19, since one more step would overflow.
        if (digits < 20) low *= 10;
    }
}

}  // namespace
}  // namespace taxfiles
