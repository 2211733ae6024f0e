// Mended faults of the library frame, seen through the exported functions: file waits, the
// configured data folder, the day log's leftovers and archives, log folders, registry names and
// failed saves.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <vector>

#include "library_fixture.h"

extern char** environ;

namespace e2e {
namespace {

using IntFn = int(int);
using WaitFn = int(const char*, int, int, int);
using LogFn = int(const char*, int);
using TextFn = int(const char*);
using SetRegFn = int(const char*, const char*);
using GetRegFn = int(const char*, char*);
using VersionFn = int(char*);

namespace fs = std::filesystem;

// ---- a host program in a folder of the test's own
// The library writes its configuration file only in its host program's folder. A test that
// watches that file runs a scenario in a child process whose executable (this test program, under
// another name) lies in the test's folder.

constexpr char kScenarioVariable[] = "TAVRO_E2E_HOSTED_SCENARIO";

int RunScenario(const std::string& name) {
    void* lib = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return 2;
    int rc = 0;
    if (name == "cat52-on") {
        auto* fn = reinterpret_cast<IntFn*>(dlsym(lib, "TAVRO_Config_Habilita_CAT52_Auto"));
        rc = (fn != nullptr && fn(1) == 0) ? 0 : 3;
    } else {
        rc = 4;
    }
    dlclose(lib);
    return rc;
}

// Runs before the tests: the child process plays its scenario and ends there.
[[maybe_unused]] const bool kHostedChild = [] {
    const char* scenario = getenv(kScenarioVariable);
    if (scenario == nullptr) return false;
    _exit(RunScenario(scenario));
}();

class Faults : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        hostDir_ = dir_ / "host";
    }

