#include "platform/fd_port.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

namespace platform {
namespace {

// Milliseconds left of a wait that began at start; the device waits in real time.
int Remaining(std::chrono::steady_clock::time_point start, uint32_t timeoutMs) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - start)
                       .count();
    if (elapsed >= static_cast<long long>(timeoutMs)) return 0;
    return static_cast<int>(static_cast<long long>(timeoutMs) - elapsed);
}

}  // namespace

int OpenDeviceExclusively(const std::string& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    // Only another holder stops us: a device that takes no lock at all is used as before.
    if (rc != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        errno = EBUSY;
        return -1;
    }
    return fd;
}

FdPort::~FdPort() {
    if (fd_ >= 0) ::close(fd_);
}

bool FdPort::IsDeviceLostError(int error) {
    return error == ENODEV || error == ENXIO || error == EBADF || error == EACCES ||
           error == EPERM || error == EIO;
}

IoResult FdPort::Write(const uint8_t* data, size_t length, uint32_t timeoutMs, size_t& written) {
    written = 0;
    const auto start = std::chrono::steady_clock::now();
    while (written < length) {
        ssize_t n = ::write(fd_, data + written, length - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return IsDeviceLostError(errno) ? IoResult::kDeviceLost : IoResult::kFailed;
        }
        int remaining = Remaining(start, timeoutMs);
        if (remaining <= 0) return IoResult::kTimeout;
        pollfd p{fd_, POLLOUT, 0};
        int r = ::poll(&p, 1, remaining);
        if (r < 0 && errno != EINTR) return IoResult::kFailed;
        if (r == 0) return IoResult::kTimeout;
        if (r > 0 && (p.revents & POLLNVAL) != 0) return IoResult::kDeviceLost;
    }
    return IoResult::kOk;
}

IoResult FdPort::Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) {
    got = 0;
    if (capacity == 0) return IoResult::kTimeout;
    const auto start = std::chrono::steady_clock::now();
    bool reportedReadable = false;
    for (;;) {
        ssize_t n = ::read(fd_, data, capacity);
        if (n > 0) {
            got = static_cast<size_t>(n);
            return IoResult::kOk;
        }
        if (n == 0) {
            // A terminal without a minimum byte count reads 0 for "nothing yet"; after poll()
            // reported input, 0 is the end of the stream: the peer is gone.
            if (reportedReadable) return IoResult::kFailed;
        } else if (errno == EINTR) {
            continue;
        } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return IsDeviceLostError(errno) ? IoResult::kDeviceLost : IoResult::kFailed;
        }
        int remaining = Remaining(start, timeoutMs);
        if (remaining <= 0) return IoResult::kTimeout;
        pollfd p{fd_, POLLIN, 0};
        int r = ::poll(&p, 1, remaining);
        if (r < 0 && errno != EINTR) return IoResult::kFailed;
        if (r == 0) return IoResult::kTimeout;
        if (r > 0 && (p.revents & POLLNVAL) != 0) return IoResult::kDeviceLost;
        reportedReadable = r > 0;
    }
}

void FdPort::Purge() { ::tcflush(fd_, TCIOFLUSH); }

long FdPort::PendingInput() {
    int count = 0;
    if (::ioctl(fd_, FIONREAD, &count) != 0) return -1;
    return count;
}

}  // namespace platform
