#include "session/interface_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data_folders.h"
#include "platform/clock.h"
#include "platform/host.h"

namespace session {
namespace {

using namespace core;

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// A temporary working folder holding the configuration file, with the fake clock installed.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tavro-core-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        data_ = dir_ / "DataFiles";
        fs::create_directories(data_);
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);
        setenv("TAVRO_REGISTRY_FILE", (dir_ / "reg.txt").c_str(), 1);
        platform::SetHostExecutablePathForTest((dir_ / "host" / "pos.exe").string());
        SetFixedFolderRootForTest((dir_ / "root").string());
        clock_.now = {2026, 3, 9, 14, 30, 0, 0, 1};
        platform::SetClock(&clock_);
    }

    void TearDown() override {
        platform::SetClock(nullptr);
        platform::SetHostExecutablePathForTest("");
        SetFixedFolderRootForTest("");
        fs::current_path(oldCwd_);
        fs::remove_all(dir_);
    }

    void Config(int log, const std::string& extra = "") {
        WriteAll(dir_ / "InterfaceTavro.xml", "<TAVRO><FISCAL><Version>100</Version><Log>" + std::to_string(log) +
                                                  "</Log><Path>" + data_.string() + "/</Path>" + extra +
                                                  "</FISCAL></TAVRO>");
    }

    // The session's surroundings: the test's clock.
    Environment Env() { return Environment{&clock_, {}, {}, {}, {}}; }

    std::string DayFile() const { return ReadAll(data_ / "tvlog_09.txt"); }

    // A printer whose serial number, automatic-Z mode and command log are known.
    PrinterHooks Printer(const std::string& serial) {
        PrinterHooks h;
        h.readSerialNumber = [this, serial](std::string& out) {
            ++serialReads_;
            out = serial;
            return 0;
        };
        h.configureLineSpacing = [this](const std::string& s) {
            spacing_.push_back(s);
            return 0;
        };
        h.getAutoReductionZMode = [](int& mode) {
            mode = 1;
            return 0;
        };
        h.configureAutoReductionZ = [this](int mode) {
            autoZ_.push_back(mode);
            return 0;
        };
        h.cancelNonFiscalReceipt = [this] { return cancelResult_; };
        return h;
    }

    platform::FakeClock clock_;
    fs::path dir_, data_, oldCwd_;
    int serialReads_ = 0;
    int cancelResult_ = 0;
    std::vector<std::string> spacing_;
    std::vector<int> autoZ_;
};

TEST_F(CoreTest, DurationLineCountsWholeSecondsAndMilliseconds) {
    Config(1);
    InterfaceCore core(Env());
    clock_.tick = 0xFFFFF000u;  // the tick wraps during the call
    core.BeginCall(0);
    clock_.tick += 61005;
    core.EndCall(0);
    EXPECT_NE(DayFile().find("  Exec: 61.005 seg\n"), std::string::npos);
}

TEST_F(CoreTest, CallWithoutPrinterTouchesNoPrinterStep) {
    Config(0);
    InterfaceCore core(Env(), Printer("BE0905SC5605000000"));
    EXPECT_EQ(core.BeginCall(0), 0);
    EXPECT_EQ(serialReads_, 0);
    EXPECT_EQ(core.firstCallDetectionPending, 1);
}

TEST_F(CoreTest, FirstPrinterCallClassifiesOnceAndAdaptsTheLibrary) {
    struct Case {
        const char* serial;
        int flagTV;
        int generationClass;
        int limit;
        std::vector<std::string> spacing;
        std::vector<int> autoZ;
    } cases[] = {
        {"BE0505SC0000000001", 1, 2, 3000, {}, {}},          // class 2: nothing is sent
        {"BE0905SC0000000001", 1, 3, 3500, {"36"}, {0}},     // automatic Z differs: set off
        {"BE1105SC0000000001", 3, 4, 3650, {"40"}, {0}},
        {"BE1105SC0000000001", 4, 4, 3650, {}, {0}},         // FlagTV 4: no spacing command
        {"BEXX05SC0000000001", 0, 3, 3500, {"30"}, {0}},     // not a number: class 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        Config(0, "<FlagTV>" + std::to_string(c.flagTV) + "</FlagTV>");
        spacing_.clear();
        autoZ_.clear();
        InterfaceCore core(Env(), Printer(c.serial));
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(core.generationClass, c.generationClass);
        EXPECT_EQ(core.generationClassLimit, c.limit);
        EXPECT_EQ(spacing_, c.spacing);
        EXPECT_EQ(autoZ_, c.autoZ);
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(spacing_, c.spacing);  // once per load
    }
}

