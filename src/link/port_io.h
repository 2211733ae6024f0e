#pragma once
// The transports' access to their byte port: a read-ahead buffer and waits bounded on the
// library clock. The waits themselves block inside the port (poll()), so that a silent printer
// costs no processor time.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "link/transport_status.h"
#include "platform/byte_port.h"

namespace printerlink {

class PortIo {
public:
    explicit PortIo(size_t readAhead) : buffer_(readAhead) {}

    void Attach(std::unique_ptr<platform::BytePort> port);
    // Drops the port (closing the device) and whatever was read ahead.
    void Detach();
    bool IsOpen() const { return port_ != nullptr; }
    platform::BytePort* Port() const { return port_.get(); }

    // One byte within timeoutMs: 0, kNoReply when the time ran out, or kReadFailed when the
    // device failed (the reply readers report that as no reply too).
    TransportStatus ReadByte(uint8_t& byte, uint32_t timeoutMs);
    // As ReadByte, but up to max bytes at once: what was read ahead, or else what one wait of at
    // most timeoutMs brings. The run views the read-ahead and holds until the next read.
    TransportStatus ReadRun(size_t max, uint32_t timeoutMs, std::span<const uint8_t>& run);

    // Writes the whole buffer within timeoutMs.
    platform::IoResult Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                             size_t& written);

    // Drops what waits in both directions, the read-ahead included.
    void Purge();
    // True when the line had errors pending (they are cleared).
    bool ClearLineErrors();
    // Bytes waiting: read ahead plus what the device holds (when it can tell).
    long PendingInput();
    // Takes at most capacity bytes that are there already, without waiting.
    size_t TakeAvailable(uint8_t* data, size_t capacity);

private:
    // Refills the empty read-ahead with one wait of at most timeoutMs.
    TransportStatus Fill(uint32_t timeoutMs);

    std::unique_ptr<platform::BytePort> port_;
    std::vector<uint8_t> buffer_;
    size_t fill_ = 0;
    size_t position_ = 0;
};

}  // namespace printerlink
