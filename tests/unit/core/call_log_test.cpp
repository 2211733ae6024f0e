#include "core/call_log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace core
