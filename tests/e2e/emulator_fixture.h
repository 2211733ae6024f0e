#pragma once
// End-to-end fixture: runs tavro-emulator (TAVRO_EMULATOR_PATH) in a fresh temporary folder,
// points the library under test at it through its environment, and lets a test read the frames
// the emulator received and sent, flip fault switches and inspect the printer's state.
//
// Expected frames come from the tests' own frame builder (support/frames.h): it shares no code
// with the library or the emulator, so a test's expected bytes are a third, independent
// statement of the frame.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace e2e {

// One line of the emulator's frame log.
struct LoggedFrame {
    std::string direction;  // "IN": host to printer; "OUT": printer to host
    std::string port;       // "COM1" ... or "USB"
    // IN: native (ACK in front when the host sent one), nak (lone NAK), ack, junk, dkr, syn, enq.
    // OUT: native (with its leading ACK), interim, nak, ack, junk, dkr, syn, dc1.
    std::string kind;
    std::string bytes;  // raw bytes
    std::string Hex() const;
};

struct EmulatorOptions {
    int comPort = 1;                  // published as <dev>/COMn; 0 for none
    bool usb = true;                  // publish the USB device path
    std::string usbProtocol = "dkr";  // "dkr": answers both sets on USB; "native": native only
    std::map<std::string, std::string> state;  // state-file keys written before the first start
    std::vector<std::string> faults;           // "key=value" fault switches given as --fault flags
    std::vector<std::string> extraArgs;        // further flags as given ("--fill-mfd", "64")
    // The emulator refuses what a real printer would not take (and logs "REFUSED: ..."); lenient
    // answers it anyway. End-to-end tests run strict.
    bool lenient = false;
};

class EmulatorProcess {
public:
    // Works inside `folder`, which must exist: dev/ (COMn), dev/usb-printer, emulator.state,
    // emulator.control, frames.log, emulator.out (the emulator's own messages).
    explicit EmulatorProcess(std::string folder);
    ~EmulatorProcess();  // stops the emulator
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts and waits until every device path is published (the emulator reports readiness
    // on a pipe; no sleeping). false with error() when it did not come up.
    bool Start(const EmulatorOptions& options = {});
    // SIGTERM and wait (SIGKILL after 5 s). The state file keeps what the printer remembers.
    void Stop();
    // Stop and start again with the same options: the state file carries over.
    bool Restart();
    bool running() const { return pid_ > 0; }
    const std::string& error() const { return error_; }

    const std::string& folder() const { return folder_; }
    std::string deviceDir() const;  // value for TAVRO_DEVICE_DIR
    std::string comPath() const;    // <dev>/COMn ("" without a serial port)
    std::string usbPath()
        const;  // value for TAVRO_USB_DEVICE (a path that does not exist when usb is off)
    std::string statePath() const;
    std::string controlPath() const;
    std::string logPath() const;

    // Frames logged since the start or since the last ClearFrames(), in order.
    std::vector<LoggedFrame> Frames() const;
    // Only one direction (and port, when given), leaving out lone ACK and junk units.
    std::vector<LoggedFrame> Received(std::string_view port = {}) const;
    std::vector<LoggedFrame> Sent(std::string_view port = {}) const;
    void ClearFrames();
    // The emulator's refusals since the start or the last ClearFrames(), one "PORT REFUSED: why"
    // text each.
    std::vector<std::string> Refusals() const;
    // The same since the start, whatever ClearFrames() marked.
    std::vector<std::string> AllRefusals() const;
    // AllRefusals() as one text, each on its own indented line; empty when there were none.
    std::string AllRefusalsText() const;
    // Waits until the frame log holds `text` (a hexadecimal frame, a kind, or the text of a
    // NOTE line such as "host closed the device") after the ClearFrames() mark; woken by file
    // changes, not by sleeping. false when timeoutMs passes first.
    bool WaitForLog(std::string_view text, int timeoutMs = 5000) const;

    // Replaces the control file (written atomically; the emulator reads it before its next
    // frame, and every count starts again). Keys: see tools/emulator/README.md.
    void SetControl(const std::map<std::string, std::string>& switches);
    void ClearControl();

    // The state file as key/value pairs (after Stop(), or as last saved while running).
    std::map<std::string, std::string> ReadState() const;
    // One value of the state file once it begins with `wanted`, or as it stands after 2 s: the
    // emulator saves its state right after answering, so a value just changed is waited for.
    std::string StateOnceItIs(const std::string& key, const std::string& wanted) const;
    // Removes or restores the COMn entry: the port "disappears" as when a cable is pulled out
    // of a USB-serial adapter (a pseudo-terminal cannot show modem lines down).
    void SetComPortPresent(bool present);

private:
    std::vector<std::string> RefusalsFrom(size_t firstLine) const;

    std::string folder_;
    EmulatorOptions options_;
    pid_t pid_ = -1;
    std::string error_;
    size_t logLinesSkipped_ = 0;
    int controlGeneration_ = 0;
    std::string comTarget_;
};

// A gtest fixture: a temporary folder (removed afterwards), the emulator started in it, and the
// environment set for the library: TAVRO_DEVICE_DIR, TAVRO_USB_DEVICE, TAVRO_REGISTRY_FILE
// (<tmp>/InterfaceTavro.reg), XDG_CONFIG_HOME (<tmp>/config), and the current folder <tmp>/work.
// Override EmulatorSetup() to change the emulator's options.
// The emulator runs strict: a request it refused fails the test at its end, unless the test
// said it expects refusals (ExpectRefusals()).
class EmulatorTest : public ::testing::Test {
protected:
    virtual EmulatorOptions EmulatorSetup() const { return {}; }
    void SetUp() override;
    void TearDown() override;
    void ExpectRefusals() { refusalsExpected_ = true; }

    EmulatorProcess& emulator() { return *emulator_; }
    const std::string& tempDir() const { return tempDir_; }
    std::string workDir() const { return tempDir_ + "/work"; }
    std::string registryPath() const { return tempDir_ + "/InterfaceTavro.reg"; }

private:
    std::string tempDir_;
    std::string savedCwd_;
    std::unique_ptr<testsupport::TempDir> tempFolder_;
    std::vector<testsupport::ScopedEnv> env_;
    std::unique_ptr<EmulatorProcess> emulator_;
    bool refusalsExpected_ = false;
};

// Frame builders for expected bytes.
std::string ToHex(std::string_view bytes);
// ACK, STX, sequence, code and extension words (escaped), each parameter after FS, ETX, checksum.
std::string NativeRequestFrame(uint8_t sequence, uint16_t code, uint16_t extension,
                               const std::vector<std::string>& params = {});
// SOH, sequence, command, extension, length, parameters each followed by '|', sum byte.
std::string DkrRequestFrame(uint8_t sequence, uint8_t command, uint8_t extension,
                            const std::vector<std::string>& params = {});
// The command code of a native request frame ("0001"; a leading ACK is skipped), "" when it has
// none.
std::string NativeCommandOf(std::string_view frame);
// The parameters of a native request frame as the printer reads them: each field after FS up to
// ETX with its escapes undone, the extension word left out.
std::vector<std::string> NativeParamsOf(std::string_view frame);

}  // namespace e2e