// The printer's automatic Z follows the configuration: a printer that reduces automatically while
// the configuration says so is left alone, and one that does not is switched on.
TEST_F(CoreTest, FirstPrinterCallAlignsAutomaticZWithTheConfiguration) {
    struct Case {
        int configured;
        int printerMode;
        std::vector<int> autoZ;
    } cases[] = {{1, 1, {}}, {1, 0, {1}}, {0, 1, {0}}, {0, 0, {}}};
    for (const Case& c : cases) {
        Config(0, "<RZ_Automatica>" + std::to_string(c.configured) + "</RZ_Automatica>");
        autoZ_.clear();
        PrinterHooks h = Printer("BE0905SC0000000001");
        h.getAutoReductionZMode = [&c](int& mode) {
            mode = c.printerMode;
            return 0;
        };
        InterfaceCore core(Env(), h);
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(autoZ_, c.autoZ) << c.configured << "/" << c.printerMode;
    }
}

TEST_F(CoreTest, InterruptedOperationIsSettledOnTheFirstPrinterCall) {
    Config(0);
    fs::create_directories(data_ / "BE0505SC0000000001");
    const fs::path marker = data_ / "BE0505SC0000000001" / "process.txt";

    WriteAll(marker, "1");
    cancelResult_ = 1;  // the cancellation fails: the marker stays and is tried again
    {
        InterfaceCore core(Env(), Printer("BE0505SC0000000001"));
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_TRUE(fs::exists(marker));
        EXPECT_EQ(core.PendingProcessKind(), 1);
        cancelResult_ = 0;
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(core.PendingProcessKind(), 0);
    }

    WriteAll(marker, "9");  // not a kind: nothing pending, the file stays
    InterfaceCore core(Env(), Printer("BE0505SC0000000001"));
    ASSERT_EQ(core.BeginCall(1), 0);
    EXPECT_EQ(core.PendingProcessKind(), 0);
    EXPECT_TRUE(fs::exists(marker));
}

// Without a readable serial number there is no per-printer folder: no marker is written, and no
// kind may stay pending either, since nothing could ever delete it and every later printer call
// would cancel the non-fiscal receipt again.
TEST_F(CoreTest, MarkerWithoutAPrinterFolderLeavesNothingPending) {
    Config(0);
    PrinterHooks h = Printer("S1");
    h.readSerialNumber = [](std::string&) { return 1; };
    int cancels = 0;
    h.cancelNonFiscalReceipt = [&cancels] {
        ++cancels;
        return 0;
    };
    InterfaceCore core(Env(), h);
    core.WriteProcessMarker(1, "");
    EXPECT_EQ(core.PendingProcessKind(), 0);
    ASSERT_EQ(core.BeginCall(1), 0);
    ASSERT_EQ(core.BeginCall(1), 0);
    EXPECT_EQ(cancels, 0);
}

TEST_F(CoreTest, MarkerOfKindThreePrintsItsText) {
    Config(0);
    fs::create_directories(data_ / "S1");
    WriteAll(data_ / "S1" / "process.txt", std::string("3") + "linha \xE7");
    PrinterHooks h = Printer("S1");
    std::string printed = "unset";
    h.printNonFiscalText = [&](const std::string& t) {
        printed = t;
        return 0;
    };
    InterfaceCore core(Env(), h);
    ASSERT_EQ(core.BeginCall(1), 0);
    EXPECT_EQ(printed, "linha \xE7");
    EXPECT_FALSE(fs::exists(data_ / "S1" / "process.txt"));
}

TEST_F(CoreTest, LevelTwoKeepsTheLinesOfFailedCallsOnly) {
    Config(2);
    InterfaceCore core(Env());
    core.BeginCall(0);
    core.Log("HLI ok-call");
    core.EndCall(0);
    core.BeginCall(0);
    core.Log("HLI failed-call");
    core.EndCall(7);
    std::string day = DayFile();
    EXPECT_EQ(day.find("ok-call"), std::string::npos);
    size_t failed = day.find("HLI failed-call");
    ASSERT_NE(failed, std::string::npos);
    EXPECT_NE(day.find("Exec: 0.000 seg", failed), std::string::npos);
    EXPECT_FALSE(fs::exists(data_ / "temp.txt"));
}

