// Files that must survive a crash whole: the Windows body of durable_files.h.

#include "platform/durable_files.h"

#include <windows.h>

#include <cerrno>
#include <utility>

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "platform/win32/win_error.h"

namespace platform {
namespace {

// Kernel handles fit 32 bits on every Windows (so that 32- and 64-bit processes can share them),
// which lets the lock keep the integer member the interface declares.
HANDLE AsHandle(int value) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(value)); }
int AsInt(HANDLE handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

int64_t Nanoseconds(LARGE_INTEGER hundreds) { return hundreds.QuadPart * 100; }

// A complete, flushed file of a fresh name beside the target; its name, or empty with `error`.
std::string WriteTemporaryBeside(const std::string& path, std::string_view content, int& error) {
    std::string name;
    File file = CreateTemporaryBeside(path, name);
    if (!file.IsOpen()) {
        error = file.Error() != 0 ? file.Error() : EIO;
        return {};
    }
    if (!file.Write(content) || !file.Sync()) {
        error = file.Error() != 0 ? file.Error() : EIO;
        file.Close();
        RemoveFile(name);
        return {};
    }
    file.Close();
    return name;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    if (path.empty()) return stamp;
    HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    const bool ok = GetFileInformationByHandle(h, &info) &&
                    GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
    CloseHandle(h);
    if (!ok) return stamp;
    stamp.exists = true;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size =
        static_cast<int64_t>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    stamp.writeTimeNs = Nanoseconds(basic.LastWriteTime);
    stamp.changeTimeNs = Nanoseconds(basic.ChangeTime);
    return stamp;
}

int ReplaceFileDurably(const std::string& path, std::string_view content) {
    StagedFile staged(path);
    if (!staged.Begin()) return EIO;
    if (!staged.Write(content) || !staged.Commit()) return EIO;
    return 0;
}

int PublishNewFile(const std::string& path, std::string_view content) {
    int error = 0;
    const std::string temporary = WriteTemporaryBeside(path, content, error);
    if (temporary.empty()) return error;
    // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name, so the file appears
    // complete or not at all.
    if (!MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error = win32::LastErrno();
        RemoveFile(temporary);
        return error;
    }
    return 0;
}

int MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return win32::LastErrno();
    return 0;
}

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

namespace {
// The byte every holder of a lock file locks: at 2^62, beyond any file.
OVERLAPPED FarLockByte() {
    OVERLAPPED at{};
    at.Offset = 0;
    at.OffsetHigh = 0x40000000u;
    return at;
}
}  // namespace

FileLock FileLock::Acquire(const std::string& path) {
    FileLock lock;
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        lock.error_ = win32::LastErrno();
        return lock;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        lock.error_ = ELOOP;
        CloseHandle(h);
        return lock;
    }
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits for the lock, as flock(LOCK_EX) does.
    // Only one byte far past any content is locked: Windows locks are mandatory, and the holder
    // keeps a record in the file's first bytes that it writes through a handle of its own.
    OVERLAPPED farByte = FarLockByte();
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &farByte)) {
        lock.error_ = win32::LastErrno();
        CloseHandle(h);
        return lock;
    }
    lock.fd_ = AsInt(h);
    return lock;
}

void FileLock::Release() {
    if (fd_ < 0) return;
    HANDLE h = AsHandle(fd_);
    OVERLAPPED farByte = FarLockByte();
    UnlockFileEx(h, 0, 1, 0, &farByte);
    CloseHandle(h);
    fd_ = -1;
}

}  // namespace platform
