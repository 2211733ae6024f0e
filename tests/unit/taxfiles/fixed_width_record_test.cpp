/*
 * Checks that FixedWidthRecord fields keep their widths whatever the value. Text is blank-filled
 * or cut, numbers and digits are zero-filled and right-aligned, dates and times are zeroed unless
 * well formed, and flags are blank when not printable. A record puts its type first and ends its
 * line with CR LF. The digit and date helpers agree with core::DaysSince2000 over every day from
 * 2000 through 2099. Each case builds a record through the chained setters and compares Body(),
 * which holds the fields without the line ending.
 */
#include "taxfiles/fixed_width_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "core/text_helpers.h"
#include "taxfiles/tax_dates.h"

namespace taxfiles {
namespace {

// One table row: the message shown on failure, a record already built, and the body it must yield.
struct FieldCase {
    const char* what;
    FixedWidthRecord record;
    std::string expected;
};

TEST(FixedWidthRecord, EveryFieldKeepsItsWidthWhateverTheValue) {
    // The most negative int64 has no positive counterpart, so its nineteen-digit magnitude is the
    // case that must be written without negating into overflow.
    const FieldCase cases[] = {
        {"short text is blank-filled", FixedWidthRecord().Text("AB", 5), "AB   "},
        {"long text is cut", FixedWidthRecord().Text("ABCDEFG", 4), "ABCD"},
        {"empty text is all blanks", FixedWidthRecord().Text("", 3), "   "},
        {"line breaks inside a text become blanks", FixedWidthRecord().Text("A\r\nB\tC", 6),
         "A  B C"},
        {"bytes of the host code page stay", FixedWidthRecord().Text("a\xE7\xE3o", 4),
         "a\xE7\xE3o"},
        {"number is zero-filled", FixedWidthRecord().Number(42, 6), "000042"},
        {"zero is all zeros", FixedWidthRecord().Number(0, 3), "000"},
        {"number too wide keeps its lowest digits", FixedWidthRecord().Number(1234567, 4), "4567"},
        {"negative number is written by its magnitude", FixedWidthRecord().Number(-250, 5),
         "00250"},
        {"the most negative number does not overflow",
         FixedWidthRecord().Number(std::numeric_limits<int64_t>::min(), 19), "9223372036854775808"},
        {"digits of a punctuated CNPJ", FixedWidthRecord().Digits("12.345.678/0001-90", 14),
         "12345678000190"},
        {"digits right-aligned", FixedWidthRecord().Digits("7", 3), "007"},
        {"digits too many keep the last", FixedWidthRecord().Digits("1234567", 6), "234567"},
        {"no digits at all give zeros", FixedWidthRecord().Digits("abc", 2), "00"},
        {"a date of eight digits", FixedWidthRecord().Date("20150506"), "20150506"},
        {"a date of another form is zeros", FixedWidthRecord().Date("06/05/15"), "00000000"},
        {"a time of six digits", FixedWidthRecord().Time("235959"), "235959"},
        {"a short time is zeros", FixedWidthRecord().Time("2359"), "000000"},
        {"flag 0 is blank", FixedWidthRecord().Flag(0), " "},
        {"flag control character is blank", FixedWidthRecord().Flag('\n'), " "},
        {"flag", FixedWidthRecord().Flag('S'), "S"},
    };
    // Every case runs even after one fails, and the message names which one it was.
    for (const FieldCase& c : cases) {
        EXPECT_EQ(c.record.Body(), c.expected) << c.what;
    }
}

TEST(FixedWidthRecord, FieldsFollowTheTypeAndTheLineEndsWithCrLf) {
    FixedWidthRecord record("E16");
    record.Number(5, 2).Text("RZ", 2);
    // The type E16 comes first, then 05 and RZ; Size counts these seven characters without CR LF,
    // which only Line adds.
    EXPECT_EQ(record.Body(), "E1605RZ");
    EXPECT_EQ(record.Size(), 7u);
    EXPECT_EQ(record.Line(), "E1605RZ\r\n");
}

TEST(FixedWidthRecord, DigitHelpers) {
    EXPECT_EQ(DigitsOf("12.3-45"), "12345");
    EXPECT_EQ(NumberOfDigits("000123"), 123);
    EXPECT_EQ(NumberOfDigits(""), 0);
    // Twenty-two digits keep only the last eighteen, 567890123456789012.
    EXPECT_EQ(NumberOfDigits("1234567890123456789012"), 567890123456789012);
    EXPECT_TRUE(IsAllDigits("0123"));
    // An empty text is not all digits, even though it holds no other character.
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12 3"));
    EXPECT_TRUE(IsDateText("20001231"));
    // Seven digits are not a date text; only eight are accepted.
    EXPECT_FALSE(IsDateText("2000123"));
}

// A text of digits alone is read in one pass: every other text, and one of more digits than count,
// must give what the digit-by-digit reading gives.
TEST(FixedWidthRecord, NumberOfDigitsTakesTheLastEighteenDigitsOfAnyText) {
    // Each row pairs a text with the value of its last eighteen digit characters, with every other
    // character skipped.
    const struct {
        const char* text;
        int64_t value;
    } cases[] = {
        {"0", 0},
        {"7", 7},
        {"123456789012345678", 123456789012345678},   // eighteen digits
        {"1234567890123456789", 234567890123456789},  // nineteen: the first is dropped
        {"999999999999999999999", 999999999999999999},
        {"12.3-45", 12345},
        {"123a", 123},
        {"a123", 123},
        {"12345678901234567.", 12345678901234567},  // eighteen characters, one not a digit
        {"1.234567890123456789", 234567890123456789},
        {" ", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberOfDigits(c.text), c.value) << c.text;
}

TEST(TaxDates, DayNumbersGiveTheDatesTheLibraryCountsFrom) {
    struct Case {
        int day;
        const char* date;
    };
    // Day 0 is 2000-01-01, and day 59 lands on 29 February because 2000 is a leap year. Day 36524,
    // 2099-12-31, is the last day counted.
    const Case cases[] = {
        {0, "20000101"},    {30, "20000131"},   {59, "20000229"},
        {60, "20000301"},   {365, "20001231"},  {366, "20010101"},
        {5604, "20150506"}, {1520, "20040229"}, {36524, "20991231"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTextFromDayNumber(c.day), c.date) << c.day;
        const std::string ddmmyyyy =
            std::string(c.date + 6, 2) + std::string(c.date + 4, 2) + std::string(c.date, 4);
        EXPECT_EQ(core::DaysSince2000(ddmmyyyy), c.day) << "both directions agree on " << c.date;
    }
    // Days before day 0 give an empty text.
    EXPECT_EQ(DateTextFromDayNumber(-1), "");
    EXPECT_EQ(DateTextFromDayNumber(36525), "") << "past 2099 the leap rule no longer holds";
}

TEST(TaxDates, EveryDayOfTheCenturyRoundTrips) {
    // All 36525 days are walked, and ASSERT stops at the first mismatch so that one fault does not
    // flood the output.
    for (int day = 0; day <= 36524; ++day) {
        const std::string ymd = DateTextFromDayNumber(day);
        ASSERT_EQ(ymd.size(), 8u) << day;
        const std::string dmy = ymd.substr(6, 2) + ymd.substr(4, 2) + ymd.substr(0, 4);
        ASSERT_EQ(core::DaysSince2000(dmy), day) << ymd;
        // YmdFromDmy must undo the reordering for every day, not only the samples above.
        ASSERT_EQ(YmdFromDmy(dmy), ymd);
    }
}

// The date kept for the last day asked for is made again at each change of day, to a day without
// a date and back too.
TEST(TaxDates, TheKeptDateFollowsEveryChangeOfDay) {
    DateTextOfDay dateOf;
    // The repeated days check that the kept text is reused for the same day. The values -1, 0,
    // 36524 and 36525 step to and from days that have no text, and back again.
    for (const int day : {5604, 5604, 5605, 5604, -1, -1, 5604, 0, 36524, 36525, 36525, 1520})
        EXPECT_EQ(dateOf(day), DateTextFromDayNumber(day)) << day;
}

TEST(TaxDates, DmyTextsOfAnotherFormGiveNothing) {
    EXPECT_EQ(YmdFromDmy("06052015"), "20150506");
    // Seven characters, or a text with separators, give an empty text rather than a partial date.
    EXPECT_EQ(YmdFromDmy("0605201"), "");
    EXPECT_EQ(YmdFromDmy("06/05/15"), "");
}

}  // namespace
}  // namespace taxfiles
