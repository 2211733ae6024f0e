// The printer link end to end: the shared library opens the emulator's pseudo-terminals through
// its exported port entry points, probes the command set and exchanges whole frames.

#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"

namespace e2e {
namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The library loaded by name in the emulator fixture's working folder, logging at level 1.
class LinkTest : public EmulatorTest {
protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        data_ = workDir() + "/DataFiles";
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>1</Log><Path>" << data_ << "/</Path>"
            << "<PortAuto>0</PortAuto></FISCAL></TAVRO>";
        if (!LoadsInSetUp()) return;
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    // False for tests whose processes load the library themselves, each afresh.
    virtual bool LoadsInSetUp() const { return true; }

    void TearDown() override {
        if (handle_) dlclose(handle_);
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }

    // Native commands the emulator received on a port, as four-digit codes.
    std::vector<std::string> NativeCodes(std::string_view port) {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received(port))
            if (f.kind == "native") out.push_back(NativeCommandOf(f.bytes));
        return out;
    }

    // The day logs of the library's data folder, read after unloading it.
    std::string UnloadAndReadDayLog() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
        std::string log;
        for (const auto& entry : std::filesystem::directory_iterator(data_))
            if (entry.path().filename().string().rfind("tvlog_", 0) == 0)
                log += Slurp(entry.path());
        return log;
    }

    std::string data_;
    void* handle_ = nullptr;
};

class SerialLink : public LinkTest {
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        return o;
    }
};

TEST_F(SerialLink, OpenProbesWithTheFirstNativeFrameAndCloseReportsTwice) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    std::vector<LoggedFrame> in = emulator().Received("COM1");
    ASSERT_FALSE(in.empty());
    // The first request after loading carries the sequence byte 0x82.
    EXPECT_EQ(ToHex(in[0].bytes), ToHex(NativeRequestFrame(0x82, 0x0001, 0x0000)));
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 1);  // nothing open any more

    const std::string log = UnloadAndReadDayLog();
    EXPECT_NE(log.find("HLI {\"115200\",\"1\"}"), std::string::npos);  // the tight separator
    // The frame dumps: what went out, the ACK in front of the request included, and the reply
    // without the STX the transport does not keep.
    EXPECT_TRUE(std::regex_search(log, std::regex("LLO\n\t000: 06 02 82 "))) << log;
    EXPECT_NE(log.find("LLI\n\t000: 02 82 "), std::string::npos) << log;
}

// COM7 names a device that has gone (a USB-serial adapter pulled out). The entry has to exist:
// without it the platform would fall back to /dev/ttyS6, whatever that is on this machine.
TEST_F(SerialLink, OpeningAPortWithoutPrinterFails) {
    std::filesystem::create_symlink(emulator().deviceDir() + "/gone",
                                    emulator().deviceDir() + "/COM7");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 7), 1);
    EXPECT_TRUE(emulator().Received().empty());
    // No export reads the last-error record yet; its open result ("no such port") shows in the
    // day log as an attempt at COM7 after which not a byte went out.
    const std::string log = UnloadAndReadDayLog();
    EXPECT_NE(log.find("Trying Connect COM07 - BAUD:115200 bps"), std::string::npos) << log;
    EXPECT_EQ(log.find("LLO"), std::string::npos) << log;
    EXPECT_NE(log.find("HLO {\"1\"}"), std::string::npos) << log;
    // The device the port led to, and the system's reason it did not open.
    EXPECT_NE(log.find("COM07: device " + emulator().deviceDir() +
                       "/COM7 not opened: No such file or directory\n"),
              std::string::npos)
        << log;
}

