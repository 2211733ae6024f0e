// A file written whole before it replaces its target: what the target holds at each step, that
// nothing of an unfinished file is left behind, and that the temporary file can neither be
// redirected by a planted link nor collide with what a killed writer left.

#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/killed_writer.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class StagedFileTest : public ::testing::Test {
protected:
    std::string Target() const { return Content(target_); }
    static std::string Content(const std::string& path) {
        std::string content;
        return ReadWholeFile(path, content) ? content : "<missing>";
    }
    bool TemporaryLeft() const { return !TemporaryFilesOf(target_).empty(); }

    testsupport::TempDir dir_;
    std::string target_ = dir_.File("image.bin");
};

TEST_F(StagedFileTest, TheTargetChangesOnlyAtCommit) {
    struct Case {
        const char* name;
        const char* before;  // null: no target yet
        bool commit;
        const char* after;
    };
    const Case cases[] = {
        {"a new file", nullptr, true, "new content"},
        {"a replaced file", "old content", true, "new content"},
        {"abandoned: the old file stays", "old content", false, "old content"},
        {"abandoned: no file appears", nullptr, false, "<missing>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveFile(target_);
        if (c.before != nullptr) {
            ASSERT_TRUE(WriteFileAtomically(target_, c.before));
        }
        {
            StagedFile file(target_);
            ASSERT_TRUE(file.Begin());
            ASSERT_TRUE(file.Write("new "));
            ASSERT_TRUE(file.Write(std::string("content")));
            EXPECT_EQ(Target(), c.before != nullptr ? c.before : "<missing>");
            EXPECT_TRUE(TemporaryLeft());
            if (c.commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        EXPECT_EQ(Target(), c.after);
        EXPECT_FALSE(TemporaryLeft());
    }
}

TEST_F(StagedFileTest, AFolderThatIsNotThereFailsWithoutLeavingAnything) {
    StagedFile file(dir_.File("missing/image.bin"));
    EXPECT_FALSE(file.Begin());
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(PathExists(dir_.File("missing")));
}

TEST_F(StagedFileTest, ACommittedFileCommitsOnce) {
    ASSERT_TRUE(WriteFileAtomically(target_, "old"));
    StagedFile file(target_);
    ASSERT_TRUE(file.Begin());
    ASSERT_TRUE(file.Write("new"));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Target(), "new");
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.Write("more"));
    EXPECT_EQ(Target(), "new");
}

// Links planted where a writer might put its work file: at the old fixed names, and at a name of
// our own pattern that a dead process seems to have left. No write goes through any of them.
TEST_F(StagedFileTest, APlantedLinkNeverRedirectsTheWrite) {
    const std::string victim = dir_.File("victim.txt");
    ASSERT_TRUE(WriteFileAtomically(victim, "must stay"));
    const std::string planted[] = {target_ + ".part~", target_ + ".tmp~", target_ + ".part",
                                   target_ + ".part~999999999-abcdef"};
    for (const std::string& link : planted) ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    struct Writer {
        const char* name;
        bool (*write)(const std::string& target);
    };
    const Writer writers[] = {
        {"staged file",
         [](const std::string& t) {
             StagedFile f(t);
             return f.Begin() && f.Write("image") && f.Commit();
         }},
        {"atomic write", [](const std::string& t) { return WriteFileAtomically(t, "image"); }},
    };
    for (const Writer& w : writers) {
        SCOPED_TRACE(w.name);
        RemoveFile(target_);
        EXPECT_TRUE(w.write(target_));
        EXPECT_EQ(Target(), "image");
        EXPECT_EQ(Content(victim), "must stay");
        struct stat st {};
        ASSERT_EQ(lstat(target_.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the target is a file of its own, not a link";
    }
    // The link at a name of our pattern whose process is gone went as a leftover (the link
    // itself, not what it pointed to); the links at other names are not ours to touch.
    EXPECT_FALSE(std::filesystem::is_symlink(planted[3]));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::filesystem::is_symlink(planted[i]));
}

TEST_F(StagedFileTest, AWriterKilledHalfWayLeavesWhatTheNextWriteClearsAway) {
    ASSERT_TRUE(WriteFileAtomically(target_, "previous"));
    const std::vector<std::string> left = testsupport::LeaveKilledWriter(target_);
    ASSERT_EQ(left.size(), 1u) << "kill -9 leaves the work file";
    EXPECT_EQ(Target(), "previous");

    // Names that are not a leftover of ours for this target stay.
    const std::string others[] = {dir_.File("other.bin.part~1-abcdef"), target_ + ".part~x-abcdef",
                                  target_ + ".part~1-abc", target_ + ".keep"};
    for (const std::string& name : others) ASSERT_TRUE(WriteFileAtomically(name, "theirs"));
    // A living process's work file (ours, still open) stays as well.
    StagedFile living(target_);
    ASSERT_TRUE(living.Begin());

    StagedFile next(target_);
    ASSERT_TRUE(next.Begin());
    EXPECT_FALSE(PathExists(left[0]));
    EXPECT_TRUE(PathExists(living.TemporaryPath()));
    for (const std::string& name : others) EXPECT_EQ(Content(name), "theirs") << name;
    ASSERT_TRUE(next.Write("next"));
    ASSERT_TRUE(next.Commit());
    EXPECT_EQ(Target(), "next");
}

TEST_F(StagedFileTest, TwoWritersOfOneTargetNeverShareAWorkFile) {
    StagedFile first(target_), second(target_);
    ASSERT_TRUE(first.Begin());
    ASSERT_TRUE(second.Begin());
    EXPECT_NE(first.TemporaryPath(), second.TemporaryPath());
    ASSERT_TRUE(first.Write("first"));
    ASSERT_TRUE(second.Write("second"));
    ASSERT_TRUE(second.Commit());
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(Target(), "first");
    EXPECT_FALSE(TemporaryLeft());
}

TEST_F(StagedFileTest, AnInjectedFaultFailsWithoutLeavingAnything) {
    ASSERT_TRUE(WriteFileAtomically(target_, "previous"));
    {
        TemporaryFileFault fault(TemporaryFileFault::Kind::kCannotCreate);
        StagedFile file(target_);
        EXPECT_FALSE(file.Begin());
    }
    {
        TemporaryFileFault fault(TemporaryFileFault::Kind::kDiskFull);
        StagedFile file(target_);
        ASSERT_TRUE(file.Begin());
        EXPECT_FALSE(file.Write("new"));
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(Target(), "previous");
    EXPECT_FALSE(TemporaryLeft());
}

// ---- sets of files

// The number of a process that has ended (a child that exits at once).
long GoneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return static_cast<long>(child);
}

std::vector<std::string> SortedEntries(const std::string& folder) {
    std::vector<std::string> names = FolderEntries(folder);
    std::sort(names.begin(), names.end());
    return names;
}

class FileSetTest : public StagedFileTest {
protected:
    std::vector<std::string> targets_ = {dir_.File("set_CTP.txt"), dir_.File("set_PAF.txt"),
                                         dir_.File("set_SIN.txt"), dir_.File("set_.xml")};

    std::vector<StagedName> Stage(const std::string& content) const {
        std::vector<StagedName> files;
        for (const std::string& target : targets_) {
            std::string temporary;
            File f = CreateTemporaryBeside(target, temporary);
            if (!f || !f.Write(content) || !f.Close()) return {};
            files.push_back({temporary, target});
        }
        return files;
    }
    std::vector<std::string> Contents() const {
        std::vector<std::string> out;
        for (const std::string& target : targets_) out.push_back(Content(target));
        return out;
    }
};

// kill -9 at every moment of a publication: whatever moment it hit, the next settling there leaves
// every file of the earlier set or every file of the new one, and nothing else in the folder.
TEST_F(FileSetTest, AKillAtAnyStepLeavesTheEarlierSetOrTheNewOneWhole) {
    for (const std::string& target : targets_) ASSERT_TRUE(WriteFileAtomically(target, "set 0"));
    std::string whole = "set 0";
    int finished = 0, undone = 0;
    for (int trial = 1; trial <= 60; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string content = "set " + std::to_string(trial);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::vector<StagedName> files = Stage(content);
            _exit(files.empty() || PublishFileSet(files) != 0 ? 1 : 0);
        }
        usleep(static_cast<useconds_t>((trial * 389) % 30000));
        ::kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        SettleLeftoversIn(dir_.Path());
        const std::vector<std::string> now = Contents();
        for (const std::string& c : now) EXPECT_EQ(c, now.front());
        ASSERT_TRUE(now.front() == whole || now.front() == content) << now.front();
        (now.front() == content ? finished : undone)++;
        whole = now.front();
        std::vector<std::string> expected;
        for (const std::string& target : targets_) expected.push_back(FileName(target));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SortedEntries(dir_.Path()), expected);
    }
    std::cout << finished << " sets finished, " << undone << " left as they were\n";
}

