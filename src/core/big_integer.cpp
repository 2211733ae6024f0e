/*
 * Implements BigInteger over a GMP integer held inside each object: every constructor initialises
 * z_ and the destructor clears it, so each object owns exactly one live GMP value. 64-bit values
 * go in and come out through their decimal text, which avoids GMP's long-based calls. Division and
 * remainder refuse a zero divisor with an exception before GMP is reached. Comparisons all go
 * through Compare, which reduces GMP's result to -1, 0 or 1.
 */
#include "core/big_integer.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace core {

namespace {

// mpz_set_si takes a long, which is 32 bits on some targets: the value goes through its decimal
// text, which every width of long reads the same.
void SetInt64(mpz_t z, int64_t value) {
    // 23 usable bytes hold the longest int64 text, "-9223372036854775808" (20 characters), with
    // room left for the terminator.
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, value);
    *end = '\0';
    mpz_set_str(z, text, 10);
}

const BigInteger& Int64Min() {
    static const BigInteger kMin(std::numeric_limits<int64_t>::min());
    return kMin;
}
const BigInteger& Int64Max() {
    static const BigInteger kMax(std::numeric_limits<int64_t>::max());
    return kMax;
}

}  // namespace

BigInteger::BigInteger() { mpz_init(z_); }

BigInteger::BigInteger(int64_t value) {
    mpz_init(z_);
    SetInt64(z_, value);
}

BigInteger::~BigInteger() { mpz_clear(z_); }

BigInteger::BigInteger(const BigInteger& other) { mpz_init_set(z_, other.z_); }

// The moved-from value is left zero: initialising one allocates nothing.
BigInteger::BigInteger(BigInteger&& other) noexcept {
    mpz_init(z_);
    mpz_swap(z_, other.z_);
}

BigInteger& BigInteger::operator=(const BigInteger& other) {
    if (this != &other) mpz_set(z_, other.z_);
    return *this;
}

BigInteger& BigInteger::operator=(BigInteger&& other) noexcept {
    // Swapping hands this object's old value to the moved-from one, which GMP's clear then
    // releases.
    if (this != &other) mpz_swap(z_, other.z_);
    return *this;
}

std::optional<BigInteger> BigInteger::FromDecimal(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    BigInteger out;
    // mpz_set_str would also take blanks between the digits; the text was checked above.
    const std::string copy(digits);
    mpz_set_str(out.z_, copy.c_str(), 10);
    // A '+' sign needs no work; only a leading '-' negates the parsed digits.
    if (text.front() == '-') mpz_neg(out.z_, out.z_);
    return out;
}

std::string BigInteger::ToDecimal() const {
    // Digits, a sign and the terminator.
    std::string text(mpz_sizeinbase(z_, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, z_);
    text.resize(text.find('\0'));
    return text;
}

std::optional<int64_t> BigInteger::ToInt64() const {
    // The range test comes first, so the decimal text parsed below always fits int64_t.
    if (*this < Int64Min() || *this > Int64Max()) return std::nullopt;
    const std::string text = ToDecimal();
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int BigInteger::Sign() const { return mpz_sgn(z_); }

BigInteger& BigInteger::operator+=(const BigInteger& other) {
    mpz_add(z_, z_, other.z_);
    return *this;
}

BigInteger& BigInteger::operator-=(const BigInteger& other) {
    mpz_sub(z_, z_, other.z_);
    return *this;
}

BigInteger& BigInteger::operator*=(const BigInteger& other) {
    mpz_mul(z_, z_, other.z_);
    return *this;
}

BigInteger& BigInteger::operator/=(const BigInteger& other) {
    // GMP ends the process on a zero divisor.
    if (other.IsZero()) throw std::domain_error("BigInteger: division by zero");
    mpz_tdiv_q(z_, z_, other.z_);
    return *this;
}

BigInteger& BigInteger::operator%=(const BigInteger& other) {
    if (other.IsZero()) throw std::domain_error("BigInteger: division by zero");
    mpz_tdiv_r(z_, z_, other.z_);
    return *this;
}

BigInteger BigInteger::operator-() const {
    BigInteger out(*this);
    mpz_neg(out.z_, out.z_);
    return out;
}

int Compare(const BigInteger& a, const BigInteger& b) {
    const int c = mpz_cmp(a.z_, b.z_);
    // mpz_cmp may return any negative or positive value; this reduces it to -1, 0 or 1.
    return (c > 0) - (c < 0);
}

void Int64ToBigInteger(BigInteger& out, int64_t value) { out = BigInteger(value); }

int BigIntegerQuotientToInt64(const BigInteger& dividend, const BigInteger& divisor, int64_t& out) {
    // Checking the divisor here keeps the division below from throwing; a quotient such as
    // INT64_MIN / -1 leaves the 64-bit range and gives 1.
    if (divisor.IsZero()) return 1;
    const std::optional<int64_t> q = (dividend / divisor).ToInt64();
    if (!q) return 1;
    out = *q;
    return 0;
}

}  // namespace core
