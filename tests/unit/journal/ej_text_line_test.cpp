/*
 * Exercises the EJTextLine helpers on lines built by Line: every edit is held to the line's
 * capacity, positions count from 1, a width-bounded line counts double-width characters twice, and
 * a line flagged invalid ignores edits and reads as empty text with number 0.
 */
#include "journal/ej_text_line.h"

#include <gtest/gtest.h>

namespace journal {
namespace {

// Builds a line of the given capacity, 60 by default, with its text set; the second InitTextLine
// argument is 0 here and 1 in the width test.
EJTextLine Line(const char* text, int capacity = 60) {
    EJTextLine line;
    InitTextLine(line, capacity, 0);
    SetTextLine(line, text);
    return line;
}

TEST(EJTextLine, EveryOperationIsCutToTheCapacity) {
    EXPECT_EQ(TextLineString(Line("ABCDEF", 4)), "ABCD");
    EJTextLine line;
    InitTextLine(line, 0, 0);
    // A capacity of 0 is raised to 1 and 100 is lowered to 60, so 60 is the most a line holds.
    EXPECT_EQ(line.capacity, 1);
    InitTextLine(line, 100, 0);
    EXPECT_EQ(line.capacity, 60);

    // 55 plus 10 characters would be 65; the append stops at 60, keeping only 01234.
    EJTextLine full = Line(std::string(55, 'a').c_str());
    AppendTextLine(full, Line("0123456789"));
    EXPECT_EQ(full.length, 60);
    EXPECT_EQ(TextLineString(full), std::string(55, 'a') + "01234");

    EJTextLine ab = Line("AB");
    // Inserting at position 5 of a 2-character line fills positions 3 and 4 with blanks.
    InsertChar(ab, 'X', 5);
    EXPECT_EQ(TextLineString(ab), "AB  X");
    EJTextLine big = Line(std::string(59, 'b').c_str());
    // Inserting 3 characters at position 2 of 59 would make 62; the tail is cut back to 60.
    InsertText(big, "XYZ", 2);
    EXPECT_EQ(big.length, 60);
    EXPECT_EQ(TextLineString(big).substr(0, 4), "bXYZ");
    InsertChars(big, '-', 200, 80);  // far beyond: padded and cut, never overflowing
    EXPECT_EQ(big.length, 60);

    FillTextLine(line, '*', 500);
    EXPECT_EQ(line.length, 60);
}

TEST(EJTextLine, EditingOperations) {
    EJTextLine line = Line("ABCDE");
    DeleteFromTextLine(line, 2, 3);
    EXPECT_EQ(TextLineString(line), "AE");
    // A start past the end deletes nothing.
    DeleteFromTextLine(line, 9, 1);
    EXPECT_EQ(TextLineString(line), "AE");

    line = Line("   12 3");
    TrimLeadingBlanks(line);
    EXPECT_EQ(TextLineString(line), "12 3");
    RemoveChar(line, ' ');
    EXPECT_EQ(TextLineString(line), "123");
    EXPECT_EQ(TextLineToNumber(line), 123u);
    EXPECT_TRUE(TextLineAllDigits(line));
    // An empty line counts as all digits.
    EXPECT_TRUE(TextLineAllDigits(Line("")));
    EXPECT_FALSE(TextLineAllDigits(Line("1a")));

    NumberToTextLine(line, 65535);
    EXPECT_EQ(TextLineString(line), "65535");
    PadTextLine(line, 8);
    EXPECT_EQ(TextLineString(line), "65535   ");

    EJTextLine part;
    InitTextLine(part);
    // Three characters from position 7 of HELLO WORLD, counting from 1, give WOR; a start past the
    // source's end gives empty text.
    AssignTextLinePart(part, Line("HELLO WORLD"), 3, 7);
    EXPECT_EQ(TextLineString(part), "WOR");
    AssignTextLinePart(part, Line("HI"), 3, 9);
    EXPECT_EQ(TextLineString(part), "");
    AppendTextLine(part, part);
    // Position 2 of AB is B; position 3 is past the end and reads 0, and an attribute past the end
    // reads as the default.
    EXPECT_EQ(TextLineCharAt(Line("AB"), 2), 'B');
    EXPECT_EQ(TextLineCharAt(Line("AB"), 3), 0);
    EXPECT_EQ(TextLineAttributeAt(Line("AB"), 9), kDefaultAttribute);
    char out[3];
    // At most the 3 bytes asked are copied, and the count copied is the answer.
    EXPECT_EQ(GetTextLine(Line("ABCDE"), out, 3), 3u);
    EXPECT_EQ(std::string(out, 3), "ABC");
}

TEST(EJTextLine, HexToBytes) {
    uint8_t bytes[8] = {};
    EJTextLine odd = Line("ABC");
    // An odd count of hex digits takes the first alone as a low nibble: ABC gives 0x0A, 0xBC.
    EXPECT_EQ(TextLineHexToBytes(odd, bytes, sizeof bytes), 2u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0xBC);
    EJTextLine stop = Line("10zz20");
    // Conversion stops at the first pair that is not hex, leaving the one byte from 10.
    EXPECT_EQ(TextLineHexToBytes(stop, bytes, sizeof bytes), 1u);
    EJTextLine many = Line("0102030405");
    // Five bytes' worth of digits are cut to the 2-byte output.
    EXPECT_EQ(TextLineHexToBytes(many, bytes, 2), 2u);
}

TEST(EJTextLine, WidthBoundedLineCountsDoubleWidthCharacters) {
    EJTextLine line;
    InitTextLine(line, 10, 1);
    SetTextLine(line, "ABCDEFGH");
    EJTextLine wide = Line("WXYZ");
    for (auto& a : wide.attributes) a = kDoubleWidthAttribute;
    AppendTextLine(line, wide);
    // 8 single + up to 2 double-width would be 12 columns; the line is shortened until it fits.
    size_t width = 0;
    // Sums the columns of what stayed, counting each double-width position as 2, to check the
    // bound of 10.
    for (size_t i = 1; i <= line.length; ++i)
        width += TextLineAttributeAt(line, i) == kDoubleWidthAttribute ? 2 : 1;
    EXPECT_LE(width, 10u);
}

TEST(EJTextLine, InvalidLineIsLeftAlone) {
    EJTextLine line = Line("KEEP");
    line.invalid = 1;
    SetTextLine(line, "CHANGED");
    AppendText(line, "X");
    InsertChar(line, 'Y', 1);
    EXPECT_EQ(line.length, 4);
    // The length is untouched, but while the flag is set the text reads empty and the number 0.
    EXPECT_EQ(TextLineString(line), "");
    EXPECT_EQ(TextLineToNumber(line), 0u);
}

}  // namespace
}  // namespace journal
