// The library frame end to end: load, configuration, day log, call lines and aliases.

#include <algorithm>
#include <functional>
#include <regex>
#include <vector>

#include "library_fixture.h"

namespace e2e {
namespace {

const std::string kRule61(61, '=');

// The day file's lines without their "HH:MM:SS  " stamps.
std::vector<std::string> Unstamped(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    static const std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2}  ");
    while (std::getline(in, line)) out.push_back(std::regex_replace(line, stamp, ""));
    return out;
}

bool Contains(const std::vector<std::string>& lines, const std::string& wanted) {
    for (const auto& l : lines)
        if (l == wanted) return true;
    return false;
}

using LibraryFrame = LibraryFixture;

TEST_F(LibraryFrame, LoadAtLevelOneWritesBannerAndConfigurationThenUnloadLine) {
    WriteConfig(1);
    Load();
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    ASSERT_GE(lines.size(), 12u);
    // The file banner, then the load banner.
    EXPECT_EQ(lines[0], kRule61);
    EXPECT_EQ(lines[1], "Log Ativado - Biblioteca InterfaceTavro.dll ver 4.1.0");
    EXPECT_EQ(lines[2], kRule61);
    EXPECT_TRUE(lines[3].rfind("Arquivo criado em ", 0) == 0) << lines[3];
    EXPECT_EQ(lines[4], kRule61);
    EXPECT_EQ(lines[5], kRule61);
    EXPECT_EQ(lines[6], "Log Ativado (1) - Biblioteca InterfaceTavro.dll ver 4.1.0");
    EXPECT_EQ(lines[7], kRule61);
    EXPECT_EQ(lines[8], "XML Values");
    EXPECT_TRUE(Contains(lines, "                 Log: 1"));
    size_t n = lines.size();
    EXPECT_EQ(lines[n - 3], kRule61);
    EXPECT_EQ(lines[n - 2], "DLL descarregada com sucesso.");
    EXPECT_EQ(lines[n - 1], kRule61);
}

TEST_F(LibraryFrame, LoadAtLevelZeroCreatesTheDataFolderAndWritesNothing) {
    std::filesystem::remove_all(dataDir_);
    WriteConfig(0);
    Load();
    EXPECT_TRUE(std::filesystem::is_directory(dataDir_));
    char version[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_DLL)(version), 0);
    EXPECT_STREQ(version, "4.1.0");
    Unload();
    EXPECT_FALSE(std::filesystem::exists(DayFile()));
}

TEST_F(LibraryFrame, WithoutXmlTheRegistryStandInSuppliesAndReceivesTheValues) {
    WriteFile(dir_ / "InterfaceTavro.reg", "Log=dword:1\nPath=sz:" + dataDir_.string() + "/\n");
    Load();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_CAT52_Auto)(5), 0);
    Unload();
    std::string reg = ReadFile(dir_ / "InterfaceTavro.reg");
    EXPECT_NE(reg.find("CAT52="), std::string::npos);
    EXPECT_NE(reg.find("TrocaTabelaPgto="), std::string::npos);
    EXPECT_EQ(reg.find("BlockRegister"), std::string::npos);
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    EXPECT_TRUE(Contains(lines, "Register Values"));
    EXPECT_TRUE(Contains(lines, "HLI TAVRO_Config_Habilita_CAT52_Auto"));
    EXPECT_TRUE(Contains(lines, "HLI {\"5\"}"));
    EXPECT_TRUE(Contains(lines, "HLO {\"0\"}"));
}

TEST_F(LibraryFrame, EveryNameOfAnEntryPointReachesTheSameCode) {
    WriteConfig(1);
    Load();
    char a[16] = {}, b[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_DLL)(a), 0);
    ASSERT_EQ(Export<decltype(TAVRO_Obter_Versao_DLL)>("TAVRO_Get_DLL_Version")(b), 0);
    EXPECT_STREQ(a, b);
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    int names = 0;
    for (const auto& l : lines) names += l == "HLI TAVRO_Obter_Versao_DLL";
    EXPECT_EQ(names, 2);  // the log always shows the canonical name
    EXPECT_TRUE(Contains(lines, "HLO {\"0\", \"4.1.0\"}"));
    bool duration = false;
    for (const auto& l : lines)
        duration |= std::regex_match(l, std::regex("Exec: [0-9]+\\.[0-9]{3} seg"));
    EXPECT_TRUE(duration);
}

