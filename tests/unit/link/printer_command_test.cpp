/*
 * Checks what a PrinterCommand sends to a fake printer on a bench and what it writes back into the
 * reply block. Each test scripts the fake printer's answers, runs one group and index through the
 * command, then reads the printer's received commands, the recorded frames and the reply fields.
 * The native fixture resets the shared link to protocol variant 0 and opens port 1 before each
 * test. The DKR/ECF fixture uses variant 1 on port 0 and goes through ExecuteDkrEcf. Between them
 * they cover bad-frame retries, the armed post-command pair, unknown groups and indices, field
 * cutting, the closed link and keeping native commands off the second set.
 */
#include "link/printer_command.h"

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_link.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;

// Only the port and speed are set; every other PortParams field keeps its default, and the speed
// is 9600 unless the caller passes one.
PortParams Serial(int16_t port, int32_t speed = 9600) {
    PortParams p;
    p.port = port;
    p.speed = speed;
    return p;
}

// Each test gets a fresh bench with one fake printer on port 1, and the link is opened on that
// same port; an assertion failure in SetUp stops the test before it runs.
class NativeCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        printer = bench.Add(1);
        // linktest::Link() is shared by every fixture, and the DKR/ECF fixture switches it to
        // variant 1, so the variant is reset here before the open.
        linktest::Link().SetProtocolVariant(0);
        ASSERT_EQ(linktest::Link().Open(Serial(1)), 0);
    }

    // The same command object is reused, so all four setters run before each Execute and no
    // earlier test's group, block or reply leaks into the run; the result is Execute's status, not
    // the printer's return code.
    int32_t Run(int32_t group, int32_t index, const CommandParams* params, CommandReply* reply) {
        command.SetGroup(group);
        command.SetIndex(index);
        command.SetParams(params);
        command.SetReply(reply);
        return command.Execute();
    }

    FakePrinterBench bench;
    std::shared_ptr<fakeprinter::FakePrinter> printer;
    // Members are built in declaration order, so bench, and with it bench.link, already exists
    // when command is built from it.
    PrinterCommand command{bench.link};
};

TEST_F(NativeCommandTest, StatusQueryGoesOutAsCodeAndExtensionAndReadsTheStatusWords) {
    printer->script = [](const ReceivedCommand&) {
        Answer a;
        a.printerStatus = 0x1C02;  // both bytes are framing bytes: escaped on the wire
        a.fiscalStatus = 0x5678;
        a.returnCode = 0x0000;
        return a;
    };
    CommandParams params;
    CommandReply reply;
    // Code 0x0001 is sent, so the printer receives five payload bytes: the code, a 0x1C byte and
    // the zero extension.
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), 0);

    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].payload, (std::vector<uint8_t>{0x00, 0x01, 0x1C, 0x00, 0x00}));
    // The reply words must come back whole even though both printer-status bytes were escaped; the
    // size guard keeps the index reads below in range.
    const std::vector<uint8_t>& frame = printer->writes.at(0);
    ASSERT_GE(frame.size(), 13u);
    EXPECT_EQ(frame[0], fakeprinter::kAck);
    EXPECT_EQ(frame[1], fakeprinter::kStx);
    EXPECT_EQ(frame[8], fakeprinter::kEtx);
    EXPECT_EQ(reply.printerStatus, 0x1C02);
    EXPECT_EQ(reply.fiscalStatus, 0x5678);
    EXPECT_EQ(reply.returnCode, 0x0000);
}

// One row of the retry table: the return codes the printer gives in turn, how many frames should
// reach it, and the code left in the reply block.
struct RetryCase {
    const char* name;
    std::vector<uint16_t> returnCodes;  // the printer's answers in turn (the last repeats)
    size_t expectedSends;
    uint16_t finalReturnCode;
};

// gtest prints a failing parameter with this, so the output shows the case's name and not its raw
// bytes.
void PrintTo(const RetryCase& c, std::ostream* os) { *os << c.name; }

