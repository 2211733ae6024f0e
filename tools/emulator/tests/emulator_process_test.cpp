// The emulator as a program, through the end-to-end fixture: devices published, the host
// opening and closing them, faults from the control file, state across restarts.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "e2e/emulator_fixture.h"
#include "support/temp_dir.h"

namespace {

// A host end of a device, raw, reading with a deadline.
class Host {
public:
    explicit Host(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ >= 0) {
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Host() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    void Send(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Exactly `count` bytes, or fewer when nothing more came for quietMs.
    std::string Read(size_t count, int quietMs = 3000) {
        while (buffered_.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) break;
            char buffer[512];
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            buffered_.append(buffer, static_cast<size_t>(n));
        }
        std::string got = buffered_.substr(0, count);
        buffered_.erase(0, got.size());
        return got;
    }
    // A whole native reply: up to the unescaped ETX and the four checksum characters.
    std::string ReadNativeReply() {
        std::string got;
        bool escaped = false;
        while (true) {
            std::string b = Read(1);
            if (b.empty()) return got;
            got += b;
            unsigned char c = static_cast<unsigned char>(b[0]);
            if (escaped)
                escaped = false;
            else if (c == 0x1B)
                escaped = true;
            else if (c == 0x03)
                return got + Read(4);
        }
    }

private:
    int fd_ = -1;
    std::string buffered_;
};

class EmulatorProcessTest : public e2e::EmulatorTest {};

TEST_F(EmulatorProcessTest, AnswersTheStatusQueryOnTheComPortAndLogsBothFrames) {
    Host host(emulator().comPath());
    ASSERT_TRUE(host.ok());
    const std::string request = e2e::NativeRequestFrame(0x82, 0x0001, 0x0000);
    host.Send(request);
    std::string reply = host.ReadNativeReply();
    ASSERT_GE(reply.size(), 8u);
    EXPECT_EQ(reply[0], '\x06');
    EXPECT_EQ(reply[2], '\x82');

    auto in = emulator().Received("COM1");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].Hex(), e2e::ToHex(request));
    EXPECT_EQ(e2e::NativeCommandOf(in[0].bytes), "0001");
    auto out = emulator().Sent("COM1");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].bytes, reply);
}

TEST_F(EmulatorProcessTest, SurvivesTheHostClosingAndReopeningTheDevice) {
    for (int round = 0; round < 3; ++round) {
        Host host(emulator().comPath());
        ASSERT_TRUE(host.ok());
        host.Send(e2e::NativeRequestFrame(static_cast<uint8_t>(0x90 + round), 0x0001, 0x0000));
        std::string reply = host.ReadNativeReply();
        ASSERT_GE(reply.size(), 3u) << "round " << round;
        EXPECT_EQ(static_cast<unsigned char>(reply[2]), 0x90 + round);
    }
}

TEST_F(EmulatorProcessTest, RepliesTheHostNeverReadDoNotReachItsNextOpening) {
    {
        Host host(emulator().comPath());
        host.Send(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
        ASSERT_TRUE(emulator().WaitForLog("OUT COM1 native"));
    }  // closed without reading the reply
    ASSERT_TRUE(emulator().WaitForLog("host closed the device"));
    emulator().ClearFrames();
    emulator().SetControl({{"stall_ms", "200/1"}});
    {
        Host host(emulator().comPath());
        host.Send(e2e::NativeRequestFrame(0x83, 0x0001, 0x0000));
    }  // closed before the stalled reply falls due: it is not sent at all
    ASSERT_TRUE(emulator().WaitForLog("unsent replies dropped"));

    Host host(emulator().comPath());
    EXPECT_EQ(host.Read(1, 300), "");
    host.Send(e2e::NativeRequestFrame(0x84, 0x0001, 0x0000));
    std::string reply = host.ReadNativeReply();
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(reply[2]), 0x84);
}

