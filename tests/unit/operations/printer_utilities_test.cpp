// Raw command lines and paper on the operations' side: the outcome rules, the status text written
// whatever the outcome, the reply in the host's code page, and the feed's line count.

#include "operations/printer_utilities.h"

#include <gtest/gtest.h>

#include <functional>

#include "document_fixture.h"
#include "operations/raw_commands.h"

namespace operations {
namespace {

using testing_support::Answer;
using testing_support::DocumentTest;

// Tests the raw-command, paper and display utilities against a scripted printer that records each
// command it receives. Each helper builds a fresh RawCommands or PrinterUtilities over the
// fixture's core, and AnswerAll scripts one answer for every command. Tests then compare the
// recorded code, extension and parameters, the integer result, and the error words left in the
// core's lastError.
class PrinterUtilitiesTest : public DocumentTest {
protected:
    RawCommands Raw() { return RawCommands(Core()); }
    PrinterUtilities Utilities() { return PrinterUtilities(Core()); }

    void AnswerAll(uint16_t returnCode, std::vector<std::string> data = {},
                   uint16_t printerStatus = 0) {
        // The capture is by value, so the script keeps its own copies of the arguments after
        // AnswerAll returns.
        printer->script = [=](const testing_support::ReceivedCommand&) {
            Answer a = Answer::Native(returnCode, data);
            a.printerStatus = printerStatus;
            return a;
        };
    }
};

TEST_F(PrinterUtilitiesTest, StatusTextIsWrittenWhateverTheOutcome) {
    struct Case {
        const char* name;
        bool dkrEcf;
        const char* line;
        uint16_t returnCode;
        int result;
        const char* status;
        bool sent;
    };
    // The status text is always 20 characters. In the first, second and fourth cases its last four
    // digits are the return code, including the 0x0202 given on the second command set, where
    // nothing is sent.
    const Case cases[] = {
        {"accepted", false, "0911|0000|1", 0, 0,
         "0000000000400000"
         "0000",
         true},
        {"refused by the printer", false, "0911|0000|1", 0x0102, 1,
         "0000000000400000"
         "0102",
         true},
        {"refused before sending", false, "09|0000", 0, 1, "0000000a000000000000", false},
        {"second command set", true, "0911|0000|1", 0, 1,
         "0000000100000000"
         "0202",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        // Variant 1 is the second command set, on which raw lines are refused without being sent.
        Core().link.SetProtocolVariant(c.dkrEcf ? 1 : 0);
        AnswerAll(c.returnCode, {"A"}, 0x0040);
        // The "untouched" sentinels show whether each output was written. The reply is written
        // only on success, as each field followed by '|'.
        std::string status = "untouched", reply = "untouched";
        EXPECT_EQ(Raw().SendRawCommandWithStatus(c.line, &status, &reply), c.result);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(reply, c.result == 0 ? "A|" : "untouched");
        EXPECT_EQ(printer->received.empty(), !c.sent);
    }
}

TEST_F(PrinterUtilitiesTest, ReplyComesBackInTheHostCodePage) {
    // 0x87 is 'ç' in code page 850; the host reads it as Latin-1 0xE7.
    AnswerAll(0, {"a\x87", "", "BC"});
    std::string reply;
    ASSERT_EQ(Raw().SendRawCommandWithReply("0911|0000|1", &reply), 0);
    EXPECT_EQ(reply, "a\xE7| |BC|");
}

TEST_F(PrinterUtilitiesTest, LineWithReplyIsTranslatedToThePrinterCodePage) {
    std::string reply;
    ASSERT_EQ(Raw().SendRawCommandWithReply("0A18|0000|\xE7", &reply), 0);
    ASSERT_EQ(Last().params.size(), 1u);
    // The Latin-1 0xE7 in the line reaches the printer as 0x87.
    EXPECT_EQ(Last().params[0], "\x87");
}

TEST_F(PrinterUtilitiesTest, MissingLineOrReplySendsNothingAndFails) {
    std::string reply, status;
    EXPECT_EQ(Raw().SendRawCommand(nullptr), 1);
    EXPECT_EQ(Raw().SendRawBinaryCommand(nullptr), 1);
    EXPECT_EQ(Raw().SendRawCommandWithReply(nullptr, &reply), 1);
    EXPECT_EQ(Raw().SendRawCommandWithReply("0911|0000|1", nullptr), 1);
    EXPECT_EQ(Raw().SendRawCommandWithStatus(nullptr, &status, &reply), 1);
    // Even with a null line the status text is filled in (20 characters), while the reply pointers
    // never lead to a send.
    EXPECT_EQ(status.size(), 20u);
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(PrinterUtilitiesTest, PlainLinesFollowTheStrictRule) {
    struct Case {
        const char* name;
        const char* line;
        bool binary;
        uint16_t returnCode;
        int result;
    };
    // A return code makes a plain line fail. A line starting with ';' still returns 0 despite the
    // 0x0102 scripted for it, and a binary line fails on a non-hex digit.
    const Case cases[] = {
        {"accepted", "0701|0000|5", false, 0, 0},
        {"refused", "0701|0000|5", false, 0x0102, 1},
        {"comment", ";0701|0000|5", false, 0x0102, 0},
        {"binary accepted", "0701|0000|35", true, 0, 0},
        {"binary with a bad digit", "0701|0000|3X", true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerAll(c.returnCode);
        const int r = c.binary ? Raw().SendRawBinaryCommand(c.line) : Raw().SendRawCommand(c.line);
        EXPECT_EQ(r, c.result);
    }
}

TEST_F(PrinterUtilitiesTest, FeedSendsTheLineCountModuloOneHundred) {
    struct Case {
        int lines;
        const char* sent;
    };
    // The count goes out modulo one hundred, so 250 sends "50" and 100 sends "0". A negative count
    // sends the value the table lists.
    for (const Case& c : {Case{250, "50"}, Case{-1, "95"}, Case{7, "7"}, Case{100, "0"}}) {
        SCOPED_TRACE(c.lines);
        ASSERT_EQ(Utilities().FeedPaper(c.lines), 0);
        EXPECT_EQ(Last().code, "0701");
        EXPECT_EQ(Last().params, std::vector<std::string>{c.sent});
    }
}

TEST_F(PrinterUtilitiesTest, PaperLetsAPrintingErrorThroughAndRefusesOnAReturnCode) {
    AnswerAll(0x0102);
    EXPECT_EQ(Utilities().CutPaper(), 1);
    EXPECT_EQ(Utilities().FeedPaper(1), 1);
    printer->script = [](const testing_support::ReceivedCommand&) { return Answer::Silent(); };
    // A printer that never answers is a failed run, not a printing error: 1 as well.
    EXPECT_NE(Utilities().CutPaper(), 0);
}

TEST_F(PrinterUtilitiesTest, CutOnTheSecondCommandSetFailsClearly) {
    Core().link.SetProtocolVariant(1);
    EXPECT_EQ(Utilities().CutPaper(), 1);
    // CutPaper fails locally on the second command set, recording 0x0202 as the return code.
    EXPECT_EQ(Core().lastError.returnCode, 0x0202);
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(PrinterUtilitiesTest, DisplayRequestsByOperation) {
    struct Case {
        const char* name;
        std::function<int(PrinterUtilities)> call;
        std::vector<std::string> codes, extensions;
        std::vector<std::vector<std::string>> params;
    };
    // The text is sent whole, past 60 characters, and without code-page translation. A zero cursor
    // argument and a mode out of range both become an empty field, which also changes the
    // extension. Each ConfigureDisplay value of 16 or less is its own DD20 request, and larger
    // ones, including -1, are skipped, so (-1, 16, 0) sends two requests.
    const Case cases[] = {
        {"text unchanged, uncut",
         [](PrinterUtilities u) { return u.DisplayText((std::string(60, 'x') + "\xE7").c_str()); },
         {"DD02"},
         {"0000"},
         {{std::string(60, 'x') + "\xE7"}}},
        {"cursor with a zero column",
         [](PrinterUtilities u) { return u.DisplaySetCursor(1, 0, 2); },
         {"DD10"},
         {"0001"},
         {{"", "2"}}},
        {"cursor mode out of range",
         [](PrinterUtilities u) { return u.DisplaySetCursor(11, 5, 0); },
         {"DD10"},
         {"0000"},
         {{"5", ""}}},
        {"settings above 16 are passed over",
         [](PrinterUtilities u) { return u.ConfigureDisplay(17, 3, 40); },
         {"DD20"},
         {"0001"},
         {{"3"}}},
        {"a negative setting is above 16",
         [](PrinterUtilities u) { return u.ConfigureDisplay(-1, 16, 0); },
         {"DD20", "DD20"},
         {"0001", "0002"},
         {{"16"}, {"0"}}},
        {"clear", [](PrinterUtilities u) { return u.DisplayClear(1); }, {"DD03"}, {"0001"}, {{}}},
        {"initialise",
         [](PrinterUtilities u) { return u.InitializeDisplay(3); },
         {"DD40"},
         {"0003"},
         {{}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->received.clear();
        ASSERT_EQ(c.call(Utilities()), 0);
        ASSERT_EQ(Codes(), c.codes);
        for (size_t i = 0; i < c.codes.size(); ++i) {
            EXPECT_EQ(printer->received[i].extension, c.extensions[i]);
            EXPECT_EQ(printer->received[i].params, c.params[i]);
        }
    }
}

TEST_F(PrinterUtilitiesTest, DisplayConfigurationStopsAtTheFirstRefusal) {
    AnswerAll(0x0102);
    EXPECT_EQ(Utilities().ConfigureDisplay(1, 2, 3), 1);
    // The first refused DD20 ends ConfigureDisplay, so only one request is recorded.
    EXPECT_EQ(Codes().size(), 1u);
    EXPECT_EQ(Utilities().DisplayText(nullptr), 1);
    // A null text fails before sending and sets parameterError to 0x101.
    EXPECT_EQ(Core().lastError.parameterError, 0x101);
}

TEST_F(PrinterUtilitiesTest, FirmwareBlockCopiesItsCountWithinBounds) {
    struct Case {
        const char* name;
        std::vector<std::string> reply;  // fields 6 and 7: the count, then the data
        size_t copied;
    };
    const std::string block(3000, '\x1B');
    // The bytes copied are the reply's count, capped by the data actually returned and by
    // kFirmwareBlockBytes. An empty or negative count copies nothing. The earlier contents of data
    // never survive: {1, 2, 3} is replaced, not appended to.
    const Case cases[] = {
        {"the count", {"512", block.substr(0, 600)}, 512},
        {"no count", {"", block.substr(0, 600)}, 0},
        {"a count past the data", {"900", block.substr(0, 600)}, 600},
        {"a count past the block buffer", {"3000", block}, PrinterUtilities::kFirmwareBlockBytes},
        {"a negative count", {"-5", block.substr(0, 10)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerAll(0, c.reply);
        std::vector<uint8_t> data{1, 2, 3};
        ASSERT_EQ(Utilities().DownloadFirmwareBlock("7", &data), 0);
        EXPECT_EQ(data.size(), c.copied);
        EXPECT_EQ(Last().code, "0220");
        EXPECT_EQ(Last().extension, "0000");
        EXPECT_EQ(Last().params, std::vector<std::string>{"7"});
    }
    // Null arguments fail with parameterError 0x101, like the display calls.
    EXPECT_EQ(Utilities().FinishFirmwareDownload(nullptr), 1);
    EXPECT_EQ(Utilities().DownloadFirmwareBlock(nullptr, nullptr), 1);
    EXPECT_EQ(Core().lastError.parameterError, 0x101);
}

}  // namespace
}  // namespace operations
