/*
 * Exercises the arbitrary-precision integer: decimal parsing and printing, the arithmetic
 * operators past the int64_t range, signed ordering, value semantics of copies and moves,
 * narrowing back to int64_t, and the two free helpers that move values between int64_t and
 * BigInteger. Most checks compare ToDecimal text, so every expected value is written as a
 * canonical decimal string. Division by zero must throw std::domain_error from the operators,
 * while BigIntegerQuotientToInt64 reports it, and any quotient that does not fit, through its
 * return code.
 */
#include "core/big_integer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace core {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Parses a fixture literal and throws std::invalid_argument carrying the text when FromDecimal
// yields no value, so a mistyped fixture fails loudly instead of dereferencing an empty optional.
BigInteger Big(const char* decimal) {
    auto v = BigInteger::FromDecimal(decimal);
    if (!v) throw std::invalid_argument(decimal);
    return *v;
}

// Accepted texts must print back in canonical form, with a sign only when negative and no leading
// zeros, so "-0" gives "0" and "000123" gives "123". Any space, a lone or doubled sign, a hex
// prefix or a fraction must give no value.
TEST(BigInteger, DecimalTextRoundTripsAndRejectsWhatIsNoNumber) {
    struct Case {
        const char* text;
        const char* expected;  // nullptr: no number
    } cases[] = {
        {"0", "0"},
        {"-0", "0"},
        {"+17", "17"},
        {"000123", "123"},
        {"-9223372036854775809", "-9223372036854775809"},
        {"123456789012345678901234567890", "123456789012345678901234567890"},
        {"", nullptr},
        {"-", nullptr},
        {"+", nullptr},
        {" 1", nullptr},
        {"1 ", nullptr},
        {"1 2", nullptr},
        {"12a", nullptr},
        {"0x10", nullptr},
        {"--1", nullptr},
        {"1.5", nullptr},
    };
    for (const Case& c : cases) {
        const auto v = BigInteger::FromDecimal(c.text);
        if (c.expected == nullptr) {
            // The quotes make the empty and space-only texts visible in a failure message.
            EXPECT_FALSE(v.has_value()) << '"' << c.text << '"';
        } else {
            // ASSERT ends the test before the dereference on the next line could touch an empty
            // optional.
            ASSERT_TRUE(v.has_value()) << c.text;
            EXPECT_EQ(v->ToDecimal(), c.expected) << c.text;
        }
    }
}

TEST(BigInteger, ArithmeticBeyondSixtyFourBitsIsExact) {
    // Each case's value is computed while the table is built, so every operator runs before the
    // loop. In the amount case, 123456789012345 * 1000250 = 123487653209598086250, and dividing by
    // 1000 drops the 250 to give 123487653209598086.
    struct Case {
        const char* name;
        BigInteger got;
        const char* expected;
    } cases[] = {
        {"sum past the top", BigInteger(kMax) + BigInteger(1), "9223372036854775808"},
        {"difference past the bottom", BigInteger(kMin) - BigInteger(1), "-9223372036854775809"},
        {"product of two large amounts", BigInteger(kMax) * BigInteger(kMax),
         "85070591730234615847396907784232501249"},
        {"amount times quantity, back to two decimals",
         BigInteger(int64_t{123456789012345}) * BigInteger(int64_t{1000250}) /
             BigInteger(int64_t{1000}),
         "123487653209598086"},
        {"negation of the bottom", -BigInteger(kMin), "9223372036854775808"},
        {"quotient truncates toward zero", BigInteger(-7) / BigInteger(2), "-3"},
        {"remainder has the dividend's sign", BigInteger(-7) % BigInteger(2), "-1"},
        {"remainder of a positive dividend", BigInteger(7) % BigInteger(-2), "1"},
        {"quotient of a negative divisor", BigInteger(7) / BigInteger(-2), "-3"},
        {"chain", (Big("100000000000000000000") - BigInteger(1)) % BigInteger(1000), "999"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got.ToDecimal(), c.expected) << c.name;

    // Compound assignment trace: 5 + 3 = 8, 8 * -2 = -16, -16 - 4 = -20.
    BigInteger a(5);
    a += BigInteger(3);
    a *= BigInteger(-2);
    a -= BigInteger(4);
    EXPECT_EQ(a.ToDecimal(), "-20");
    EXPECT_EQ(a.Sign(), -1);
    EXPECT_TRUE(BigInteger().IsZero());
}

TEST(BigInteger, ComparisonOrdersBySignedValue) {
    // The values are listed in ascending order, so the index order is the expected order for every
    // pair.
    const BigInteger values[] = {Big("-100000000000000000000"),
                                 BigInteger(kMin),
                                 BigInteger(-1),
                                 BigInteger(0),
                                 BigInteger(1),
                                 BigInteger(kMax),
                                 Big("100000000000000000000")};
    const size_t n = sizeof values / sizeof values[0];
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) {
            // (i > j) - (i < j) yields -1, 0 or 1 from the index order, the three results Compare
            // must give.
            EXPECT_EQ(Compare(values[i], values[j]), (i > j) - (i < j)) << i << " " << j;
            EXPECT_EQ(values[i] < values[j], i < j) << i << " " << j;
            EXPECT_EQ(values[i] == values[j], i == j) << i << " " << j;
        }
    }
}

