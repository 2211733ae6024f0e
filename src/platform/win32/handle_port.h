#pragma once
// A BytePort over a Windows handle opened for overlapped I/O: every wait is a wait on the
// operation's event with the call's time-out, after which an unfinished operation is cancelled.
// A communications device (a COM port) keeps one set of time-outs from its opening on: a read
// returns at once with what the driver holds. When it holds nothing, the wait for the first byte
// is the read itself where the driver lets such a read stay pending (Wine does), else a wait for
// a received character (WaitCommEvent). Its buffers are purged with PurgeComm.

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
    // Gives a communications device its read time-outs and the event that WaitForInput waits
    // for; false when the driver refuses them (asked again at the next read).
    bool PrepareCommDevice();
    // One read of at most `want` bytes; a read still pending after waitMs is cancelled. moved
    // receives the bytes read, also when the result is not kOk.
    IoResult ReadOnce(uint8_t* data, unsigned long want, uint32_t waitMs, unsigned long& moved);
    // Waits at most waitMs for a character to reach an empty communications device (for drivers
    // whose reads return at once). Its end, kOk or kTimeout, only says to read again while the
    // caller's time lasts.
    IoResult WaitForInput(uint32_t waitMs);
    IoResult Finish(void* overlapped, void* event, uint32_t waitMs, unsigned long& moved);

    void* handle_ = nullptr;
    void* readEvent_ = nullptr;
    void* writeEvent_ = nullptr;
    bool comm_ = false;
    bool commPrepared_ = false;
    uint32_t lineErrors_ = 0;
};

}  // namespace platform
