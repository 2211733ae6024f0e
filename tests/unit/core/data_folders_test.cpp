#include "core/data_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/config_store.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/registry.h"
#include "support/rights.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace core {
namespace {

namespace fs = std::filesystem;

class DataFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = tmp_.Path();
        registryEnv_.emplace("TAVRO_REGISTRY_FILE", dir_ + "/InterfaceTavro.reg");
        // The configuration file is looked for in folders of this test only.
        store_.SetSearchFolders(dir_ + "/nohost", dir_ + "/nocwd", dir_ + "/noroot");
    }
    void TearDown() override { registryEnv_.reset(); }
    static void PutFile(const std::string& path, const std::string& content) {
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(platform::WriteFileAtomically(path, content));
    }
    static std::vector<std::string> Entries(const std::string& folder) {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempDir tmp_{"tavro-folders"};
    std::string dir_;
    std::optional<testsupport::ScopedEnv> registryEnv_;
    ConfigStore store_;
};

TEST_F(DataFoldersTest, CreatePathMakesMissingParents) {
    const std::string target = dir_ + "/A/B/C/";
    EXPECT_EQ(iCreatePath(target), 0);
    EXPECT_TRUE(fs::is_directory(dir_ + "/A/B/C"));
    EXPECT_EQ(iCreatePath(dir_ + "/A/B"), 0);  // an existing writable folder
}

TEST_F(DataFoldersTest, CreatePathRefuses) {
    PutFile(dir_ + "/file", "x");
    const std::string cases[] = {
        "",
        dir_ + "/file",                                 // a file stands there
        dir_ + "/file/sub/",                            // a file stands in the way
        dir_ + "/" + std::string(kFolderTextMax, 'a'),  // longer than a folder text
    };
    for (const std::string& c : cases) EXPECT_EQ(iCreatePath(c), 1) << c.substr(0, 80);
    EXPECT_FALSE(fs::exists(dir_ + "/" + std::string(255, 'a')));
}

TEST_F(DataFoldersTest, CreatePathOnReadOnlyFolderFails) {
    if (!testsupport::AccessRightsBind())
        GTEST_SKIP() << "root and Windows write into read-only folders";
    const std::string ro = dir_ + "/ro";
    fs::create_directories(ro);
    chmod(ro.c_str(), 0555);
    EXPECT_EQ(iCreatePath(ro), 1);
    chmod(ro.c_str(), 0755);
}

TEST_F(DataFoldersTest, WritabilityProbeLeavesTheFolderAsItWas) {
    // The day log keeps its per-call buffer as "temp.txt" in the base folder.
    const std::string folder = dir_ + "/base";
    PutFile(folder + "/temp.txt", "linha pendente\n");
    EXPECT_EQ(iCreatePath(folder), 0);
    EXPECT_EQ(iCreatePath(folder + "/"), 0);
    std::string content;
    ASSERT_TRUE(platform::ReadWholeFile(folder + "/temp.txt", content));
    EXPECT_EQ(content, "linha pendente\n");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"temp.txt"});
}

TEST_F(DataFoldersTest, BaseIsTheConfiguredPathWhenUsable) {
    const DataFolderFallbacks fallbacks =
        DefaultDataFolderFallbacks(dir_ + "/fixed", dir_ + "/app/pdv");
    // Kept as the user wrote it, with or without the separator: saves write it back unchanged.
    for (const std::string& path : {dir_ + "/conf/DataFiles", dir_ + "/conf2/DataFiles/"}) {
        InterfaceConfig c;
        c.Path = path;
        std::string reason;
        EXPECT_TRUE(ResolveDataFilesBase(c, store_, fallbacks, &reason));
        EXPECT_EQ(c.Path, path);
        EXPECT_FALSE(c.configuredPath);
        EXPECT_EQ(reason, "");
        EXPECT_TRUE(fs::is_directory(path));
    }
    EXPECT_FALSE(fs::exists(dir_ + "/fixed"));
    EXPECT_TRUE(platform::ReadAllRegistryValues().empty());  // nothing to save
}

