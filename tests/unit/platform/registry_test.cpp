#include "platform/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "unit/platform/counting_registry_writer.h"

namespace platform {
namespace {

// Sets or clears an environment variable for the lifetime of the guard.
using testsupport::ScopedEnv;

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        file_ = dir_ + "/sub/InterfaceTavro.reg";
        env_.emplace("TAVRO_REGISTRY_FILE", file_.c_str());
    }
    void TearDown() override { env_.reset(); }
    std::string Content() const {
        std::string c;
        ReadWholeFile(file_, c);
        return c;
    }

    testsupport::TempDir tmp_{"tavro-registry"};
    std::string dir_;
    std::string file_;
    std::optional<ScopedEnv> env_;
};

TEST(RegistryLocation, EnvironmentChoosesTheFile) {
    struct Case {
        const char* file;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/y.reg", "/cfg", "/home/u", "/x/y.reg"},
        {nullptr, "/cfg", "/home/u", "/cfg/tavro/InterfaceTavro.reg"},
        {"", "/cfg/", "/home/u", "/cfg/tavro/InterfaceTavro.reg"},
        {nullptr, nullptr, "/home/u", "/home/u/.config/tavro/InterfaceTavro.reg"},
        {nullptr, "", "/home/u", "/home/u/.config/tavro/InterfaceTavro.reg"},
    };
    for (const Case& c : cases) {
        ScopedEnv f("TAVRO_REGISTRY_FILE", c.file);
        ScopedEnv x("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv h("HOME", c.home);
        EXPECT_EQ(RegistryFilePath(), c.expected)
            << (c.file ? c.file : "-") << " " << (c.xdg ? c.xdg : "-");
    }
}

TEST_F(RegistryTest, MissingFileMeansEveryValueMissing) {
    RegistryValue v;
    EXPECT_FALSE(ReadRegistryValue("CAT52", v));
    EXPECT_TRUE(ReadAllRegistryValues().empty());
}

TEST_F(RegistryTest, WritesOneLinePerValueAndReadsThemBack) {
    ASSERT_TRUE(WriteRegistryNumber("CAT52", 1));
    ASSERT_TRUE(WriteRegistryText("Path", "/var/lib/tavro/"));
    ASSERT_TRUE(WriteRegistryNumber("Log", -56));
    ASSERT_TRUE(WriteRegistryNumber("CAT52", 0));  // replaced in place
    EXPECT_EQ(Content(), "CAT52=dword:0\nPath=sz:/var/lib/tavro/\nLog=dword:-56\n");

    RegistryValue v;
    ASSERT_TRUE(ReadRegistryValue("path", v));  // names ignore case
    EXPECT_EQ(v.type, RegistryType::Text);
    EXPECT_EQ(v.text, "/var/lib/tavro/");
    ASSERT_TRUE(ReadRegistryValue("LOG", v));
    EXPECT_EQ(v.type, RegistryType::Number);
    EXPECT_EQ(v.number, -56);

    // The folder holds only the file: the temporary file of the atomic write was renamed.
    int entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir_ + "/sub")) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(RegistryTest, NamesAndTextsCannotAddLinesOfTheirOwn) {
    const std::string name = "Odd=Name\nPath";
    const std::string text = "a\\b\r\nPath=sz:/evil\n";
    ASSERT_TRUE(WriteRegistryText(name, text));
    ASSERT_TRUE(WriteRegistryNumber("Path", 5));

    auto all = ReadAllRegistryValues();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].name, name);
    EXPECT_EQ(all[0].value.text, text);
    EXPECT_EQ(all[1].name, "Path");
    EXPECT_EQ(all[1].value.number, 5);
}

TEST_F(RegistryTest, HandWrittenFileIsReadAndItsOtherLinesKept) {
    std::filesystem::create_directories(dir_ + "/sub");
    ASSERT_TRUE(WriteFileAtomically(file_,
                                    "; edited by hand\r\n"
                                    "Speed=dword:4294967295\r\n"
                                    "broken line\r\n"
                                    "Port=dword:12x\r\n"
                                    "Other=qword:1\r\n"));
    RegistryValue v;
    ASSERT_TRUE(ReadRegistryValue("Speed", v));
    EXPECT_EQ(v.number, -1);
    EXPECT_FALSE(ReadRegistryValue("Port", v));  // malformed number
    EXPECT_FALSE(ReadRegistryValue("Other", v));

    ASSERT_TRUE(WriteRegistryNumber("Speed", 9600));
    EXPECT_EQ(
        Content(),
        "; edited by hand\r\nSpeed=dword:9600\nbroken line\r\nPort=dword:12x\r\nOther=qword:1\r\n");
}

