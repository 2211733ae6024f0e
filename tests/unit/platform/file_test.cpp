#include "platform/file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = testsupport::TempDir::Make("tavro-file"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }
    void Put(const std::string& name, const std::string& content) const {
        ASSERT_TRUE(WriteFileAtomically(PathOf(name), content));
    }
    std::string Get(const std::string& name) const {
        std::string content;
        if (!ReadWholeFile(PathOf(name), content)) return "<missing>";
        return content;
    }
    static size_t OpenDescriptors() {
        return static_cast<size_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                          std::filesystem::directory_iterator()));
    }

    std::string dir_;
};

TEST_F(FileTest, EachModeOpensCreatesAndKeepsAsItPromises) {
    struct Case {
        const char* name;
        File::Mode mode;
        bool existing;  // the file holds "old" before the open
        bool opens;
        int error;          // errno of a refused open
        const char* after;  // content after writing "new" (when it opened for writing)
    };
    const Case cases[] = {
        {"read-existing", File::Mode::Read, true, true, 0, "old"},
        {"read-missing", File::Mode::Read, false, false, ENOENT, "<missing>"},
        {"append-existing", File::Mode::Append, true, true, 0, "oldnew"},
        {"append-missing", File::Mode::Append, false, true, 0, "new"},
        {"exclusive-existing", File::Mode::CreateExclusive, true, false, EEXIST, "old"},
        {"exclusive-missing", File::Mode::CreateExclusive, false, true, 0, "new"},
        {"write-existing", File::Mode::Write, true, true, 0, "new"},
        {"write-missing", File::Mode::Write, false, true, 0, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.existing) Put(c.name, "old");
        File f = File::Open(PathOf(c.name), c.mode);
        EXPECT_EQ(f.IsOpen(), c.opens);
        EXPECT_EQ(f.Error(), c.error);
        if (f && c.mode != File::Mode::Read) {
            EXPECT_TRUE(f.Write("new"));
            EXPECT_TRUE(f.Close());
        }
        if (f && c.mode == File::Mode::Read) {
            EXPECT_FALSE(f.Write("new")) << "read only";
        }
        EXPECT_EQ(Get(c.name), c.after);
    }
    EXPECT_FALSE(File::Open("", File::Mode::Append).IsOpen());

    // A link at the name: the modes that make or empty a file never write through it.
    Put("target", "old");
    ASSERT_EQ(symlink(PathOf("target").c_str(), PathOf("link").c_str()), 0);
    for (File::Mode mode : {File::Mode::Write, File::Mode::CreateExclusive}) {
        File f = File::Open(PathOf("link"), mode);
        EXPECT_FALSE(f.IsOpen());
    }
    EXPECT_EQ(Get("target"), "old");
}

// What stands at a name someone else may control: every mode but the exclusive creation opens only
// a plain file, at once, and the modes that must not follow a link do not. A FIFO without a reader
// would hang a blocking open for ever: this test would then never end.
TEST_F(FileTest, OnlyAPlainFileOpensAndNothingAtTheNameMakesTheOpenWait) {
    Put("plain", "text");
    ASSERT_EQ(mkfifo(PathOf("fifo").c_str(), 0600), 0);
    ASSERT_TRUE(MakeDirectories(PathOf("folder")));
    ASSERT_EQ(symlink(PathOf("plain").c_str(), PathOf("link").c_str()), 0);
    ASSERT_EQ(symlink(PathOf("nowhere").c_str(), PathOf("dangling").c_str()), 0);
    using M = File::Mode;
    struct Case {
        const char* name;
        M mode;
        bool opens;
    };
    const Case cases[] = {
        {"plain", M::Read, true},         {"plain", M::ReadNoLink, true},
        {"plain", M::Append, true},       {"plain", M::Update, true},
        {"fifo", M::Read, false},         {"fifo", M::ReadNoLink, false},
        {"fifo", M::Append, false},       {"fifo", M::Write, false},
        {"fifo", M::Update, false},       {"folder", M::Read, false},
        {"folder", M::ReadNoLink, false}, {"folder", M::Append, false},
        {"link", M::Read, true},          {"link", M::ReadNoLink, false},
        {"link", M::Append, false},       {"link", M::Update, false},
        {"link", M::Write, false},        {"dangling", M::Append, false},
        {"/dev/null", M::Read, false},    {"/dev/null", M::Append, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
        const std::string path = c.name[0] == '/' ? c.name : PathOf(c.name);
        File f = File::Open(path, c.mode);
        EXPECT_EQ(f.IsOpen(), c.opens);
        if (!c.opens) {
            EXPECT_NE(f.Error(), 0);
        }
    }
    // Refused appends and writes changed nothing behind the link, and made no file at a dangling
    // link's target.
    EXPECT_EQ(Get("plain"), "text");
    EXPECT_FALSE(PathExists(PathOf("nowhere")));
}

TEST_F(FileTest, ReadsSeeksAndKnowsItsSize) {
    Put("data", "0123456789");
    File f = File::Open(PathOf("data"), File::Mode::Read);
    ASSERT_TRUE(f);
    EXPECT_EQ(f.Size(), 10);
    char buf[16] = {};
    EXPECT_EQ(f.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(f.Tell(), 4);
    ASSERT_TRUE(f.Seek(8));
    EXPECT_EQ(f.Read(buf, sizeof buf), 2) << "short only at the end";
    EXPECT_EQ(f.Read(buf, sizeof buf), 0);
    ASSERT_TRUE(f.Seek(2));
    EXPECT_FALSE(f.ReadExactly(buf, 9)) << "one byte short";

    // Positioned reads leave the file position alone and never run past the end.
    ASSERT_TRUE(f.Seek(1));
    EXPECT_TRUE(f.ReadAt(5, buf, 5));
    EXPECT_EQ(std::string(buf, 5), "56789");
    EXPECT_FALSE(f.ReadAt(6, buf, 5));
    EXPECT_EQ(f.Tell(), 1);
    EXPECT_TRUE(f.ReadExactly(buf, 2));
    EXPECT_EQ(std::string(buf, 2), "12");
}

TEST_F(FileTest, ClosesOnceWhetherClosedMovedOrDestroyed) {
    Put("x", "x");
    const size_t before = OpenDescriptors();
    {
        File a = File::Open(PathOf("x"), File::Mode::Read);
        ASSERT_TRUE(a);
        File b = std::move(a);
        EXPECT_FALSE(a.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state
        EXPECT_TRUE(b.IsOpen());
        File c = File::Open(PathOf("x"), File::Mode::Read);
        c = std::move(b);  // c's own file is closed by the assignment
        EXPECT_EQ(OpenDescriptors(), before + 1);
        EXPECT_TRUE(c.Close());
        EXPECT_FALSE(c.Close()) << "nothing left to close";
        EXPECT_FALSE(c.IsOpen());
        File d = File::Open(PathOf("x"), File::Mode::Append);
        EXPECT_EQ(OpenDescriptors(), before + 1);
    }
    EXPECT_EQ(OpenDescriptors(), before);
    File closed;
    char byte;
    EXPECT_EQ(closed.Read(&byte, 1), -1);
    EXPECT_FALSE(closed.Write("x"));
    EXPECT_EQ(closed.Size(), -1);
}

TEST_F(FileTest, FolderEntriesListsNamesOnly) {
    Put("b", "");
    Put("a", "");
    ASSERT_TRUE(MakeDirectories(PathOf("sub")));
    std::vector<std::string> names = FolderEntries(dir_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "sub"}));
    EXPECT_TRUE(FolderEntries(PathOf("none")).empty());
}

}  // namespace
}  // namespace platform
