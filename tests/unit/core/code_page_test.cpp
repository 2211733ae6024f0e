#include "core/code_page.h"

#include <gtest/gtest.h>

#include <string>

namespace core {
namespace {

std::string ToPrinter(std::string text) {
    CodePageTable table;
    table.Translate(text);
    return text;
}

std::string ToHost(std::string text) {
    CodePageTable table;
    table.Reverse();
    table.Translate(text);
    return text;
}

TEST(CodePageTableTest, HostTextsReachThePrinterInCodePage850) {
    struct Case {
        std::string host;
        std::string printer;
    };
    const Case cases[] = {
        {"a\xE7\xE3o", "\x61\x87\xC6\x6F"},                // "ação"
        {"\xC1\xC9\xCD\xD3\xDA", "\xB5\x90\xD6\xE0\xE9"},  // accented capitals
        {"\xAA\xBA\xB0", "\xA6\xA7\xF8"},                  // ordinal indicators, degree
        {"x\x93y\x94", "x y "},                            // typographic quotes: blanks
        {"\x80\xA0\xAD", "   "},                           // euro, no-break space, soft hyphen
        {"a\xA6"
         "b",
         "a|b"},           // broken bar prints as '|'
        {"\x7F", "\x7F"},  // broken bar stand-in stays
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ToPrinter(c.host), c.printer) << c.host;
}

TEST(CodePageTableTest, PrinterTextsReadBackAsHostText) {
    struct Case {
        std::string printer;
        std::string host;
    };
    const Case cases[] = {
        {"\x61\x87\xC6\x6F", "a\xE7\xE3o"},
        {"\xC4\xCD\xC1", "---"},                   // horizontal lines
        {"\xDA\xBF\xC5", "+++"},                   // corners and crossings
        {"\xB3\xBA\xDB\xB0", "\x7F\x7F\x7F\x7F"},  // vertical lines and blocks: broken bar
        {"\xD5", "i"},                             // dotless i
        {"\x9F", "\xFB"},                          // florin
        {"\xDC\xDF\xF2", "_\xAF="},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHost(c.printer), c.host) << c.printer;
}

TEST(CodePageTableTest, AsciiIsUnchangedBothWaysAndLatin1LettersRoundTrip) {
    CodePageTable toPrinter;
    CodePageTable toHost;
    toHost.Reverse();
    for (int c = 0; c < 0x7F; ++c) {
        EXPECT_EQ(toPrinter.Map(static_cast<uint8_t>(c)), c);
        EXPECT_EQ(toHost.Map(static_cast<uint8_t>(c)), c);
    }
    // Every Latin-1 character above 0xA0 that code page 850 holds survives the round trip.
    for (int c = 0xA1; c <= 0xFF; ++c) {
        if (c == 0xA6 || c == 0xAD) continue;  // mapped to '|' and blank on purpose
        const uint8_t printer = toPrinter.Map(static_cast<uint8_t>(c));
        EXPECT_EQ(toHost.Map(printer), c) << std::hex << c;
    }
}

TEST(CodePageTableTest, ReverseTwiceRestoresAndKindsFollow) {
    CodePageTable table;
    EXPECT_EQ(table.FromKind(), CodePageTable::kHostAnsi);
    EXPECT_EQ(table.ToKind(), CodePageTable::kPrinterCp850);
    table.Reverse();
    EXPECT_EQ(table.FromKind(), CodePageTable::kPrinterCp850);
    EXPECT_EQ(table.Map(0x87), 0xE7);
    table.Reverse();
    EXPECT_EQ(table.Map(0xE7), 0x87);

    table.SetKinds(3, 1);
    EXPECT_EQ(table.Map(0xC4), '-');
    // An unknown kind keeps that side's previous table: still printer to host here.
    table.SetKinds(7, 1);
    EXPECT_EQ(table.FromKind(), 7);
    EXPECT_EQ(table.Map(0xC4), '-');
    // Same set on both sides: every byte maps to the first byte standing for the same character.
    table.SetKinds(1, 1);
    EXPECT_EQ(table.Map(0x93), 0x20);
    EXPECT_EQ(table.Map(0xE7), 0xE7);
}

TEST(CodePageTableTest, TranslateStopsAtTheTerminatorAndTheCapacity) {
    CodePageTable table;
    std::string withZero("\xE7\0\xE7", 3);
    table.Translate(withZero);
    EXPECT_EQ(withZero, std::string("\x87\0\xE7", 3));

    char buffer[4] = {'\xE7', '\xE7', '\xE7', '\xE7'};  // no terminator inside the capacity
    table.Translate(buffer, 2);
    EXPECT_EQ(buffer[0], '\x87');
    EXPECT_EQ(buffer[1], '\x87');
    EXPECT_EQ(buffer[2], '\xE7');
    table.Translate(nullptr, 10);
}

}  // namespace
}  // namespace core