class BadFrameRetryTest : public NativeCommandTest,
                          public ::testing::WithParamInterface<RetryCase> {};

TEST_P(BadFrameRetryTest, RepeatsABadFrameRefusalAtMostThreeTimesInAll) {
    const RetryCase& c = GetParam();
    size_t answered = 0;
    printer->script = [&](const ReceivedCommand&) {
        // The index is clamped to the last entry, so a short list repeats its last code; with
        // {0x0201, 0x0000} the first try is refused and every later try succeeds.
        const uint16_t rc = c.returnCodes[std::min(answered, c.returnCodes.size() - 1)];
        ++answered;
        return Answer::Native(rc);
    };
    CommandParams params;
    CommandReply reply;
    // Execute reports 0 even when the last answer is a refusal: the refusal shows only in
    // reply.returnCode.
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), 0);
    EXPECT_EQ(printer->received.size(), c.expectedSends);
    EXPECT_EQ(reply.returnCode, c.finalReturnCode);
}

// 0x0201 answers get another send, up to three sends in all, and AlwaysBadFrame stops at three
// with 0x0201 left in the reply. 0x0202 is never retried, whether it comes first or after two
// 0x0201s. The last lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFrameRetryTest,
    ::testing::Values(RetryCase{"AlwaysBadFrame", {0x0201}, 3, 0x0201},
                      RetryCase{"BadFrameOnce", {0x0201, 0x0000}, 2, 0x0000},
                      RetryCase{
                          "BadFrameTwiceThenOtherRefusal", {0x0201, 0x0201, 0x0202}, 3, 0x0202},
                      RetryCase{"OtherRefusalIsNotRepeated", {0x0202}, 1, 0x0202},
                      RetryCase{"Success", {0x0000}, 1, 0x0000}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// The result is the last try's: a printer that refused twice as a bad frame and then fell
// silent ends the run with "no reply", not with the earlier tries' success; and a try that got no
// reply is not run again because of the earlier try's 0x0201.
TEST_F(NativeCommandTest, BadFrameRepetitionReportsTheLastTry) {
    // With two refusals the third try goes silent and its frame is sent three times, giving 2 + 3
    // = 5 frames. With one refusal it is 1 + 3 = 4.
    struct Case {
        size_t refusals;
        size_t frames;  // the silent try's frame goes out three times
    } cases[] = {{2, 5}, {1, 4}};
    for (const Case& c : cases) {
        size_t answered = 0;
        // The printer and the counter outlive each case, so both are reset before the script is
        // replaced.
        printer->received.clear();
        printer->script = [&](const ReceivedCommand&) {
            // With post-increment, refusals = 2 refuses the calls seen at answered 0 and 1, and
            // every later call stays silent, including the silent try's resends.
            return answered++ < c.refusals ? Answer::Native(0x0201) : Answer::Silent();
        };
        CommandParams params;
        CommandReply reply;
        EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), status::kNoReply);
        EXPECT_EQ(printer->received.size(), c.frames) << c.refusals << " refusals";
        // Each case uses a new reply block, so 0x0201 here can only come from the refused exchange
        // that ran before the silent one.
        EXPECT_EQ(reply.returnCode, 0x0201) << "a failed exchange leaves the reply block alone";
    }
}

// Without a reply block the command has nowhere to read the return code, so a 0x0201 answer goes
// out once and the run still reports 0.
TEST_F(NativeCommandTest, RunWithoutReplyBlockIsNotRepeated) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0x0201); };
    CommandParams params;
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, nullptr), 0);
    EXPECT_EQ(printer->received.size(), 1u);
}

