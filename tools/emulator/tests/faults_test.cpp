// Fault switches: counts, parameters, matching and the control file's re-reading.

#include "faults.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"

namespace emulator {
namespace {

TEST(FaultSwitches, CountSwitchesApplyToThatManyTransmissions) {
    FaultSwitches f;
    ASSERT_TRUE(f.SetBase("drop=2\nnak=always\n").empty());
    EXPECT_TRUE(f.TakeForReply("0001").drop);
    EXPECT_TRUE(f.TakeForReply("0001").drop);
    FaultPlan third = f.TakeForReply("0001");
    EXPECT_FALSE(third.drop);
    EXPECT_TRUE(third.nak);
}

TEST(FaultSwitches, ParametersHoldUntilTheirCountRunsOut) {
    FaultSwitches f;
    ASSERT_TRUE(f.SetBase("stall_ms=3000/2\nreturn_code=0304\ndkr_status=10,02,00,0A,80").empty());
    EXPECT_EQ(f.TakeForReply("0001").stallMs, 3000);
    FaultPlan second = f.TakeForReply("0001");
    EXPECT_EQ(second.stallMs, 3000);
    EXPECT_EQ(second.returnCode, 0x0304);
    ASSERT_TRUE(second.dkrStatus);
    EXPECT_EQ(second.dkrStatus->errorClass, 0x10);
    EXPECT_EQ(second.dkrStatus->flags, 0x80);
    FaultPlan third = f.TakeForReply("0001");
    EXPECT_EQ(third.stallMs, 0);
    EXPECT_EQ(third.returnCode, 0x0304);
}

TEST(FaultSwitches, MatchLimitsFaultsAndCountsToOneCommand) {
    FaultSwitches f;
    ASSERT_TRUE(f.SetBase("match=0402\ndrop=1").empty());
    EXPECT_FALSE(f.TakeForReply("0001").drop);
    EXPECT_TRUE(f.TakeForReply("0402").drop);
    EXPECT_FALSE(f.TakeForReply("0402").drop);
}

// A download's Nth block: the matched command's first transmissions pass, then the switches act.
TEST(FaultSwitches, SkipLetsTheFirstMatchedTransmissionsPass) {
    FaultSwitches f;
    ASSERT_TRUE(f.SetBase("match=090E\nskip=2\nreturn_code=0101/1").empty());
    EXPECT_FALSE(f.TakeForReply("090E").returnCode);
    EXPECT_FALSE(f.TakeForReply("0001").returnCode);  // not counted: another command
    EXPECT_FALSE(f.TakeForReply("090E").returnCode);
    EXPECT_EQ(f.TakeForReply("090E").returnCode, 0x0101);
    EXPECT_FALSE(f.TakeForReply("090E").returnCode);
    EXPECT_EQ(f.SetBase("skip=x").size(), 1u);
}

// enquiry_short is used up only by answers to an enquiry; split_writes takes a size of at least
// one byte and shows through SplitBytesNow() without being used up.
TEST(FaultSwitches, EnquiryAndSplitSwitchesCountWhereTheyAct) {
    FaultSwitches f;
    ASSERT_TRUE(
        f.SetBase("enquiry_short=1\nsyn_reply=1\nsplit_writes=8/2\nsplit_interval_ms=25").empty());
    EXPECT_EQ(f.SplitBytesNow(), 8);
    FaultPlan reply = f.TakeForReply("1A");
    EXPECT_FALSE(reply.enquiryShort) << "a frame's answer";
    EXPECT_TRUE(reply.synReply);
    EXPECT_EQ(reply.splitBytes, 8);
    EXPECT_EQ(reply.splitIntervalMs, 25);
    FaultPlan enquiry = f.TakeForReply("1A", true);
    EXPECT_TRUE(enquiry.enquiryShort);
    EXPECT_FALSE(enquiry.synReply);
    EXPECT_EQ(enquiry.splitBytes, 8);
    EXPECT_FALSE(f.TakeForReply("1A", true).enquiryShort);
    EXPECT_EQ(f.SplitBytesNow(), 0) << "its two transmissions used";
    for (const char* bad : {"split_writes=0", "split_writes=x", "split_interval_ms=-1",
                            "enquiry_short=some", "syn_reply=1/2"})
        EXPECT_EQ(f.Apply(bad).size(), 1u) << bad;
}

TEST(FaultSwitches, BadLinesAreReportedAndSkipped) {
    FaultSwitches f;
    auto errors =
        f.SetBase("drop=x\nbogus=1\nstall_ms=abc\nnak=1\nmodem_lines=sideways\nreturn_code=12345");
    EXPECT_EQ(errors.size(), 5u);
    EXPECT_TRUE(f.TakeForReply("0001").nak);
}

TEST(FaultSwitches, ControlFileIsReadAgainOnlyWhenItChanges) {
    testsupport::TempDir tmp("emu-faults");
    const std::string dir = tmp.Path();
    const std::string path = dir + "/control";
    FaultSwitches f;
    ASSERT_TRUE(f.SetBase("interim=1").empty());
    f.SetControlFile(path);
    auto write = [&](const std::string& text) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    };
    write("drop=1\n");
    EXPECT_TRUE(f.Refresh().empty());
    FaultPlan first = f.TakeForReply("0001");
    EXPECT_TRUE(first.drop);
    EXPECT_EQ(first.interimFrames, 1);  // the flags stay under the file
    f.Refresh();                        // same content: the used-up count stays used up
    EXPECT_FALSE(f.TakeForReply("0001").drop);
    write("generation=2\ndrop=1\n");  // a new generation re-arms the same switch
    f.Refresh();
    EXPECT_TRUE(f.TakeForReply("0001").drop);
    write("modem_lines=down\n");
    f.Refresh();
    EXPECT_EQ(f.modemLines(), ModemLines::Down);
    std::filesystem::remove(path);  // no file: only the flags
    f.Refresh();
    EXPECT_EQ(f.modemLines(), ModemLines::Up);
    EXPECT_EQ(f.TakeForReply("0001").interimFrames, 1);
}

}  // namespace
}  // namespace emulator