// A port the device folder does not hold falls back to /dev/ttyS{n-1}, and the day log says so
// (COM255: no machine has /dev/ttyS254).
TEST_F(SerialLink, APortTheDeviceFolderLacksIsNamedAsTheFallback) {
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 255), 1);
    const std::string log = UnloadAndReadDayLog();
    EXPECT_NE(log.find("Trying Connect COM255 - BAUD:115200 bps\n"), std::string::npos) << log;
    EXPECT_NE(log.find("COM255: device /dev/ttyS254 not opened: No such file or directory "
                       "(fallback: " +
                       emulator().deviceDir() + " has no COM255)\n"),
              std::string::npos)
        << log;
}

// --- one port, one program --------------------------------------------------------------------

// A point-of-sale program of its own: a process that loads the library afresh, opens the port and
// reports the result, then holds the port until it is told to close it, or is killed.
class PortProgram {
public:
    PortProgram(int32_t speed, int32_t port) {
        if (::pipe(report_) != 0 || ::pipe(go_) != 0) return;
        pid_ = ::fork();
        if (pid_ != 0) {
            ::close(report_[1]);
            ::close(go_[0]);
            return;
        }
        void* h = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) _exit(100);
        const int opened = FindExport<decltype(TAVRO_Serial_Abrir_Porta)>(
            h, "TAVRO_Serial_Abrir_Porta")(speed, port);
        (void)!::write(report_[1], &opened, sizeof opened);
        char order = 0;
        if (::read(go_[0], &order, 1) == 1 && opened == 0)
            FindExport<decltype(TAVRO_Serial_Fechar_Porta)>(h, "TAVRO_Serial_Fechar_Porta")();
        _exit(0);
    }
    ~PortProgram() {
        if (pid_ > 0) Kill();
        ::close(report_[0]);
        ::close(go_[1]);
    }
    PortProgram(const PortProgram&) = delete;
    PortProgram& operator=(const PortProgram&) = delete;

    // What its TAVRO_Serial_Abrir_Porta returned (-1 when it never said).
    int OpenResult() {
        int result = -1;
        if (pid_ <= 0 || ::read(report_[0], &result, sizeof result) != sizeof result) return -1;
        return result;
    }
    // TAVRO_Serial_Fechar_Porta, and the program ends.
    void CloseAndEnd() {
        (void)!::write(go_[1], "c", 1);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // kill -9: no close at all.
    void Kill() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int report_[2] = {-1, -1};
    int go_[2] = {-1, -1};
};

struct HeldPortCase {
    const char* name;
    int32_t port;  // 1: COM1; 0: the USB printer
    const char* linkName;
    const char* busyLine;
};

void PrintTo(const HeldPortCase& c, std::ostream* os) { *os << c.name; }

class PortHeldByAnotherProgram : public LinkTest,
                                 public ::testing::WithParamInterface<HeldPortCase> {
    bool LoadsInSetUp() const override { return false; }
};

// Two programs on one port, as two programs run by root on a shop machine: the second is told
// "port busy" and sends not a byte, so it can never take a share of the first one's exchanges;
// the port is free again once the first closes it, and once the first is killed.
TEST_P(PortHeldByAnotherProgram, TheSecondIsRefusedWithNothingSentUntilTheFirstLetsGo) {
    const HeldPortCase& c = GetParam();
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "the first program is killed" : "the first program closes");
        PortProgram first(115200, c.port);
        ASSERT_EQ(first.OpenResult(), 0);
        emulator().ClearFrames();
        PortProgram second(115200, c.port);
        EXPECT_EQ(second.OpenResult(), 1);
        second.CloseAndEnd();
        EXPECT_TRUE(emulator().Received().empty()) << "the second program sent frames";

        if (killed) {
            first.Kill();
        } else {
            first.CloseAndEnd();
        }
        ASSERT_TRUE(emulator().WaitForLog("host closed the device"));
        emulator().ClearFrames();
        PortProgram next(115200, c.port);
        EXPECT_EQ(next.OpenResult(), 0) << "the port stays held after its program let go";
        next.CloseAndEnd();
        EXPECT_FALSE(emulator().Received(c.linkName).empty());
        ASSERT_TRUE(emulator().WaitForLog("host closed the device"));
    }
    // Why the second program's open failed, in its day log.
    const std::string log = UnloadAndReadDayLog();
    EXPECT_NE(log.find(c.busyLine), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Ports, PortHeldByAnotherProgram,
    ::testing::Values(
        HeldPortCase{"Serial", 1, "COM1", "Port Busy: COM01 is in use by another process"},
        HeldPortCase{"Usb", 0, "USB", "Port Busy: the USB printer is in use by another process"}),
    [](const ::testing::TestParamInfo<HeldPortCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(SerialLink, NakAndBadChecksumAreRecoveredByResending) {
    emulator().SetControl({{"nak", "1"}, {"bad_checksum", "1"}});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(9600, 1), 0);
    std::vector<std::string> codes = NativeCodes("COM1");
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], "0001");
    EXPECT_EQ(codes[1], "0001");
}