// Once the flag is armed, the 0001 command is followed by two 090E commands: the first with
// extension 0002 and one empty field, the second with extension 0000 and the field "0". The script
// gives 0001 a status of 0x0101 and everything else 0x0999, so reading 0x0101 shows that the
// pair's replies never reach the caller's block.
TEST_F(NativeCommandTest, ArmedWorkAroundFollowsTheCommandWithTheDetailMemoryPair) {
    uint8_t armed = 1;
    // The command reads the flag through this pointer when it executes, so the local must stay
    // alive while Run is called.
    command.BindPostCommandDumpResetFlag(&armed);
    printer->script = [](const ReceivedCommand& c) {
        Answer a = Answer::Native(0);
        a.printerStatus = c.code == "0001" ? 0x0101 : 0x0999;
        return a;
    };
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), 0);

    ASSERT_EQ(printer->Codes(), (std::vector<std::string>{"0001", "090E", "090E"}));
    EXPECT_EQ(printer->received[1].extension, "0002");
    EXPECT_EQ(printer->received[1].params, (std::vector<std::string>{""}));
    EXPECT_EQ(printer->received[2].extension, "0000");
    EXPECT_EQ(printer->received[2].params, (std::vector<std::string>{"0"}));
    EXPECT_EQ(reply.printerStatus, 0x0101) << "the caller's block holds the command's reply";
    // After the pair has run, the command still reports the caller's group and index.
    EXPECT_EQ(command.Group(), 6);
    EXPECT_EQ(command.Index(), catalogue::kNativeStatus);
}

// Only 0001 answers are counted, so the first one is refused and the second succeeds. The command
// is sent again with its pair, giving the six codes below.
TEST_F(NativeCommandTest, ArmedWorkAroundRepeatsCommandAndPairAfterBadFrame) {
    uint8_t armed = 1;
    command.BindPostCommandDumpResetFlag(&armed);
    int statusQueries = 0;
    printer->script = [&](const ReceivedCommand& c) {
        if (c.code == "0001") return Answer::Native(++statusQueries == 1 ? 0x0201 : 0x0000);
        return Answer::Native(0);
    };
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), 0);
    EXPECT_EQ(printer->Codes(),
              (std::vector<std::string>{"0001", "090E", "090E", "0001", "090E", "090E"}));
}

// The flag is bound but zero, so the default script answers one 0001 and no pair follows.
TEST_F(NativeCommandTest, DisarmedWorkAroundSendsTheCommandAlone) {
    uint8_t armed = 0;
    command.BindPostCommandDumpResetFlag(&armed);
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), 0);
    EXPECT_EQ(printer->Codes(), (std::vector<std::string>{"0001"}));
}

// Groups without a builder (5, 8, 0, 14, -3, 9 and 13) give 1. Group 6 with index 41 or 0 gives 0
// but still sends nothing, so an unlisted index in a known group is not an error. The writes check
// at the end covers every case at once.
TEST_F(NativeCommandTest, GroupsAndIndicesWithoutBuilderSendNothing) {
    struct Case {
        int32_t group;
        int32_t index;
        int32_t result;
    };
    const Case cases[] = {{5, 1, 1},  {8, 1, 1}, {0, 1, 1}, {14, 1, 1}, {-3, 1, 1},
                          {6, 41, 0}, {6, 0, 0}, {9, 2, 1}, {13, 9, 1}};
    CommandParams params;
    CommandReply reply;
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.group, c.index, &params, &reply), c.result) << c.group << "/" << c.index;
    }
    EXPECT_TRUE(printer->writes.empty());
}

TEST_F(NativeCommandTest, RefusedFieldSendsNothingInsteadOfShiftingTheParameters) {
    // 090E with a parameter beyond the serial payload limit: the adder refuses it.
    CommandParams params;
    params.variant = 1;
    params.text = {std::string(5000, 'x')};
    CommandReply reply;
    // The refusal happens while the frame is built, so the link records no write at all.
    EXPECT_EQ(Run(6, catalogue::kNativeDetailMemoryBlock, &params, &reply), status::kTooLong);
    EXPECT_TRUE(printer->writes.empty());
}