TEST(BigInteger, CopiesAndMovesKeepTheirOwnValues) {
    BigInteger a = Big("123456789012345678901234567890");
    // b is a copy, so the increment on b must leave a's digits as they were.
    BigInteger b = a;
    b += BigInteger(1);
    EXPECT_EQ(a.ToDecimal(), "123456789012345678901234567890");
    // Moving b into c must carry the incremented value intact.
    BigInteger c = std::move(b);
    EXPECT_EQ(c.ToDecimal(), "123456789012345678901234567891");
    b = BigInteger(5);  // a moved-from value takes a new one
    EXPECT_EQ(b.ToDecimal(), "5");
    a = a;  // NOLINT: self-assignment keeps the value
    EXPECT_EQ(a.ToDecimal(), "123456789012345678901234567890");
}

// The boundaries are the int64_t limits themselves. One past either limit must not fit, and
// neither must 2^64, whose low 64 bits are all zero.
TEST(BigInteger, ToInt64ReportsWhatDoesNotFit) {
    struct Case {
        const char* text;
        bool fits;
        int64_t value;
    } cases[] = {
        {"9223372036854775807", true, kMax},
        {"-9223372036854775808", true, kMin},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"18446744073709551616", false, 0},
        {"0", true, 0},
        {"-42", true, -42},
    };
    for (const Case& c : cases) {
        const auto v = Big(c.text).ToInt64();
        EXPECT_EQ(v.has_value(), c.fits) << c.text;
        // The guard on v avoids dereferencing an empty result when the has_value check above has
        // already failed.
        if (c.fits && v) {
            EXPECT_EQ(*v, c.value) << c.text;
        }
    }
}

TEST(BigInteger, ZeroDivisorIsAnErrorNotACrash) {
    EXPECT_THROW(BigInteger(1) / BigInteger(0), std::domain_error);
    // A default-constructed BigInteger is zero, as the IsZero check above confirms, so it serves
    // as the zero divisor.
    EXPECT_THROW(BigInteger(1) % BigInteger(), std::domain_error);
}

TEST(BigIntegerHelpers, Int64ToBigIntegerTakesEveryValue) {
    // kMin is included because its magnitude has no positive int64_t counterpart.
    for (int64_t v : {kMin, kMin + 1, int64_t{-1}, int64_t{0}, int64_t{1}, kMax}) {
        // out starts at 777 so the test shows that the helper replaces the previous value rather
        // than adding to it.
        BigInteger out = Big("777");
        Int64ToBigInteger(out, v);
        EXPECT_EQ(out.ToDecimal(), std::to_string(v));
        EXPECT_EQ(out.ToInt64(), v);
    }
}

TEST(BigIntegerHelpers, QuotientToInt64FailsClearlyOutsideSixtyFourBits) {
    // A result of 0 means out holds the quotient; 1 means out is left untouched. kMin / -1 equals
    // 2^63, and kMax * 4 / 3 exceeds kMax, so both report 1 even though the division itself is
    // defined.
    struct Case {
        const char* name;
        BigInteger dividend;
        BigInteger divisor;
        int result;
        int64_t quotient;  // when result is 0
    } cases[] = {
        {"exact split", BigInteger(int64_t{1234567800}), BigInteger(100), 0, 12345678},
        {"truncated toward zero", BigInteger(-1999), BigInteger(1000), 0, -1},
        {"large product back in range", BigInteger(kMax) * BigInteger(3), BigInteger(3), 0, kMax},
        {"bottom divided by one", BigInteger(kMin), BigInteger(1), 0, kMin},
        {"bottom divided by minus one", BigInteger(kMin), BigInteger(-1), 1, 0},
        {"quotient past the top", BigInteger(kMax) * BigInteger(4), BigInteger(3), 1, 0},
        {"zero divisor", BigInteger(5), BigInteger(0), 1, 0},
        {"zero dividend", BigInteger(0), BigInteger(-7), 0, 0},
    };
    for (const Case& c : cases) {
        // The sentinel 4242 shows whether a failing call wrote to out.
        int64_t out = 4242;
        EXPECT_EQ(BigIntegerQuotientToInt64(c.dividend, c.divisor, out), c.result) << c.name;
        EXPECT_EQ(out, c.result == 0 ? c.quotient : 4242) << c.name;
    }
}

}  // namespace
}  // namespace core