TEST_F(DataFoldersTest, UnusableConfiguredBaseIsReplacedForThisLoadOnly) {
    // A file where the share's mount point should be: the configured base cannot be created.
    PutFile(dir_ + "/mnt/loja", "");
    const std::string configured = dir_ + "/mnt/loja/DataFiles";
    const std::string fallback = dir_ + "/fallback/DataFiles/";
    DataFolderFallbacks fallbacks{{dir_ + "/mnt/loja/other/", fallback}};
    InterfaceConfig c;
    c.Path = configured;
    std::string reason = "earlier reason";
    EXPECT_TRUE(ResolveDataFilesBase(c, store_, fallbacks, &reason));
    EXPECT_EQ(c.Path, fallback);
    EXPECT_EQ(c.configuredPath, configured);
    EXPECT_TRUE(fs::is_directory(fallback));
    EXPECT_TRUE(platform::ReadAllRegistryValues().empty()) << "the fallback is not saved";
    EXPECT_EQ(reason.rfind("earlier reason; ", 0), 0u) << reason;
    EXPECT_NE(reason.find(configured + " inutilizavel (" + std::strerror(ENOTDIR) + ")"),
              std::string::npos)
        << reason;
    EXPECT_NE(reason.find("usando " + fallback), std::string::npos) << reason;

    // Nothing usable at all: Path stays and the reason says so.
    InterfaceConfig d;
    d.Path = configured;
    reason.clear();
    EXPECT_FALSE(
        ResolveDataFilesBase(d, store_, DataFolderFallbacks{{dir_ + "/mnt/loja/x/"}}, &reason));
    EXPECT_EQ(d.Path, configured);
    EXPECT_NE(reason.find("nenhuma alternativa"), std::string::npos) << reason;
}

// The whole load: the file keeps the user's Path, and later saves of other keys keep it too.
TEST_F(DataFoldersTest, UnusableConfiguredBaseNeverReachesTheFile) {
    const std::string host = dir_ + "/host";
    store_.SetSearchFolders(host, dir_ + "/nocwd", dir_ + "/noroot");
    PutFile(dir_ + "/mnt/loja", "");
    const std::string doc = "<TAVRO><FISCAL><Version>100</Version><Path>" + dir_ +
                            "/mnt/loja/DataFiles</Path><CAT52>0</CAT52></FISCAL></TAVRO>";
    PutFile(host + "/InterfaceTavro.xml", doc);
    InterfaceConfig c;
    store_.Load(c);
    ASSERT_TRUE(ResolveDataFilesBase(c, store_,
                                     DefaultDataFolderFallbacks(dir_ + "/fixed", host + "/pdv")));
    EXPECT_EQ(c.Path, dir_ + "/fixed/var/lib/tavro/InterfaceTavro/DataFiles/");
    c.CAT52 = 1;
    ASSERT_TRUE(store_.SaveKey(c, kConfigKeyCAT52));
    std::string content;
    ASSERT_TRUE(platform::ReadWholeFile(host + "/InterfaceTavro.xml", content));
    std::string expected = doc;
    expected.replace(expected.find("<CAT52>0"), 8, "<CAT52>1");
    EXPECT_EQ(content, expected);
}

