// The native group 13: the paper feed and cut, and a command line written as text, which goes
// out as its code, extension and parameters (raw, or hexadecimal bytes), with the reply's data
// fields joined with '|'. A line that does not name one command whole sends nothing.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::ReceivedCommand;
using fakeprinter::RequestCase;

// Runs entries of the mechanics group against the fake printer. The two helpers differ in which
// entry they call and in whether the caller picks the variant.
class MechanicsCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    // Sends a line through the entry that hands the reply's data back in the caller's reply,
    // always with variant 0.
    int32_t RunLine(const std::string& line, CommandReply* reply) {
        const CommandParams params{0, {line}};
        return Run(catalogue::kNativeMechanicsGroup, catalogue::kNativeRawLineWithReply, &params,
                   reply);
    }
    // Sends a line through the plain entry and discards the reply. The variant decides how
    // parameters are read: 0 as raw text, 1 as hexadecimal bytes.
    int32_t RunPlainLine(const std::string& line, int32_t variant) {
        const CommandParams params{variant, {line}};
        CommandReply reply;
        return Run(catalogue::kNativeMechanicsGroup, catalogue::kNativeRawLine, &params, &reply);
    }
};

TEST_F(MechanicsCatalogueTest, PaperCommandsGoOutAsTheirFixedRequests) {
    // Each case gives a name, the entry, whether a parameter block is passed, the variant, the
    // texts, and then the code, extension and parameters the printer must receive. Without a block
    // the feed still goes out, but with an empty extension and no parameters.
    const RequestCase cases[] = {
        {"feed", catalogue::kNativePaperFeed, true, 0, {"50"}, "0701", "0000", {"50"}},
        {"feed without a block", catalogue::kNativePaperFeed, false, 0, {}, "0701", "", {}},
        {"cut", catalogue::kNativePaperCut, true, 0, {}, "0702", "0000", {}},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the printer's record so that Sent() sees only this case's request.
        printer->received.clear();
        const CommandParams params{c.variant, c.texts};
        CommandReply reply;
        ASSERT_EQ(
            Run(catalogue::kNativeMechanicsGroup, c.index, c.withBlock ? &params : nullptr, &reply),
            0);
        EXPECT_EQ(Sent().code, c.code);
        EXPECT_EQ(Sent().extension, c.extension);
        EXPECT_EQ(Sent().params, c.params);
    }
}