TEST_F(SerialLink, InterimFramesAreWaitedThrough) {
    emulator().SetControl({{"interim", "3/1"}, {"interim_interval_ms", "20"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(9600, 1), 0);
}

TEST_F(SerialLink, SilentPrinterEndsWithNoReply) {
    emulator().SetControl({{"modem_lines", "down"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(9600, 1), 1);
    // The probe three times under one sequence byte, then three lone NAKs; nothing came back.
    const std::string probe = ToHex(NativeRequestFrame(0x82, 0x0001, 0x0000));
    std::vector<std::string> in;
    for (const LoggedFrame& f : emulator().Received("COM1"))
        in.push_back(f.kind == "nak" ? "NAK" : f.Hex());
    EXPECT_EQ(in, (std::vector<std::string>{probe, probe, probe, "NAK", "NAK", "NAK"}));
    EXPECT_TRUE(emulator().Sent("COM1").empty());
    // No export reads the last-error record yet; its result 6 ("no reply") shows in the day log
    // as the same frames written with nothing read back.
    const std::string log = UnloadAndReadDayLog();
    auto count = [&log](const std::string& text) {
        size_t n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("LLO\n\t000: 06 02 82 00 01 1C 00 00 03 "), 3u) << log;
    EXPECT_EQ(count("LLO\n\t000: 15 "), 3u) << log;
    EXPECT_EQ(count("LLI"), 0u) << log;
    EXPECT_EQ(count("HLO {\"1\"}"), 1u) << log;
    // The device that opened, and that nothing came back from it in all that time.
    EXPECT_EQ(count("COM01: device " + emulator().deviceDir() + "/COM1 opened\n"), 1u) << log;
    // Six waits of 2.5 s; a loaded machine may add a little.
    EXPECT_TRUE(std::regex_search(log, std::regex("COM01: no answer in 1[5-9](\\.[0-9])? s\n")))
        << log;
}

TEST_F(SerialLink, QuickDetectionFindsTheSerialPort) {
    char speed[16] = "x", port[16] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_PortaADEX)(speed, port), 0);
    EXPECT_STREQ(port, "1");
    EXPECT_TRUE(std::string(speed) == "115200" || std::string(speed) == "38400") << speed;
}

TEST_F(SerialLink, PerCallModeOpensAndClosesAroundTheCall) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Fechar_Porta_CMD)(9600, 1), 0);
    // The setup itself talked to the printer and left the port closed again.
    EXPECT_FALSE(NativeCodes("COM1").empty());
    EXPECT_TRUE(emulator().WaitForLog("host closed the device"));
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 1);
}

TEST_F(SerialLink, LongCommandOptionsAreAcceptedWithoutPrinter) {
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(1, 10, 20, 30, 40), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(7, 0, 0, 0, 0), 0);
}

class UsbDkrLink : public LinkTest {
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 0;
        o.usbProtocol = "dkr";
        return o;
    }
};