TEST_F(DataFoldersTest, BaseFallsBackInOrderAndIsSaved) {
    const std::string fixed = dir_ + "/fixed";
    const std::string hostFolder = dir_ + "/app";
    fs::create_directories(fixed);
    fs::create_directories(hostFolder);
    const DataFolderFallbacks fallbacks = DefaultDataFolderFallbacks(fixed, hostFolder + "/pdv");

    struct Case {
        bool blockFixed;  // a file where the fixed folder's first component goes
        bool blockHost;
        std::string expected;
    };
    const Case cases[] = {
        {false, false, fixed + "/var/lib/tavro/InterfaceTavro/DataFiles/"},
        {true, false, hostFolder + "/Tavro/InterfaceTavro/DataFiles/"},
        {true, true, fixed + "/"},
    };
    for (const Case& k : cases) {
        fs::remove_all(fixed + "/var");
        fs::remove_all(hostFolder + "/Tavro");
        if (k.blockFixed) PutFile(fixed + "/var", "");
        if (k.blockHost) PutFile(hostFolder + "/Tavro", "");
        fs::remove(dir_ + "/InterfaceTavro.reg");

        InterfaceConfig c;
        c.Path = "";  // empty: never usable
        EXPECT_TRUE(ResolveDataFilesBase(c, store_, fallbacks));
        EXPECT_EQ(c.Path, k.expected);
        EXPECT_TRUE(fs::is_directory(k.expected));
        platform::RegistryValue v;
        ASSERT_TRUE(platform::ReadRegistryValue("Path", v));  // saved as key 11
        EXPECT_EQ(v.text, k.expected);
    }
}

TEST_F(DataFoldersTest, BaseStaysWhenNothingIsUsable) {
    PutFile(dir_ + "/blocker", "");
    // Every fallback lies below a file.
    const DataFolderFallbacks fallbacks =
        DefaultDataFolderFallbacks(dir_ + "/blocker", dir_ + "/blocker/pdv");
    InterfaceConfig c;
    c.Path = dir_ + "/blocker/DataFiles/";
    EXPECT_FALSE(ResolveDataFilesBase(c, store_, fallbacks));
    EXPECT_EQ(c.Path, dir_ + "/blocker/DataFiles/");
    EXPECT_TRUE(platform::ReadAllRegistryValues().empty());
}

TEST_F(DataFoldersTest, BuildPathsCreatesThePrinterTree) {
    const std::string base = dir_ + "/DataFiles/";
    std::vector<std::string> log;
    DataFolderPaths p;
    EXPECT_EQ(
        BuildPaths(base, "BE0910SN0001  ", p, [&log](const std::string& l) { log.push_back(l); }),
        0);
    EXPECT_EQ(p.szDataFilesPath, base);
    EXPECT_EQ(p.szTempFilesTavroPath, base + "Temp/");
    EXPECT_EQ(p.szTavroPrinterPath, base + "BE0910SN0001/");
    EXPECT_EQ(p.szTempFilesTavroPrinterPath, base + "BE0910SN0001/Temp/");
    EXPECT_TRUE(fs::is_directory(p.szTempFilesTavroPrinterPath));
    EXPECT_TRUE(fs::is_directory(p.szTempFilesTavroPath));
    const std::vector<std::string> expected = {
        "EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTempFilesTavroPath), PARA O "
        "CAMINHO:",
        base + "Temp/",
        "EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTavroPrinterPath), PARA O "
        "CAMINHO:",
        base + "BE0910SN0001/",
        "EXECUTANDO A FUN\xC7\xC3O iCreatePath (pstTavroPaths->szTempFilesTavroPrinterPath), PARA "
        "O CAMINHO:",
        base + "BE0910SN0001/Temp/",
    };
    EXPECT_EQ(log, expected);
}

TEST_F(DataFoldersTest, BuildPathsStopsAtTheFirstFailure) {
    const std::string base = dir_ + "/DataFiles/";
    PutFile(base + "SN1", "");  // a file where the printer folder goes
    std::vector<std::string> log;
    DataFolderPaths p;
    EXPECT_EQ(BuildPaths(base, "SN1", p, [&log](const std::string& l) { log.push_back(l); }), 1);
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[4], "ERRO AO EXECUTAR A FUN\xC7\xC3O - FUN\xC7\xC3O ABORTADA");
    EXPECT_EQ(log[5], "1");
    EXPECT_TRUE(fs::is_directory(base + "Temp"));
}

