// A group read back in chunks: part of it from its scratch file (written once it outgrew its
// memory), the rest still in memory. Every byte must come back once, in order, in whole lines.

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fs.h"
#include "platform/staged_file.h"
#include "platform/staged_file_system.h"
#include "support/temp_dir.h"
#include "taxfiles/atomic_output_file.h"
#include "taxfiles/document_records.h"
#include "taxfiles/spool_set.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

// Lines that outgrow a group's memory several times, one of them longer than a read of the
// scratch file, and a few more that stay in memory at the end.
std::string ManyLines() {
    std::string text;
    for (int i = 0; i < 12000; ++i)
        text += "line " + std::to_string(i) + std::string(60, '.') + "\r\n";
    text += std::string(700000, 'L') + "\r\n";
    for (int i = 0; i < 3; ++i) text += "tail " + std::to_string(i) + "\r\n";
    return text;
}

class SpoolChunks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(spools_.Start(dir_.File("base_CTP.txt"), dir_.Path()));
        // Appended in pieces of varied sizes, as records come.
        for (std::size_t at = 0; at < text_.size();) {
            const std::size_t n = std::min<std::size_t>(text_.size() - at, 1 + at % 997);
            ASSERT_TRUE(spools_.Append("E15", std::string_view(text_).substr(at, n)));
            at += n;
        }
        ASSERT_FALSE(platform::TemporaryFilesOf(spools_.PathOf("E15")).empty());
    }

    // Everything a read of the group hands over, checking that each chunk holds whole lines.
    SpoolSet::PerChunk Collect(std::string& into) {
        return [this, &into](std::span<char> lines) {
            EXPECT_FALSE(lines.empty());
            into.append(lines.data(), lines.size());
            EXPECT_TRUE(into.back() == '\n' || into.size() == text_.size()) << "a line was cut";
            return true;
        };
    }

    testsupport::TempDir dir_;
    SpoolSet spools_;
    const std::string text_ = ManyLines();
};

TEST_F(SpoolChunks, FileAndMemoryComeBackInOrderForEveryReplayAndTheDrain) {
    for (int replay = 0; replay < 2; ++replay) {
        std::string back;
        ASSERT_TRUE(spools_.ReplayChunks("E15", Collect(back)));
        EXPECT_TRUE(back == text_) << "replay " << replay;
    }
    std::string back;
    ASSERT_TRUE(spools_.DrainChunks("E15", Collect(back)));
    EXPECT_TRUE(back == text_);
    EXPECT_FALSE(spools_.Has("E15"));
    EXPECT_TRUE(platform::TemporaryFilesOf(spools_.PathOf("E15")).empty());
}

TEST_F(SpoolChunks, TheCurrentUserReachesLinesFromTheFileAndFromMemory) {
    // Records waiting for the user number, on both sides of what went to the file.
    std::string marked;
    for (int i = 0; i < 6000; ++i) {
        std::string line = "E15" + std::string(41, 'k');
        line += kCurrentUserMark;
        line += std::to_string(i) + "\r\n";
        marked += line;
    }
    ASSERT_TRUE(spools_.Append("E21", marked));
    ASSERT_TRUE(
        spools_.Append("E21", std::string("E21") + std::string(41, 'k') + "\x01\x01last\r\n"));
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(dir_.File("out_CTP.txt")));
    ASSERT_TRUE(spools_.DrainChunks("E21", WithCurrentUser(out, 7)));
    ASSERT_TRUE(out.Commit());
    const std::vector<std::string> lines = testing::ReadRecords(dir_.File("out_CTP.txt"));
    ASSERT_EQ(lines.size(), 6001u);
    for (const std::string& line : lines) {
        ASSERT_EQ(line.substr(kUserFieldOffset, 2), "07") << line;
    }
    EXPECT_EQ(lines.back().substr(kUserFieldOffset), "07last");
}

// Spool files of a killed run are named after that run's own outputs, which no later run writes
// again: a spool set starting in the folder removes them, and only them.
TEST(SpoolLeftovers, AStartRemovesWhatKilledRunsLeftInItsFolder) {
    testsupport::TempDir dir;
    // A process that no longer runs (pid 2^22 - 1 is above Linux's limit), and this one.
    const std::vector<std::string> killed = {
        "out.part~4194303-abcdef_CTP.txt.E14.tmp.part~4194303-ghijkl",
        "out.part~4194303-abcdef_SPED.txt.C405.tmp.part~4194303-mnopqr"};
    const std::string living = "out_CTP.txt.E14.tmp.part~" +
                               std::to_string(platform::staged::CurrentProcess()) + "-stuvwx";
    for (const std::string& name : killed)
        ASSERT_TRUE(platform::WriteFileAtomically(dir.File(name), "x"));
    ASSERT_TRUE(platform::WriteFileAtomically(dir.File(living), "x"));
    SpoolSet spools;
    ASSERT_TRUE(spools.Start(dir.File("next_CTP.txt"), dir.Path()));
    for (const std::string& name : killed)
        EXPECT_FALSE(platform::PathExists(dir.File(name))) << name;
    EXPECT_TRUE(platform::PathExists(dir.File(living)));
}

}  // namespace
}  // namespace taxfiles
