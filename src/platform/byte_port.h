#pragma once
// A byte stream to a device (a serial line or the USB printer), as the printer link sees it.
// The real ports wait in poll(); tests put an in-memory peer behind the same interface, whose
// waits advance the injected clock instead of sleeping.

#include <cstddef>
#include <cstdint>

namespace platform {

enum class IoResult {
    kOk,          // at least one byte moved (reads), or the whole buffer was written (writes)
    kTimeout,     // the wait ended before the device was ready
    kFailed,      // the device reported an error
    kDeviceLost,  // the device went away (unplugged, handle no longer valid)
};

// Line settings of a serial device (ignored by devices that have none).
struct LineSettings {
    int32_t speed = 9600;     // one of the standard rates up to 115200
    char parity = 'N';        // 'N' none, 'E' even, 'O' odd
    int dataBits = 8;         // 7 or 8
    int stopBits = 1;         // 1 or 2
    bool simplified = false;  // leave DTR as it is
};

struct ModemLines {
    bool cts = false;
    bool dsr = false;
};

class BytePort {
public:
    virtual ~BytePort() = default;

    // Writes the whole buffer, waiting at most timeoutMs in total for the device to take it.
    // written receives the bytes moved; a kTimeout leaves it below length.
    virtual IoResult Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                           size_t& written) = 0;

    // Waits at most timeoutMs for input (0: do not wait), then takes what is there, up to
    // capacity bytes. kOk always means got > 0.
    virtual IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) = 0;

    // Drops whatever waits in both directions.
    virtual void Purge() = 0;

    // Clears the line's error state; true when an error (framing, parity, overrun) was pending.
    virtual bool ClearLineErrors() { return false; }

    // Reads the modem lines; false when they cannot be read. A line without modem signals
    // reports CTS and DSR on.
    virtual bool GetModemLines(ModemLines& lines) {
        lines.cts = true;
        lines.dsr = true;
        return true;
    }

    // Applies the line settings; false when the device refuses them.
    virtual bool ConfigureLine(const LineSettings& settings) { return true; }

    // Bytes already received and not read yet; -1 when unknown.
    virtual long PendingInput() { return -1; }
};

}  // namespace platform
