/*
 * Tests for InterfaceCore, run against a temporary folder that also serves as the current folder.
 * SetUp writes nothing itself. Each test first writes the configuration (XML, or the registry file
 * named by the environment variable) and only then constructs the core, because the core has
 * already loaded its settings when the constructor returns. The core gets its clock and folders
 * through Environment and its printer through PrinterHooks lambdas. Those lambdas record every
 * command in fixture fields, so the tests can check both those fields and the files the core
 * leaves under data_.
 */
#include "session/interface_core.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/data_folders.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "unit/platform/counting_registry_writer.h"

namespace session {
namespace {

using namespace core;

namespace fs = std::filesystem;

// Binary mode keeps CR and LF bytes as written, so day-file lines can be matched exactly,
// including their trailing newline.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Truncation lets a test overwrite a marker or configuration between cases without leftovers from
// the previous content.
void WriteAll(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << s;
}

// A temporary working folder holding the configuration file, with the fake clock installed.
class CoreTest : public ::testing::Test {
protected:
    // The fake clock reads 2026-03-09 14:30:00. Day 9 is why the day log is tvlog_09.txt and why
    // LogEvent.txt carries that timestamp. The registry variable points inside the temporary
    // folder, so registry saves never leave it.
    void SetUp() override {
        dir_ = tmp_.Path();
        data_ = dir_ / "DataFiles";
        fs::create_directories(data_);
        oldCwd_ = fs::current_path();
        fs::current_path(dir_);
        registryEnv_.emplace("TAVRO_REGISTRY_FILE", (dir_ / "reg.txt").string());
        clock_.now = {2026, 3, 9, 14, 30, 0, 0, 1};
        platform::SetClock(&clock_);
    }

    // The clock is uninstalled before the core could outlive it. The old folder is restored before
    // TempDir removes dir_ as the fixture is destroyed.
    void TearDown() override {
        platform::SetClock(nullptr);
        fs::current_path(oldCwd_);
        registryEnv_.reset();
    }

    // The data folder is written with its trailing separator; tests that need another form call
    // ConfigWithPath directly.
    void Config(int log, const std::string& extra = "") {
        ConfigWithPath(log, data_.string() + "/", extra);
    }
    // The path goes into the XML exactly as given. The extra text lands inside FISCAL, so a case
    // can add one setting such as FlagTV or RZ_Automatica.
    void ConfigWithPath(int log, const std::string& path, const std::string& extra = "") {
        WriteAll(dir_ / "InterfaceTavro.xml", "<TAVRO><FISCAL><Version>100</Version><Log>" +
                                                  std::to_string(log) + "</Log><Path>" + path +
                                                  "</Path>" + extra + "</FISCAL></TAVRO>");
    }

    // The session's surroundings: the test's clock.
    Environment Env(std::string host = {}) {
        // The default host executable sits in dir_/host. Tests that move InterfaceTavro.xml there
        // rely on this to have the core's saves reach the moved file.
        if (host.empty()) host = (dir_ / "host" / "pos.exe").string();
        // The root is dir_/root, under which the fallback data folder
        // var/lib/tavro/InterfaceTavro/DataFiles appears when the configured one is unusable.
        return Environment{
            &clock_, host, (dir_ / "root").string(), (dir_ / "reg.txt").string(), {}};
    }

    std::string DayFile() const { return ReadAll(data_ / "tvlog_09.txt"); }

    // A printer whose serial number, automatic-Z mode and command log are known.
    PrinterHooks Printer(const std::string& serial) {
        // Each lambda captures this, so these hooks must not outlive the fixture. By default the
        // printer reports automatic Z mode 1 and a non-fiscal document open, and every command
        // succeeds.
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
        // The cancellation returns cancelResult_, so a test can make it fail and check that the
        // marker is kept for the next call.
        h.cancelNonFiscalReceipt = [this] {
            ++cancels_;
            return cancelResult_;
        };
        // open is set even when statusResult_ is non-zero; only the return value tells the core
        // the status could not be read.
        h.nonFiscalDocumentOpen = [this](bool& open) {
            open = documentOpen_;
            return statusResult_;
        };
        return h;
    }

