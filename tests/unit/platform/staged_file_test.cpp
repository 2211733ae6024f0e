// A file written whole before it replaces its target: what the target holds at each step, that
// nothing of an unfinished file is left behind, and that the temporary file can neither be
// redirected by a planted link nor collide with what a killed writer left.

#include "platform/staged_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace platform
