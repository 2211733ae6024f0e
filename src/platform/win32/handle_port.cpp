#include "platform/win32/handle_port.h"

#include <windows.h>

namespace platform {
namespace {

// How long past its own time-out a communications read may take before it is cancelled: the
// device ends it itself, this only guards against a driver that never does.
constexpr DWORD kCommReadGrace = 1000;

bool IsDeviceLost(DWORD error) {
    switch (error) {
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_DEV_NOT_EXIST:
        case ERROR_INVALID_HANDLE:
        case ERROR_BAD_COMMAND:
        case ERROR_GEN_FAILURE:
        case ERROR_ACCESS_DENIED:
        case ERROR_FILE_NOT_FOUND:
        case ERROR_NOT_READY:
            return true;
        default:
            return false;
    }
}

IoResult Failure(DWORD error) {
    return IsDeviceLost(error) ? IoResult::kDeviceLost : IoResult::kFailed;
}

}  // namespace

HandlePort::HandlePort(void* handle, bool commDevice)
    : handle_(handle),
      readEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      writeEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      comm_(commDevice) {
    if (comm_) {
        // Writes wait on the event with the caller's time-out, never on a device time-out.
        COMMTIMEOUTS t{};
        t.ReadTotalTimeoutConstant = 1;
        SetCommTimeouts(handle_, &t);
        readTimeoutSet_ = 0;
    }
}

HandlePort::~HandlePort() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
        CancelIo(handle_);
        CloseHandle(handle_);
    }
    if (readEvent_ != nullptr) CloseHandle(readEvent_);
    if (writeEvent_ != nullptr) CloseHandle(writeEvent_);
}

bool HandlePort::SetReadTimeout(uint32_t timeoutMs) {
    if (!comm_ || readTimeoutSet_ == static_cast<int64_t>(timeoutMs)) return true;
    // A total time-out for the bytes asked: a read asks only for bytes already waiting, or for a
    // single byte when none is, so it ends at the first byte or after timeoutMs. (The special
    // interval settings that end a longer read at its first byte are not honoured by every
    // serial driver, Wine's among them.)
    COMMTIMEOUTS t{};
    t.ReadTotalTimeoutConstant = timeoutMs == 0          ? 1
                                 : timeoutMs == MAXDWORD ? MAXDWORD - 1
                                                         : timeoutMs;
    if (!SetCommTimeouts(handle_, &t)) {
        readTimeoutSet_ = -1;
        return false;
    }
    readTimeoutSet_ = static_cast<int64_t>(timeoutMs);
    return true;
}

// Waits for a started operation; an operation still running after waitMs is cancelled, and
// moved receives what it had moved by then.
IoResult HandlePort::Finish(void* overlapped, uint32_t waitMs, unsigned long& moved) {
    auto* ov = static_cast<OVERLAPPED*>(overlapped);
    DWORD done = 0;
    if (WaitForSingleObject(ov->hEvent, waitMs) != WAIT_OBJECT_0) CancelIoEx(handle_, ov);
    if (!GetOverlappedResult(handle_, ov, &done, TRUE)) {
        const DWORD error = GetLastError();
        moved = done;
        if (error == ERROR_OPERATION_ABORTED) return IoResult::kTimeout;
        return Failure(error);
    }
    moved = done;
    return IoResult::kOk;
}

IoResult HandlePort::Write(const uint8_t* data, size_t length, uint32_t timeoutMs,
                           size_t& written) {
    written = 0;
    const DWORD start = GetTickCount();
    while (written < length) {
        const DWORD elapsed = GetTickCount() - start;  // wraps like the tick
        if (written > 0 && elapsed >= timeoutMs) return IoResult::kTimeout;
        const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        OVERLAPPED ov{};
        ov.hEvent = writeEvent_;
        ResetEvent(writeEvent_);
        const size_t chunk = length - written > 0x10000 ? 0x10000 : length - written;
        DWORD n = 0;
        if (WriteFile(handle_, data + written, static_cast<DWORD>(chunk), &n, &ov)) {
            written += n;
            continue;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return Failure(error);
        unsigned long moved = 0;
        const IoResult r = Finish(&ov, left, moved);
        written += moved;
        if (r != IoResult::kOk) return r;
        if (moved == 0 && left == 0) return IoResult::kTimeout;
    }
    return IoResult::kOk;
}

IoResult HandlePort::Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) {
    got = 0;
    if (capacity == 0) return IoResult::kTimeout;
    DWORD want = capacity > 0x10000 ? 0x10000 : static_cast<DWORD>(capacity);
    if (comm_) {
        const long waiting = PendingInput();
        if (waiting > 0) {
            want = static_cast<DWORD>(waiting) < want ? static_cast<DWORD>(waiting) : want;
        } else if (timeoutMs == 0) {
            return IoResult::kTimeout;
        } else {
            want = 1;
        }
    }
    if (!SetReadTimeout(timeoutMs)) return Failure(GetLastError());
    OVERLAPPED ov{};
    ov.hEvent = readEvent_;
    ResetEvent(readEvent_);
    DWORD n = 0;
    if (!ReadFile(handle_, data, want, &n, &ov)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return Failure(error);
        DWORD wait = timeoutMs;
        if (comm_)
            wait = timeoutMs > MAXDWORD - kCommReadGrace ? MAXDWORD : timeoutMs + kCommReadGrace;
        unsigned long moved = 0;
        const IoResult r = Finish(&ov, wait, moved);
        n = moved;
        if (r != IoResult::kOk && n == 0) return r;
    }
    got = n;
    return n > 0 ? IoResult::kOk : IoResult::kTimeout;
}

void HandlePort::Purge() {
    if (comm_) {
        PurgeComm(handle_, PURGE_RXABORT | PURGE_TXABORT | PURGE_RXCLEAR | PURGE_TXCLEAR);
    } else {
        CancelIo(handle_);
    }
}

long HandlePort::PendingInput() {
    if (!comm_) return -1;
    DWORD errors = 0;
    COMSTAT stat{};
    if (!ClearCommError(handle_, &errors, &stat)) return -1;
    lineErrors_ |= errors;
    return static_cast<long>(stat.cbInQue);
}

uint32_t HandlePort::TakeLineErrors() {
    DWORD errors = 0;
    COMSTAT stat{};
    if (comm_ && ClearCommError(handle_, &errors, &stat)) lineErrors_ |= errors;
    const uint32_t taken = lineErrors_;
    lineErrors_ = 0;
    return taken;
}

}  // namespace platform