TEST_F(LibraryFrame, LevelTwoKeepsOnlyTheLinesOfFailedCalls) {
    WriteConfig(2);
    Load();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_DLL)(std::vector<char>(16).data()), 0);
    // A null path is a missing first argument: the call fails and its lines are kept.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Sys_Aguardar_Arquivo)(nullptr, 1, 0, 0), 1);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Sys_Aguardar_Arquivo)("/nonexistent", 1, 0, 1), 0);
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    EXPECT_FALSE(Contains(lines, "HLI TAVRO_Obter_Versao_DLL"));
    EXPECT_TRUE(Contains(lines, "HLI {\"(null)\", \"1\", \"F\", \"F\"}"));
    EXPECT_TRUE(Contains(lines, "HLO {\"1\"}"));
    EXPECT_FALSE(Contains(lines, "HLI {\"/nonexistent\", \"1\", \"F\", \"T\"}"));
    // The unload succeeds like a call: its lines go with the buffer.
    EXPECT_FALSE(Contains(lines, "DLL descarregada com sucesso."));
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / "temp.txt"));
}

// Runs that end cleanly, one after the other: none is reported as interrupted. (A buffer a
// killed process left is still carried over:
// Faults.LeftoverBufferOfAKilledProcessIsAppendedAtLoad.)
TEST_F(LibraryFrame, CleanRunsAtLevelTwoLeaveNothingForTheNextStart) {
    WriteConfig(2);
    for (int run = 0; run < 2; ++run) {
        Load();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_DLL)(std::vector<char>(16).data()), 0);
        Unload();
    }
    const std::string day = ReadFile(DayFile());
    EXPECT_EQ(day.find("interrompida"), std::string::npos) << day;
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / "temp.txt"));
    const std::vector<std::string> lines = Unstamped(day);
    EXPECT_EQ(std::count(lines.begin(), lines.end(),
                         "Log Ativado (2) - Biblioteca InterfaceTavro.dll ver 4.1.0"),
              2);
}

TEST_F(LibraryFrame, LogEntryPointChecksTheLevelAndStartsTheLog) {
    WriteConfig(0);
    Load();
    auto logFn = LOAD_EXPORT(TAVRO_Log);
    EXPECT_EQ(logFn("", 3), 1);
    EXPECT_FALSE(std::filesystem::exists(DayFile()));
    EXPECT_EQ(logFn("", 1), 0);
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    EXPECT_TRUE(Contains(lines, "Log Ativado (1) - Biblioteca InterfaceTavro.dll ver 4.1.0"));
    EXPECT_TRUE(Contains(lines, "DLL descarregada com sucesso."));
}

// Logging switched on only after load: the objects the log first needs then are newer than the
// process-wide InterfaceCore, and its unload line must still find them whole.
TEST_F(LibraryFrame, UnloadLineOfALogStartedAfterLoadGetsAWholeBanner) {
    WriteConfig(0);
    Load();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Log)("", 1), 0);
    // The unload line is then the first of a new day file, which starts with the banner.
    std::filesystem::remove(DayFile());
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], kRule61);
    EXPECT_EQ(lines[1], "Log Ativado - Biblioteca InterfaceTavro.dll ver 4.1.0");
    EXPECT_EQ(lines[2], kRule61);
    EXPECT_EQ(lines[4], kRule61);
    EXPECT_EQ(lines[5], kRule61);
    EXPECT_EQ(lines[6], "DLL descarregada com sucesso.");
    EXPECT_EQ(lines[7], kRule61);
}