TEST_F(UsbDkrLink, PortZeroProbesTheSecondCommandSetFirst) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0);
    std::vector<LoggedFrame> in = emulator().Received("USB");
    ASSERT_GE(in.size(), 2u);
    EXPECT_EQ(in[0].kind, "syn");
    EXPECT_EQ(in[1].kind, "dkr");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
}

TEST_F(UsbDkrLink, DetectionReportsTheUsbPrinterAsPortZero) {
    char speed[16] = "x", port[16] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_PortaAD)(speed, port), 0);
    EXPECT_STREQ(port, "0");
}

class UsbNativeLink : public LinkTest {
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 0;
        o.usbProtocol = "native";
        return o;
    }
};

TEST_F(UsbNativeLink, NativePrinterOnUsbIsFoundAfterTheSecondSetFails) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0);
    std::vector<std::string> codes = NativeCodes("USB");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], "0001");
}

// --- failure rules against the emulator's fault switches ----------------------------------------
//
// Each case switches one fault on for the probe's status query (match=0001) and compares what
// crossed the line, as both sides' bytes show it in the emulator's frame log, with what the
// transport's rules say: which frames and lone NAKs the library sent, and what the printer sent.

std::string HexByte(uint8_t b) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", b);
    return text;
}

// A native frame as logged (ACK, STX, sequence, fields, ETX, checksum): its sequence byte and
// unescaped fields. False when it is not one.
bool CutNativeFrame(std::string_view bytes, uint8_t& sequence, std::vector<std::string>& fields) {
    size_t i = 0;
    if (i < bytes.size() && bytes[i] == '\x06') ++i;
    if (i + 1 >= bytes.size() || bytes[i] != '\x02') return false;
    sequence = static_cast<uint8_t>(bytes[i + 1]);
    fields.assign(1, std::string());
    for (i += 2; i < bytes.size(); ++i) {
        const char b = bytes[i];
        if (b == '\x1B' && i + 1 < bytes.size()) {
            fields.back() += bytes[++i];
        } else if (b == '\x03') {
            return true;
        } else if (b == '\x1C') {
            fields.emplace_back();
        } else {
            fields.back() += b;
        }
    }
    return false;
}

// What the library sent on COM1 while the status query ran: "native 0001 82" (command, sequence
// byte) per frame, "NAK" per lone NAK; up to the first frame of another command.
std::vector<std::string> HostUnits(const std::vector<LoggedFrame>& frames) {
    std::vector<std::string> units;
    for (const LoggedFrame& f : frames) {
        if (f.direction != "IN" || f.port != "COM1" || f.kind == "ack") continue;
        if (f.kind == "nak") {
            units.push_back("NAK");
            continue;
        }
        const std::string code = NativeCommandOf(f.bytes);
        if (f.kind == "native" && code != "0001") break;
        uint8_t sequence = 0;
        std::vector<std::string> fields;
        CutNativeFrame(f.bytes, sequence, fields);
        units.push_back(f.kind + " " + code + " " + HexByte(sequence));
    }
    return units;
}

// What the printer sent: "0201 82" (return code, sequence byte) per reply, "interim", "NAK",
// "junk 3F"; up to the first reply to another command.
std::vector<std::string> PrinterUnits(const std::vector<LoggedFrame>& frames) {
    std::vector<std::string> units;
    for (const LoggedFrame& f : frames) {
        if (f.direction != "OUT" || f.port != "COM1") continue;
        if (f.kind == "nak") {
            units.push_back("NAK");
        } else if (f.kind == "junk") {
            units.push_back("junk " + ToHex(f.bytes));
        } else if (f.kind == "native" || f.kind == "interim") {
            uint8_t sequence = 0;
            std::vector<std::string> fields;
            if (!CutNativeFrame(f.bytes, sequence, fields) || fields.size() < 4) {
                units.push_back("malformed " + ToHex(f.bytes));
                continue;
            }
            if (fields[2] != std::string("\x00\x01", 2)) break;
            units.push_back(f.kind == "interim" ? "interim"
                                                : ToHex(fields[3]) + " " + HexByte(sequence));
        }
    }
    return units;
}