TEST_F(RegistryTest, UnreadableKeyIsNeverReplaced) {
    // The file's place is taken by a folder: it cannot be read, so it must not be overwritten.
    std::filesystem::create_directories(file_);
    EXPECT_FALSE(WriteRegistryNumber("CAT52", 1));
    EXPECT_TRUE(std::filesystem::is_directory(file_));
    RegistryValue v;
    EXPECT_FALSE(ReadRegistryValue("CAT52", v));
}

TEST_F(RegistryTest, NamesThatLookLikeCommentsReadBackAndStayOneLine) {
    const std::string names[] = {"#Caixa", ";Caixa", "Caixa#1", "#", ";;x=y"};
    for (int round = 0; round < 2; ++round) {
        for (const std::string& name : names) ASSERT_TRUE(WriteRegistryText(name, "v" + name));
    }
    auto all = ReadAllRegistryValues();
    ASSERT_EQ(all.size(), std::size(names)) << Content();
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].name, names[i]);
        EXPECT_EQ(all[i].value.text, "v" + names[i]);
    }
    // A comment written by hand is still a comment.
    std::filesystem::create_directories(dir_ + "/sub");
    ASSERT_TRUE(WriteFileAtomically(file_, "#Caixa=sz:comment\n"));
    RegistryValue v;
    EXPECT_FALSE(ReadRegistryValue("#Caixa", v));
}

TEST_F(RegistryTest, BatchWritesEveryValueInOneRewrite) {
    ASSERT_TRUE(WriteRegistryNumber("Speed", 9600));
    CountingRegistryWriter counter;
    RegistryBatch batch;
    EXPECT_TRUE(batch.Commit()) << "nothing to write";
    EXPECT_EQ(counter.writes, 0);

    batch.SetNumber("CAT52", 1);
    batch.SetText("Path", "/x/");
    batch.SetNumber("SPEED", 19200);  // replaces the file's line, keeping its spelling
    batch.SetNumber("cat52", 0);      // replaces the batch's own earlier value
    EXPECT_FALSE(batch.Empty());
    ASSERT_TRUE(batch.Commit());
    EXPECT_TRUE(batch.Empty());
    EXPECT_EQ(counter.writes, 1);
    EXPECT_EQ(Content(), "Speed=dword:19200\nCAT52=dword:0\nPath=sz:/x/\n");
}

TEST_F(RegistryTest, FailedWritesAreReported) {
    {
        CountingRegistryWriter failing(false);
        EXPECT_FALSE(WriteRegistryNumber("CAT52", 1));
        RegistryBatch batch;
        batch.SetNumber("CAT52", 1);
        EXPECT_FALSE(batch.Commit());
        EXPECT_EQ(failing.writes, 2);
    }
    RegistryValue v;
    EXPECT_FALSE(ReadRegistryValue("CAT52", v));
    // A key that cannot be read is not replaced by a batch either.
    std::filesystem::create_directories(file_);
    RegistryBatch batch;
    batch.SetNumber("CAT52", 1);
    EXPECT_FALSE(batch.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// A key's file is read and rewritten only up to the size a key can have: one byte past it, and
// every value reads as missing, no write replaces the file, and the key says why; at the limit
// it is a key like any other.
TEST_F(RegistryTest, FilePastTheLimitIsNeitherReadNorReplaced) {
    std::filesystem::create_directories(dir_ + "/sub");
    const std::string head = "CAT52=dword:7\nPath=sz:/x/\n";
    for (const int64_t extra : {int64_t{0}, int64_t{1}, int64_t{64} << 20}) {
        SCOPED_TRACE(extra);
        // Comment lines (and a blank one) fill the file up to the limit, plus `extra` bytes.
        std::string content = head;
        const size_t size = static_cast<size_t>(kRegistryFileMaxBytes + extra);
        while (content.size() < size) {
            const size_t n = std::min<size_t>(1000, size - content.size());
            content += n == 1 ? std::string("\n") : "#" + std::string(n - 2, 'p') + "\n";
        }
        ASSERT_EQ(content.size(), size);
        ASSERT_TRUE(WriteFileAtomically(file_, content));
        const bool usable = extra == 0;

        RegistryValue v;
        EXPECT_EQ(ReadRegistryValue("cat52", v), usable);
        if (usable) {
            EXPECT_EQ(v.number, 7);
        }
        EXPECT_EQ(ReadAllRegistryValues().size(), usable ? 2u : 0u);
        EXPECT_EQ(RegistryKey().Oversized(), !usable);
        RegistryBatch batch;
        batch.SetText("Path", "/y/");  // the same size: the file stays at the limit
        EXPECT_EQ(batch.Commit(), usable);
        EXPECT_EQ(WriteRegistryNumber("Speed", 9600), usable);
        if (!usable) {
            EXPECT_EQ(Content(), content);
        }
    }
}

}  // namespace
}  // namespace platform
