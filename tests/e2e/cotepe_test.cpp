// The COTEPE file's entry points through the exported names: splitting a file into its days (no
// printer needed) and renaming the file a data-file run wrote after the printer's serial number
// and clock.

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/library_fixture.h"
#include "e2e/printer_session.h"
#include "support/cotepe_fixture.h"
#include "taxfiles/cotepe_layout.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace e2e {
namespace {

using taxfiles::testing::Field;
using taxfiles::testing::ReadRecords;
using taxfiles::testing::RecordsOfType;
using testsupport::CotepeDay;
using testsupport::CotepeFixture;

std::vector<CotepeDay> TwoDays(const std::string& first, const std::string& second) {
    return {{12, 20, first, {15, 16}, 14, 0}, {13, 30, second, {25}, 0, 26}};
}

// Every record at its layout's width, no EAD line.
void ExpectWidths(const std::vector<std::string>& records, const std::string& name) {
    for (const std::string& r : records) {
        ASSERT_GE(r.size(), 3u) << name;
        ASSERT_NE(r.substr(1, 2), "AD") << name << ": an EAD line in a part";
        EXPECT_EQ(r.size(), taxfiles::CotepeRecordWidth(std::stoi(r.substr(1, 2))))
            << name << ": " << r;
    }
}

class CotepeBreakerExports : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        WriteConfig(1);
        Load();
    }
    std::string In(const std::string& name) const { return (dir_ / name).string(); }
    bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
    CotepeFixture fixture;
};

// Both plain entry points under each of their names: one part per reduction Z, named after the
// input, each holding its own day's documents after a rebuilt E01; a fiscal-memory file refused.
TEST_F(CotepeBreakerExports, SplitsADetailTapeFileUnderEveryPlainName) {
    using SplitFn = decltype(TAVRO_Separar_AtoCOTEPE);
    for (const char* name : {"TAVRO_Separar_AtoCOTEPE", "TAVRO_AtoCOTEPE_Breaker",
                             "TAVRO_Obter_AtoCOTEPE_Separado", "TAVRO_Get_AtoCOTEPE_Breaked"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove(dir_ / "ato._0012.txt");
        std::filesystem::remove(dir_ / "ato._0013.txt");
        WriteFile(dir_ / "ato.txt", fixture.File("MFD", TwoDays("20261201", "20261202"), {35}));
        ASSERT_EQ(Export<SplitFn>(name)(In("ato.txt").c_str()), 0);

        const std::vector<std::string> day12 = ReadRecords(In("ato._0012.txt"));
        const std::vector<std::string> day13 = ReadRecords(In("ato._0013.txt"));
        ExpectWidths(day12, "ato._0012.txt");
        ExpectWidths(day13, "ato._0013.txt");
        ASSERT_GE(day12.size(), 2u);
        ASSERT_GE(day13.size(), 2u);
        EXPECT_EQ(Field(day12[0], 116, 143),
                  "000012000012"
                  "2026120120261201");
        EXPECT_EQ(Field(day13[0], 116, 143),
                  "000013000013"
                  "2026120220261202");
        auto coosOf = [](const std::vector<std::string>& records, const char* type) {
            std::vector<std::string> coos;
            for (const std::string& r : RecordsOfType(records, type)) {
                coos.push_back(std::string(type) == "E14" ? Field(r, 53, 58) : Field(r, 47, 52));
            }
            return coos;
        };
        EXPECT_EQ(coosOf(day12, "E14"), (std::vector<std::string>{"000015", "000016"}));
        EXPECT_EQ(coosOf(day13, "E14"), (std::vector<std::string>{"000025"}));
        EXPECT_EQ(coosOf(day12, "E16"), (std::vector<std::string>{"000014", "000020"}));
        EXPECT_EQ(coosOf(day13, "E19"), (std::vector<std::string>{"000026"}));
        // Day 12 has no non-fiscal document: a blank E19 stands for it.
        EXPECT_EQ(coosOf(day12, "E19"), (std::vector<std::string>{"000000"}));
        EXPECT_EQ(coosOf(day13, "E21"), (std::vector<std::string>{"000025", "000026"}));
        EXPECT_FALSE(Exists("ato._0035.txt"));
    }
    WriteFile(dir_ / "mf.txt", fixture.File("MF ", TwoDays("20261201", "20261202")));
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Separar_AtoCOTEPE)(In("mf.txt").c_str()), 1);
    EXPECT_FALSE(Exists("mf._0012.txt"));
}

// A relative path: the parts go beside the input, named after the path given.
TEST_F(CotepeBreakerExports, RelativePathPutsThePartsBesideTheInput) {
    std::filesystem::create_directories(dir_ / "sub");
    WriteFile(dir_ / "sub" / "ato.txt", fixture.File("TDM", TwoDays("20261201", "20261202")));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_AtoCOTEPE_Separado)("sub/ato.txt"), 0);
    EXPECT_TRUE(Exists("sub/ato._0012.txt"));
    EXPECT_TRUE(Exists("sub/ato._0013.txt"));
}

