// The fixed print texts of each journal family: their counts, the first texts every family
// shares, generation IV's own first texts, the texts read at fixed places, and texts a printed
// line can hold in the printer's code page.

#include "journal/ej_fixed_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DUMP_III/source/tavro_ej_interface_iii.h"
#include "DUMP_IV/source/tavro_ej_interface_iv.h"
#include "journal/ej_interface_12.h"

namespace journal {
namespace {

const std::vector<std::string> kFirst = {"",  " ", "(", ")", "[",    "]",    "+",
                                         "-", "x", "/", "%", "-",    ".",    ",",
                                         "*", "-", "=", ":", "DATA", "HORA", "CNPJ:"};

TEST(EJFixedTexts, EachFamilyHoldsItsCountAndTheSharedFirstTexts) {
    const struct {
        int generation;
        size_t count;
    } cases[] = {{2, 21}, {3, 456}, {4, 608}};
    for (const auto& c : cases) {
        const EJFixedTextTable& t = EJFixedTexts(c.generation);
        EXPECT_EQ(t.Count(), c.count) << c.generation;
        for (size_t n = 0; n < kFirst.size(); ++n) EXPECT_EQ(t.Text(n), kFirst[n]) << n;
        EXPECT_EQ(t.Text(c.count), "") << "beyond the table";
        EXPECT_EQ(t.Text(65535), "");
        // Every text fits a printed line and is the printer's code page: printable ASCII, or
        // generation IV's line-drawing character.
        for (size_t n = 0; n < t.Count(); ++n) {
            const std::string_view text = t.Text(n);
            EXPECT_LE(text.size(), kTextLineMax) << n;
            for (char ch : text) {
                const auto b = static_cast<uint8_t>(ch);
                EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b == 0xC4) << c.generation << "/" << n;
            }
        }
    }
}

TEST(EJFixedTexts, FixedPlacesHoldTheirTexts) {
    const struct {
        int generation;
        size_t n;
        const char* text;
    } cases[] = {
        {4, 21, "\xC4"},
        {4, 22, "TIPO"},
        {4, 23, "CRZ"},
        {4, 24, "CFC"},
        {4, 25, "COO"},
        {4, 26, "HOR"},
        {3, 21, "CCF:"},
        // The configuration's 4-byte field and its first message line; a blank line at 0x109.
        {3, 0x1B, "R$"},
        {4, 0x1B, "R$"},
        {3, 0x1C, "OBRIGADO PELA PREFERENCIA"},
        {4, 0x1C, "OBRIGADO PELA PREFERENCIA"},
        {3, 0x109, ""},
        {4, 0x109, ""},
        {4, 333, "CONSUMIDOR: "},
        {3, 455, "LINHA 27"},
        {4, 607, "LINHA 39"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EJFixedTexts(c.generation).Text(c.n), c.text) << c.generation << "/" << c.n;
    }
}

TEST(EJFixedTexts, InterfacesSetTheirFamilysTextIntoALine) {
    const struct {
        void (*get)(uint16_t, EJTextLine&);
        uint16_t n;
        const char* text;
    } cases[] = {
        {&EJInterface_12::GetFixedText, 20, "CNPJ:"}, {&EJInterface_12::GetFixedText, 21, ""},
        {&EJInterface_III::GetFixedText, 19, "HORA"}, {&EJInterface_III::GetFixedText, 21, "CCF:"},
        {&EJInterface_IV::GetFixedText, 22, "TIPO"},  {&EJInterface_IV::GetFixedText, 608, ""},
    };
    for (const auto& c : cases) {
        EJTextLine line;
        SetTextLine(line, "old");
        c.get(c.n, line);
        EXPECT_EQ(TextLineString(line), c.text) << c.n;
    }
    // Generation IV splits a long text after its label (fixed text 333, 12 characters).
    std::string one, two;
    EJInterface_IV::SplitTextAfterLabel(std::string(60, 'c'), one, two);
    EXPECT_EQ(one.size(), 52u);
    EXPECT_EQ(two.size(), 8u);
}

// The interfaces place texts and packed numbers at columns lowered by their margin shift.
template <class Interface>
void PlacesWithTheShift() {
    Interface ej;
    const uint8_t text[] = {'A', 'B', 0x0D, 'C', 'D'};
    const uint8_t packed[] = {0x1C, 0xF8, 0xED, 0x00};  // 712
    std::string line;
    EXPECT_EQ(ej.PlaceText(line, text, sizeof text, 5), 1);
    EXPECT_EQ(line, "     AB\rC");
    ej.SetMarginShift(3, true);
    line.clear();
    EXPECT_EQ(ej.PlaceText(line, text, 2, 5), 0);
    EXPECT_EQ(line, "  AB");
    line.clear();
    ej.PlacePackedNumber(line, packed, sizeof packed, 4);
    EXPECT_EQ(line, " 712");
    line.clear();
    ej.PlacePackedNumberWithSuffix(line, packed, sizeof packed, '%', 6);
    EXPECT_EQ(line, "   712%");
    line.clear();
    ej.PlaceText(line, text, 2, 2);  // below the shift: not lowered
    EXPECT_EQ(line, "  AB");
    ej.SetMarginShift(0, false);
    line.clear();
    ej.PlaceText(line, text, 2, 5);
    EXPECT_EQ(line, "     AB");
    ej.ResetMarginShift();
    ej.SetMarginShift(1, true);
    line.clear();
    ej.PlaceText(line, text, 2, 5);
    EXPECT_EQ(line, "    AB");
}

TEST(EJFixedTexts, InterfacesPlaceAtColumnsLoweredByTheirMarginShift) {
    PlacesWithTheShift<EJInterface_III>();
    PlacesWithTheShift<EJInterface_IV>();
}

}  // namespace
}  // namespace journal
