// The platform's serial and USB devices on real pseudo-terminals: device names, raw lines, modem
// lines of a line without modem signals, waits in poll(), a hung-up peer, and one whole exchange
// of the serial transport against a printer thread. These few tests run in real time, briefly.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "link/printer_link.h"
#include "link/serial_transport.h"
#include "link/usb_transport.h"
#include "platform/serial_port.h"
#include "platform/usb_device.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "unit/link/fake_port.h"

namespace {

using linktest::Bytes;

class PseudoTerminal {
public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
            slavePath_ = ptsname(master_);
        }
    }
    ~PseudoTerminal() { CloseMaster(); }
    int Master() const { return master_; }
    const std::string& SlavePath() const { return slavePath_; }
    void CloseMaster() {
        if (master_ >= 0) ::close(master_);
        master_ = -1;
    }
    // Reads what arrives within timeoutMs.
    Bytes ReadSome(int timeoutMs) {
        Bytes out;
        pollfd p{master_, POLLIN, 0};
        while (::poll(&p, 1, timeoutMs) > 0) {
            uint8_t buffer[512];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
            timeoutMs = 50;
        }
        return out;
    }

private:
    int master_ = -1;
    std::string slavePath_;
};

using TempFolder = testsupport::TempDir;

using testsupport::ScopedEnv;

TEST(SerialDevicePathTest, ComNumbersMapToTheDeviceFolderOrTtyS) {
    TempFolder folder;
    std::filesystem::create_symlink("/nonexistent/pts", folder.Path() + "/COM3");
    {
        ScopedEnv env("TAVRO_DEVICE_DIR", folder.Path());
        EXPECT_EQ(platform::SerialDevicePath(3), folder.Path() + "/COM3");
        EXPECT_EQ(platform::SerialDevicePath(4), "/dev/ttyS3");
        // A link whose target has gone is a missing device, not someone else's port.
        platform::SerialOpenError error = platform::SerialOpenError::kNone;
        EXPECT_EQ(platform::SerialPort::Open(3, error), nullptr);
        EXPECT_EQ(error, platform::SerialOpenError::kMissing);
    }
    ScopedEnv empty("TAVRO_DEVICE_DIR", "");
    EXPECT_EQ(platform::SerialDevicePath(1), "/dev/ttyS0");
}

TEST(SerialPortTest, PseudoTerminalLineIsRawAndReportsModemLinesOn) {
    PseudoTerminal pty;
    ASSERT_FALSE(pty.SlavePath().empty());
    platform::SerialOpenError error;
    auto port = platform::SerialPort::OpenPath(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr);
    platform::LineSettings settings;
    settings.speed = 115200;
    ASSERT_TRUE(port->ConfigureLine(settings));
    platform::ModemLines lines;
    ASSERT_TRUE(port->GetModemLines(lines));
    EXPECT_TRUE(lines.cts);
    EXPECT_TRUE(lines.dsr);

    // Bytes that a cooked terminal would change go through unchanged both ways.
    const Bytes frame{0x06, 0x02, 0x0D, 0x0A, 0x03, 0x11, 0x13, 0x7F, 0xFF};
    size_t written = 0;
    ASSERT_EQ(port->Write(frame.data(), frame.size(), 1000, written), platform::IoResult::kOk);
    EXPECT_EQ(pty.ReadSome(1000), frame);
    ASSERT_EQ(::write(pty.Master(), frame.data(), frame.size()), ssize_t(frame.size()));
    Bytes got(64);
    size_t n = 0;
    ASSERT_EQ(port->Read(got.data(), got.size(), 1000, n), platform::IoResult::kOk);
    got.resize(n);
    EXPECT_EQ(got, frame);
}

TEST(SerialPortTest, SilentLineWaitsInPollForItsTimeout) {
    PseudoTerminal pty;
    platform::SerialOpenError error;
    auto port = platform::SerialPort::OpenPath(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->ConfigureLine(platform::LineSettings{}));
    uint8_t byte = 0;
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    EXPECT_EQ(port->Read(&byte, 1, 200, got), platform::IoResult::kTimeout);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    // Blocked, not spinning: almost no processor time went into the wait.
    EXPECT_LT(double(std::clock() - cpuStart) / CLOCKS_PER_SEC, 0.1);
}

