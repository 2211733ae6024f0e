#include "platform/win32/handle_port.h"

#include <windows.h>

namespace platform {
namespace {

// The most one read or write moves.
constexpr DWORD kChunk = 0x10000;

// The event handle for an OVERLAPPED, with its low-order bit set: an operation that ends at once
// then queues no completion packet. No completion port is ever bound to these handles; under Wine
// such a packet would still be a round trip to its server per operation. The event itself is
// waited for by its plain handle.
HANDLE WithoutCompletionPacket(HANDLE event) {
    return reinterpret_cast<HANDLE>(reinterpret_cast<ULONG_PTR>(event) | 1);
}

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
    if (comm_) PrepareCommDevice();
}

HandlePort::~HandlePort() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) {
        CancelIo(handle_);
        CloseHandle(handle_);
    }
    if (readEvent_ != nullptr) CloseHandle(readEvent_);
    if (writeEvent_ != nullptr) CloseHandle(writeEvent_);
}

bool HandlePort::PrepareCommDevice() {
    // Set once, so that no read has to change them: a read returns at once with the bytes
    // already received (interval MAXDWORD, both totals zero); reads and writes that have to wait
    // are bounded by the waits here, which cancel what is overdue. (The setting that would make a
    // read wait for its first byte and then return at once, MAXDWORD/MAXDWORD/total, is not
    // honoured by Wine: such a read waits for every byte asked.)
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(handle_, &t) || !SetCommMask(handle_, EV_RXCHAR)) return false;
    commPrepared_ = true;
    return true;
}

// Waits for a started operation; an operation still running after waitMs is cancelled, and
// moved receives what it had moved by then.
IoResult HandlePort::Finish(void* overlapped, void* event, uint32_t waitMs, unsigned long& moved) {
    auto* ov = static_cast<OVERLAPPED*>(overlapped);
    DWORD done = 0;
    if (WaitForSingleObject(event, waitMs) != WAIT_OBJECT_0) CancelIoEx(handle_, ov);
    // Waits for the end of a cancelled operation too: the OVERLAPPED and the buffer stay in use
    // until then.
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
        ov.hEvent = WithoutCompletionPacket(writeEvent_);
        const size_t chunk = length - written > kChunk ? kChunk : length - written;
        DWORD n = 0;
        if (WriteFile(handle_, data + written, static_cast<DWORD>(chunk), &n, &ov)) {
            written += n;
            continue;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return Failure(error);
        unsigned long moved = 0;
        const IoResult r = Finish(&ov, writeEvent_, left, moved);
        written += moved;
        if (r != IoResult::kOk) return r;
        if (moved == 0 && left == 0) return IoResult::kTimeout;
    }
    return IoResult::kOk;
}

IoResult HandlePort::ReadOnce(uint8_t* data, unsigned long want, uint32_t waitMs,
                              unsigned long& moved) {
    moved = 0;
    // ReadFile and WriteFile reset the event themselves as they begin.
    OVERLAPPED ov{};
    ov.hEvent = WithoutCompletionPacket(readEvent_);
    DWORD n = 0;
    if (ReadFile(handle_, data, want, &n, &ov)) {
        moved = n;
        return IoResult::kOk;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return Failure(error);
    return Finish(&ov, readEvent_, waitMs, moved);
}

IoResult HandlePort::WaitForInput(uint32_t waitMs) {
    OVERLAPPED ov{};
    ov.hEvent = WithoutCompletionPacket(readEvent_);
    ResetEvent(readEvent_);
    DWORD events = 0;
    if (WaitCommEvent(handle_, &events, &ov)) return IoResult::kOk;
    const DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING) return Failure(error);
    // A byte that came in between the empty read and the start of this wait need not count as
    // an event to every driver: then the wait ends at once and the caller reads.
    const bool arrived = PendingInput() > 0;
    unsigned long moved = 0;
    return Finish(&ov, readEvent_, arrived ? 0 : waitMs, moved);
}

IoResult HandlePort::Read(uint8_t* data, size_t capacity, uint32_t timeoutMs, size_t& got) {
    got = 0;
    if (capacity == 0) return IoResult::kTimeout;
    const DWORD room = capacity > kChunk ? kChunk : static_cast<DWORD>(capacity);
    unsigned long n = 0;
    if (!comm_) {
        const IoResult r = ReadOnce(data, room, timeoutMs, n);
        got = n;
        if (n > 0) return IoResult::kOk;
        return r == IoResult::kOk ? IoResult::kTimeout : r;
    }
    if (!commPrepared_ && !PrepareCommDevice()) return Failure(GetLastError());
    const DWORD start = GetTickCount();
    for (;;) {
        const DWORD elapsed = GetTickCount() - start;  // wraps like the tick
        const DWORD left = elapsed >= timeoutMs ? 0 : timeoutMs - elapsed;
        const long waiting = PendingInput();
        if (waiting <= 0 && left == 0) return IoResult::kTimeout;
        // Asking for no more than what waits lets the read end without looking for more (under
        // Wine, a read that fills its request spares a round trip to the server).
        const DWORD want =
            waiting > 0 && static_cast<unsigned long>(waiting) < room ? waiting : room;
        // With nothing waiting, Wine keeps the read pending until a byte comes (where the
        // setting says to return at once): the read is then the wait, cancelled when overdue.
        const IoResult r = ReadOnce(data, want, left, n);
        if (n > 0) {
            got = n;
            return IoResult::kOk;
        }
        if (r != IoResult::kOk) return r;
        // The read returned at once with nothing: wait for a character, then read again (the
        // clock above ends a wait that ran out).
        if (left == 0) return IoResult::kTimeout;
        const IoResult w = WaitForInput(left);
        if (w != IoResult::kOk && w != IoResult::kTimeout) return w;
    }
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
