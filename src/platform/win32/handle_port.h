#pragma once
// A BytePort over a Windows handle opened for overlapped I/O: every wait is a wait on the
// operation's event with the call's time-out, after which an unfinished operation is cancelled.
// A communications device (a COM port) reads the bytes ClearCommError counts as waiting, or waits
// for one byte with a total read time-out; its buffers are purged with PurgeComm.

#include <cstdint>

#include "platform/byte_port.h"

namespace platform {

class HandlePort : public BytePort {
public:
    // Takes ownership of the handle (a HANDLE; closed by the destructor).
    HandlePort(void* handle, bool commDevice);
    ~HandlePort() override;
    HandlePort(const HandlePort&) = delete;
    HandlePort& operator=(const HandlePort&) = delete;

    IoResult Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                   size_t& written) override;
    IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) override;
    void Purge() override;
    long PendingInput() override;

    void* Handle() const { return handle_; }

protected:
    // The line errors ClearCommError reported since the last ClearLineErrors: counting the waiting
    // input clears them too, and they must not be lost.
    uint32_t TakeLineErrors();

private:
    // Sets the total read time-out of a communications device. Skipped when unchanged since the
    // last read.
    bool SetReadTimeout(uint32_t timeoutMs);
    IoResult Finish(void* overlapped, uint32_t waitMs, unsigned long& moved);

    void* handle_ = nullptr;
    void* readEvent_ = nullptr;
    void* writeEvent_ = nullptr;
    bool comm_ = false;
    int64_t readTimeoutSet_ = -1;
    uint32_t lineErrors_ = 0;
};

}  // namespace platform