TEST(SerialPortTest, HungUpPeerEndsTheWaitAtOnce) {
    PseudoTerminal pty;
    platform::SerialOpenError error;
    auto port = platform::SerialPort::OpenPath(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(port->ConfigureLine(platform::LineSettings{}));
    pty.CloseMaster();
    uint8_t byte = 0;
    size_t got = 0;
    const auto start = std::chrono::steady_clock::now();
    platform::IoResult r = port->Read(&byte, 1, 5000, got);
    EXPECT_TRUE(r == platform::IoResult::kFailed || r == platform::IoResult::kDeviceLost);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(SerialTransportOnPtyTest, WholeExchangeThroughTheDeviceFolder) {
    PseudoTerminal pty;
    TempFolder folder;
    std::filesystem::create_symlink(pty.SlavePath(), folder.Path() + "/COM5");
    ScopedEnv env("TAVRO_DEVICE_DIR", folder.Path());

    printerlink::LinkServices services(platform::SystemClock());
    printerlink::SerialTransport serial(services);
    ASSERT_EQ(serial.Open(printerlink::PortParams{5, 115200, 'n', 8, 1}), 0);
    EXPECT_EQ(serial.CheckLine(), 0);

    std::thread printer([&] {
        Bytes request;
        // The request ends four characters after its ETX.
        for (int i = 0; i < 40 && (request.size() < 5 || request[request.size() - 5] != 0x03);
             ++i) {
            Bytes part = pty.ReadSome(100);
            request.insert(request.end(), part.begin(), part.end());
        }
        Bytes reply =
            linktest::StatusReply(linktest::SequenceOf(request), 0, {linktest::Text("pty")});
        (void)!::write(pty.Master(), reply.data(), reply.size());
    });
    serial.BeginRequest();
    serial.AddField("0001", 4, 1, 1);
    serial.AddField("0000", 4, 1, 0);
    EXPECT_EQ(serial.Exchange(false), 0);
    printer.join();
    printerlink::ReplyField field;
    EXPECT_EQ(serial.ReadReplyField(6, 8, field), 0);
    EXPECT_EQ(field.text, linktest::Text("pty"));
    EXPECT_EQ(serial.Close(), 0);

    // Held by someone else (the emulator keeps its side open), the line opens again after a
    // close: the exclusive hold went with us.
    int other = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_EQ(serial.Open(printerlink::PortParams{5, 115200, 'n', 8, 1}), 0);
    EXPECT_EQ(serial.Close(), 0);
    ::close(other);
}

// A line one open holds is refused to every other open, also for root, whom the exclusive
// terminal does not stop: "busy", and open again once the holder has gone. The serial transport
// reports it as "open failed" (2).
TEST(DeviceLockTest, AHeldLineIsBusyForEveryOtherOpenUntilItsHolderGoes) {
    PseudoTerminal pty;
    TempFolder folder;
    std::filesystem::create_symlink(pty.SlavePath(), folder.Path() + "/COM6");
    std::filesystem::create_symlink(pty.SlavePath(), folder.Path() + "/lp0");
    ScopedEnv devices("TAVRO_DEVICE_DIR", folder.Path());
    ScopedEnv usb("TAVRO_USB_DEVICE", folder.Path() + "/lp*");
    platform::SerialOpenError error = platform::SerialOpenError::kNone;
    {
        auto holder = platform::SerialPort::Open(6, error);
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(platform::SerialPort::OpenPath(pty.SlavePath(), error), nullptr);
        EXPECT_EQ(error, platform::SerialOpenError::kBusy);
        bool busy = false;
        EXPECT_EQ(platform::OpenFirstUsbPrinter(&busy), nullptr);
        EXPECT_TRUE(busy);
        printerlink::LinkServices services(platform::SystemClock());
        printerlink::SerialTransport serial(services);
        EXPECT_EQ(serial.Open(printerlink::PortParams{6, 115200, 'n', 8, 1}), 2);
    }
    auto device = platform::OpenFirstUsbPrinter();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(platform::SerialPort::Open(6, error), nullptr);
    EXPECT_EQ(error, platform::SerialOpenError::kBusy);
    device.reset();
    EXPECT_NE(platform::SerialPort::Open(6, error), nullptr);
}

// What a transport of its own writes to the day log while it opens, and the open's result.
struct OpenLog {
    int result;
    std::vector<std::string> lines;
};
template <class Transport>
OpenLog OpenLogged(const printerlink::PortParams& params) {
    printerlink::LinkServices services(platform::SystemClock());
    linktest::RecordingLog log;
    services.log = &log;
    Transport transport(services);
    const int result = printerlink::ToResult(transport.Open(params));
    return {result, log.lines};
}

// The day log names the device behind COMn, the system's reason when it does not open, and when
// it is the /dev/ttyS fallback, why: a forgotten TAVRO_DEVICE_DIR, or a port it does not hold.
TEST(DeviceLogTest, SerialOpenNamesTheDeviceTheFallbackAndTheSystemsReason) {
    PseudoTerminal pty;
    TempFolder folder;
    const std::string dir = folder.Path();
    std::filesystem::create_symlink(pty.SlavePath(), dir + "/COM3");
    std::filesystem::create_symlink(dir + "/gone", dir + "/COM7");
    std::filesystem::create_directory(dir + "/COM4");
    struct Case {
        int port;
        const char* deviceDir;  // nullptr: not set
        int result;
        std::string line;
    };
    const std::vector<Case> cases = {
        {3, dir.c_str(), 0, "COM03: device " + dir + "/COM3 opened"},
        {7, dir.c_str(), 4, "COM07: device " + dir + "/COM7 not opened: No such file or directory"},
        {4, dir.c_str(), 2, "COM04: device " + dir + "/COM4 not opened: Is a directory"},
        {255, dir.c_str(), 4,
         "COM255: device /dev/ttyS254 not opened: No such file or directory (fallback: " + dir +
             " has no COM255)"},
        {255, nullptr, 4,
         "COM255: device /dev/ttyS254 not opened: No such file or directory (fallback: "
         "TAVRO_DEVICE_DIR is not set)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedEnv env("TAVRO_DEVICE_DIR", c.deviceDir);
        const OpenLog opened = OpenLogged<printerlink::SerialTransport>(
            printerlink::PortParams{static_cast<int16_t>(c.port), 115200, 'n', 8, 1});
        EXPECT_EQ(opened.result, c.result);
        // Right after the attempt's own line.
        ASSERT_EQ(opened.lines.size(), 2u);
        EXPECT_EQ(opened.lines[1], c.line);
    }
}

TEST(DeviceLogTest, UsbOpenNamesTheDeviceOrWhyNoneOpened) {
    PseudoTerminal pty;
    TempFolder folder;
    const std::string dir = folder.Path();
    std::filesystem::create_symlink(pty.SlavePath(), dir + "/lp0");
    std::filesystem::create_directory(dir + "/bad0");
    struct Case {
        std::string pattern;
        int result;
        std::string line;
    };
    const std::vector<Case> cases = {
        {dir + "/lp*", 0, "USB: device " + dir + "/lp0 opened"},
        {dir + "/bad*", 3, "USB: device " + dir + "/bad0 not opened: Is a directory"},
        {dir + "/none*", 3, "USB: no device at TAVRO_USB_DEVICE " + dir + "/none*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ScopedEnv env("TAVRO_USB_DEVICE", c.pattern);
        const OpenLog opened = OpenLogged<printerlink::UsbTransport>(printerlink::PortParams{});
        EXPECT_EQ(opened.result, c.result);
        // After "Trying Connect USB" and the command set's line.
        ASSERT_EQ(opened.lines.size(), 3u);
        EXPECT_EQ(opened.lines[2], c.line);
    }
}

TEST(UsbDeviceTest, DevicePathsComeFromTheVariableAsAGlob) {
    PseudoTerminal a;
    PseudoTerminal b;
    TempFolder folder;
    std::filesystem::create_symlink(b.SlavePath(), folder.Path() + "/lp1");
    std::filesystem::create_symlink(a.SlavePath(), folder.Path() + "/lp0");
    ScopedEnv env("TAVRO_USB_DEVICE", folder.Path() + "/lp*");
    EXPECT_EQ(platform::UsbPrinterDevicePaths(),
              (std::vector<std::string>{folder.Path() + "/lp0", folder.Path() + "/lp1"}));
    auto device = platform::OpenFirstUsbPrinter();
    ASSERT_NE(device, nullptr);
    const Bytes frame{0x01, 0x41, 0x0D, 0x0A, 0x03, 0x7F};
    size_t written = 0;
    ASSERT_EQ(device->Write(frame.data(), frame.size(), 1000, written), platform::IoResult::kOk);
    EXPECT_EQ(a.ReadSome(1000), frame);
    // The search passes over a printer another open holds; with every one held it says so.
    bool busy = true;
    auto next = platform::OpenFirstUsbPrinter(&busy);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(busy);
    ASSERT_EQ(next->Write(frame.data(), frame.size(), 1000, written), platform::IoResult::kOk);
    EXPECT_EQ(b.ReadSome(1000), frame);
    EXPECT_EQ(platform::OpenFirstUsbPrinter(&busy), nullptr);
    EXPECT_TRUE(busy);

    ScopedEnv single("TAVRO_USB_DEVICE", folder.Path() + "/lp1");
    EXPECT_EQ(platform::UsbPrinterDevicePaths(), std::vector<std::string>{folder.Path() + "/lp1"});
    ScopedEnv none("TAVRO_USB_DEVICE", folder.Path() + "/nothing*");
    EXPECT_TRUE(platform::UsbPrinterDevicePaths().empty());
    EXPECT_EQ(platform::OpenFirstUsbPrinter(), nullptr);
}

}  // namespace