TEST_F(MechanicsCatalogueTest, PlainLineSendsItsParametersByVariant) {
    struct Case {
        const char* name;
        std::string line;
        int32_t variant;
        std::string code, extension;
        std::vector<std::string> params;
    };
    // Tabs are dropped. Code and extension come out upper-case, while raw parameters keep their
    // case. An empty parameter keeps its place. Variant 1 turns each pair of hexadecimal digits
    // into one byte, so "4142" becomes "AB".
    const Case cases[] = {
        {"raw parameter", "0701|0000|5", 0, "0701", "0000", {"5"}},
        {"empty parameter in its place", "0A18|0000||X", 0, "0A18", "0000", {"", "X"}},
        {"tab between fields", "0701|\t0000|5", 0, "0701", "0000", {"5"}},
        {"hexadecimal parameter as bytes", "0701|0000|4142", 1, "0701", "0000", {"AB"}},
        {"hexadecimal parameters with an empty one", "0A18|0000||58", 1, "0A18", "0000", {"", "X"}},
        {"lower-case words", "0a18|000a|x", 0, "0A18", "000A", {"x"}},
        {"code and extension alone", "0702|0000", 0, "0702", "0000", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        std::string line = c.line;
        ASSERT_EQ(RunPlainLine(line, c.variant), 0);
        EXPECT_EQ(Sent().code, c.code);
        EXPECT_EQ(Sent().extension, c.extension);
        EXPECT_EQ(Sent().params, c.params);
    }
}

TEST_F(MechanicsCatalogueTest, LinesThatNameNoWholeCommandSendNothing) {
    struct Case {
        const char* name;
        std::string line;
        int32_t variant;
        bool succeeds;  // a comment sends nothing and is no failure
    };
    // Lines starting with ';', or with '/' after blanks, succeed without sending. The others fail
    // for these reasons: a code or extension that is not four hexadecimal digits, a missing
    // extension, or a bad hexadecimal parameter under variant 1. The last case fails on length:
    // "0701|0000|" is 10 characters, so 4087 more make 4097, one over the limit.
    const Case cases[] = {
        {"comment with ';'", ";0701|0000|5", 0, true},
        {"comment with '/' after a tab", "\t/0701|0000|5", 0, true},
        {"code alone", "0701", 0, false},
        {"empty line", "", 0, false},
        {"code of two digits", "07|0000|5", 0, false},
        {"code of six digits", "070100|0000|5", 0, false},
        {"empty code", "|0000|5", 0, false},
        {"extension not hexadecimal", "0701|00G0|5", 0, false},
        {"extension of two digits", "0701|00|5", 0, false},
        {"hexadecimal parameter with a letter", "0701|0000|4G", 1, false},
        {"hexadecimal parameter of odd length", "0701|0000|414", 1, false},
        {"one character over the longest line", "0701|0000|" + std::string(4087, '1'), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        std::string line = c.line;
        const int32_t r = RunPlainLine(line, c.variant);
        EXPECT_EQ(r == 0, c.succeeds);
        // No case, failing or not, may reach the printer.
        EXPECT_TRUE(printer->received.empty());
    }
}

TEST_F(MechanicsCatalogueTest, TheLongestLineGoesOutWhole) {
    // The 10 characters of code, extension and separators plus 4086 make 4096, the longest line
    // accepted, and the parameter arrives uncut.
    const std::string parameter(4086, '1');
    ASSERT_EQ(RunPlainLine("0701|0000|" + parameter, 0), 0);
    ASSERT_EQ(Sent().params.size(), 1u);
    EXPECT_EQ(Sent().params[0], parameter);
}

TEST_F(MechanicsCatalogueTest, PlainLineHandsBackTheStatusWords) {
    // The scripted answer is a native reply carrying return code 0x0102 and both status words. The
    // call still returns 0, because the return code travels in the reply and not in the result.
    printer->script = [](const ReceivedCommand&) {
        Answer a = Answer::Native(0x0102);
        a.printerStatus = 0x0040;
        a.fiscalStatus = 0xC001;
        return a;
    };
    const CommandParams params{0, {"0701|0000|1"}};
    CommandReply reply;
    ASSERT_EQ(Run(catalogue::kNativeMechanicsGroup, catalogue::kNativeRawLine, &params, &reply), 0);
    EXPECT_EQ(reply.printerStatus, 0x0040);
    EXPECT_EQ(reply.fiscalStatus, 0xC001);
    EXPECT_EQ(reply.returnCode, 0x0102);
}

TEST_F(MechanicsCatalogueTest, LineGoesOutAsCodeExtensionAndRawParameters) {
    struct Case {
        const char* name;
        std::string line;
        std::string code;
        std::string extension;
        std::vector<std::string> params;
    };
    // The reply entry drops tabs and line feeds anywhere in the line, even inside the code or a
    // parameter, and keeps an empty parameter in its place.
    const Case cases[] = {
        {"one parameter", "0911|0000|12", "0911", "0000", {"12"}},
        {"tabs and line feeds removed", "09\t11|00\n00|1\t2\n", "0911", "0000", {"12"}},
        {"empty parameter kept in its place", "0701|0000||5", "0701", "0000", {"", "5"}},
        {"code and extension alone", "0911|0001", "0911", "0001", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        CommandReply reply;
        ASSERT_EQ(RunLine(c.line, &reply), 0);
        const ReceivedCommand& sent = Sent();
        EXPECT_EQ(sent.code, c.code);
        EXPECT_EQ(sent.extension, c.extension);
        EXPECT_EQ(sent.params, c.params);
    }
}

TEST_F(MechanicsCatalogueTest, LineWithoutExtensionSendsNothing) {
    // A code alone and an empty line have no extension, so the call fails and nothing goes out.
    for (const std::string line : {"0911", ""}) {
        SCOPED_TRACE(line);
        CommandReply reply;
        EXPECT_NE(RunLine(line, &reply), 0);
        EXPECT_TRUE(printer->received.empty());
    }
}

TEST_F(MechanicsCatalogueTest, ReplyFieldsAreJoinedWithAnEmptyOneAsABlank) {
    AnswerWith({"A", "", "BC"});
    CommandReply reply;
    ASSERT_EQ(RunLine("0911|0000|1", &reply), 0);
    ASSERT_FALSE(reply.slots.empty());
    // Each field is followed by '|', and an empty one shows as a single space, so the three fields
    // become "A| |BC|" in the first slot.
    EXPECT_EQ(reply.slots[0], "A| |BC|");
}

TEST_F(MechanicsCatalogueTest, ReplyBeyondTheReplyCapacityIsRefusedNotCut) {
    // The first field leaves ten characters free, and the second needs fourteen plus its
    // separator. The joined text cannot fit, so the call fails instead of handing back a cut
    // reply.
    AnswerWith({std::string(kReplyDataCapacity - 10, 'x'), "more than fits"});
    CommandReply reply;
    EXPECT_NE(RunLine("0911|0000|1", &reply), 0);
}

// How the call's log line shows a line: a line whose code sets or enables the signing key keeps
// its code (and a well-formed extension) and masks the rest, however it is spelled; any other
// line shows as given.
TEST(RawLineAsLogged, MasksWhatFollowsTheCodeOfAKeyCommand) {
    // The key code is recognised with blanks inside or around it ignored, yet shown as spelled. A
    // well-formed extension stays visible, but "chave" in the extension place is masked. Every
    // mask here is eight asterisks. Nothing after the separator, or no separator at all, shows
    // unchanged. 0521 standing in the extension place masks nothing.
    const struct {
        const char* line;
        const char* shown;
    } cases[] = {
        {"0521|0000|00112233AABBCCDD", "0521|0000|********"},
        {"0525|0000|chave", "0525|0000|********"},
        {"05\t21|0000|chave\n", "05\t21|0000|********"},
        {" 0525 |0000|chave", " 0525 |0000|********"},
        {"0521|chave", "0521|********"},
        {"0521|0000|", "0521|0000|"},
        {"0521", "0521"},
        {"0701|0000|5", "0701|0000|5"},
        {"0A18|0521|chave", "0A18|0521|chave"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(catalogue::RawLineAsLogged(c.line), c.shown);
    }
}

}  // namespace
}  // namespace printerlink
