#pragma once
// Arbitrary-precision signed integers for the exact fixed-point splits of amounts that the
// detail-tape decoders make (an amount times a quantity, divided back to two decimals, must not
// wrap where 64 bits would). A value type over GMP's integers, held in place: the decoders make
// many of them, and a GMP integer of value zero allocates nothing.

#include <gmp.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

class BigInteger {
public:
    BigInteger();               // zero
    BigInteger(int64_t value);  // NOLINT(google-explicit-constructor): amounts mix freely
    ~BigInteger();
    BigInteger(const BigInteger& other);
    BigInteger(BigInteger&& other) noexcept;
    BigInteger& operator=(const BigInteger& other);
    BigInteger& operator=(BigInteger&& other) noexcept;

    // A decimal text: an optional '-' or '+', then one or more digits and nothing else (no
    // blanks, no separators). Anything else is no number.
    static std::optional<BigInteger> FromDecimal(std::string_view text);

    std::string ToDecimal() const;
    // The value when it fits 64 bits; nothing when it does not, never a wrapped number.
    std::optional<int64_t> ToInt64() const;

    // -1, 0 or 1.
    int Sign() const;
    bool IsZero() const { return Sign() == 0; }

    BigInteger& operator+=(const BigInteger& other);
    BigInteger& operator-=(const BigInteger& other);
    BigInteger& operator*=(const BigInteger& other);
    // Quotient truncated toward zero and its remainder (sign of the dividend), as C's integer
    // division gives them. A zero divisor throws std::domain_error: callers that can meet one
    // check first (BigIntegerQuotientToInt64 does).
    BigInteger& operator/=(const BigInteger& other);
    BigInteger& operator%=(const BigInteger& other);
    BigInteger operator-() const;

    friend BigInteger operator+(BigInteger a, const BigInteger& b) { return a += b; }
    friend BigInteger operator-(BigInteger a, const BigInteger& b) { return a -= b; }
    friend BigInteger operator*(BigInteger a, const BigInteger& b) { return a *= b; }
    friend BigInteger operator/(BigInteger a, const BigInteger& b) { return a /= b; }
    friend BigInteger operator%(BigInteger a, const BigInteger& b) { return a %= b; }

    // -1, 0 or 1 as a is below, equal to or above b.
    friend int Compare(const BigInteger& a, const BigInteger& b);
    friend bool operator==(const BigInteger& a, const BigInteger& b) { return Compare(a, b) == 0; }
    friend bool operator!=(const BigInteger& a, const BigInteger& b) { return Compare(a, b) != 0; }
    friend bool operator<(const BigInteger& a, const BigInteger& b) { return Compare(a, b) < 0; }
    friend bool operator<=(const BigInteger& a, const BigInteger& b) { return Compare(a, b) <= 0; }
    friend bool operator>(const BigInteger& a, const BigInteger& b) { return Compare(a, b) > 0; }
    friend bool operator>=(const BigInteger& a, const BigInteger& b) { return Compare(a, b) >= 0; }

private:
    mpz_t z_;
};

// The big integer of a 64-bit value.
void Int64ToBigInteger(BigInteger& out, int64_t value);

// The integer quotient dividend / divisor (truncated toward zero) as a 64-bit value. 0 with the
// quotient in out; 1, out untouched, for a zero divisor or a quotient outside 64 bits.
int BigIntegerQuotientToInt64(const BigInteger& dividend, const BigInteger& divisor, int64_t& out);

}  // namespace core