// The naming entry points under each of their names: a TDM file's parts are named "TV0", the
// serial's last five characters and the day, a second of that day "_01"; with naming on, "MF "
// and "MFD" files are refused; with it off, parts are named after the input.
TEST_F(CotepeBreakerExports, NamesPartsInTheCotepeMannerUnderEveryNamingName) {
    using NamingFn = decltype(TAVRO_Obter_AtoCOTEPE_SeparadoEX);
    const std::vector<CotepeDay> sameDay = {{7, 20, "20261231", {15}, 0, 0},
                                            {8, 30, "20261231", {25}, 0, 0}};
    WriteFile(dir_ / "tdm.txt", fixture.File("TDM", sameDay));
    WriteFile(dir_ / "mfd.txt", fixture.File("MFD", sameDay));
    WriteFile(dir_ / "mf.txt", fixture.File("MF ", sameDay));
    for (const char* name : {"TAVRO_Obter_AtoCOTEPE_Separado_EX", "TAVRO_Get_AtoCOTEPE_Breaked_EX",
                             "TAVRO_ObterAtoCOTEPESeparadoEX", "TAVRO_Obter_AtoCOTEPE_SeparadoEX",
                             "TAVRO_Get_AtoCOTEPE_BreakedEX"}) {
        SCOPED_TRACE(name);
        NamingFn* split = Export<NamingFn>(name);
        for (const char* part : {"TV000902.VCQ", "TV000902.VCQ_01", "TV000902.VCQ_02"}) {
            std::filesystem::remove(dir_ / part);
        }
        // A fresh library: the name memory lives as long as the process's library.
        ASSERT_EQ(split(In("tdm.txt").c_str(), 1), 0);
        EXPECT_TRUE(Exists("TV000902.VCQ"));
        EXPECT_TRUE(Exists("TV000902.VCQ_01"));
        const std::vector<std::string> second = ReadRecords(In("TV000902.VCQ_01"));
        ExpectWidths(second, "TV000902.VCQ_01");
        const std::vector<std::string> e12 = RecordsOfType(second, "E12");
        ASSERT_EQ(e12.size(), 1u);
        EXPECT_EQ(Field(e12[0], 47, 52), "000008");
        EXPECT_EQ(split(In("mfd.txt").c_str(), 1), 1);
        EXPECT_EQ(split(In("mf.txt").c_str(), 5), 1);
        ASSERT_EQ(split(In("mfd.txt").c_str(), 0), 0);
        EXPECT_TRUE(Exists("mfd._0008.txt"));
        Unload();
        Load();
    }
}

// The day log: the _EX entry point logs under its own logged name and only the file's name; a
// refusal says why.
TEST_F(CotepeBreakerExports, LogsTheCallAndWhyASplitWasRefused) {
    WriteFile(dir_ / "mf.txt", fixture.File("MF ", TwoDays("20261201", "20261202")));
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_AtoCOTEPE_Separado_EX)(In("mf.txt").c_str(), 1), 1);
    const std::string log = ReadFile(DayFile());
    EXPECT_NE(log.find("HLI TAVRO_Separar_AtoCOTEPE_EX"), std::string::npos) << log;
    EXPECT_NE(log.find("HLI {\"" + In("mf.txt") + "\"}"), std::string::npos) << log;
    EXPECT_NE(log.find("COTEPE file not split: a fiscal-memory (MF) file is not split"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("HLO {\"1\"}"), std::string::npos) << log;
}

// The printer's clock on 31 December 2026.
class CotepeRename : public PrinterSession {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterSession::EmulatorSetup();
        std::tm target{};
        target.tm_year = 2026 - 1900;
        target.tm_mon = 11;
        target.tm_mday = 31;
        target.tm_hour = 12;
        target.tm_isdst = -1;
        o.state["clock_offset_s"] =
            std::to_string(static_cast<long>(std::mktime(&target) - std::time(nullptr)));
        return o;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
};

// Style 1: "TV0", the serial number's last five characters, then day, month and year as one
// character each (31/12/2026 gives ".VCQ"); style 0: the memory kind's tag, the last six, the
// clock's date and time. Any other style, a missing file or a name already taken: 1.
TEST_F(CotepeRename, RenamesTheFileAfterTheSerialNumberAndClock) {
    using RenameFn = decltype(TAVRO_Config_Renomeia_Ato_Cotepe);
    for (const char* name :
         {"TAVRO_Config_Renomeia_Ato_Cotepe", "TAVRO_Config_Rename_Ato_Cotepe"}) {
        SCOPED_TRACE(name);
        RenameFn* rename = Export<RenameFn>(name);
        std::filesystem::remove(Path("TV001234.VCQ"));
        WriteFile(Path("run_CTP.txt"), "content");
        ASSERT_EQ(rename(Path("run").c_str(), 3, 1), 0);
        EXPECT_EQ(ReadFile(Path("TV001234.VCQ")), "content");
        EXPECT_FALSE(Exists("run_CTP.txt"));

        // A second file of the same day does not replace the first.
        WriteFile(Path("run_CTP.txt"), "second");
        EXPECT_EQ(rename(Path("run").c_str(), 3, 1), 1);
        EXPECT_EQ(ReadFile(Path("TV001234.VCQ")), "content");

        EXPECT_EQ(rename(Path("run").c_str(), 3, 2), 1);
        EXPECT_TRUE(Exists("run_CTP.txt"));
        EXPECT_EQ(rename(Path("missing").c_str(), 3, 1), 1);

        ASSERT_EQ(rename(Path("run").c_str(), 3, 0), 0);
        EXPECT_FALSE(Exists("run_CTP.txt"));
        bool found = false;
        for (const auto& entry : std::filesystem::directory_iterator(workDir())) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("TDM001234_20261231_", 0) == 0 && file.size() == 29 &&
                file.substr(25) == ".txt") {
                found = true;
                EXPECT_EQ(ReadFile(entry.path()), "second");
                std::filesystem::remove(entry.path());
            }
        }
        EXPECT_TRUE(found);
    }
}

}  // namespace
}  // namespace e2e