TEST_F(EmulatorProcessTest, ControlFileFaultsApplyToTheNextFrame) {
    Host host(emulator().comPath());
    emulator().SetControl({{"nak", "1"}});
    host.Send(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
    EXPECT_EQ(host.Read(1), "\x15");
    host.Send(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
    std::string reply = host.ReadNativeReply();
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(reply[0], '\x06');
}

TEST_F(EmulatorProcessTest, UsbPathSpeaksDkrEcf) {
    Host host(emulator().usbPath());
    ASSERT_TRUE(host.ok());
    host.Send("\x16");
    std::string syn = host.Read(2);
    ASSERT_EQ(syn.size(), 2u);
    EXPECT_EQ(syn[0], '\x16');
    uint8_t seq = static_cast<uint8_t>(syn[1] + 1);
    host.Send(e2e::DkrRequestFrame(seq, 0x1A, 0x00, {"1", "1"}));
    std::string head = host.Read(11);
    ASSERT_EQ(head.size(), 11u);
    size_t d = static_cast<unsigned char>(head[9]) | static_cast<unsigned char>(head[10]) << 8;
    std::string rest = host.Read(d + 1);
    EXPECT_EQ(rest.size(), d + 1);
    EXPECT_EQ(static_cast<unsigned char>(head[1]), seq);
    EXPECT_EQ(head[4], '\0');
}

TEST_F(EmulatorProcessTest, StateSurvivesARestart) {
    emulator().Stop();
    auto state = emulator().ReadState();
    EXPECT_EQ(state["firmware_build"], "310");
    { std::ofstream(emulator().statePath(), std::ios::app) << "serial=ZZ010000000000000042\n"; }
    ASSERT_TRUE(emulator().Restart()) << emulator().error();
    Host host(emulator().comPath());
    host.Send(e2e::NativeRequestFrame(0x82, 0x0402, 0x0000));
    std::string reply = host.ReadNativeReply();
    EXPECT_NE(reply.find("ZZ010000000000000042"), std::string::npos);
}

// The memories are files beside the state: filled at start from the state key, kept across a
// restart, and a first dump block read through the device.
TEST_F(EmulatorProcessTest, MemoriesFillAtStartAndLiveBesideTheState) {
    emulator().Stop();
    { std::ofstream(emulator().statePath(), std::ios::app) << "fill_mfd_kib=24\n"; }
    ASSERT_TRUE(emulator().Restart()) << emulator().error();
    const auto tape = std::filesystem::file_size(emulator().statePath() + ".mfd");
    EXPECT_GE(tape, 24u * 1024);
    EXPECT_GT(std::filesystem::file_size(emulator().statePath() + ".mf"), 0u);
    ASSERT_TRUE(emulator().Restart()) << emulator().error();
    EXPECT_EQ(std::filesystem::file_size(emulator().statePath() + ".mfd"), tape);

    Host host(emulator().comPath());
    host.Send(e2e::NativeRequestFrame(0x82, 0x090E, 0x0002, {""}));
    EXPECT_FALSE(host.ReadNativeReply().empty());
    host.Send(e2e::NativeRequestFrame(0x83, 0x090E, 0x0000, {"0"}));
    const std::string reply = host.ReadNativeReply();
    EXPECT_NE(reply.find("ZEKTA"), std::string::npos);
    EXPECT_NE(reply.find("000001"), std::string::npos);
}

TEST_F(EmulatorProcessTest, PulledComPortDisappearsAndComesBack) {
    emulator().SetComPortPresent(false);
    EXPECT_FALSE(Host(emulator().comPath()).ok());
    emulator().SetComPortPresent(true);
    Host host(emulator().comPath());
    ASSERT_TRUE(host.ok());
    host.Send(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
    EXPECT_GE(host.ReadNativeReply().size(), 8u);
}

// A status query whose parameter holds a bare 0x1D, a byte a printer takes only behind ESC.
std::string RequestWithABareFramingByte() {
    std::string frame = std::string("\x02\x82\x00\x01\x1C\x00\x00\x1C\x1D\x03", 10);
    unsigned sum = 0;
    for (unsigned char b : frame) sum += b;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFF);
    return "\x06" + frame + digits;
}

// Strict by default: the printer refuses with a NAK, and the reason stands in the frame log,
// where a failing end-to-end test shows it (the fixture fails a test whose requests were
// refused unless it expects that).
TEST_F(EmulatorProcessTest, MalformedRequestIsRefusedAndTheReasonLogged) {
    ExpectRefusals();
    Host host(emulator().comPath());
    ASSERT_TRUE(host.ok());
    host.Send(RequestWithABareFramingByte());
    EXPECT_EQ(host.Read(1), "\x15");
    EXPECT_EQ(emulator().Refusals(),
              std::vector<std::string>{"COM1 REFUSED: unescaped 0x1D inside request"});
    // The refused request was not taken: the next one may carry the same sequence byte.
    host.Send(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
    std::string reply = host.ReadNativeReply();
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(reply[2]), 0x82);
}

// A new opening may start its sequence bytes anywhere (a new process starts at 0x82 again; a USB
// opening draws a new byte), also when it follows the close faster than a hang-up shows.
TEST_F(EmulatorProcessTest, EveryOpeningStartsItsSequenceAfresh) {
    for (uint16_t code : {0x0001, 0x0402, 0x090B}) {
        Host host(emulator().usbPath());
        ASSERT_TRUE(host.ok());
        host.Send(e2e::NativeRequestFrame(0x82, code, 0x0000));
        std::string reply = host.ReadNativeReply();
        ASSERT_GE(reply.size(), 3u) << std::hex << code;
        EXPECT_EQ(reply[0], '\x06') << std::hex << code;
    }
    EXPECT_TRUE(emulator().AllRefusals().empty());
}

class LenientEmulatorTest : public e2e::EmulatorTest {
    e2e::EmulatorOptions EmulatorSetup() const override {
        e2e::EmulatorOptions o;
        o.lenient = true;
        return o;
    }
};

TEST_F(LenientEmulatorTest, AnswersWhatAPrinterWouldRefuse) {
    Host host(emulator().comPath());
    ASSERT_TRUE(host.ok());
    host.Send(RequestWithABareFramingByte());
    std::string reply = host.ReadNativeReply();
    ASSERT_GE(reply.size(), 3u);
    EXPECT_EQ(reply.substr(0, 3), "\x06\x02\x82");
    EXPECT_TRUE(emulator().AllRefusals().empty());
}

TEST(EmulatorProgram, RefusesABadCommandLineAndReportsWhy) {
    testsupport::TempDir tmp("emu-bad");
    e2e::EmulatorProcess process(tmp.Path());
    e2e::EmulatorOptions options;
    options.faults = {"no_such_switch=1"};
    EXPECT_FALSE(process.Start(options));
    EXPECT_NE(process.error().find("no_such_switch"), std::string::npos) << process.error();
}

}  // namespace
