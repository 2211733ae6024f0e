// A file written whole before it replaces its target: what the target holds at each step, and
// that nothing of an unfinished file is left behind.

#include "jobs/staged_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/fs.h"

namespace jobs {
namespace {

// Gives each test its own new folder under /tmp, with a target path inside it that does not exist
// yet.
class StagedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the array itself, so the array must be writable and then
        // holds the folder's name.
        char tmpl[] = "/tmp/tavro-staged-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        target_ = dir_ + "/image.bin";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // An unreadable or absent target comes back as "<missing>", so every state compares as a plain
    // string.
    std::string Target() const {
        std::string content;
        return platform::ReadWholeFile(target_, content) ? content : "<missing>";
    }
    // Asks a second StagedFile for the same target where its temporary goes, then checks the disk
    // for that path.
    bool TemporaryLeft() const { return platform::PathExists(StagedFile(target_).TemporaryPath()); }

    std::string dir_, target_;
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
        // Clears whatever the previous case left, so a null before really means there is no
        // target.
        platform::RemoveFile(target_);
        if (c.before != nullptr) {
            ASSERT_TRUE(platform::WriteFileAtomically(target_, c.before));
        }
        {
            StagedFile file(target_);
            ASSERT_TRUE(file.Begin());
            ASSERT_TRUE(file.Write("new "));
            ASSERT_TRUE(file.Write(std::string("content")));
            // While staged, both writes reach only the temporary file.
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
    StagedFile file(dir_ + "/missing/image.bin");
    // Begin fails because the parent folder is absent. Write and Commit then fail too, and the
    // folder is not created.
    EXPECT_FALSE(file.Begin());
    EXPECT_FALSE(file.Write("x"));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(platform::PathExists(dir_ + "/missing"));
}

TEST_F(StagedFileTest, ACommittedFileCommitsOnce) {
    ASSERT_TRUE(platform::WriteFileAtomically(target_, "old"));
    StagedFile file(target_);
    ASSERT_TRUE(file.Begin());
    ASSERT_TRUE(file.Write("new"));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Target(), "new");
    // After one successful Commit, a second Commit and a further Write both return false, and the
    // target keeps "new".
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(file.Write("more"));
    EXPECT_EQ(Target(), "new");
}

}  // namespace
}  // namespace jobs
