/*
 * Tests two output helpers against real files in a temporary folder. AtomicOutputFile is used as
 * Open, any number of Writes, then Commit. The tests expect the content to appear under the target
 * name only after a successful Commit. A full disk, a folder holding the name, a missing folder or
 * a run that ends without Commit must leave any earlier file as it was and no temporary file
 * behind. SpoolSet is started with a base name and a scratch folder, takes lines under group
 * names, and hands them back in append order through a callback; Drain also deletes the group's
 * scratch file, and a failure marks the whole set.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/staged_file.h"
#include "support/temp_dir.h"
#include "taxfiles/atomic_output_file.h"
#include "taxfiles/spool_set.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

TEST(AtomicOutputFile, NothingAppearsUnderTheNameBeforeTheCommit) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_CTP.txt");
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    ASSERT_TRUE(out.Write("E01...\r\n"));
    // Uncommitted writes must not show under the target name yet.
    EXPECT_FALSE(platform::PathExists(path));
    ASSERT_TRUE(out.Commit());
    EXPECT_EQ(testing::FileContent(path), "E01...\r\n");
    // Commit must also remove any temporary file it made beside the target.
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());
}

TEST(AtomicOutputFile, AFullDiskAtTheLastBlockFailsTheCommit) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_CTP.txt");
    // The fault stays in scope for the whole test, so every write to the temporary file fails;
    // "short" is only gathered, which moves the failure to Commit.
    platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    EXPECT_TRUE(out.Write("short"));
    EXPECT_FALSE(out.Commit()) << "what was gathered is written at the commit, and fails there";
    EXPECT_FALSE(platform::PathExists(path));
}

TEST(AtomicOutputFile, AGivenUpFileLeavesTheEarlierContentAlone) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_CTP.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "yesterday\r\n"));
    {
        AtomicOutputFile out;
        ASSERT_TRUE(out.Open(path));
        // No Commit follows: leaving the block must drop the temporary file without touching the
        // earlier content.
        out.Write("half a fi");
    }  // the run ends without a commit
    EXPECT_EQ(testing::FileContent(path), "yesterday\r\n");
    // The single entry is out_CTP.txt itself.
    EXPECT_EQ(platform::FolderEntries(dir.Path()).size(), 1u) << "no temporary file left";
}

TEST(AtomicOutputFile, AFullDiskLeavesNoHalfFile) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_CTP.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "yesterday\r\n"));
    // Every write to the temporary file fails as on a full disk.
    platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    EXPECT_TRUE(out.Write("a few bytes")) << "gathered, not yet written";
    // A piece this large has to be written at once rather than gathered, so the disk fault shows
    // on this call.
    EXPECT_FALSE(out.Write(std::string(300000, 'x')))
        << "a piece past a chunk is written and fails";
    // Once a write has failed, even a small piece that would only be gathered returns false.
    EXPECT_FALSE(out.Write("more")) << "a failure sticks";
    EXPECT_FALSE(out.Commit());
    EXPECT_EQ(testing::FileContent(path), "yesterday\r\n");
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());
}

TEST(AtomicOutputFile, ARenameThatFailsIsReportedAndCleansUp) {
    testsupport::TempDir dir;
    const std::string path = dir.File("taken");
    // Creating path/inside makes the target name a non-empty folder, so the rename at Commit
    // cannot replace it.
    ASSERT_TRUE(platform::MakeDirectories(path + "/inside"));  // a folder holds the name
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    ASSERT_TRUE(out.Write("x"));
    EXPECT_FALSE(out.Commit());
    // The folder that holds the name is left in place.
    EXPECT_TRUE(platform::IsDirectory(path));
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());
}

TEST(AtomicOutputFile, AFolderThatDoesNotExistFailsAtOpen) {
    testsupport::TempDir dir;
    AtomicOutputFile out;
    EXPECT_FALSE(out.Open(dir.File("missing/out.txt")));
    // Commit after a failed Open returns false and creates nothing.
    EXPECT_FALSE(out.Commit());
}

TEST(SpoolSet, GroupsGiveTheirLinesBackInOrderAndVanish) {
    testsupport::TempDir dir;
    ASSERT_TRUE(platform::MakeDirectories(dir.File("out")));
    SpoolSet spools;
    ASSERT_TRUE(spools.Start(dir.File("out/base_CTP.txt"), dir.Path()));
    ASSERT_TRUE(spools.Append("E15", "item 1\r\n"));
    ASSERT_TRUE(spools.Append("E14", "coupon\r\n"));
    // E14 was appended in between, and this piece carries two lines: E15 must still give back item
    // 1, item 2 and item 3 in that order.
    ASSERT_TRUE(spools.Append("E15", "item 2\r\nitem 3\r\n"));
    EXPECT_TRUE(spools.Has("E15"));
    EXPECT_FALSE(spools.Has("E16"));
    EXPECT_EQ(platform::ParentFolder(spools.PathOf("E15")), dir.Path());

    std::vector<std::string> lines;
    // The callback gets each line with its CRLF ending; returning true lets the drain go on.
    auto collect = [&](std::string& line) {
        lines.push_back(line);
        return true;
    };
    ASSERT_TRUE(spools.Drain("E15", collect));
    EXPECT_EQ(lines, (std::vector<std::string>{"item 1\r\n", "item 2\r\n", "item 3\r\n"}));
    EXPECT_FALSE(spools.Has("E15"));
    // Draining deletes the group's scratch file.
    EXPECT_TRUE(platform::TemporaryFilesOf(spools.PathOf("E15")).empty());
    lines.clear();
    // A group that was never appended to drains successfully without calling the callback.
    ASSERT_TRUE(spools.Drain("E16", collect)) << "an empty group hands over nothing";
    EXPECT_TRUE(lines.empty());
    spools.RemoveAll();
    // RemoveAll deletes the remaining scratch files, so only the out folder is left.
    EXPECT_EQ(platform::FolderEntries(dir.Path()), std::vector<std::string>{"out"});
}

TEST(SpoolSet, ALinkAtAScratchFilesNameRedirectsNoWrite) {
    testsupport::TempDir dir;
    const std::string victim = dir.File("victim.txt");
    ASSERT_TRUE(platform::WriteFileAtomically(victim, "must stay"));
    SpoolSet spools;
    // An empty scratch folder; PathOf already names the E15 scratch file before anything is
    // appended.
    ASSERT_TRUE(spools.Start(dir.File("base_CTP.txt"), ""));
    // The link sits at the exact name the E15 scratch file will take, so the append and drain must
    // not follow it into victim.
    ASSERT_EQ(symlink(victim.c_str(), spools.PathOf("E15").c_str()), 0);
    ASSERT_TRUE(spools.Append("E15", std::string(300000, 'x') + "\r\n"));
    std::string back;
    ASSERT_TRUE(spools.Drain("E15", [&](std::string& line) {
        back += line;
        return true;
    }));
    // 300000 x's plus CRLF come back from the spool, while the victim keeps its own nine bytes.
    EXPECT_EQ(back.size(), 300002u);
    EXPECT_EQ(testing::FileContent(victim), "must stay");
}

TEST(SpoolSet, LinesLongerThanOneReadChunkArriveWhole) {
    testsupport::TempDir dir;
    SpoolSet spools;
    spools.Start(dir.File("base_SIN.txt"), "");
    const std::string longLine = std::string(200000, 'a') + "\r\n";
    std::string many;
    // One 200000-byte line followed by 5000 short ones: the reader must join a line across reads
    // and also split many lines out of one read.
    for (int i = 0; i < 5000; ++i) many += "60I line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(spools.Append("body", longLine));
    ASSERT_TRUE(spools.Append("body", many));
    std::string back;
    int count = 0;
    ASSERT_TRUE(spools.Drain("body", [&](std::string& line) {
        EXPECT_EQ(line.back(), '\n');
        back += line;
        ++count;
        return true;
    }));
    EXPECT_EQ(back, longLine + many);
    // One long line plus 5000 short ones gives 5001 callbacks, each line ending in '\n'.
    EXPECT_EQ(count, 5001);
}

TEST(SpoolSet, AFolderThatCannotTakeFilesFailsTheSetFromItsStart) {
    testsupport::TempDir dir;
    SpoolSet spools;
    // A scratch folder that does not exist fails Start and marks the set failed, so every later
    // Append returns false under any group name.
    EXPECT_FALSE(spools.Start(dir.File("base_CTP.txt"), dir.File("missing")));
    EXPECT_FALSE(spools.Append("E14", "x\r\n"));
    EXPECT_TRUE(spools.Failed());
    EXPECT_FALSE(spools.Append("E15", "y\r\n"));
}

TEST(SpoolSet, ARefusedLineFailsTheDrain) {
    testsupport::TempDir dir;
    SpoolSet spools;
    spools.Start(dir.File("base_CTP.txt"), "");
    ASSERT_TRUE(spools.Append("E14", "a\r\nb\r\n"));
    // The callback refuses the first line: Drain returns false and marks the set failed, yet still
    // deletes the scratch file.
    EXPECT_FALSE(spools.Drain("E14", [](std::string&) { return false; }));
    EXPECT_TRUE(spools.Failed());
    EXPECT_TRUE(platform::TemporaryFilesOf(spools.PathOf("E14")).empty());
}

}  // namespace
}  // namespace taxfiles

namespace taxfiles {
namespace {

TEST(SpoolSet, AReplayKeepsTheGroupForItsDrain) {
    testsupport::TempDir dir;
    SpoolSet spools;
    spools.Start(dir.File("base_SPED.txt"), "");
    ASSERT_TRUE(spools.Append("docs", "one\r\ntwo\r\n"));
    int replayed = 0;
    // The counter lambda always returns true; Replay hands over both lines but keeps the scratch
    // file, so the same group can still be drained afterwards.
    ASSERT_TRUE(spools.Replay("docs", [&](std::string&) { return ++replayed > 0; }));
    EXPECT_EQ(replayed, 2);
    EXPECT_FALSE(platform::TemporaryFilesOf(spools.PathOf("docs")).empty());
    std::string drained;
    ASSERT_TRUE(spools.Drain("docs", [&](std::string& line) {
        drained += line;
        return true;
    }));
    EXPECT_EQ(drained, "one\r\ntwo\r\n");
    EXPECT_TRUE(platform::TemporaryFilesOf(spools.PathOf("docs")).empty());
}

}  // namespace
}  // namespace taxfiles