// A value that is not in the registry leaves the caller's 1,025-byte buffer untouched; the result
// line shows the output empty, since the call never wrote it, and reads none of the buffer.
TEST_F(LibraryFrame, ResultLineOfAMissingRegistryValueShowsNothingOfTheBuffer) {
    WriteConfig(1);
    Load();
    // The filler beyond the buffer is a byte no log line holds otherwise (a letter could stand
    // in the temporary folder's random name that the configuration dump shows).
    std::vector<char> memory(4096, '~');
    memory.back() = '\0';
    std::fill(memory.begin(), memory.begin() + 1025, 'X');
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("NaoExiste", memory.data()), 1);
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    EXPECT_TRUE(Contains(lines, "HLO {\"1\", \"\"}"));
    for (const auto& l : lines) {
        EXPECT_EQ(l.find('~'), std::string::npos) << l.substr(0, 40);
        EXPECT_EQ(l.find("XXXX"), std::string::npos) << l.substr(0, 40);
    }
}

// A secret setting (the e-mail password, the seal mask; any case of the name) goes back to the
// application that asks for it, but the day log shows it masked: in the result line of a read,
// as text or as number, and in the argument line of a write.
TEST_F(LibraryFrame, SecretRegistryValuesReachTheCallerButTheLogShowsThemMasked) {
    const std::string mask = "0F1E2D3C4B5A69788796A5B4C3D2E1F00F1E2D3C";
    WriteFile(dir_ / "InterfaceTavro.reg",
              "Senha=sz:Segredo-Email-77\nJournalIntegrityMask=sz:" + mask + "\nSENHA2=dword:1\n");
    WriteConfig(1);
    Load();
    using GetValueEx = decltype(TAVRO_Obter_Valor_RegistroEX);
    auto getEx = LOAD_EXPORT(TAVRO_Obter_Valor_RegistroEX);
    char value[1100] = {};
    struct Case {
        std::function<int()> call;
        std::string returned;  // what the caller gets; "" for a write
        std::string secret;    // what the log must not hold
        std::string line;      // the masked line the log holds
    } cases[] = {
        {[&] { return getEx("Senha", value, 1); }, "Segredo-Email-77", "Segredo-Email",
         "HLO {\"0\", \"********\"}"},
        {[&] { return getEx("journalintegritymask", value, 1); }, mask, mask.substr(0, 12),
         "HLO {\"0\", \"********\"}"},
        {[&] {
             return Export<GetValueEx>("TAVRO_Get_Register_ValueEX")("JOURNALINTEGRITYMASK", value,
                                                                     4);
         },
         mask, mask.substr(8, 12), "HLO {\"0\", \"********\"}"},
        {[&] { return LOAD_EXPORT(TAVRO_Config_Valor_Registro)("Senha", "5512398"); }, "",
         "5512398", "HLI {\"Senha\", \"********\"}"},
        {[&] { return LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("sEnHa", value); }, "5512398",
         "5512398", "HLO {\"0\", \"********\"}"},
        {[&] {
             return LOAD_EXPORT(TAVRO_Config_Valor_Registro)("JournalIntegrityMask", "77441122");
         },
         "", "77441122", "HLI {\"JournalIntegrityMask\", \"********\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + " / " + c.secret);
        std::fill(std::begin(value), std::end(value), '\0');
        ASSERT_EQ(c.call(), 0);
        if (!c.returned.empty()) {
            EXPECT_EQ(std::string(value), c.returned);
        }
    }
    // A name that only begins like a secret's is no secret.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("SENHA2", value), 0);
    Unload();
    const std::string log = ReadFile(DayFile());
    const std::vector<std::string> lines = Unstamped(log);
    EXPECT_TRUE(Contains(lines, "HLO {\"0\", \"1\"}"));
    for (const Case& c : cases) {
        EXPECT_EQ(log.find(c.secret), std::string::npos) << c.secret;
        EXPECT_TRUE(Contains(lines, c.line)) << c.line;
    }
    // The writes reached the key all the same.
    const std::string reg = ReadFile(dir_ / "InterfaceTavro.reg");
    EXPECT_NE(reg.find("Senha=dword:5512398"), std::string::npos) << reg;
    EXPECT_NE(reg.find("JournalIntegrityMask=dword:77441122"), std::string::npos) << reg;
}

// A secret's name padded with blanks or tabs (on either side, in any case) is the
// secret's all the same: the log shows the value masked, as for the two private keys.
TEST_F(LibraryFrame, PaddedSecretNamesAreMaskedToo) {
    WriteConfig(1);
    Load();
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"Senha ", "731952"},
        {" Senha", "731953"},
        {"\tSENHA\t", "731954"},
        {" \t senha \t ", "731955"},
        {"  JournalIntegrityMask", "731956"},
        {"journalintegritymask\t", "731957"},
        {"EAD_ChavePrivada", "731958"},
        {" ds_chaveprivada ", "731959"},
    };
    char value[1100] = {};
    for (const auto& c : cases) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Valor_Registro)(c.name, c.value), 0) << c.value;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)(c.name, value), 0) << c.value;
    }
    // Padding makes no other name a secret.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Valor_Registro)(" Senha2 ", "731960"), 0);
    Unload();
    const std::string log = ReadFile(DayFile());
    for (const auto& c : cases) EXPECT_EQ(log.find(c.value), std::string::npos) << c.value;
    const std::vector<std::string> lines = Unstamped(log);
    EXPECT_TRUE(Contains(lines, "HLI {\"Senha \", \"********\"}")) << log;
    EXPECT_TRUE(Contains(lines, "HLI {\"\\tSENHA\\t\", \"********\"}")) << log;
    EXPECT_TRUE(Contains(lines, "HLI {\" Senha2 \", \"731960\"}")) << log;
}