    // The exit status of the scenario run by a host program in hostDir_.
    int RunHosted(const std::string& scenario) {
        fs::create_directories(hostDir_);
        const fs::path program = hostDir_ / "pdv";
        std::error_code ec;
        fs::create_hard_link(fs::read_symlink("/proc/self/exe"), program, ec);
        if (ec) fs::copy_file(fs::read_symlink("/proc/self/exe"), program);
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        env.push_back(std::string(kScenarioVariable) + "=" + scenario);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
        int status = 0;
        if (waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void WriteHostConfig(const std::string& fiscal) {
        fs::create_directories(hostDir_);
        WriteFile(
            hostDir_ / "InterfaceTavro.xml",
            "<?xml version=\"1.0\"?>\n<TAVRO>\n  <FISCAL>\n" + fiscal + "  </FISCAL>\n</TAVRO>\n");
    }

    fs::path hostDir_;
};

// ---- TAVRO_Sys_Aguardar_Arquivo

TEST_F(Faults, WaitForFileHonoursItsTimeLimitBeforeLooking) {
    WriteConfig(0);
    Load();
    auto wait = Export<WaitFn>("TAVRO_Sys_Aguardar_Arquivo");
    const std::string present = (dir_ / "pronto.txt").string();
    WriteFile(present, "x");
    EXPECT_EQ(wait(present.c_str(), 0, 0, 0), 1) << "no time left: a time-out without looking";
    EXPECT_EQ(wait(present.c_str(), 2, 0, 0), 0);
    EXPECT_EQ(wait((dir_ / "ausente.txt").c_str(), 1, 0, 0), 1);
    EXPECT_EQ(wait((dir_ / "ausente.txt").c_str(), 0, 0, 1), 0) << "skip still answers at once";
}

// ---- the configured data folder

TEST_F(Faults, ConfiguredPathIsWrittenBackAsTheUserWroteIt) {
    const std::string fiscal =
        "    <Version>100</Version>\n    <CAT52>0</CAT52>\n    <Log>1</Log>\n"
        "    <Path>" +
        dataDir_.string() + "</Path>\n";
    WriteHostConfig(fiscal);
    ASSERT_EQ(RunHosted("cat52-on"), 0);
    std::string expected = fiscal;
    expected.replace(expected.find("<CAT52>0"), 8, "<CAT52>1");
    EXPECT_EQ(
        ReadFile(hostDir_ / "InterfaceTavro.xml"),
        "<?xml version=\"1.0\"?>\n<TAVRO>\n  <FISCAL>\n" + expected + "  </FISCAL>\n</TAVRO>\n");
    // The folder without its separator still holds the day log.
    EXPECT_NE(ReadFile(DayFile()).find("HLI TAVRO_Config_Habilita_CAT52_Auto"), std::string::npos);
}

// ---- the day log

TEST_F(Faults, LeftoverBufferOfAKilledProcessIsAppendedAtLoad) {
    WriteConfig(2);
    WriteFile(dataDir_ / "temp.txt", "23:59:58  HLI TAVRO_Chamada_Interrompida\n23:59:59  LLO\n");
    Load();
    char version[16] = {};
    ASSERT_EQ(Export<VersionFn>("TAVRO_Obter_Versao_DLL")(version), 0);  // a call that succeeds
    Unload();
    const std::string day = ReadFile(DayFile());
    const size_t marker = day.find(
        "  Linhas de temp.txt deixadas por uma execucao interrompida:\n"
        "23:59:58  HLI TAVRO_Chamada_Interrompida\n23:59:59  LLO\n");
    ASSERT_NE(marker, std::string::npos) << day;
    EXPECT_LT(marker, day.find("Log Ativado (2)"));
}

TEST_F(Faults, StartingTheLogRemovesPartialArchivesOfAKilledRotation) {
    const std::string today = DayFile().filename().string().substr(6, 2);
    const std::string other = today == "01" ? "02" : "01";
    const std::vector<std::string> partial = {"tvlog_" + other + ".zip.part",
                                              "tvlog_" + other + ".zip.part.q1w2e3"};
    const std::vector<std::string> foreign = {"tvlog_" + other + ".zip.part.bak", "meu.zip.part"};
    for (const auto& name : partial) WriteFile(dataDir_ / name, "partial");
    for (const auto& name : foreign) WriteFile(dataDir_ / name, "user");
    WriteConfig(1);
    Load();
    Unload();
    for (const auto& name : partial) EXPECT_FALSE(fs::exists(dataDir_ / name)) << name;
    for (const auto& name : foreign) EXPECT_EQ(ReadFile(dataDir_ / name), "user") << name;
}

// ---- log folders

TEST_F(Faults, LogFolderLongerThanItsFieldIsRefusedAndNothingChanges) {
    WriteConfig(1);
    Load();
    std::string longFolder = "/tmp/";
    while (longFolder.size() < 1024) longFolder += "x";
    EXPECT_EQ(Export<LogFn>("TAVRO_Log")(longFolder.c_str(), 2), 1);
    ASSERT_EQ(Export<TextFn>("TAVRO_LogLine")("depois da recusa"), 0);
    Unload();
    const std::string day = ReadFile(DayFile());
    EXPECT_NE(day.find("pasta de log com mais de 1023 caracteres recusada"), std::string::npos);
    EXPECT_NE(day.find("  depois da recusa\n"), std::string::npos) << "still level 1, same folder";
    EXPECT_NE(ReadFile(dir_ / "InterfaceTavro.xml").find("<Log>1</Log>"), std::string::npos);
}

TEST_F(Faults, OcxLogWithoutAUsableFolderKeepsLoggingWhereItWas) {
    WriteConfig(1);
    Load();
    auto ocxLog = Export<LogFn>("TAVRO_OCX_Log");
    auto line = Export<TextFn>("TAVRO_LogLine");
    EXPECT_EQ(ocxLog(nullptr, 1), 0);
    ASSERT_EQ(line("depois de uma pasta nula"), 0);
    EXPECT_EQ(ocxLog((dir_ / "nao" / "existe").c_str(), 1), 0);
    ASSERT_EQ(line("depois de uma pasta inexistente"), 0);
    Unload();
    const std::string day = ReadFile(DayFile());
    EXPECT_NE(day.find("  depois de uma pasta nula\n"), std::string::npos);
    EXPECT_NE(day.find("  depois de uma pasta inexistente\n"), std::string::npos);
}

// ---- the registry stand-in

TEST_F(Faults, RegistryNamesLikeCommentsReadBackWithoutPilingUp) {
    WriteConfig(0);
    Load();
    auto set = Export<SetRegFn>("TAVRO_Config_Valor_Registro");
    auto get = Export<GetRegFn>("TAVRO_Obter_Valor_Registro");
    for (const char* value : {"11", "12"}) {
        ASSERT_EQ(set("#Caixa", value), 0);
        ASSERT_EQ(set(";Caixa", value), 0);
    }
    std::vector<char> out(1025);
    ASSERT_EQ(get("#Caixa", out.data()), 0);
    EXPECT_STREQ(out.data(), "12");
    ASSERT_EQ(get(";Caixa", out.data()), 0);
    EXPECT_STREQ(out.data(), "12");
    Unload();
    const std::string reg = ReadFile(dir_ / "InterfaceTavro.reg");
    EXPECT_EQ(reg, "\\#Caixa=dword:12\n\\;Caixa=dword:12\n");
}

TEST_F(Faults, FailedSaveOfASettingIsLogged) {
    // No configuration file: the registry stand-in is the store, and its name is as long as a
    // name can be, so no work file can be made beside it and no write can reach it.
    const fs::path registry = dir_ / std::string(250, 'r');
    registryEnv_.emplace("TAVRO_REGISTRY_FILE", registry.string());
    WriteFile(registry, "Log=dword:1\nPath=sz:" + dataDir_.string() + "\n");
    Load();
    EXPECT_EQ(Export<IntFn>("TAVRO_Config_Habilita_CAT52_Auto")(1), 0);
    Unload();
    const std::string day = ReadFile(DayFile());
    EXPECT_NE(day.find("Valores ausentes do registro nao gravados"), std::string::npos) << day;
    EXPECT_NE(day.find("ERRO: configuracao CAT52 nao gravada"), std::string::npos) << day;
    EXPECT_EQ(ReadFile(registry), "Log=dword:1\nPath=sz:" + dataDir_.string() + "\n");
}

}  // namespace
}  // namespace e2e