struct SerialFaultCase {
    const char* name;
    std::map<std::string, std::string> switches;  // match=0001 is added
    int interimLimit;  // >= 0: the long-command policy is switched on with this limit (t3) first
    bool connects;     // the probe ends well
    std::vector<std::string> host;     // HostUnits, exactly
    std::vector<std::string> printer;  // PrinterUnits begin with these
};

void PrintTo(const SerialFaultCase& c, std::ostream* os) { *os << c.name; }

class SerialFaultTest : public SerialLink, public ::testing::WithParamInterface<SerialFaultCase> {};

// The first request after loading carries the sequence byte 0x82.
TEST_P(SerialFaultTest, TransportRuleAsSeenOnTheLine) {
    const SerialFaultCase& c = GetParam();
    std::map<std::string, std::string> switches = c.switches;
    switches["match"] = "0001";
    emulator().SetControl(switches);
    if (c.interimLimit >= 0) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(1, 9, 9, c.interimLimit, 9), 0);
    }
    if (c.connects) {
        // The quick search sends nothing but the probe before the printer-data query, so the
        // status queries on the line are the probe's alone.
        char speed[16] = "", port[16] = "";
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_PortaADEX)(speed, port), 0);
        EXPECT_STREQ(port, "1");
        EXPECT_STREQ(speed, "115200");
    } else {
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 1);
    }

    const std::vector<LoggedFrame> frames = emulator().Frames();
    EXPECT_EQ(HostUnits(frames), c.host);
    std::vector<std::string> printer = PrinterUnits(frames);
    if (printer.size() > c.printer.size()) printer.resize(c.printer.size());
    EXPECT_EQ(printer, c.printer);
    // A frame that goes out again under the same sequence byte goes out byte for byte the same.
    std::map<uint8_t, std::string> bySequence;
    for (const LoggedFrame& f : emulator().Received("COM1")) {
        if (f.kind != "native") continue;
        uint8_t sequence = 0;
        std::vector<std::string> fields;
        ASSERT_TRUE(CutNativeFrame(f.bytes, sequence, fields)) << f.Hex();
        auto [it, fresh] = bySequence.emplace(sequence, f.bytes);
        if (!fresh) EXPECT_EQ(ToHex(it->second), ToHex(f.bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SerialFaultTest,
    ::testing::Values(
        // A reply under another sequence byte: the same frame again, and the printer, knowing
        // the repetition, answers from its stored reply.
        SerialFaultCase{"WrongSequenceIsAskedAgainUnderTheSameByte",
                        {{"wrong_sequence", "1"}},
                        -1,
                        true,
                        {"native 0001 82", "native 0001 82"},
                        {"0000 83", "0000 82"}},
        SerialFaultCase{"WrongSequenceForeverEndsAfterThreeRepetitions",
                        {{"wrong_sequence", "always"}},
                        -1,
                        false,
                        {"native 0001 82", "native 0001 82", "native 0001 82", "native 0001 82"},
                        {"0000 83", "0000 83", "0000 83", "0000 83"}},
        // A lead byte that is none of STX, ACK, NAK: the line is drained (the reply behind it
        // included) and the reply asked for with a lone NAK. Waits about 4.5 s.
        SerialFaultCase{"GarbageLeadDrainsTheLineAndAsksWithALoneNak",
                        {{"garbage", "1"}},
                        -1,
                        true,
                        {"native 0001 82", "NAK"},
                        {"junk 3F", "0000 82", "0000 82"}},
        // "Comando com frame invalido": the command runs again as a new request.
        SerialFaultCase{"BadFrameRefusalRunsTheCommandAgain",
                        {{"return_code", "0201/1"}},
                        -1,
                        true,
                        {"native 0001 82", "native 0001 83"},
                        {"0201 82", "0000 83"}},
        SerialFaultCase{"BadFrameRefusalRunsAtMostThreeTimes",
                        {{"return_code", "0201"}},
                        -1,
                        true,
                        {"native 0001 82", "native 0001 83", "native 0001 84"},
                        {"0201 82", "0201 83", "0201 84"}},
        // The status query is a long command: with the policy on, its limit is t3.
        SerialFaultCase{"InterimFramesUpToTheLimitAreWaitedThrough",
                        {{"interim", "2"}, {"interim_interval_ms", "10"}},
                        2,
                        true,
                        {"native 0001 82"},
                        {"interim", "interim", "0000 82"}},
        // One more ends the exchange at once (result 28): no lone NAK, no second frame, and the
        // library never reads the reply.
        SerialFaultCase{"InterimFrameBeyondTheLimitEndsTheExchange",
                        {{"interim", "3"}, {"interim_interval_ms", "10"}},
                        2,
                        false,
                        {"native 0001 82"},
                        {"interim", "interim", "interim"}},
        SerialFaultCase{"NakEveryTimeSendsTheFrameThreeTimesWithoutLoneNak",
                        {{"nak", "always"}},
                        -1,
                        false,
                        {"native 0001 82", "native 0001 82", "native 0001 82"},
                        {"NAK", "NAK", "NAK"}},
        SerialFaultCase{"BadChecksumEveryTimeAsksThreeTimesWithALoneNak",
                        {{"bad_checksum", "always"}},
                        -1,
                        false,
                        {"native 0001 82", "NAK", "NAK", "NAK"},
                        {"0000 82", "0000 82", "0000 82", "0000 82"}}),
    [](const ::testing::TestParamInfo<SerialFaultCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(SerialLink, InterimFrameBeyondTheLimitLeavesTheReplyUnread) {
    emulator().SetControl({{"match", "0001"}, {"interim", "3"}, {"interim_interval_ms", "10"}});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Configura_Comm_Timeout)(1, 9, 9, 2, 9), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 1);
    const std::string log = UnloadAndReadDayLog();
    // Every interim frame is logged as read; the reply behind them never is.
    size_t interims = 0;
    for (size_t at = log.find("LLI\n\t000: "); at != std::string::npos;
         at = log.find("LLI\n\t000: ", at + 1)) {
        const std::string head = log.substr(at + 10, 9);
        if (head.rfind("02 80", 0) == 0 || head.rfind("06 02 80", 0) == 0) ++interims;
    }
    EXPECT_EQ(interims, 3u) << log;
    EXPECT_EQ(log.find("LLI\n\t000: 02 82 "), std::string::npos) << log;
}

// A printer that drops one reply: the library waits it out and sends the same frame again under
// the same sequence byte, which the printer answers as a repetition. (The processor time spent
// waiting is measured by bench_link_emulator, BM_SilentPrinterWait.)
TEST_F(SerialLink, DroppedReplyIsAskedForAgainWithTheSameFrame) {
    auto* open = LOAD_EXPORT(TAVRO_Serial_Abrir_Porta);
    ASSERT_EQ(open(115200, 1), 0);  // loading, configuration and first connection out of the way
    emulator().SetControl({{"match", "0001"}, {"drop", "1"}});
    emulator().ClearFrames();
    ASSERT_EQ(open(115200, 1), 0);

    std::vector<LoggedFrame> probes;
    for (const LoggedFrame& f : emulator().Received("COM1"))
        if (f.kind == "native" && NativeCommandOf(f.bytes) == "0001") probes.push_back(f);
    ASSERT_GE(probes.size(), 2u);
    EXPECT_EQ(probes[1].Hex(), probes[0].Hex());
    EXPECT_TRUE(emulator().WaitForLog("reply to 0001 dropped"));
    EXPECT_TRUE(emulator().WaitForLog("repetition of 0001: stored reply"));
}

// --- the DKR/ECF set on USB ---------------------------------------------------------------------

struct UsbFaultCase {
    const char* name;
    std::map<std::string, std::string> switches;  // match=1A is added
    std::vector<std::string> probe;  // "syn" / "1A" units on USB before the first native frame
    bool fallsBackToNative;          // the DKR/ECF probe failed and the native set took over
};

void PrintTo(const UsbFaultCase& c, std::ostream* os) { *os << c.name; }

class UsbFaultTest : public UsbDkrLink, public ::testing::WithParamInterface<UsbFaultCase> {};

TEST_P(UsbFaultTest, ProbeOfTheSecondSet) {
    const UsbFaultCase& c = GetParam();
    std::map<std::string, std::string> switches = c.switches;
    switches["match"] = "1A";
    emulator().SetControl(switches);
    // The detection sends nothing but the probe before its printer-data query (99, 01); the
    // plain open would follow the probe with a status query of the same bytes.
    char speed[16] = "", port[16] = "";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_PortaAD)(speed, port), 0);
    EXPECT_STREQ(port, "0");

    std::vector<std::string> probe;
    std::vector<std::string> probeFrames;
    bool native = false;
    std::string transcript;  // for a failure's message
    for (const LoggedFrame& f : emulator().Frames())
        transcript += f.direction + " " + f.kind + " " + f.Hex() + "\n";
    for (const LoggedFrame& f : emulator().Received("USB")) {
        if (f.kind == "native") {
            native = true;
            EXPECT_EQ(NativeCommandOf(f.bytes), "0001") << "the native probe comes first";
            break;
        }
        if (f.kind == "syn") probe.push_back("syn");
        if (f.kind != "dkr") continue;
        // The probe is the data query 1A with "1" and "1"; what follows it is other business.
        if (f.bytes.size() < 7 || f.bytes.substr(6, f.bytes.size() - 7) != "1|1|") break;
        probe.push_back("1A");
        probeFrames.push_back(f.bytes);
    }
    if (!probe.empty() && probe.back() == "syn") probe.pop_back();  // the SYN of a later command
    EXPECT_EQ(probe, c.probe) << transcript;
    EXPECT_EQ(native, c.fallsBackToNative);
    // Each frame, a resend included, is framed afresh under the next sequence byte, byte for
    // byte as an independent builder makes it.
    for (size_t i = 0; i < probeFrames.size(); ++i) {
        const uint8_t sequence = static_cast<uint8_t>(probeFrames[i][1]);
        EXPECT_EQ(ToHex(probeFrames[i]), ToHex(DkrRequestFrame(sequence, 0x1A, 0x00, {"1", "1"})));
        if (i > 0) EXPECT_EQ(sequence, uint8_t(uint8_t(probeFrames[i - 1][1]) + 1));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbFaultTest,
    ::testing::Values(
        // A NAK gets one SYN handshake and one resend...
        UsbFaultCase{
            "NakGetsOneHandshakeAndOneResend", {{"nak", "1"}}, {"syn", "1A", "syn", "1A"}, false},
        // ...and a second NAK ends the probe: the printer is taken for a native one.
        UsbFaultCase{"SecondNakEndsTheProbe", {{"nak", "2"}}, {"syn", "1A", "syn", "1A"}, true},
        // A lead byte that is none of SOH, DC1, ACK, NAK, SYN (result 254) is not asked again.
        UsbFaultCase{"GarbageLeadEndsTheProbeAtOnce", {{"garbage", "1"}}, {"syn", "1A"}, true},
        // The reply's sequence byte is not compared in this set.
        UsbFaultCase{
            "ReplySequenceIsNotCompared", {{"wrong_sequence", "1"}}, {"syn", "1A"}, false}),
    [](const ::testing::TestParamInfo<UsbFaultCase>& info) {
        return std::string(info.param.name);
    });

}  // namespace
}  // namespace e2e