// A registry file far past a key's size is neither parsed nor replaced: a value read is missing
// and a value set does not reach it, and the day log says why beside each call.
TEST_F(LibraryFrame, OversizedRegistryFileIsSaidSoInTheDayLogAndLeftAlone) {
    const std::string content = "Balcao=dword:12\n#" + std::string(2 << 20, 'p') + "\n";
    WriteFile(dir_ / "InterfaceTavro.reg", content);
    WriteConfig(1);
    Load();
    char value[1100] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("Balcao", value), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Valor_Registro)("Balcao", "13"), 0);
    Unload();
    EXPECT_TRUE(ReadFile(dir_ / "InterfaceTavro.reg") == content);
    int said = 0;
    for (const std::string& line : Unstamped(ReadFile(DayFile())))
        said += line.rfind(
                    "ERRO: arquivo do registro com mais de 1048576 bytes, nao lido nem "
                    "gravado (",
                    0) == 0;
    EXPECT_EQ(said, 2);
}

// Each call's own lines, exactly as the log shows them (durations reduced to "Exec").
TEST_F(LibraryFrame, EachEntryPointWritesItsOwnLines) {
    WriteConfig(1);
    Load();
    // Other names are typed by their entry point's declaration.
    using GetValueEx = decltype(TAVRO_Obter_Valor_RegistroEX);
    using SetWindowHandle = decltype(TAVRO_Sys_Informar_Handle_Janela);
    using EnableCmc7Emulation = decltype(TAVRO_Config_Habilita_Emula_CMC7);
    auto mark = LOAD_EXPORT(TAVRO_LogLine);
    char value[1100] = {};
    int window = 0;
    struct Case {
        std::function<int()> call;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {[&] { return LOAD_EXPORT(TAVRO_Controle_Papel)(2); },
         0,
         {"HLI TAVRO_Controle_Papel", "HLI {\"2\"}", "HLO {\"0\"}"}},  // no duration line
        {[&] { return LOAD_EXPORT(TAVRO_Config_Habilita_EAD)(5); },
         0,
         {"HLI TAVRO_Config_Habilita_EAD", "HLI {\"T\"}", "HLO {\"0\"}", "Exec"}},
        {[&] { return LOAD_EXPORT(TAVRO_Config_Valor_Registro)("Balcao", "12"); },
         0,
         {"HLI TAVRO_Config_Valor_Registro", "HLI {\"Balcao\", \"12\"}", "HLO {\"0\"}", "Exec"}},
        {[&] { return Export<GetValueEx>("TAVRO_Get_Register_ValueEX")("Balcao", value, 2); },
         0,
         {"HLI TAVRO_Obter_Valor_Registro", "HLI {\"Balcao\", \"2\"}", "HLO {\"0\", \"12\"}",
          "Exec"}},
        {[&] { return Export<SetWindowHandle>("TAVRO_Set_Window_Handle")(&window); },
         0,
         {"HLI TAVRO_Sys_Informar_Handle_Janela", "HLO {}", "Exec"}},
        {[&] { return Export<EnableCmc7Emulation>("TAVROConfigHabilitaEmulaCMC7")(1); },
         0,
         {"HLI TAVRO_Config_Habilita_Emula_CMC7", "HLI {\"1\"}", "HLO {\"0\"}"}},
        {[&] { return LOAD_EXPORT(TAVRO_Sys_Bloquear_Entradas)(1); },
         1,
         {"HLI TAVRO_Sys_Bloquear_Entradas", "HLI {\"T\"}", "HLO {\"1\"}", "Exec"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        mark(("--case " + std::to_string(i)).c_str());
        EXPECT_EQ(cases[i].call(), cases[i].result) << "case " << i;
    }
    mark("--end");
    Unload();
    std::vector<std::string> lines = Unstamped(ReadFile(DayFile()));
    for (size_t i = 0; i < std::size(cases); ++i) {
        auto from = std::find(lines.begin(), lines.end(), "--case " + std::to_string(i));
        ASSERT_NE(from, lines.end());
        std::vector<std::string> got;
        for (auto it = from + 1; it != lines.end() && it->rfind("--", 0) != 0; ++it)
            got.push_back(it->rfind("Exec: ", 0) == 0 ? "Exec" : *it);
        EXPECT_EQ(got, cases[i].lines) << "case " << i;
    }
}

TEST_F(LibraryFrame, StartingTheLogArchivesTheOtherDaysFiles) {
    // A file of another day of the month, as yesterday's log would be.
    time_t t = time(nullptr);
    tm parts{};
    localtime_r(&t, &parts);
    char other[32];
    snprintf(other, sizeof other, "tvlog_%02d", parts.tm_mday % 28 + 1);
    const std::string content = "10:00:00  HLI TAVRO_Obter_Versao_DLL\n";
    WriteFile(dataDir_ / (std::string(other) + ".txt"), content);
    WriteConfig(1);
    Load();
    Unload();
    const std::filesystem::path zip = dataDir_ / (std::string(other) + ".zip");
    ASSERT_TRUE(std::filesystem::exists(zip));
    EXPECT_FALSE(std::filesystem::exists(dataDir_ / (std::string(other) + ".txt")));
    // Other tools read the archive: Python's zipfile and unzip.
    const std::string check =
        "python3 -c \"import sys,zipfile; z=zipfile.ZipFile(sys.argv[1]); "
        "assert z.testzip() is None; assert z.namelist()==[sys.argv[2]]; "
        "sys.stdout.write(z.read(sys.argv[2]).decode())\" '" +
        zip.string() + "' " + other + ".txt > '" + (dir_ / "unpacked.txt").string() + "'";
    ASSERT_EQ(system(check.c_str()), 0);
    EXPECT_EQ(ReadFile(dir_ / "unpacked.txt"), content);
    if (system("command -v unzip >/dev/null 2>&1") == 0) {
        EXPECT_EQ(system(("unzip -tq '" + zip.string() + "' >/dev/null").c_str()), 0);
    }
}

}  // namespace
}  // namespace e2e
