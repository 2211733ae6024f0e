/*
 * Tests DocumentMirrorText, which turns printed documents into mirror text. The constructor's mask
 * decides which document kinds Begin accepts. An accepted Begin writes a header line with the
 * date, the time and the COO at fixed columns. Line adds a printed line, and End closes the
 * document with a rule of '=' characters. Take hands over the text collected so far and leaves
 * none behind, and Line and End add nothing after a refused Begin.
 */
#include "mirror/document_mirror_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace mirror {
namespace {

// Splits at '\n' with getline, so a trailing newline yields no empty last entry: "a\nb\n" gives
// two lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST(DocumentMirrorText, EachDocumentOpensWithItsCooAtItsColumns) {
    DocumentMirrorText text(0xFF);
    ASSERT_TRUE(text.Begin(kMirrorCoupon, 1234, "14/12/2026", "10:15:00"));
    text.Line("CUPOM FISCAL");
    text.End();
    const std::string out = text.Take();
    // Checked on the raw text because Lines drops the final newline and could not show whether it
    // was there.
    ASSERT_EQ(out.back(), '\n');
    const auto lines = Lines(out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].size(), kMirrorLineWidth);
    EXPECT_EQ(lines[0].substr(0, 19), "14/12/2026 10:15:00");
    EXPECT_EQ(lines[0].substr(kCooLabelColumn - 1, 4), "COO:");
    // The COO 1234 is zero-padded to six digits, and substr to the end shows nothing follows it on
    // the header line.
    EXPECT_EQ(lines[0].substr(kCooColumn - 1), "001234");
    EXPECT_EQ(lines[1], "CUPOM FISCAL");
    // The closing rule is as wide as the 56 characters a printed line is cut to in the third test.
    EXPECT_EQ(lines[2], std::string(56, '='));
    EXPECT_TRUE(text.Take().empty()) << "taken text is not given twice";
}

TEST(DocumentMirrorText, TheMaskChoosesTheKinds) {
    const int kinds[] = {
        kMirrorCoupon,           kMirrorReductionZ,       kMirrorFiscalMemoryReading,
        kMirrorReadingX,         kMirrorManagementReport, kMirrorCardVoucher,
        kMirrorNonFiscalVoucher, kMirrorCancellation};
    for (int mask : kinds) {
        DocumentMirrorText text(mask);
        for (int kind : kinds) {
            // Begin returns true only for the kind equal to the mask, so each kind's value selects
            // itself and no other listed kind.
            EXPECT_EQ(text.Begin(kind, 7, "01/01/2026", "00:00:00"), kind == mask) << mask;
            // Line and End still run after a refused Begin, and the line count below shows they
            // add nothing then.
            text.Line("LINE");
            text.End();
        }
        const auto lines = Lines(text.Take());
        // Header, "LINE" and the closing rule of the single accepted document.
        EXPECT_EQ(lines.size(), 3u) << "only the document of kind " << mask;
    }
    DocumentMirrorText none(0);
    EXPECT_FALSE(none.Begin(kMirrorCoupon, 1, "", ""));
    none.Line("dropped");
    none.End();
    EXPECT_TRUE(none.Take().empty());
}

TEST(DocumentMirrorText, PrintedLinesStayWithinOneMirrorLine) {
    const struct {
        std::string printed;
        std::string mirrored;
    } cases[] = {
        {std::string(60, 'x'), std::string(56, 'x')},
        {"TWO\nLINES", "TWO LINES"},
        {std::string("NUL\0INSIDE", 10), "NUL INSIDE"},
        {"TAB\tAND\rCR", "TAB AND CR"},
        {"", ""},
        {"CAF\xC9", "CAF\xC9"},
    };
    // Each case is printed alone: 60 characters are cut to 56; newline, NUL, tab and CR each
    // become a space; an empty text stays an empty line; a byte above 0x7F is kept.
    for (const auto& c : cases) {
        DocumentMirrorText text(0xFF);
        text.Begin(kMirrorCoupon, 1, "01/01/2026", "00:00:00");
        text.Line(c.printed);
        const auto lines = Lines(text.Take());
        // End is not called, so only the header and the printed line come out.
        ASSERT_EQ(lines.size(), 2u) << c.mirrored;
        EXPECT_EQ(lines[1], c.mirrored);
    }
    DocumentMirrorText big(0xFF);
    big.Begin(kMirrorCoupon, 12345678, "01/01/2026", "00:00:00");
    // More than six digits keep the last six: 12345678 gives "345678".
    EXPECT_EQ(Lines(big.Take())[0].substr(kCooColumn - 1), "345678") << "six digits at most";
}

}  // namespace
}  // namespace mirror