// Slot 0 takes 23 of the 30 characters of field 6. The reply has only six fields, so slots 6 and 7
// keep the values the caller put there.
TEST_F(NativeCommandTest, PrinterDataSlotsAreCutToTheirWidths) {
    printer->script = [](const ReceivedCommand&) {
        return Answer::Native(0, {std::string(30, 'S'), "B", "C", "D", "E", "01.02.03"});
    };
    CommandParams params;
    params.variant = 1;
    CommandReply reply;
    // The block is filled in advance with eight slots so that a slot the reply never reaches can
    // be seen to keep its value.
    reply.slots = {"", "", "", "", "", "", "kept", "kept"};
    EXPECT_EQ(Run(6, catalogue::kNativePrinterData, &params, &reply), 0);

    EXPECT_EQ(printer->received.at(0).extension, "0000");
    ASSERT_GE(reply.slots.size(), 8u);
    EXPECT_EQ(reply.slots[0], std::string(23, 'S'));
    EXPECT_EQ(reply.slots[5], "01.02.03");
    EXPECT_EQ(reply.slots[6], "kept") << "a field the reply lacks keeps the caller's slot";
}

// The results are not checked here; each run adds one received command, so entries 0, 1 and 2
// belong to variant 0, variant 2 and no block. Together with the previous test this maps variants
// 0 and 2 to 0001, and variant 1 and no block to 0000.
TEST_F(NativeCommandTest, PrinterDataExtensionFollowsTheVariant) {
    for (int32_t variant : {0, 2}) {
        CommandParams params;
        params.variant = variant;
        CommandReply reply;
        Run(6, catalogue::kNativePrinterData, &params, &reply);
    }
    CommandReply reply;
    Run(6, catalogue::kNativePrinterData, nullptr, &reply);
    ASSERT_EQ(printer->received.size(), 3u);
    EXPECT_EQ(printer->received[0].extension, "0001");
    EXPECT_EQ(printer->received[1].extension, "0001");
    EXPECT_EQ(printer->received[2].extension, "0000") << "no block: the default extension";
}

// Reply data starts at field 6, so the eighteen entries are fields 6 to 23 and data[17] is field
// 23. "305B" is cut to "305".
TEST_F(NativeCommandTest, FirmwareBuildIsTheFirstThreeCharactersOfField23) {
    printer->script = [](const ReceivedCommand&) {
        std::vector<std::string> data(18, "x");  // fields 6..23
        data[17] = "305B";
        return Answer::Native(0, data);
    };
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeFirmwareBuild, &params, &reply), 0);
    ASSERT_FALSE(reply.slots.empty());
    EXPECT_EQ(reply.slots[0], "305");
}

// data[0] is field 6 and data[1] is field 7, so only "seven" lands in slot 0.
TEST_F(NativeCommandTest, KeyBlockReadsField7) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0, {"six", "seven"}); };
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeKeyBlock, &params, &reply), 0);
    ASSERT_FALSE(reply.slots.empty());
    EXPECT_EQ(reply.slots[0], "seven");
}

