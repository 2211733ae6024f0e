/*
 * Checks the text helpers against tables of inputs and expected results: character classes,
 * in-place edits, field splitting, digit and hex parsing, decimal rescaling, optional outputs, day
 * counts from 2000, tax-code checks and formatting, a host-path test, a clock-driven busy wait and
 * leading-digit extraction. Most tests copy each case's input, run one helper and compare both the
 * return value and the edited text. The day-count test compares against the C library's UTC
 * calendar through timegm, which is mapped to _mkgmtime on Windows. The busy-wait test installs
 * fake clocks through ScopedClock, so the wait reads the injected tick rather than real time.
 */
#include "core/text_helpers.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/host.h"

#if defined(_WIN32)
// The Microsoft C runtime's name for the UTC calendar conversion.
#define timegm _mkgmtime
#endif

namespace core {
namespace {

using Edit = void (*)(std::string&);

// Classification is plain ASCII: a byte such as 0xE7 is neither a letter nor alphanumeric.
TEST(TextHelpersTest, CharacterTests) {
    EXPECT_TRUE(IsDigitChar('0') && IsDigitChar('9'));
    EXPECT_FALSE(IsDigitChar('a') || IsDigitChar('/') || IsDigitChar(':'));
    EXPECT_TRUE(IsLetter('a') && IsLetter('Z'));
    EXPECT_FALSE(IsLetter('@') || IsLetter('[') ||
                 IsLetter(0xE7));  // accented bytes are not letters
    EXPECT_TRUE(IsAlphanumeric('5') && IsAlphanumeric('q'));
    EXPECT_FALSE(IsAlphanumeric('-'));
    EXPECT_TRUE(IsLowerCaseLetter('a') && !IsLowerCaseLetter('A') && !IsLowerCaseLetter('{'));
    // IsLowerAsciiRange covers 'a' through '~': the byte just before 'a' and DEL (0x7F) are both
    // outside.
    EXPECT_TRUE(IsLowerAsciiRange('~') && IsLowerAsciiRange('a') && !IsLowerAsciiRange(0x7F) &&
                !IsLowerAsciiRange('`'));
    EXPECT_TRUE(IsHexDigit('f') && IsHexDigit('F') && IsHexDigit('0') && !IsHexDigit('g'));
    EXPECT_EQ(ToLowerAscii('Q'), 'q');
    // Case conversion leaves bytes outside the ASCII letters unchanged, so 0xC7 comes back as
    // 0xC7.
    EXPECT_EQ(ToLowerAscii(0xC7), 0xC7);
    EXPECT_EQ(ToUpperAscii('q'), 'Q');
    EXPECT_EQ(ToUpperAscii('~'), '~');
}

TEST(TextHelpersTest, InPlaceEditing) {
    struct Case {
        Edit edit;
        std::string in;
        std::string out;
    };
    // Trailing trimming drops spaces and '\n' but stops at '\r', so "ab\r\n" keeps its '\r'.
    // TrimLeadingZeros always keeps one digit, turning "000" into "0". RemoveControlChars drops
    // bytes below 0x20 but keeps the space and 0x7F.
    const Case cases[] = {
        {TrimLeadingBlanks, "  ab c ", "ab c "},
        {TrimLeadingBlanks, "   ", ""},
        {TrimTrailingBlanks, " ab \n \n", " ab"},
        {TrimTrailingBlanks, "ab\r\n", "ab\r"},
        {TrimTrailingBlanks, " \n", ""},
        {TrimLeadingZeros, "0", "0"},
        {TrimLeadingZeros, "00120", "120"},
        {TrimLeadingZeros, "000", "0"},
        {TrimLeadingZeros, "", ""},
        {KeepAlphanumerics, "AB-12.c\xE7/", "AB12c"},
        {KeepDigits, "12.345.678/0001-90", "12345678000190"},
        {RemoveControlChars, "a\tb\x1F\n\x20\x7F", "ab \x7F"},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        // Each case carries its own editing function through the Edit pointer, so one loop checks
        // every helper.
        c.edit(text);
        EXPECT_EQ(text, c.out) << "input [" << c.in << "]";
    }
}

TEST(TextHelpersTest, RemoveCharacterZeroFillsTheFreedEnd) {
    // Only the first six bytes are the span: the three dots are removed, "abc" moves to the front,
    // and the three freed places at the end of the span become zero bytes.
    char buffer[8] = {'a', '.', 'b', '.', '.', 'c', 'X', 'Y'};
    RemoveCharacter(std::span<char>(buffer, 6), '.');
    EXPECT_EQ(std::string(buffer, 8), std::string("abc\0\0\0XY", 8));  // bytes past n untouched
}

TEST(TextHelpersTest, RemovePunctuationOnlyWhileTooLong) {
    // Punctuation is removed from the front one mark at a time, and only while the text is longer
    // than the limit. The 17-character IM loses its first two dots, reaches 15 and keeps '/' and
    // '-'. A limit of 0 removes every mark.
    std::string ie = "123.456.789-012";  // 15 characters
    RemovePunctuationBeyondLength(ie, 15);
    EXPECT_EQ(ie, "123.456.789-012");
    std::string im = "12.345.678/9012-3";  // 17: two removals bring it to 15
    RemovePunctuationBeyondLength(im, 15);
    EXPECT_EQ(im, "12345678/9012-3");
    std::string all = "1.2-3/4";
    RemovePunctuationBeyondLength(all, 0);
    EXPECT_EQ(all, "1234");
}

TEST(TextHelpersTest, InsertBlankAfterNumber) {
    // The threshold is more than 30 non-digit characters after the number. Exactly 30 leaves the
    // text unchanged, and a result of 1 reports that a blank was inserted.
    const std::string tail(31, 'X');  // more than 30 non-digits behind the number
    struct Case {
        std::string in;
        int result;
        std::string out;
    };
    const std::vector<Case> cases = {
        // A number glued to a long word, with printable text before it: split after the number.
        {"AB 123" + tail, 1, "AB 123 " + tail},
        // Trailing blanks are not counted, so 31 letters then blanks still split.
        {"A1" + tail + "   ", 1, "A1 " + tail + "   "},
        // Only 30 non-digits behind the number: unchanged.
        {"AB 123" + std::string(30, 'X'), 0, "AB 123" + std::string(30, 'X')},
        // Nothing printable before the number: nowhere to wrap, unchanged.
        {"  123" + tail, 0, "  123" + tail},
        // A blank already follows the number.
        {"AB 123 " + tail, 0, "AB 123 " + tail},
        // Short texts are left alone.
        {"A1" + std::string(29, 'X'), 0, "A1" + std::string(29, 'X')},
    };
    for (const auto& c : cases) {
        std::string text = c.in;
        EXPECT_EQ(InsertBlankAfterNumber(text), c.result) << c.in;
        EXPECT_EQ(text, c.out);
    }
}

TEST(TextHelpersTest, IsBlankLine) {
    // A count of zero or less always counts as blank. Only the first n characters are examined, so
    // "  x" with n 2 is blank, and a text shorter than n is not blank.
    EXPECT_TRUE(IsBlankLine("", 0));
    EXPECT_TRUE(IsBlankLine("x", -1));
    EXPECT_TRUE(IsBlankLine("   ", 3));
    EXPECT_TRUE(IsBlankLine("  x", 2));
    EXPECT_FALSE(IsBlankLine(" x ", 3));
    EXPECT_FALSE(IsBlankLine("xxx", 3));  // all equal, but not blanks
    EXPECT_FALSE(IsBlankLine("  ", 3));   // shorter than n
}

// The loop ends when the splitter returns an empty optional, so the vector holds every field in
// order.
std::vector<std::string> AllNext(std::string_view text, char sep) {
    std::vector<std::string> out;
    FieldCursor cursor{text};
    while (auto f = NextSeparatedField(cursor, sep)) out.emplace_back(*f);
    return out;
}

std::vector<std::string> AllSplit(std::string_view text, char sep) {
    std::vector<std::string> out;
    FieldCursor cursor{text};
    while (auto f = SplitNextField(cursor, sep)) out.emplace_back(*f);
    return out;
}

TEST(TextHelpersTest, SeparatedFieldSplitters) {
    using V = std::vector<std::string>;
    // NextSeparatedField yields only fields that have a separator behind them, so "333" is
    // dropped. SplitNextField yields the final unterminated field, but a trailing separator does
    // not produce an extra empty field.
    EXPECT_EQ(AllNext("1|22|333", '|'), (V{"1", "22"}));  // last field has no separator behind it
    EXPECT_EQ(AllNext("a|b|", '|'), (V{"a", "b"}));
    EXPECT_EQ(AllNext("|a||b|", '|'), (V{"", "a", "", "b"}));  // empty fields kept
    EXPECT_EQ(AllNext("", '|'), V{});
    EXPECT_EQ(SeparatedFields("x|y|z|", '|'), (V{"x", "y", "z"}));

    EXPECT_EQ(AllSplit("a||b", '|'), (V{"a", "", "b"}));
    EXPECT_EQ(AllSplit("a|", '|'), (V{"a"}));
    EXPECT_EQ(AllSplit("", '|'), V{});

    // Exhausted cursors keep answering nothing.
    FieldCursor cursor{"a|"};
    EXPECT_EQ(NextSeparatedField(cursor, '|'), "a");
    EXPECT_FALSE(NextSeparatedField(cursor, '|').has_value());
    EXPECT_FALSE(NextSeparatedField(cursor, '|').has_value());
}

TEST(TextHelpersTest, ParseDecimalDigits) {
    int32_t v = -1;
    // A non-digit within the first n characters, or a text that ends before n characters, returns
    // 13 and sets the value to 0. Success returns 0, and n of 0 succeeds with value 0.
    EXPECT_EQ(ParseDecimalDigits32("12a", 3, v), 13);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(ParseDecimalDigits32("12a", 2, v), 0);
    EXPECT_EQ(v, 12);
    EXPECT_EQ(ParseDecimalDigits32("xyz", 0, v), 0);
    EXPECT_EQ(v, 0);
    // The largest 32-bit value, 2147483647, parses without overflow.
    EXPECT_EQ(ParseDecimalDigits32("2147483647", 10, v), 0);
    EXPECT_EQ(v, 2147483647);
    v = 5;
    EXPECT_EQ(ParseDecimalDigits32("12", 4, v), 13);  // the text ends before n characters
    EXPECT_EQ(v, 0);
    int16_t s = -1;
    EXPECT_EQ(ParseDecimalDigits16("0815", 4, s), 0);
    EXPECT_EQ(s, 815);
    // A leading blank counts as a non-digit, so " 1" is refused.
    EXPECT_EQ(ParseDecimalDigits16(" 1", 2, s), 13);
    EXPECT_EQ(s, 0);
}

TEST(TextHelpersTest, NumberConversions) {
    // PowerOfTen(15) needs a 64-bit result, and a negative exponent gives 0 rather than a
    // fraction.
    EXPECT_EQ(PowerOfTen(0), 1);
    EXPECT_EQ(PowerOfTen(3), 1000);
    EXPECT_EQ(PowerOfTen(15), 1000000000000000LL);
    EXPECT_EQ(PowerOfTen(-1), 0);

    EXPECT_EQ(HexPairToByte('1', 'F'), 0x1F);
    EXPECT_EQ(HexPairToByte('a', '0'), 0xA0);
    EXPECT_EQ(HexPairToByte('F', 'f'), 0xFF);

    EXPECT_EQ(ParseHex("0A02"), 0x0A02);
    EXPECT_EQ(ParseHex("ffff"), 0xFFFF);
    // ParseHex stops at the first non-hex character, so "12zz" gives 0x12 and an empty text gives
    // 0.
    EXPECT_EQ(ParseHex("12zz"), 0x12);
    EXPECT_EQ(ParseHex(""), 0);

    int32_t v = 0;
    const uint8_t bytes[] = {0x34, 0x12, 0x00, 0x80, 0x55};
    EXPECT_EQ(LittleEndianToInt(std::span<const uint8_t>(bytes, 2), v), 1);
    EXPECT_EQ(v, 0x1234);
    // The bytes are read low byte first: 34 12 00 80 gives 0x80001234, which is negative as an
    // int32.
    EXPECT_EQ(LittleEndianToInt(std::span<const uint8_t>(bytes, 4), v), 1);
    EXPECT_EQ(v, static_cast<int32_t>(0x80001234u));
    // With five bytes the call still returns 1 and the value is the same as from the first four,
    // so the fifth byte has no effect.
    EXPECT_EQ(LittleEndianToInt(std::span<const uint8_t>(bytes, 5), v),
              1);  // fifth byte does not fit
    EXPECT_EQ(v, static_cast<int32_t>(0x80001234u));
    EXPECT_EQ(LittleEndianToInt(std::string_view("\x01\x02", 2), v), 1);
    EXPECT_EQ(v, 0x0201);
}

TEST(TextHelpersTest, RescaleDecimalText) {
    struct Case {
        const char* source;
        std::size_t maximum;
        int from;
        int to;
        int result;
        const char* out;  // destination afterwards (starts as "keep")
    };
    // "from" and "to" are decimal counts. Going from 2 to 3 appends one zero ("123450"), going
    // from 3 to 2 drops the last digit, and going from 0 to 3 appends three zeros. A refusal
    // returns 1 and leaves the destination as "keep". Dropping more decimals than there are
    // characters gives an empty text.
    const Case cases[] = {
        {"12345", 20, 2, 3, 0, "123450"}, {"12345", 20, 3, 2, 0, "1234"},
        {"12345", 20, 2, 2, 0, "12345"},  {"12345", 20, 0, 3, 0, "12345000"},
        {"12345", 5, 2, 2, 1, "keep"},  // not shorter than the maximum and no room to grow
        {"12345", 6, 2, 2, 0, "12345"},   {"12345", 6, 2, 3, 1, "keep"},  // (5 - 2) + 1 + 3 = 7 > 6
        {"12", 20, 5, 0, 0, ""},  // more decimals dropped than characters
    };
    for (const auto& c : cases) {
        std::string out = "keep";
        EXPECT_EQ(RescaleDecimalText(c.source, out, c.maximum, c.from, c.to), c.result)
            << c.source << " " << c.from << "->" << c.to;
        EXPECT_EQ(out, c.out);
    }
}

TEST(TextHelpersTest, OptionalOutputs) {
    // A negative value leaves the target untouched, and a null target is accepted without effect.
    std::string s = "old";
    IntToOptionalText(-5, &s);
    EXPECT_EQ(s, "old");
    IntToOptionalText(1234, &s);
    EXPECT_EQ(s, "1234");
    IntToOptionalText(1, nullptr);

    // 4660 is 0x1234. Values are written in lowercase hex padded to at least four digits, so 0xAB
    // becomes "00ab", while 0x12345 keeps all five digits. A negative value empties the target.
    IntToHex4OptionalText(4660, &s);
    EXPECT_EQ(s, "1234");
    IntToHex4OptionalText(0xAB, &s);
    EXPECT_EQ(s, "00ab");
    IntToHex4OptionalText(0x12345, &s);
    EXPECT_EQ(s, "12345");
    IntToHex4OptionalText(-1, &s);
    EXPECT_EQ(s, "");

    CopyToOptionalOutput("abc", &s);
    EXPECT_EQ(s, "abc");
    CopyToOptionalOutputN("abcdef", &s, 4);
    EXPECT_EQ(s, "abcd");
    CopyToOptionalOutput("abc", static_cast<std::string*>(nullptr));

    char buf[6];
    std::fill(std::begin(buf), std::end(buf), 'x');
    // With a size of 4 the char-buffer copy writes three characters plus a terminator and leaves
    // the bytes beyond untouched.
    CopyToOptionalOutput("abcdefgh", buf, 4);
    EXPECT_EQ(std::string(buf, 6), std::string("abc\0xx", 6));

    std::fill(std::begin(buf), std::end(buf), 'x');
    // The bounded copy pads a shorter source with zero bytes up to n, but does not terminate a
    // source of n or more characters.
    CopyToOptionalOutputN("ab", buf, 4);
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0xx", 6));
    std::fill(std::begin(buf), std::end(buf), 'x');
    CopyToOptionalOutputN("abcdef", buf, 4);
    EXPECT_EQ(std::string(buf, 6), "abcdxx");  // standard bounded copy: no terminator
    CopyToOptionalOutputN("abc", static_cast<char*>(nullptr), 4);
}

TEST(TextHelpersTest, DaysSince2000) {
    struct Case {
        const char* date;
        int days;
    };
    // Dates are DDMMYYYY. "01032000" is 31 + 29 = 60 because 2000 is a leap year. "29022004" is
    // 1461 days for 2000 to 2003, plus 31 for January, plus 28, giving 1520. "31122099" is 36525 -
    // 1, since the century holds 25 leap years. Malformed text or month 13 gives -1, and dates
    // before 2000 count negative.
    const Case cases[] = {
        {"01012000", 0},    {"01032000", 60},   {"31122000", 365}, {"01012001", 366},
        {"29022004", 1520}, {"01032004", 1521}, {"28022001", 424}, {"31122099", 36524},
        {"01011999", -365}, {"xx012000", -1},   {"0101200", -1},   {"01132000", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(DaysSince2000(c.date), c.days) << c.date;
}

TEST(TextHelpersTest, DaysSince2000AgreesWithTheCalendarThrough2099) {
    // Every day of 2000..2099 against the C library's calendar (UTC, so no time-zone effects).
    std::tm base{};
    // tm_year counts from 1900, so 100 with tm_mday 1 is 1 January 2000 UTC, which is day 0.
    base.tm_year = 100;
    base.tm_mday = 1;
    const time_t origin = timegm(&base);
    int expectedNext = 0;
    for (int year = 2000; year <= 2099; ++year) {
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= DaysInMonth(month, year); ++day) {
                std::tm t{};
                t.tm_year = year - 1900;
                t.tm_mon = month - 1;
                t.tm_mday = day;
                // Whole days are the difference in seconds divided by 86400, with no time-zone or
                // daylight shift under timegm.
                const int calendar = static_cast<int>((timegm(&t) - origin) / 86400);
                ASSERT_EQ(DaysSince2000(day, month, year), calendar)
                    << day << "/" << month << "/" << year;
                // The running counter proves the days are consecutive, with no gap or repeat
                // across month and year ends. ASSERT stops at the first mismatch instead of
                // reporting thousands.
                ASSERT_EQ(calendar, expectedNext++);
                char text[40];
                std::snprintf(text, sizeof text, "%02d%02d%04d", day, month, year);
                ASSERT_EQ(DaysSince2000(text), calendar);
            }
        }
    }
}

TEST(TextHelpersTest, DaysInMonth) {
    // The Gregorian rule applies: 2000 is divisible by 400 and is a leap year, while 1900 and 2100
    // are not. A month outside 1..12 gives 0.
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(2, 2100), 28);
    EXPECT_EQ(DaysInMonth(2, 2024), 29);
    EXPECT_EQ(DaysInMonth(2, 2023), 28);
    EXPECT_EQ(DaysInMonth(4, 2023), 30);
    EXPECT_EQ(DaysInMonth(12, 2023), 31);
    EXPECT_EQ(DaysInMonth(0, 2023), 0);
    EXPECT_EQ(DaysInMonth(13, 2023), 0);
    EXPECT_EQ(DaysInMonth("02", "2024"), 29);
    EXPECT_EQ(DaysInMonth("11", "2024"), 30);
}

TEST(TextHelpersTest, ValidateTaxCode) {
    struct Case {
        const char* code;
        int kind;
        int result;
        const char* after;
    };
    // A result of 0 means accepted and 1 means refused, and "after" shows the code as it is
    // afterwards. Kind 2 collapses a doubled letter to one capital ("nN" becomes "N") and accepts
    // four digits or digits with a comma and two decimals, but refuses a point and three digits.
    // Kinds other than 0 to 2 are refused.
    const Case cases[] = {
        // kind 0: tax letters
        {"F", 0, 0, "F"},
        {"FS", 0, 0, "FS"},
        {"is", 0, 0, "is"},
        {"N", 0, 0, "N"},
        {"Ta", 0, 0, "Ta"},
        {"sB", 0, 0, "sB"},
        {"FX", 0, 1, "FX"},
        {"X", 0, 1, "X"},
        {"T", 0, 1, "T"},
        {"T1", 0, 1, "T1"},
        {"TAB", 0, 1, "TAB"},
        {"", 0, 1, ""},
        // kind 1: totaliser codes
        {"ST01", 1, 0, "ST01"},
        {"mf12", 1, 0, "mf12"},
        {"S0123", 1, 0, "S0123"},
        {"M1234", 1, 0, "M1234"},
        {"S012", 1, 1, "S012"},
        {"ST0", 1, 1, "ST0"},
        {"SX01", 1, 1, "SX01"},
        {"T001", 1, 1, "T001"},
        {"S", 1, 1, "S"},
        // kind 2: tax-rate arguments
        {"5", 2, 0, "5"},
        {"x", 2, 1, "x"},
        {"ii", 2, 0, "I"},
        {"FF", 2, 0, "F"},
        {"nN", 2, 0, "N"},
        {"TA", 2, 0, "TA"},
        {"1800", 2, 0, "1800"},
        {"18a0", 2, 1, "18a0"},
        {"18,00", 2, 0, "18,00"},
        {"18.00", 2, 1, "18.00"},
        {"1,800", 2, 1, "1,800"},
        {"123", 2, 1, "123"},
        {"", 2, 1, ""},
        // other kinds
        {"F", 3, 1, "F"},
        {"F", -1, 1, "F"},
    };
    for (const auto& c : cases) {
        std::string code = c.code;
        EXPECT_EQ(ValidateTaxCode(code, c.kind), c.result) << c.code << " kind " << c.kind;
        EXPECT_EQ(code, c.after);
    }
}

TEST(TextHelpersTest, SpecialTaxCodeAndIndex) {
    // Only an upper-case 'T' is matched, so "tA" counts as special and "TA" does not. An empty
    // code also counts as special.
    EXPECT_TRUE(IsSpecialTaxCode("FS"));
    EXPECT_TRUE(IsSpecialTaxCode("SA"));
    EXPECT_TRUE(IsSpecialTaxCode("tA"));  // 'T' is matched in upper case only
    EXPECT_FALSE(IsSpecialTaxCode("TA"));
    EXPECT_FALSE(IsSpecialTaxCode("S1"));
    EXPECT_TRUE(IsSpecialTaxCode(""));

    struct Case {
        const char* code;
        const char* out;
    };
    // A T or S followed by a letter becomes its alphabet position: A is 1, C is 3 and z is 26. The
    // other accepted codes shown get "1" after them, while "T1", "T" and "" leave the output
    // untouched.
    const Case cases[] = {
        {"TA", "T1"},  {"SC", "S3"}, {"tz", "T26"},  {"F", "F1"},   {"f", "f1"},  {"FS", "FS1"},
        {"is", "is1"}, {"NX", "N1"}, {"T1", "keep"}, {"T", "keep"}, {"", "keep"},
    };
    for (const auto& c : cases) {
        std::string out = "keep";
        FormatTaxCodeIndex(c.code, out);
        EXPECT_EQ(out, c.out) << c.code;
    }
}

TEST(TextHelpersTest, FormatTaxTotals) {
    // Entries are code, rate and amount, and the empty code ends the table, so "T9" is never
    // written.
    const std::vector<TaxTotalEntry> table = {
        {"T01", "1800", "12345"}, {"S1", "500", "7"}, {"FS", "0", "100"}, {"ta", "1200", "99"},
        {"XX", "1", "1"},         {"", "9999", "9"},  {"T9", "1", "1"},  // past the end marker
    };
    std::string out = ">";
    EXPECT_EQ(FormatTaxTotals(table, out, 0, 0), 0);
    // In mode 0 each entry takes 23 characters: the code cut to two, the rate in four digits and
    // the amount in seventeen, as in "S1" "0500" "00000000000000007".
    EXPECT_EQ(out,
              ">T0180000000000000012345"
              "S1050000000000000000007"
              "FS000000000000000000100"
              "ta120000000000000000099"
              "XX000100000000000000001");

    out.clear();
    EXPECT_EQ(FormatTaxTotals(table, out, 1, 0), 1);
    EXPECT_EQ(out, "T001800S000500F000000T011200");
    out.clear();
    EXPECT_EQ(FormatTaxTotals(table, out, 1, 1), 1);
    EXPECT_EQ(out, "T00000000000012345S00000000000000007F00000000000000100T01000000000000099");

    out = "x";
    // A first mode of 2 or 7 returns 1 and writes nothing.
    EXPECT_EQ(FormatTaxTotals(table, out, 2, 0), 1);
    EXPECT_EQ(FormatTaxTotals(table, out, 7, 0), 1);
    EXPECT_EQ(out, "x");

    // Amounts above 2^31 of the smallest unit keep their digits.
    const std::vector<TaxTotalEntry> big = {{"T01", "1800", "98765432109"}};
    out.clear();
    // 98765432109 is larger than 2^31, and every digit still appears in the output.
    FormatTaxTotals(big, out, 1, 1);
    EXPECT_EQ(out, "T00000098765432109");
}

TEST(TextHelpersTest, IsHostRegsvr32ReadsTheHostPath) {
    // Only the path written in the Windows form matches here; an upper-case name under /usr/bin
    // does not.
    EXPECT_TRUE(IsHostRegsvr32("C:/Windows/System32/regsvr32.exe"));
    EXPECT_FALSE(IsHostRegsvr32("/usr/bin/REGSVR32.EXE"));
    EXPECT_FALSE(IsHostRegsvr32("/opt/pos/pdv"));
}

// A clock whose tick also moves by itself between readings, as a real one would.
class DriftingClock : public platform::FakeClock {
public:
    // Each reading moves the tick 3 ms ahead, so a waiting loop sees time pass even without any
    // sleep.
    uint32_t TickMs() override {
        tick += 3;
        return tick;
    }
};

TEST(TextHelpersTest, BusyWaitClockTicksWaitsOnTheInjectedClock) {
    platform::FakeClock clock;
    // ScopedClock installs the fake clock for this scope, so waiting moves the fake tick by
    // exactly the requested amount, and a wait of 0 moves it not at all.
    platform::ScopedClock scoped(clock);
    BusyWaitClockTicks(2000);
    EXPECT_EQ(clock.tick, 2000u);
    BusyWaitClockTicks(0);
    EXPECT_EQ(clock.tick, 2000u);

    // Across the wrap of the 32-bit tick.
    clock.tick = 0xFFFFFF00u;
    BusyWaitClockTicks(1000);
    // 0xFFFFFF00 + 1000 wraps to 0x2E8 in 32 bits. The expected value wraps the same way, so
    // elapsed time must be measured modulo 2^32.
    EXPECT_EQ(clock.tick, 0xFFFFFF00u + 1000u);

    DriftingClock drifting;
    platform::ScopedClock scoped2(drifting);
    BusyWaitClockTicks(100);
    EXPECT_GE(drifting.tick, 100u);
    // The drift supplies part of the 100 ms, so the clock is asked to sleep no more than the
    // request.
    EXPECT_LE(drifting.sleptMs, 100u);
}

// The digits a number field takes as text are exactly those the number was read from: written
// as the caller wrote them ("007"), and none where the reading finds no number.
TEST(TextHelpersTest, LeadingDecimalDigitsAreWhatTheNumberIsReadFrom) {
    struct Case {
        const char* text;
        const char* digits;
    };
    for (const Case& c :
         {Case{"007abc", "007"}, Case{" +12", "12"}, Case{"4294967396", "4294967396"},
          Case{"-500", "500"}, Case{"abc", ""}, Case{"", ""}, Case{"1|00", ""}, Case{"- 5", ""},
          Case{"18,00", ""}, Case{"10.50", ""}, Case{"1.000,00", ""}, Case{"12.", "12"},
          Case{"0000000000000051000", "0000000000000051000"}}) {
        SCOPED_TRACE(c.text);
        // Leading zeros and numbers wider than 32 bits are kept exactly as written, and a sign or
        // leading blank is not part of the digits. "12." still gives "12", but a following '|',
        // ',' or '.' with more digits after it gives nothing.
        EXPECT_EQ(LeadingDecimalDigits(c.text), c.digits);
        // A number is found exactly when the digit text is not empty.
        EXPECT_EQ(LeadingDecimalNumber(c.text).has_value(), *c.digits != '\0');
    }
}

}  // namespace
}  // namespace core