TEST_F(FileSetTest, AFolderAtOneNameRefusesTheSetBeforeAnythingMoves) {
    for (const std::string& target : targets_) ASSERT_TRUE(WriteFileAtomically(target, "old"));
    RemoveFile(targets_[3]);
    ASSERT_TRUE(MakeDirectories(targets_[3]));
    const std::vector<StagedName> files = Stage("new");
    ASSERT_EQ(files.size(), targets_.size());
    EXPECT_EQ(PublishFileSet(files), EISDIR);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Content(targets_[i]), "old");
    for (const StagedName& file : files) EXPECT_TRUE(PathExists(file.temporary));
}

// What a killed run left, by its kind: a recorded set is finished, a record cut short is dropped,
// and every file of its temporary pattern goes, wherever it was made from; a living process's
// files and other names stay.
TEST_F(FileSetTest, SettlingFinishesRecordedSetsAndRemovesEveryLeftover) {
    const std::string gone = std::to_string(GoneProcess());
    const std::string mine = std::to_string(getpid());
    for (const std::string& target : targets_) ASSERT_TRUE(WriteFileAtomically(target, "old"));
    auto put = [&](const std::string& name, const std::string& content) {
        EXPECT_TRUE(WriteFileAtomically(dir_.File(name), content)) << name;
    };
    // A set recorded whole: one file renamed already, three still under their temporary names.
    std::string record = "TAVRO FILE SET 1\n4\n";
    for (size_t i = 0; i < targets_.size(); ++i) {
        const std::string temporary = targets_[i] + ".part~" + gone + "-abcde" + char('f' + i);
        record += temporary + "\t" + targets_[i] + "\n";
        if (i > 0) {
            ASSERT_TRUE(WriteFileAtomically(temporary, "new"));
        }
    }
    record += "END\n";
    ASSERT_TRUE(WriteFileAtomically(targets_[0], "new"));
    put("set_CTP.txt.set~" + gone + "-qwerty", record);
    // A set whose target became a folder cannot be finished: its record and file wait for a later
    // settling.
    ASSERT_TRUE(MakeDirectories(dir_.File("blocked_CTP.txt")));
    put("blocked_CTP.txt.part~" + gone + "-blockd", "new");
    put("blocked_CTP.txt.set~" + gone + "-blockd",
        "TAVRO FILE SET 1\n1\n" + dir_.File("blocked_CTP.txt.part~" + gone + "-blockd") + "\t" +
            dir_.File("blocked_CTP.txt") + "\nEND\n");
    // A record cut short: its set never began to move.
    put("other_CTP.txt.set~" + gone + "-zxcvbn", "TAVRO FILE SET 1\n1\n");
    put("other_CTP.txt.part~" + gone + "-zzzzzz", "half");
    const std::vector<std::string> leftovers = {
        "base.part~" + gone + "-abcdef", "base.part~" + gone + "-abcdef_CTP.txt",
        "base.part~" + gone + "-abcdef_CTP.txt.E14.tmp.part~" + gone + "-ghijkl",
        ".tavro-probe.part~" + gone + "-mnopqr", "tvlog.zip.part~" + gone + "-stuvwx"};
    for (const std::string& name : leftovers) put(name, "left");
    ASSERT_TRUE(MakeDirectories(dir_.File("run.part~" + gone + "-scrtch")));
    put("run.part~" + gone + "-scrtch/mf01.tmp", "records");
    const std::vector<std::string> staying = {"base.part~" + mine + "-abcdef_CTP.txt",
                                              "notes.part~" + gone + "-abcdefg",
                                              "notes.part~" + gone + "-abcdefX1", "notes.txt"};
    for (const std::string& name : staying) put(name, "stays");

    SettleLeftoversIn(dir_.Path());

    for (const std::string& c : Contents()) EXPECT_EQ(c, "new");
    std::vector<std::string> expected = staying;
    for (const std::string& target : targets_) expected.push_back(FileName(target));
    for (const char* name : {"blocked_CTP.txt", "blocked_CTP.txt.part~", "blocked_CTP.txt.set~"})
        expected.push_back(name + (name[15] == '\0' ? std::string() : gone + "-blockd"));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedEntries(dir_.Path()), expected);
}

}  // namespace
}  // namespace platform
