#pragma once
// A BytePort over a file descriptor opened non-blocking: waits happen in poll(), never in a loop
// over the clock.

#include <string>

#include "platform/byte_port.h"

namespace platform {

// Opens a device read/write, non-blocking, and takes the advisory lock (flock) that every process
// of ours takes on a device before it sends anything: the line is one caller's alone, also for
// root, whom an exclusive terminal does not stop. The lock goes with the descriptor (the kernel
// drops it when the process dies). -1 with errno on failure; EBUSY when another open holds it.
int OpenDeviceExclusively(const std::string& path);

class FdPort : public BytePort {
public:
    // Takes ownership of fd (closed by the destructor).
    explicit FdPort(int fd) : fd_(fd) {}
    ~FdPort() override;
    FdPort(const FdPort&) = delete;
    FdPort& operator=(const FdPort&) = delete;

    IoResult Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                   size_t& written) override;
    IoResult Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) override;
    void Purge() override;
    long PendingInput() override;

    int Fd() const { return fd_; }

protected:
    // errno values after which the device is to be treated as gone.
    static bool IsDeviceLostError(int error);

private:
    int fd_ = -1;
};

}  // namespace platform
