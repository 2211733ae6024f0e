#pragma once
// Serial lines. COMn is $TAVRO_DEVICE_DIR/COMn when that variable is set and the entry exists
// (normally a symbolic link to a tty or a pseudo-terminal), else /dev/ttyS{n-1}; on Windows it is
// "\\.\COMn".

#include <cstdint>
#include <memory>
#include <string>

#include "platform/native_port.h"

namespace platform {

// The device that stands for COM<portNumber> (portNumber >= 1), and whether it is the fallback
// /dev/ttyS{n-1}: chosen because $TAVRO_DEVICE_DIR is not set (deviceDir empty) or holds no entry
// COMn. A caller that forgot the variable, or named the wrong port, learns it from this.
struct SerialDeviceChoice {
    std::string path;
    bool fallback = false;
    std::string deviceDir;  // the value of $TAVRO_DEVICE_DIR ("" when not set)
};
SerialDeviceChoice ChooseSerialDevice(int portNumber);
// ChooseSerialDevice(portNumber).path
std::string SerialDevicePath(int portNumber);

enum class SerialOpenError {
    kNone,
    kMissing,  // no such device
    kBusy,     // another process holds the line
    kOther,
};

class SerialPort : public NativePort {
public:
    // Opens COM<portNumber> for reading and writing, exclusively, non-blocking; kBusy while
    // another process holds it. *osError (when given) receives the system's reason of a failure
    // as an errno value (0 when the open succeeded or no device was asked for).
    static std::unique_ptr<SerialPort> Open(int portNumber, SerialOpenError& error,
                                            int* osError = nullptr);
    static std::unique_ptr<SerialPort> OpenPath(const std::string& path, SerialOpenError& error,
                                                int* osError = nullptr);

    // Raw 8-bit line: speed, parity, data and stop bits; no flow control by RTS/CTS or XON/XOFF;
    // RTS off and, unless simplified, DTR on. False when the line refuses the settings.
    bool ConfigureLine(const LineSettings& settings) override;

    bool ClearLineErrors() override;
    // TIOCMGET; a line without modem signals (a pseudo-terminal) reports CTS and DSR on.
    bool GetModemLines(ModemLines& lines) override;

    using NativePort::NativePort;
    // Gives up the exclusive hold, which would otherwise outlive us while another process (an
    // emulator keeping its side of a pseudo-terminal open) holds the line.
    ~SerialPort() override;

private:
    // Error counters of the last look, to tell new line errors from old ones.
    long lastErrorCount_ = -1;
    // Windows: the driver said once that it cannot report the modem lines; it is not asked again
    // at every exchange (under Wine each asking is a round trip to its server).
    bool linesUnreported_ = false;
};

}  // namespace platform