TEST_F(DataFoldersTest, SerialNumbersThatWouldLeaveTheTreeAreRefused) {
    const std::string base = dir_ + "/DataFiles/";
    for (const char* serial : {"", "   ", "..", "../x", "SN/1", "SN 1", "SN\\1"}) {
        DataFolderPaths p;
        EXPECT_EQ(BuildPaths(base, serial, p), 1) << serial;
    }
    EXPECT_FALSE(fs::exists(base));
    DataFolderPaths p;
    EXPECT_EQ(BuildPaths(dir_ + "/" + std::string(1000, 'b') + "/", "SN1", p), 1);  // too long
}

// A base without the separator at its end is joined with one wherever it is used.
TEST_F(DataFoldersTest, BaseWithoutSeparatorIsJoinedWithOne) {
    const std::string base = dir_ + "/DataFiles";
    DataFolderPaths p;
    ASSERT_EQ(BuildPaths(base, "SN1", p), 0);
    EXPECT_EQ(p.szDataFilesPath, base + "/");
    EXPECT_EQ(p.szTempFilesTavroPrinterPath, base + "/SN1/Temp/");
    EXPECT_TRUE(fs::is_directory(p.szTempFilesTavroPath));
    std::string folder = "#";
    ASSERT_TRUE(ResolvePrinterFolder(folder, base, [](std::string& s) {
        s = "SN2";
        return 0;
    }));
    EXPECT_EQ(folder, base + "/SN2/");
    EXPECT_EQ(MakeDataFilePath(base, "x.txt", 0), base + "/x.txt");
}

TEST_F(DataFoldersTest, ConnectedPrinterSerialFailureIsReturned) {
    DataFolderPaths p;
    EXPECT_EQ(BuildPathsForConnectedPrinter(
                  dir_ + "/", [](std::string&) { return 7; }, p),
              7);
    EXPECT_EQ(BuildPathsForConnectedPrinter(dir_ + "/", SerialNumberFn{}, p), 1);
    EXPECT_EQ(BuildPathsForConnectedPrinter(
                  dir_ + "/",
                  [](std::string& s) {
                      s = "SN9";
                      return 0;
                  },
                  p),
              0);
    EXPECT_EQ(p.szTempFilesTavroPrinterPath, dir_ + "/SN9/Temp/");
}

TEST_F(DataFoldersTest, PrinterFolderResolvesOnceAndRetriesAfterAFailure) {
    int asked = 0;
    int result = 3;
    auto serial = [&](std::string& s) {
        ++asked;
        s = "SN5";
        return result;
    };
    std::string folder = "#";
    EXPECT_FALSE(ResolvePrinterFolder(folder, dir_ + "/", serial));
    EXPECT_EQ(folder, "#");
    result = 0;
    EXPECT_TRUE(ResolvePrinterFolder(folder, dir_ + "/", serial));
    EXPECT_EQ(folder, dir_ + "/SN5/");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(ResolvePrinterFolder(folder, dir_ + "/", serial));
    EXPECT_EQ(asked, 2);
}

TEST(MakeDataFilePath, AbsoluteNamesStayOthersAreCompleted) {
    struct Case {
        const char* name;
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/x.txt", 0, "/tmp/x.txt"},   {"/tmp/x.txt", 1, "/tmp/x.txt"},
        {"x.txt", 0, "/base/x.txt"},       {"x.txt", 1, "./x.txt"},
        {"ab/x.txt", 0, "/base/ab/x.txt"}, {"C:\\x.txt", 1, "./C:\\x.txt"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(MakeDataFilePath("/base/", k.name, k.mode), k.expected) << k.name;
    EXPECT_EQ(MakeDataFilePath("/base", "x.txt", 0), "/base/x.txt");
    EXPECT_EQ(MakeDataFilePath("/base/", std::string(1100, 'n'), 0), "");
}

}  // namespace
}  // namespace core