    platform::FakeClock clock_;
    testsupport::TempDir tmp_{"tavro-core"};
    std::optional<testsupport::ScopedEnv> registryEnv_;
    fs::path dir_, data_, oldCwd_;
    // Counters and vectors below are reset by hand between table cases, since one fixture serves
    // the whole loop.
    int serialReads_ = 0;
    int cancelResult_ = 0;
    int cancels_ = 0;
    bool documentOpen_ = true;  // the printer shows a non-fiscal document open
    int statusResult_ = 0;
    std::vector<std::string> spacing_;
    std::vector<int> autoZ_;
};

// The tick starts 4096 below the 32-bit wrap. Adding 61005 leaves it at 56909, and the unsigned
// difference is still 61005 ms, logged as 61.005 seconds.
TEST_F(CoreTest, DurationLineCountsWholeSecondsAndMilliseconds) {
    Config(1);
    InterfaceCore core(Env());
    clock_.tick = 0xFFFFF000u;  // the tick wraps during the call
    core.BeginCall(0);
    clock_.tick += 61005;
    core.EndCall(0);
    EXPECT_NE(DayFile().find("  Exec: 61.005 seg\n"), std::string::npos);
}

// BeginCall(0) is a call that does not use the printer: detection stays pending, so it runs on the
// first call that does.
TEST_F(CoreTest, CallWithoutPrinterTouchesNoPrinterStep) {
    Config(0);
    InterfaceCore core(Env(), Printer("BE0905SC5605000000"));
    EXPECT_EQ(core.BeginCall(0), 0);
    EXPECT_EQ(serialReads_, 0);
    EXPECT_EQ(core.firstCallDetectionPending, 1);
}

// Serial characters 3 and 4 pick the class, and the class sets the limit: 2 gives 3000, 3 gives
// 3500, 4 gives 3650. FlagTV chooses the spacing text (30, 36 or 40, none for 4). The printer hook
// reports automatic Z on while the configuration leaves it off, so 0 is sent.
TEST_F(CoreTest, FirstPrinterCallClassifiesOnceAndAdaptsTheLibrary) {
    struct Case {
        const char* serial;
        int flagTV;
        int generationClass;
        int limit;
        std::vector<std::string> spacing;
        std::vector<int> autoZ;
    } cases[] = {
        {"BE0505SC0000000001", 1, 2, 3000, {}, {}},       // class 2: nothing is sent
        {"BE0905SC0000000001", 1, 3, 3500, {"36"}, {0}},  // automatic Z differs: set off
        {"BE1105SC0000000001", 3, 4, 3650, {"40"}, {0}},
        {"BE1105SC0000000001", 4, 4, 3650, {}, {0}},      // FlagTV 4: no spacing command
        {"BEXX05SC0000000001", 0, 3, 3500, {"30"}, {0}},  // not a number: class 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        Config(0, "<FlagTV>" + std::to_string(c.flagTV) + "</FlagTV>");
        spacing_.clear();
        autoZ_.clear();
        InterfaceCore core(Env(), Printer(c.serial));
        // The first printer call on a new core runs the detection; the second BeginCall below must
        // send nothing new.
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(core.generationClass, c.generationClass);
        EXPECT_EQ(core.generationClassLimit, c.limit);
        // The limit is that printer's: the fiscal-memory mirror applies it to its memory only.
        EXPECT_EQ(core.generationClassSerial, c.serial);
        EXPECT_EQ(spacing_, c.spacing);
        EXPECT_EQ(autoZ_, c.autoZ);
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(spacing_, c.spacing);  // once per load
    }
}

// The printer's automatic Z follows the configuration: a printer that reduces automatically while
// the configuration says so is left alone, and one that does not is switched on.
TEST_F(CoreTest, FirstPrinterCallAlignsAutomaticZWithTheConfiguration) {
    // A command goes out only when the printer's mode differs from the configured one, and it
    // carries the configured value.
    struct Case {
        int configured;
        int printerMode;
        std::vector<int> autoZ;
    } cases[] = {{1, 1, {}}, {1, 0, {1}}, {0, 1, {0}}, {0, 0, {}}};
    for (const Case& c : cases) {
        Config(0, "<RZ_Automatica>" + std::to_string(c.configured) + "</RZ_Automatica>");
        autoZ_.clear();
        PrinterHooks h = Printer("BE0905SC0000000001");
        // The lambda holds c by reference; that is fine because the core is destroyed within the
        // same iteration.
        h.getAutoReductionZMode = [&c](int& mode) {
            mode = c.printerMode;
            return 0;
        };
        InterfaceCore core(Env(), h);
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(autoZ_, c.autoZ) << c.configured << "/" << c.printerMode;
    }
}

// The marker lives in a folder named after the printer's serial under data_. Its first character
// is the kind of operation to settle.
TEST_F(CoreTest, InterruptedOperationIsSettledOnTheFirstPrinterCall) {
    Config(0);
    fs::create_directories(data_ / "BE0505SC0000000001");
    const fs::path marker = data_ / "BE0505SC0000000001" / "process.txt";

    WriteAll(marker, "1");
    cancelResult_ = 1;  // the cancellation fails: the marker stays and is tried again
    {
        // The same core retries a kind that is still pending on each printer call, so the second
        // BeginCall succeeds once the cancellation does.
        InterfaceCore core(Env(), Printer("BE0505SC0000000001"));
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_TRUE(fs::exists(marker));
        EXPECT_EQ(core.PendingProcessKind(), 1);
        cancelResult_ = 0;
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_FALSE(fs::exists(marker));
        EXPECT_EQ(core.PendingProcessKind(), 0);
    }

    // A first character outside the known kinds leaves nothing pending and the file untouched,
    // since nothing was done to settle it.
    WriteAll(marker, "9");  // not a kind: nothing pending, the file stays
    InterfaceCore core(Env(), Printer("BE0505SC0000000001"));
    ASSERT_EQ(core.BeginCall(1), 0);
    EXPECT_EQ(core.PendingProcessKind(), 0);
    EXPECT_TRUE(fs::exists(marker));
}

// The marker is settled only while the printer shows a non-fiscal document open: with none open
// the cancellation would void the last receipt closed, so the marker goes and nothing is sent;
// while the status cannot be read the marker waits for the next call.
TEST_F(CoreTest, MarkerIsSettledOnlyWhileANonFiscalDocumentIsOpen) {
    // Each case writes a kind 2 marker and sets what the status query answers; a fresh core
    // settles it on its first printer call.
    Config(0);
    fs::create_directories(data_ / "BE0505SC0000000001");
    const fs::path marker = data_ / "BE0505SC0000000001" / "process.txt";
    struct Case {
        const char* name;
        bool open;
        int statusResult;
        int cancels;
        bool markerStays;
    } cases[] = {
        {"Open", true, 0, 1, false},
        {"NoneOpen", false, 0, 0, false},
        {"StatusUnknown", true, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(marker, "2");
        documentOpen_ = c.open;
        statusResult_ = c.statusResult;
        cancels_ = 0;
        InterfaceCore core(Env(), Printer("BE0505SC0000000001"));
        ASSERT_EQ(core.BeginCall(1), 0);
        EXPECT_EQ(cancels_, c.cancels);
        EXPECT_EQ(fs::exists(marker), c.markerStays);
        EXPECT_EQ(core.PendingProcessKind(), c.markerStays ? 2 : 0);
    }
}

// Without a readable serial number there is no per-printer folder: no marker is written, and no
// kind may stay pending either, since nothing could ever delete it and every later printer call
// would cancel the non-fiscal receipt again.
TEST_F(CoreTest, MarkerWithoutAPrinterFolderLeavesNothingPending) {
    // The failing serial read means no per-printer folder can be named. WriteProcessMarker must
    // then record nothing, and the two calls below must cancel nothing.
    Config(0);
    PrinterHooks h = Printer("S1");
    h.readSerialNumber = [](std::string&) { return 1; };
    int cancels = 0;
    h.cancelNonFiscalReceipt = [&cancels] {
        ++cancels;
        return 0;
    };
    InterfaceCore core(Env(), h);
    // Kind 1 with empty text; with no folder to write it in, PendingProcessKind must still read 0.
    core.WriteProcessMarker(1, "");
    EXPECT_EQ(core.PendingProcessKind(), 0);
    ASSERT_EQ(core.BeginCall(1), 0);
    ASSERT_EQ(core.BeginCall(1), 0);
    EXPECT_EQ(cancels, 0);
}

// Kind 3 prints the text after the kind character. The non-ASCII byte must reach the hook
// unchanged, and the marker is deleted after printing.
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

// At level 2 a call's lines are held in a temp.txt buffer and copied to the day file only when
// EndCall gets a non-zero result. Either way the buffer is removed.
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

// ReleaseCall asks the printer for its command log after this result and status. Hook result 1
// means the query failed, so no LogEvent.txt is written. Result 0 writes the header, the size line
// and the log.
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
    EXPECT_EQ(ReadAll(data_ / "LogEvent.txt"),
              "Log de Eventos: 2026/03/09 - 14:30:00\nTamanho: 007\n0001 OK\n");
}

// The version line is padded with 39 spaces after the version text. It must appear once per load
// even though two calls end.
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

// Registry entries use name=type:value lines. Turning RJ_SSER_16 on also clears CAT52, and a
// default-constructed core reloading from the same file must see both saved values.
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

// A host named regsvr32.exe marks a registration load. The configuration is read, but the printer
// is not queried and no day log is created even at level 1.
TEST_F(CoreTest, RegistrationHostLoadsConfigurationButStaysQuiet) {
    Config(1);
    InterfaceCore core(Env("/windows/system32/regsvr32.exe"));
    EXPECT_TRUE(core.registrationHost);
    EXPECT_EQ(core.config.Log, 1);
    EXPECT_EQ(core.connection.state.firmwareNumber, 0);
    EXPECT_EQ(core.generationClass, 0);
    EXPECT_FALSE(fs::exists(data_ / "tvlog_09.txt"));
}

// A null path fails with the parameter error recorded. A non-zero last argument returns 0 without
// looking. A file already present returns 0 at once.
TEST_F(CoreTest, WaitForFileChecksItsPathAndHonoursSkip) {
    Config(0);
    InterfaceCore core(Env());
    EXPECT_EQ(core.WaitForFile(nullptr, 1, 0, 0), 1);
    EXPECT_EQ(core.lastError.parameterError, 0x101);
    EXPECT_EQ(core.WaitForFile("/no/such/file", 5, 0, 1), 0);
    // The fake clock's sleeps advance its time, so the 2-second wait ends without real delay.
    EXPECT_EQ(core.WaitForFile("/no/such/file", 2, 0, 0), 1);  // the fake clock runs while it waits
    WriteAll(dir_ / "ready.flag", "x");
    EXPECT_EQ(core.WaitForFile((dir_ / "ready.flag").string().c_str(), 2, 1, 0), 0);
}

// A fake clock under which a file appears once the wait has lasted a given time.
class ClockWithArrival : public platform::FakeClock {
public:
    fs::path file;
    uint64_t arrivalMs = UINT64_MAX;

