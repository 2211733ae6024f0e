// Print-line placement shared by every journal generation: packed numbers, texts with line breaks
// and reference marks, blanks before the column, and the margin shift.

#include "journal/ej_print_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace journal {
namespace {

std::string Bytes(std::initializer_list<uint8_t> b) { return std::string(b.begin(), b.end()); }

std::string Repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

TEST(EJPrintLine, PackedNumbers) {
    struct Case {
        std::vector<uint8_t> packed;
        size_t n;
        std::string digits;
        int breaks;
    } cases[] = {
        {{0x1C, 0xF8, 0xED, 0x00}, 4, "712", 0},  // odd count: the first digit alone
        {{0xF8, 0xED, 0x00}, 3, "0712", 0},
        {{0xED, 0x0D, 0xED}, 3, "12", 1},  // ends at a line break
        {{0x1C, 0x0D}, 2, "", 1},
        {{0x1C, 0x00}, 2, "", 0},
        {{0x0D}, 1, "", 1},
        {{0xED, 0xED}, 1, "12", 0},   // bounded by n
        {{0xA5, 0xFF}, 2, "500", 0},  // nibbles above 9 as digits are not digits
        {{0x1C}, 1, "3", 0},          // a lone 0x1C is a pair (1 is no digit), nothing read past n
        {std::vector<uint8_t>(61, 0xED), 61, Repeat("12", 61), 0},  // the longest number field
        {std::vector<uint8_t>(70, 0xED), 70, Repeat("12", 70), 0},
    };
    for (const auto& c : cases) {
        int breaks = -1;
        EXPECT_EQ(EJPackedDigits(c.packed.data(), c.n, breaks), c.digits) << c.digits;
        EXPECT_EQ(breaks, c.breaks) << c.digits;
        std::string line;
        EXPECT_EQ(EJPlacePackedNumberWithSuffix(line, 2, c.packed.data(), c.n, '%'), c.breaks);
        EXPECT_EQ(line, "  " + c.digits + "%");
    }
}

TEST(EJPrintLine, TextsLoseAsManyBytesAsTheyHoldBreaks) {
    struct Case {
        std::string line;  // before
        std::string text;
        size_t column;
        std::string want;
        int breaks;
    } cases[] = {
        {"", "AB\rCD", 5, "     AB\rC", 1},
        {"", "ABCD", 0, "ABCD", 0},
        {"", Bytes({'A', 0x1E, 0x0D, 0x0D, 'B'}), 1, Bytes({' ', 'A', 0x1E, 0x0D, 0x0D, 'B'}), 0},
        {"", Bytes({0x1E, 'x', 'y', 0x0D, 'C'}), 0, Bytes({0x1E, 'x', 'y', 0x0D}), 1},
        {"", "\r\r", 3, "   ", 2},
        {Bytes({'X', 0, 0, 'Y', 0, 0, 0}), "Z", 5, "X  Y Z\0", 0},  // blanks only before it
        {"0123456789", "ab", 2, "01ab456789", 0},
        {Bytes({'X', 0}), "Z", 4, "X   Z", 0},  // a gap in the line and the growth both blank
        {"AB", "", 4, "AB  ", 0},
    };
    for (const auto& c : cases) {
        std::string line = c.line;
        EXPECT_EQ(EJPlaceText(line, c.column, reinterpret_cast<const uint8_t*>(c.text.data()),
                              c.text.size()),
                  c.breaks)
            << c.want;
        EXPECT_EQ(line, c.want == "X  Y Z\0" ? std::string("X  Y Z\0", 7) : c.want);
    }
}

TEST(EJPrintLine, MarginShift) {
    EJMarginShift shift;
    EXPECT_EQ(shift.Column(10), 10u);
    shift.Set(3, true);
    EXPECT_EQ(shift.Column(10), 7u);
    EXPECT_EQ(shift.Column(3), 0u);
    EXPECT_EQ(shift.Column(2), 2u);  // below the count: not lowered
    shift.Set(2, true);              // counts add up
    EXPECT_EQ(shift.Column(10), 5u);
    shift.Set(9, false);  // off: the count stays
    EXPECT_EQ(shift.Column(10), 10u);
    shift.Set(0, true);
    EXPECT_EQ(shift.Column(10), 5u);
    shift.Reset();
    shift.Set(0, true);
    EXPECT_EQ(shift.Column(10), 10u);
}

}  // namespace
TEST(EJPrintLine, DateTimeTextAndItsSummerMark) {
    EJDayNumber day = 0;
    EJToDayNumber(day, 5, 1, 2026);
    ASSERT_NE(day, 0);
    const struct {
        EJSecondsOfDay seconds;
        bool summer;
        const char* text;
    } cases[] = {
        {10 * 3600 + 15 * 60 + 7, false, "05/01/2026 10:15:07"},
        {23 * 3600 + 59 * 60 + 59, true, "05/01/2026 23:59:59V"},
        {0, true, "05/01/2026 00:00:00V"},
    };
    for (const auto& c : cases) {
        EJTextLine line;
        ASSERT_TRUE(EJFormatDateTime(line, day, c.seconds, c.summer));
        EXPECT_EQ(TextLineString(line), c.text);
    }
}

TEST(EJPrintLine, TextAfterALabelGoesOnWhereTheLineEnds) {
    const std::string long70(70, 'a');
    const struct {
        std::string text;
        size_t label;
        size_t first, second;
    } cases[] = {
        {long70, 12, 52, 18},
        {std::string(52, 'b'), 12, 52, 0},
        {std::string(53, 'c'), 12, 52, 1},
        {long70, 0, 64, 6},
        {long70, 80, 0, 70},
    };
    for (const auto& c : cases) {
        std::string one = "old", two = "old";
        EJSplitTextAfterLabel(c.text, c.label, one, two);
        EXPECT_EQ(one.size(), c.first) << c.text.size() << "/" << c.label;
        EXPECT_EQ(two.size(), c.second) << c.text.size() << "/" << c.label;
        EXPECT_EQ(one + two, c.text);
    }
}

TEST(EJPrintLine, ThePrintersCaseRules) {
    // Upper case runs 'A'..'^' (0x41..0x5E); lower-casing adds 0x20 to exactly those.
    const struct {
        uint8_t c;
        bool upper, lower;
        uint8_t lowered;
    } cases[] = {
        {'A', true, false, 'a'},    {'Z', true, false, 'z'},  {'[', true, false, '{'},
        {'^', true, false, '~'},    {'@', false, false, '@'}, {'_', false, false, '_'},
        {'a', false, true, 'a'},    {'z', false, true, 'z'},  {'{', false, false, '{'},
        {0xC7, false, false, 0xC7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EJIsUpperAscii(c.c), c.upper) << c.c;
        EXPECT_EQ(EJIsLowerAscii(c.c), c.lower) << c.c;
        EXPECT_EQ(EJToLowerAscii(c.c), c.lowered) << c.c;
    }
}

}  // namespace journal
