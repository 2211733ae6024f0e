// The printer link end to end: the shared library opens the emulator's pseudo-terminals through
// its exported port entry points, probes the command set and exchanges whole frames.

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "e2e/emulator_fixture.h"

namespace e2e {
namespace {

using OpenFn = int(int, int);
using VoidFn = int();
using DetectFn = int(char*, char*);
using TimeoutFn = int(int, int, int, int, int);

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
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }

    void TearDown() override {
        if (handle_) dlclose(handle_);
        EmulatorTest::TearDown();
    }

    template <class Fn>
    Fn* Export(const char* name) {
        void* sym = dlsym(handle_, name);
        EXPECT_NE(sym, nullptr) << name;
        return reinterpret_cast<Fn*>(sym);
    }

    // Native commands the emulator received on a port, as four-digit codes.
    std::vector<std::string> NativeCodes(std::string_view port) {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received(port))
            if (f.kind == "native") out.push_back(NativeCommandOf(f.bytes));
        return out;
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
    ASSERT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(115200, 1), 0);
    std::vector<LoggedFrame> in = emulator().Received("COM1");
    ASSERT_FALSE(in.empty());
    // The first request after loading carries the sequence byte 0x82.
    EXPECT_EQ(ToHex(in[0].bytes), ToHex(NativeRequestFrame(0x82, 0x0001, 0x0000)));
    EXPECT_EQ(Export<VoidFn>("TAVRO_Serial_Fechar_Porta")(), 0);
    EXPECT_EQ(Export<VoidFn>("TAVRO_Serial_Fechar_Porta")(), 1);  // nothing open any more

    dlclose(handle_);
    handle_ = nullptr;
    std::string log;
    for (const auto& entry : std::filesystem::directory_iterator(data_))
        if (entry.path().filename().string().rfind("tvlog_", 0) == 0) log += Slurp(entry.path());
    EXPECT_NE(log.find("HLI {\"115200\",\"1\"}"), std::string::npos);  // the tight separator
    // The frame dumps: what went out, and the reply with the STX the transport does not keep.
    EXPECT_TRUE(std::regex_search(log, std::regex("LLO\n\t000: (06 )?02 82 "))) << log;
    EXPECT_NE(log.find("LLI\n\t000: 02 82 "), std::string::npos) << log;
}

TEST_F(SerialLink, OpeningAPortWithoutPrinterFails) {
    EXPECT_NE(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(115200, 7), 0);
}

TEST_F(SerialLink, NakAndBadChecksumAreRecoveredByResending) {
    emulator().SetControl({{"nak", "1"}, {"bad_checksum", "1"}});
    ASSERT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(9600, 1), 0);
    std::vector<std::string> codes = NativeCodes("COM1");
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes[0], "0001");
    EXPECT_EQ(codes[1], "0001");
}

TEST_F(SerialLink, InterimFramesAreWaitedThrough) {
    emulator().SetControl({{"interim", "3/1"}, {"interim_interval_ms", "20"}});
    EXPECT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(9600, 1), 0);
}

TEST_F(SerialLink, SilentPrinterEndsWithNoReply) {
    emulator().SetControl({{"modem_lines", "down"}});
    EXPECT_NE(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(9600, 1), 0);
}

TEST_F(SerialLink, QuickDetectionFindsTheSerialPort) {
    char speed[16] = "x", port[16] = "x";
    ASSERT_EQ(Export<DetectFn>("TAVRO_Serial_Abrir_PortaADEX")(speed, port), 0);
    EXPECT_STREQ(port, "1");
    EXPECT_TRUE(std::string(speed) == "115200" || std::string(speed) == "38400") << speed;
}

TEST_F(SerialLink, PerCallModeOpensAndClosesAroundTheCall) {
    ASSERT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Fechar_Porta_CMD")(9600, 1), 0);
    // The setup itself talked to the printer and left the port closed again.
    EXPECT_FALSE(NativeCodes("COM1").empty());
    EXPECT_TRUE(emulator().WaitForLog("host closed the device"));
    EXPECT_EQ(Export<VoidFn>("TAVRO_Serial_Fechar_Porta")(), 1);
}

TEST_F(SerialLink, LongCommandOptionsAreAcceptedWithoutPrinter) {
    EXPECT_EQ(Export<TimeoutFn>("TAVRO_Serial_Configura_Comm_Timeout")(1, 10, 20, 30, 40), 0);
    EXPECT_EQ(Export<TimeoutFn>("TAVRO_Serial_Configura_Comm_Timeout")(7, 0, 0, 0, 0), 0);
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
    ASSERT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(115200, 0), 0);
    std::vector<LoggedFrame> in = emulator().Received("USB");
    ASSERT_GE(in.size(), 2u);
    EXPECT_EQ(in[0].kind, "syn");
    EXPECT_EQ(in[1].kind, "dkr");
    EXPECT_EQ(Export<VoidFn>("TAVRO_Serial_Fechar_Porta")(), 0);
}

TEST_F(UsbDkrLink, DetectionReportsTheUsbPrinterAsPortZero) {
    char speed[16] = "x", port[16] = "x";
    ASSERT_EQ(Export<DetectFn>("TAVRO_Serial_Abrir_PortaAD")(speed, port), 0);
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
    ASSERT_EQ(Export<OpenFn>("TAVRO_Serial_Abrir_Porta")(115200, 0), 0);
    std::vector<std::string> codes = NativeCodes("USB");
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes[0], "0001");
}

}  // namespace
}  // namespace e2e