    void SleepMs(uint32_t ms) override {
        FakeClock::SleepMs(ms);
        if (sleptMs >= arrivalMs && !fs::exists(file)) WriteAll(file, "x");
    }
};

// Zero or negative seconds fail at once even if the file exists. The wait is measured in whole
// seconds of sleep, so starting 740 ms into a tick, or 256 ms before the tick wraps, still sleeps
// a full 1000 or 2000 ms. A file arriving at 1500 ms must be seen within 20 ms.
TEST_F(CoreTest, WaitForFileLooksOnlyWhileItsTimeLasts) {
    Config(0);
    struct Case {
        const char* name;
        int seconds;
        bool existsAtStart;
        uint64_t arrivalMs;  // UINT64_MAX: never
        uint32_t startTick;
        int result;
        uint64_t minWaitMs, maxWaitMs;
    } cases[] = {
        {"no time at all", 0, true, UINT64_MAX, 0, 1, 0, 0},
        {"negative time", -3, true, UINT64_MAX, 0, 1, 0, 0},
        {"there at once", 1, true, UINT64_MAX, 0, 0, 0, 0},
        // 740 ms into a calendar second: the whole second is still waited.
        {"never comes", 1, false, UINT64_MAX, 740, 1, 1000, 1000},
        {"across the tick's wrap", 2, false, UINT64_MAX, 0xFFFFFF00u, 1, 2000, 2000},
        {"comes during the wait", 3, false, 1500, 0, 0, 1500, 1520},
        {"comes too late", 1, false, 1500, 0, 1, 1000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClockWithArrival clock;
        clock.file = dir_ / "ready.flag";
        clock.arrivalMs = c.arrivalMs;
        fs::remove(clock.file);
        if (c.existsAtStart) WriteAll(clock.file, "x");
        // sleptMs is reset after the clock is moved, so only the wait's own sleeps are measured.
        clock.Advance(c.startTick);
        clock.sleptMs = 0;
        // Only the clock is given; WaitForFile needs no host, root or registry file.
        InterfaceCore core(Environment{&clock, {}, {}, {}, {}});
        EXPECT_EQ(core.WaitForFile(clock.file.string().c_str(), c.seconds, 0, 0), c.result);
        EXPECT_GE(clock.sleptMs, c.minWaitMs);
        EXPECT_LE(clock.sleptMs, c.maxWaitMs);
    }
}

// A folder of exactly kLogFolderMax characters gets its separator appended and is accepted. One
// character more is refused and out is not written. A relative path or null falls back to the
// configured folder, with the missing separator added.
TEST_F(CoreTest, LogFolderLongerThanItsFieldIsRefusedNotCut) {
    ConfigWithPath(0, data_.string());  // without the separator at its end
    InterfaceCore core(Env());
    // A missing parent is accepted, so these texts touch nothing on the disk.
    std::string fits = (dir_ / "missing").string() + "/";
    while (fits.size() < InterfaceCore::kLogFolderMax) fits += "a";
    std::string out = "untouched";
    ASSERT_EQ(core.NormalizeLogFolder(fits.c_str(), out), 0);
    EXPECT_EQ(out, fits + "/");
    out = "untouched";
    EXPECT_EQ(core.NormalizeLogFolder((fits + "b").c_str(), out), 1);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(core.NormalizeLogFolder("relative/logs", out), 0);
    EXPECT_EQ(out, data_.string() + "/");
    EXPECT_EQ(core.NormalizeLogFolder(nullptr, out), 0);
    EXPECT_EQ(out, data_.string() + "/");
}

// Empty and nonexistent folders are both refused. The log stays in data_/, and the refusal is
// written there naming both folders.
TEST_F(CoreTest, UnusableLogFolderKeepsTheLogWhereItWas) {
    Config(1);
    InterfaceCore core(Env());
    const std::string before = core.log.Folder();
    ASSERT_EQ(before, data_.string() + "/");
    for (const std::string& folder : {std::string(), (dir_ / "no" / "such").string()}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(core.StartLogFromEntryPoint(folder, 1, false, "InterfaceTavro.ocx"), 0);
        EXPECT_EQ(core.log.Folder(), before);
        const std::string day = DayFile();
        EXPECT_NE(
            day.find("Pasta de log inutilizavel: \"" + folder + "\"; o log continua em " + before),
            std::string::npos);
    }
    // The activation banner is still written for the entry point, even though its folder was
    // refused.
    EXPECT_NE(DayFile().find("Log Ativado (1) - Biblioteca InterfaceTavro.ocx ver"),
              std::string::npos);
    // A usable folder is taken.
    fs::create_directories(dir_ / "logs");
    EXPECT_EQ(core.StartLogFromEntryPoint((dir_ / "logs").string(), 1, false, "InterfaceTavro.ocx"),
              0);
    EXPECT_EQ(core.log.Folder(), (dir_ / "logs").string() + "/");
}

// A temp.txt left by a killed process is copied into the day file ahead of the new activation
// banner, then deleted on load, so a later successful call cannot drop those lines.
TEST_F(CoreTest, LeftoverBufferOfAKilledProcessIsKeptAtLoad) {
    Config(2);
    WriteAll(data_ / "temp.txt", "14:29:59  HLI TAVRO_Antes_Da_Queda\n");
    {
        InterfaceCore core(Env());
        core.BeginCall(0);
        core.EndCall(0);  // a call that succeeds deletes only its own buffer
    }
    // The clean unload leaves no buffer behind.
    EXPECT_FALSE(fs::exists(data_ / "temp.txt"));
    const std::string day = DayFile();
    const size_t marker = day.find(
        "Linhas de temp.txt deixadas por uma execucao interrompida:\n"
        "14:29:59  HLI TAVRO_Antes_Da_Queda\n");
    ASSERT_NE(marker, std::string::npos) << day;
    EXPECT_LT(marker, day.find("Log Ativado (2)"));

    // The same when an entry point starts the log in a folder of its own.
    fs::create_directories(dir_ / "logs");
    // The same recovery applies to the folder an entry point chooses, where the leftover buffer is
    // read from that folder.
    WriteAll(dir_ / "logs" / "temp.txt", "14:29:59  HLI outra\n");
    InterfaceCore core(Env());
    ASSERT_EQ(core.StartLogFromEntryPoint((dir_ / "logs").string(), 2, false, "InterfaceTavro.ocx"),
              0);
    EXPECT_FALSE(fs::exists(dir_ / "logs" / "temp.txt"));
    EXPECT_NE(ReadAll(dir_ / "logs" / "tvlog_09.txt").find("14:29:59  HLI outra\n"),
              std::string::npos);
}

// A plain file stands where a folder of the configured path should be, so the data folder cannot
// be created. The core falls back under the root and logs why after the banner. Saving a switch
// must not write the fallback into the user's XML.
TEST_F(CoreTest, UnusableDataFolderServesAFallbackAndSaysWhy) {
    WriteAll(dir_ / "share", "");  // where the share should be mounted stands a file
    const std::string configured = (dir_ / "share" / "DataFiles").string();
    ConfigWithPath(1, configured);
    fs::create_directories(dir_ / "host");
    fs::rename(dir_ / "InterfaceTavro.xml",
               dir_ / "host" / "InterfaceTavro.xml");  // saves reach it
    const std::string xml = ReadAll(dir_ / "host" / "InterfaceTavro.xml");
    const fs::path fallback = dir_ / "root" / "var/lib/tavro/InterfaceTavro/DataFiles";
    InterfaceCore core(Env());
    std::string base;
    core.GetDataFilesBase(base);
    EXPECT_EQ(base, fallback.string() + "/");
    EXPECT_EQ(core.SwitchCat52Auto(0), 0);
    EXPECT_EQ(ReadAll(dir_ / "host" / "InterfaceTavro.xml"), xml) << "the user's Path is kept";

    const std::string day = ReadAll(fallback / "tvlog_09.txt");
    const size_t banner = day.find("Log Ativado (1)");
    const size_t why = day.find("Pasta de dados " + configured + " inutilizavel (");
    ASSERT_NE(why, std::string::npos) << day;
    EXPECT_LT(banner, why);
    EXPECT_NE(day.find("usando " + fallback.string() + "/ nesta carga", why), std::string::npos)
        << day;
}

// A Path with no trailing separator still serves as the data folder. The stored value and the XML
// keep the text exactly as written.
TEST_F(CoreTest, PathWithoutSeparatorIsUsedAndKeptAsWritten) {
    ConfigWithPath(1, data_.string());
    fs::create_directories(dir_ / "host");
    fs::rename(dir_ / "InterfaceTavro.xml", dir_ / "host" / "InterfaceTavro.xml");
    const std::string xml = ReadAll(dir_ / "host" / "InterfaceTavro.xml");
    PrinterHooks h;
    h.getCommandLog = [](std::string& log, std::string& size) {
        log = "0001 OK";
        size = "007";
        return 0;
    };
    InterfaceCore core(Env(), h);
    EXPECT_EQ(core.config.Path, data_.string());
    EXPECT_EQ(core.EventLogCapture(), 0);
    EXPECT_TRUE(fs::exists(data_ / "LogEvent.txt"));
    EXPECT_EQ(core.SwitchCat52Auto(0), 0);  // rewrites the file from the record
    EXPECT_EQ(ReadAll(dir_ / "host" / "InterfaceTavro.xml"), xml);
    EXPECT_NE(DayFile().find("Log Ativado (1)"), std::string::npos);
}

// The CountingRegistryWriter constructed with false refuses writes while it exists. The switch
// still returns 0, and its error line must survive the level 2 rule that drops a successful call's
// lines.
TEST_F(CoreTest, FailedSaveOfASettingIsLogged) {
    // No XML file: the registry stand-in holds the values, and refuses the next write.
    WriteAll(dir_ / "reg.txt", "Log=dword:2\nPath=sz:" + data_.string() + "\n");
    fs::remove(dir_ / "InterfaceTavro.xml");
    InterfaceCore core(Env());
    platform::CountingRegistryWriter failing(false);
    EXPECT_EQ(core.SwitchCat52Auto(1), 0);  // the switch itself still succeeds
    core.BeginCall(0);
    core.EndCall(0);  // at level 2 a successful call's lines are dropped, but not this one
    EXPECT_EQ(failing.writes, 1);
    EXPECT_NE(DayFile().find("ERRO: configuracao CAT52 nao gravada: registro " +
                             (dir_ / "reg.txt").string()),
              std::string::npos)
        << DayFile();
}

// Characters 3 and 4 as a number: 01 to 03 give class 1, 04 to 07 class 2, 08 to 10 class 3, 11
// and 12 class 4. Any other number, a non-number or a serial too short gives class 3.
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