TEST_F(CoreTest, NoReplyCapturesTheCommandLogOnlyWhenTheQueryAnswers) {
    Config(0);
    PrinterHooks h;
    int answer = 1;
    h.getCommandLog = [&](std::string& log, std::string& size) {
        log = "0001 OK";
        size = "007";
        return answer;
    };
    InterfaceCore core(Env(), h);
    core.SetLastResultAndStatus(0, 0xFFFF, 0xFFFF);
    core.ReleaseCall();
    EXPECT_FALSE(fs::exists(data_ / "LogEvent.txt"));
    answer = 0;
    core.ReleaseCall();
    EXPECT_EQ(ReadAll(data_ / "LogEvent.txt"), "Log de Eventos: 2026/03/09 - 14:30:00\nTamanho: 007\n0001 OK\n");
}

TEST_F(CoreTest, BasicSoftwareVersionLinesAreWrittenOnce) {
    Config(1);
    InterfaceCore core(Env());
    core.connection.state.sbVersion = "01.02.03";
    core.BeginCall(0);
    core.EndCall(0);
    core.BeginCall(0);
    core.EndCall(0);
    std::string day = DayFile();
    const std::string sb = "  SB 01.02.03" + std::string(39, ' ') + "\n";
    size_t first = day.find(sb);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(day.find(sb, first + 1), std::string::npos);
}

TEST_F(CoreTest, SwitchesSaveTheirKeyAndTheSeriesSwitchTurnsCat52Off) {
    // No XML file: the registry stand-in receives the values.
    WriteAll(dir_ / "reg.txt", "Path=sz:" + data_.string() + "/\nCAT52=dword:1\n");
    InterfaceCore core(Env());
    EXPECT_EQ(core.config.CAT52, 1);
    EXPECT_EQ(core.SwitchRjSser16Auto(1), 0);
    EXPECT_EQ(core.config.RJ_SSER_16, 1);
    EXPECT_EQ(core.config.CAT52, 0);
    InterfaceCore reloaded;
    EXPECT_EQ(reloaded.config.RJ_SSER_16, 1);
    EXPECT_EQ(reloaded.config.CAT52, 0);
}

TEST_F(CoreTest, RegistrationHostLoadsConfigurationButStaysQuiet) {
    Config(1);
    platform::SetHostExecutablePathForTest("/windows/system32/regsvr32.exe");
    InterfaceCore core(Env());
    EXPECT_TRUE(core.registrationHost);
    EXPECT_EQ(core.config.Log, 1);
    EXPECT_EQ(core.connection.state.firmwareNumber, 0);
    EXPECT_EQ(core.generationClass, 0);
    EXPECT_FALSE(fs::exists(data_ / "tvlog_09.txt"));
}

TEST_F(CoreTest, WaitForFileChecksItsPathAndHonoursSkip) {
    Config(0);
    InterfaceCore core(Env());
    EXPECT_EQ(core.WaitForFile(nullptr, 1, 0, 0), 1);
    EXPECT_EQ(core.lastError.parameterError, 0x101);
    EXPECT_EQ(core.WaitForFile("/no/such/file", 5, 0, 1), 0);
    EXPECT_EQ(core.WaitForFile("/no/such/file", 2, 0, 0), 1);  // the fake clock runs while it waits
    WriteAll(dir_ / "ready.flag", "x");
    EXPECT_EQ(core.WaitForFile((dir_ / "ready.flag").c_str(), 2, 1, 0), 0);
}

TEST(SerialGenerationClass, ThirdAndFourthCharactersChooseTheClass) {
    struct Case {
        const char* serial;
        int cls;
    } cases[] = {{"BE01", 1}, {"BE03", 1}, {"BE04", 2}, {"BE07", 2}, {"BE08", 3}, {"BE10", 3},
                 {"BE11", 4}, {"BE12", 4}, {"BE13", 3}, {"BE00", 3}, {"B", 3},    {"BE9X", 3}};
    for (const Case& c : cases) EXPECT_EQ(SerialGenerationClass(c.serial), c.cls) << c.serial;
}

}  // namespace
}  // namespace session
