#pragma once
// Native frames over a serial line: opening and configuring the port, the write with a time-out
// that grows with the frame, the reply state machine with its per-byte time-out, retries, the
// lone NAK, interim frames against the long-command policy, and a hexadecimal dump of every frame.

#include <cstdint>
#include <functional>
#include <memory>

#include "link/port_params.h"
#include "link/transport_base.h"
#include "platform/byte_port.h"

namespace printerlink {

class SerialTransport final : public TransportBase {
public:
    static constexpr size_t kBufferSize = 8192;
    static constexpr uint32_t kPayloadLimit = 4096;

    // Opens COM<portNumber>; on failure returns nullptr with status kNoSuchPort (missing device)
    // or kOpenFailed. Tests put an in-memory peer or a pseudo-terminal here.
    using PortOpener =
        std::function<std::unique_ptr<platform::BytePort>(int portNumber, TransportStatus& status)>;

    explicit SerialTransport(LinkServices& services);
    ~SerialTransport() override;

    // Results 0, 1 (already open), 2 (also a line another process holds), 4, 5, 17, 18, 19, 20.
    TransportStatus Open(const PortParams& params) override;
    TransportStatus Close() override;
    // Modem lines: 0, 8 (neither CTS nor DSR: printer off or cable out), 25 (port not open),
    // 26 (lines unreadable).
    TransportStatus CheckLine() override;
    TransportStatus Exchange(bool keepSequence) override;

    TransportStatus AddField(const void* data, uint32_t length, int32_t kind,
                             uint8_t more) override;
    int32_t CountReplyFields() const override;
    TransportStatus ReadReplyField(int32_t index, int32_t type, ReplyField& field) const override;

    void SetSimplifiedConfig(uint8_t flag) { simplified_ = flag; }
    uint8_t GetSimplifiedConfig() const { return simplified_; }
    // Milliseconds a byte is given on the write (by the speed).
    int32_t PerByteWriteMs() const { return perByteWriteMs_; }
    // Bits per second of the last successful open (0 before any).
    int32_t Speed() const { return speed_; }

    // Scanner-port reading: whether bytes wait, and everything that waits (at most capacity
    // bytes, logged as "LLI"); both directions are purged afterwards.
    bool IsDataAvailable();
    void ReadPending(uint8_t* buffer, size_t capacity, int32_t& count);

    // Reads what has come in, at most capacity bytes, waiting up to timeoutMs for the first;
    // bytes beyond capacity stay for the next read (nothing is purged). kNoReply when nothing
    // came within the wait.
    TransportStatus ReadAvailable(uint8_t* buffer, size_t capacity, uint32_t timeoutMs,
                                  int32_t& count);

    // nullptr restores the platform's serial ports.
    void SetPortOpener(PortOpener opener);

private:
    TransportStatus WriteFrame(const std::vector<uint8_t>& frame);

    PortOpener opener_;
    int32_t port_ = 0;  // the COM number of the last successful open
    int32_t perByteWriteMs_ = 0;
    int32_t speed_ = 0;
    uint8_t simplified_ = 0;
};

}  // namespace printerlink
