#include "core/call_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace core {
namespace {

using Style = CallLogLine::Style;

TEST(CallLogLine, SeparatorStylesAndItemKinds) {
    struct Case {
        Style style;
        const char* expected;
    } cases[] = {
        {Style::Standard, "HLI {\"abc\", \"-7\", \"T\", \"F\", \"x\", \"(null)\"}"},
        {Style::Tight, "HLI {\"abc\",\"-7\",\"T\",\"F\",\"x\",\"(null)\"}"},
        {Style::Padded, "HLI { \"abc\", \"-7\", \"T\", \"F\", \"x\", \"(null)\" }"},
    };
    for (const Case& c : cases) {
        CallLogLine line = ArgumentLine(c.style);
        line.Text("abc").Number(-7).Flag(5).Flag(0).Char('x').Text(nullptr);
        EXPECT_EQ(line.Str(), c.expected);
    }
}

// The variadic builder must give, value for value, the line the item calls give: a char is
// a character and not its code, a 16-bit port is a number, a flag is T/F, a cut text stops at
// its limit, a missing text reads (null).
TEST(CallLogLine, ItemsPicksTheItemKindByTheValueType) {
    const char* missing = nullptr;
    char buffer[] = "speed";
    const std::string longText(40, 'z');
    const int16_t port = static_cast<int16_t>(0xFFFF);
    const unsigned char byte = 200;
    for (Style style : {Style::Standard, Style::Tight, Style::Padded}) {
        CallLogLine byHand = ArgumentLine(style);
        byHand.Text("abc").Number(-7).Char('x').Number(-1).Number(200).Flag(5).Flag(0).Text(
            nullptr);
        byHand.Text(buffer).TextCut(longText.c_str(), 12);
        CallLogLine variadic = ArgumentLine(style, "abc", -7, 'x', port, byte, AsFlag(5), AsFlag(0),
                                            missing, buffer, Cut(longText.c_str(), 12));
        EXPECT_EQ(variadic.Str(), byHand.Str());
    }
    EXPECT_EQ(ResultLine(0, Style::Padded, buffer, missing).Str(),
              "HLO { \"0\", \"speed\", \"(null)\" }");
    EXPECT_EQ(ResultLine(3, Style::Standard).Str(), "HLO {\"3\"}");
}

TEST(CallLogLine, EmptyLinesOfTheEntryPointsWithoutInputs) {
    EXPECT_EQ(ArgumentLine(Style::Padded).Str(), "HLI { }");
    EXPECT_EQ(CallLogLine("HLO {").Str(), "HLO {}");
    EXPECT_EQ(ResultLine(28).Str(), "HLO {\"28\"}");
}

TEST(CallLogLine, LongTextsAreCutWhereTheSharedBufferEnds) {
    std::string big(6000, 'a');
    CallLogLine cut = ArgumentLine();
    cut.TextCut(big.c_str(), 1500);
    EXPECT_EQ(cut.Str(), "HLI {\"" + std::string(1500, 'a') + "\"}");

    CallLogLine whole = ArgumentLine();
    whole.Text(big.c_str());
    EXPECT_EQ(whole.Str().size(), kCallLogBufferSize - 1);
}

// Control bytes and the backslash that introduces their escapes, in texts and characters alike:
// no text can end the log line or begin one of its own; the host's code page stays as it is.
TEST(CallLogLine, ControlBytesOfTextsAreEscaped) {
    struct Case {
        std::string text;
        const char* shown;
    } cases[] = {
        {"A\r\nB", "A\\r\\nB"},
        {"a\tb", "a\\tb"},
        {"\x01\x1F\x7F", "\\x01\\x1F\\x7F"},
        {"C:\\dados\\", "C:\\\\dados\\\\"},
        {"10:00:00  HLI {\"x\"}", "10:00:00  HLI {\"x\"}"},
        {"P\xE3o \xA5", "P\xE3o \xA5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArgumentLine(Style::Standard, c.text.c_str()).Str(),
                  std::string("HLI {\"") + c.shown + "\"}")
            << c.shown;
        EXPECT_EQ(ResultLine(1, Style::Standard, Cut(c.text.c_str(), 100)).Str(),
                  std::string("HLO {\"1\", \"") + c.shown + "\"}")
            << c.shown;
    }
    EXPECT_EQ(ArgumentLine(Style::Tight, '\n', 'T').Str(), "HLI {\"\\n\",\"T\"}");
    // A text the printer composed of several lines keeps them.
    EXPECT_EQ(ResultLine(0, Style::Standard, Verbatim("a\nb")).Str(), "HLO {\"0\", \"a\nb\"}");
}

// Where the shared buffer ends a line, it ends it between two escapes, never inside one.
TEST(CallLogLine, TheCutOfALongLineSplitsNoEscape) {
    for (size_t lead = 0; lead < 4; ++lead) {
        const std::string text = std::string(lead, 'a') + std::string(3000, '\n');
        const std::string line = ArgumentLine(Style::Standard, text.c_str()).Str();
        ASSERT_EQ(line.substr(0, 6 + lead), "HLI {\"" + std::string(lead, 'a'));
        std::string escapes = line.substr(6 + lead);
        while (!escapes.empty() && (escapes.back() == '"' || escapes.back() == '}'))
            escapes.pop_back();
        ASSERT_EQ(escapes.size() % 2, 0u) << lead;
        for (size_t i = 0; i < escapes.size(); i += 2) ASSERT_EQ(escapes.substr(i, 2), "\\n");
        EXPECT_LE(line.size(), kCallLogBufferSize - 1);
    }
}

}  // namespace
}  // namespace core
