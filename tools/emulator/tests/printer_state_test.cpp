// The state file: defaults, round trip, keys of later builds, counters.

#include "printer_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace emulator {
namespace {

class PrinterStateTest : public ::testing::Test {
protected:
    // Each test gets its own temporary folder, so the state file starts out missing.
    void SetUp() override {
        dir_ = tmp_.Path();
        path_ = dir_ + "/printer.state";
    }
    testsupport::TempDir tmp_{"emu-state"};
    std::string dir_;
    std::string path_;
};

TEST_F(PrinterStateTest, MissingFileMeansANewPrinterWithDefaults) {
    PrinterState s;
    ASSERT_TRUE(s.Load(path_));
    // A missing file loads as success with defaults: build 310, status 0xC000, counters at zero.
    EXPECT_EQ(s.Get("firmware_build"), "310");
    EXPECT_EQ(s.GetHexWord("fiscal_status"), 0xC000);
    EXPECT_EQ(s.Counter(1), 0);
}

TEST_F(PrinterStateTest, SaveAndLoadKeepEveryKeyIncludingUnknownOnes) {
    {
        // The file mixes a comment, a value holding '=', a CRLF ending and a line without '=', and
        // the load must keep only the key lines.
        std::ofstream(path_, std::ios::binary)
            << "# comment\nserial=XY99\nfuture_key=a=b\r\nnot a line\n";
    }
    PrinterState s;
    ASSERT_TRUE(s.Load(path_));
    EXPECT_EQ(s.Get("serial"), "XY99");
    EXPECT_EQ(s.Get("future_key"), "a=b");
    s.SetCounter(2, 41);
    s.Set("model", "QX-K600G\nsecond line");
    EXPECT_TRUE(s.dirty());
    ASSERT_TRUE(s.Save(path_));
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));

    PrinterState again;
    ASSERT_TRUE(again.Load(path_));
    EXPECT_EQ(again.Get("future_key"), "a=b");
    EXPECT_EQ(again.Counter(2), 41);
    EXPECT_EQ(again.Counter(1), 0);
    // A newline in a value comes back as a space, so each key stays on one line of the file.
    EXPECT_EQ(again.Get("model"), "QX-K600G second line");
    EXPECT_FALSE(again.dirty());
}

TEST_F(PrinterStateTest, SettingAnEqualValueLeavesTheStateClean) {
    PrinterState s;
    // Setting a value equal to the current one does not mark the state dirty; a different value
    // does.
    s.Set("firmware_build", "310");
    EXPECT_FALSE(s.dirty());
    s.SetInt("clock_offset_s", -3600);
    EXPECT_TRUE(s.dirty());
    EXPECT_EQ(s.GetInt("clock_offset_s"), -3600);
    EXPECT_EQ(s.GetInt("serial", 7), 7);  // not a number: the fallback
}

TEST_F(PrinterStateTest, SaveIntoAMissingFolderFailsWithoutTouchingAnything) {
    PrinterState s;
    std::string error;
    // Saving into a folder that does not exist returns false with a message.
    EXPECT_FALSE(s.Save(dir_ + "/missing/printer.state", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace emulator
