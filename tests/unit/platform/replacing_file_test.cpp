// A file written whole before it replaces its target: what the target holds at each step, and
// that nothing of an unfinished file is left behind.

#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"

namespace platform {
namespace {

// Each test gets its own folder made by mkdtemp, and TearDown removes it whole, so a work file
// left by a failing case cannot reach another test.
class ReplacingFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing XXXXXX in place, so the template must be a writable
        // array.
        char tmpl[] = "/tmp/tavro-replacing-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        target_ = dir_ + "/image.bin";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Target() const {
        std::string content;
        // A missing target reads as "<missing>", which lets the cases compare absence like any
        // other content.
        return ReadWholeFile(target_, content) ? content : "<missing>";
    }
    // The work file's name comes from ReplacingFile::WorkPathOf, so these checks follow whatever
    // name it picks.
    bool WorkLeft() const { return PathExists(ReplacingFile::WorkPathOf(target_)); }

    std::string dir_, target_;
};

TEST_F(ReplacingFileTest, TheTargetChangesOnlyAtCommit) {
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
        // Each case starts from its own before state, whatever the last case left.
        RemoveFile(target_);
        if (c.before != nullptr) {
            ASSERT_TRUE(WriteFileAtomically(target_, c.before));
        }
        {
            // The block ends this file's life before the after checks, so destroying an
            // uncommitted file must remove its work file and leave the target untouched.
            ReplacingFile file;
            ASSERT_TRUE(file.Begin(target_));
            ASSERT_TRUE(file.Write("new "));
            ASSERT_TRUE(file.Write(std::string("content")));
            // Both writes succeeded, yet the target still shows only its old state.
            EXPECT_EQ(Target(), c.before != nullptr ? c.before : "<missing>");
            EXPECT_TRUE(WorkLeft());
            if (c.commit) {
                EXPECT_TRUE(file.Commit());
            }
        }
        EXPECT_EQ(Target(), c.after);
        EXPECT_FALSE(WorkLeft());
    }
}

TEST_F(ReplacingFileTest, AFolderThatIsNotThereFailsWithoutLeavingAnything) {
    ReplacingFile file;
    EXPECT_FALSE(file.Begin(dir_ + "/missing/image.bin"));
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.Begin(""));
}

TEST_F(ReplacingFileTest, AMovedFileCommitsOnceAndTheEmptyOneLeavesNothing) {
    ASSERT_TRUE(WriteFileAtomically(target_, "old"));
    ReplacingFile moved;
    {
        ReplacingFile file;
        ASSERT_TRUE(file.Begin(target_));
        ASSERT_TRUE(file.Write("new"));
        // The moved-from file is destroyed at the block's end, but the work file must survive for
        // moved to commit.
        moved = std::move(file);
    }
    EXPECT_TRUE(WorkLeft());
    EXPECT_TRUE(moved.Commit());
    EXPECT_EQ(Target(), "new");
    // A second Commit fails and changes nothing.
    EXPECT_FALSE(moved.Commit());
    EXPECT_EQ(Target(), "new");
}

}  // namespace
}  // namespace platform