// The empty field 6 becomes kReplyDataCapacity bytes of 0xFF in slot 0. Slot 1 takes the first six
// characters of field 8, and slot 2 takes the first character of field 7 ("Zrest" gives "Z").
TEST_F(NativeCommandTest, DetailMemoryBlockWithEmptyDataGivesFFBytes) {
    printer->script = [](const ReceivedCommand&) {
        return Answer::Native(0, {"", "Zrest", "abcdefghij"});
    };
    CommandParams params;
    params.variant = 1;
    params.text = {"1"};
    CommandReply reply;
    EXPECT_EQ(Run(6, catalogue::kNativeDetailMemoryBlock, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 3u);
    EXPECT_EQ(reply.slots[0], std::string(kReplyDataCapacity, '\xFF'));
    EXPECT_EQ(reply.slots[1], "abcdef");
    EXPECT_EQ(reply.slots[2], "Z");
}

// The 0x1234 sentinel would show any write into the reply block by a run that never reached the
// printer.
TEST_F(NativeCommandTest, ClosedLinkGivesNotOpen) {
    linktest::Link().Close();
    CommandParams params;
    CommandReply reply;
    reply.returnCode = 0x1234;
    EXPECT_EQ(Run(6, catalogue::kNativeStatus, &params, &reply), status::kNotOpen);
    EXPECT_EQ(reply.returnCode, 0x1234) << "the reply block stays untouched";
}

// ---- DKR/ECF ---------------------------------------------------------------------------------

class DkrEcfCommandTest : public ::testing::Test {
protected:
    // This printer is added on port 0 with the DKR/ECF flag, and the shared link is switched to
    // variant 1 and opened on port 0 at speed 0.
    void SetUp() override {
        printer = bench.Add(0, /*dkrEcf=*/true);
        linktest::Link().SetProtocolVariant(1);
        ASSERT_EQ(linktest::Link().Open(Serial(0, 0)), 0);
    }

    // Every query uses the data-query group and index, with the index and selector strings as the
    // two text parameters. params is a fixture member, so the block the command points to outlives
    // the call.
    int32_t Query(const std::string& index, const std::string& selector, DkrEcfReply& reply,
                  int32_t context = 0) {
        params.text = {index, selector};
        command.SetGroup(catalogue::kDkrEcfDataGroup);
        command.SetIndex(catalogue::kDkrEcfDataQuery);
        command.SetParams(&params);
        command.SetReply(&reply);
        return command.ExecuteDkrEcf(context);
    }

    FakePrinterBench bench;
    std::shared_ptr<fakeprinter::FakePrinter> printer;
    PrinterCommand command{bench.link};
    DkrEcfParams params;
};

TEST_F(DkrEcfCommandTest, DataQueryFrameCarriesEachParameterFollowedByBar) {
    DkrEcfReply reply;
    EXPECT_EQ(Query("1", "1", reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "1A");
    EXPECT_EQ(printer->received[0].extension, "00");
    // Each parameter is followed by '|', even the last one.
    EXPECT_EQ(printer->received[0].payload, (std::vector<uint8_t>{'1', '|', '1', '|'}));
    const std::vector<uint8_t>& frame = printer->writes.back();
    ASSERT_EQ(frame.size(), 11u);
    EXPECT_EQ(frame[0], fakeprinter::kSoh);
    EXPECT_EQ(frame[2], 0x1A);
    EXPECT_EQ(frame[3], 0x00);
    // Byte 4 holds 4, matching the four payload bytes, and byte 5 holds 0; the frame check is 11
    // bytes in all.
    EXPECT_EQ(frame[4], 4);
    EXPECT_EQ(frame[5], 0);
}

// raw keeps each status byte as its numeric value. The three words below are what those five bytes
// map to, and they are checked as whole values.
TEST_F(DkrEcfCommandTest, StatusBytesAreStoredAsByteValuesAndMapped) {
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({2, 4, 0, 0, 0x80}); };
    DkrEcfReply reply;
    EXPECT_EQ(Query("99", "01", reply), 0);
    EXPECT_EQ(reply.raw[0], 2);
    EXPECT_EQ(reply.raw[1], 4);
    EXPECT_EQ(reply.raw[4], 0x80);
    EXPECT_EQ(reply.printerStatus, 0x0001);
    EXPECT_EQ(reply.fiscalStatus, 0xC000);
    EXPECT_EQ(reply.returnCode, 0xFFFF);
}

TEST_F(DkrEcfCommandTest, DataQueryJoinsTheItems) {
    printer->script = [](const ReceivedCommand&) { return Answer::Dkr({}, "AB|CD||E|"); };
    DkrEcfReply reply;
    EXPECT_EQ(Query("15", "04", reply), 0);
    // The trailing '|' is dropped, while the empty item between CD and E stays as an empty slot.
    EXPECT_EQ(reply.data, "AB|CD||E");
}

TEST_F(DkrEcfCommandTest, StatusQueryItemsAreWrittenAsHexWords) {
    printer->script = [](const ReceivedCommand&) {
        // The length argument keeps the embedded NUL byte, which a plain char-pointer constructor
        // would treat as the end of the string. Under selector 02 the bytes 0x12 0x34 are written
        // as "1234", and 0x00 0x01 as "0001".
        return Answer::Dkr({}, std::string("\x12\x34|\x00\x01|", 6));
    };
    DkrEcfReply reply;
    EXPECT_EQ(Query("99", "02", reply), 0);
    EXPECT_EQ(reply.data, "1234|0001");
}

TEST_F(DkrEcfCommandTest, SynOnlyReplyIsNoAnswer) {
    // The printer re-synchronises instead of running the command: not a success.
    printer->script = [](const ReceivedCommand&) { return Answer::SynOnly(); };
    // The reply fields stay at their defaults, with a zero code and no data, while the result is
    // nonzero.
    DkrEcfReply reply;
    EXPECT_NE(Query("1", "1", reply), 0);
    EXPECT_EQ(reply.returnCode, 0);
    EXPECT_TRUE(reply.data.empty());
}

TEST_F(DkrEcfCommandTest, ContextIsKeptForNegativeCodes) {
    DkrEcfReply reply;
    // The first query leaves 15 as the last context. kDkrEcfContextNone does not overwrite it, and
    // an explicit 0 does.
    Query("1", "1", reply, kDkrEcfContextReductionZ);
    EXPECT_EQ(command.LastDkrEcfContext(), 15);
    Query("99", "02", reply, kDkrEcfContextNone);
    EXPECT_EQ(command.LastDkrEcfContext(), 15);
    Query("1", "1", reply, 0);
    EXPECT_EQ(command.LastDkrEcfContext(), 0);
}

TEST_F(DkrEcfCommandTest, GroupsWithoutDispatcherAndUnlistedIndices) {
    struct Case {
        int32_t group;
        int32_t index;
        int32_t result;
    };
    const Case cases[] = {{4, 1, 1}, {7, 1, 1},  {9, 1, 1}, {0, 1, 1},
                          {6, 4, 1}, {5, 25, 0}, {8, 9, 0}};
    // Writes are counted rather than required to be empty, so that whatever the fixture has
    // already recorded does not matter.
    const size_t writesBefore = printer->writes.size();
    DkrEcfReply reply;
    for (const Case& c : cases) {
        command.SetGroup(c.group);
        command.SetIndex(c.index);
        command.SetParams(&params);
        command.SetReply(&reply);
        EXPECT_EQ(command.ExecuteDkrEcf(0), c.result) << c.group << "/" << c.index;
    }
    EXPECT_EQ(printer->writes.size(), writesBefore);
}

// A native command on a link of the second set would go out in that set's frame, where its code's
// first byte names another command: nothing is sent and the reply block stays as it was.
TEST_F(DkrEcfCommandTest, NativeCommandIsNeverSentOnTheSecondSet) {
    // A configuration-group command is given a text and a reply with a sentinel code. On this link
    // Execute gives 1, and the write count and the sentinel stay unchanged.
    CommandParams native;
    native.text = {"01"};
    CommandReply reply;
    reply.returnCode = 0x1234;
    command.SetGroup(catalogue::kNativeConfigurationGroup);
    command.SetIndex(catalogue::kConfigDeleteTaxRate);
    command.SetParams(&native);
    command.SetReply(&reply);
    const size_t writesBefore = printer->writes.size();
    EXPECT_EQ(command.Execute(), 1);
    EXPECT_EQ(printer->writes.size(), writesBefore);
    EXPECT_EQ(reply.returnCode, 0x1234);
}

}  // namespace
}  // namespace printerlink
