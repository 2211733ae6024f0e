#include "platform/file.h"

#include <windows.h>

#include <utility>

#include "platform/win32/win_error.h"

namespace platform {
namespace {

HANDLE H(intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// Reads and writes move at most this much per system call (a DWORD count).
constexpr size_t kMaxChunk = 1u << 30;

}  // namespace

File File::Open(const std::string& path, Mode mode, unsigned permissions) {
    // Windows files carry no POSIX rights: a new file takes the access rules of its folder.
    (void)permissions;
    File file;
    if (path.empty()) {
        file.error_ = ENOENT;
        return file;
    }
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
        case Mode::Read:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case Mode::ReadNoLink:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
        case Mode::Append:
            // Appending access alone: every write lands at the end, as O_APPEND does; never
            // through a link or junction at the name.
            access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
            disposition = OPEN_ALWAYS;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
        case Mode::CreateExclusive:
            disposition = CREATE_NEW;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
        case Mode::Write:
            // Opened as it is, never through a link or junction at the name, and emptied only
            // once it is known to be a plain file.
            access = GENERIC_WRITE | FILE_READ_ATTRIBUTES;
            disposition = OPEN_ALWAYS;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
        case Mode::Update:
            access = GENERIC_READ | GENERIC_WRITE;
            disposition = OPEN_EXISTING;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;
            break;
    }
    // Shared like a POSIX file: others may read, write, rename or delete it meanwhile.
    HANDLE h =
        CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        file.error_ = win32::LastErrno();
        return file;
    }
    file.fd_ = reinterpret_cast<intptr_t>(h);
    // Only a plain file on a disk: a pipe, a console or a device at the name is refused, as the
    // POSIX body refuses a FIFO or a device.
    if (mode != Mode::CreateExclusive && GetFileType(h) != FILE_TYPE_DISK) {
        file.Close();
        file.error_ = EINVAL;
        return file;
    }
    if ((flags & FILE_FLAG_OPEN_REPARSE_POINT) != 0) {
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(h, &info)) {
            file.Fail();
            file.Close();
            return file;
        }
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A link at the name: refused as O_NOFOLLOW refuses one.
            file.Close();
            file.error_ = ELOOP;
            return file;
        }
        if (mode == Mode::Write && !SetEndOfFile(h)) {
            file.Fail();
            file.Close();
            return file;
        }
    }
    return file;
}

bool File::Fail() {
    error_ = win32::LastErrno();
    return false;
}

int64_t File::Read(void* buffer, size_t n) {
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        DWORD got = 0;
        const size_t want = n - done > kMaxChunk ? kMaxChunk : n - done;
        if (!ReadFile(H(fd_), p + done, static_cast<DWORD>(want), &got, nullptr)) {
            error_ = win32::LastErrno();
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return static_cast<int64_t>(done);
}

bool File::ReadExactly(void* buffer, size_t n) {
    const int64_t got = Read(buffer, n);
    return got >= 0 && static_cast<size_t>(got) == n;
}

bool File::ReadAt(uint64_t position, void* buffer, size_t n) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    // A positioned read moves the file pointer of a synchronous handle: put it back afterwards.
    const int64_t at = Tell();
    if (at < 0) return false;
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    bool ok = true;
    while (ok && done < n) {
        OVERLAPPED ov{};
        const uint64_t where = position + done;
        ov.Offset = static_cast<DWORD>(where);
        ov.OffsetHigh = static_cast<DWORD>(where >> 32);
        DWORD got = 0;
        const size_t want = n - done > kMaxChunk ? kMaxChunk : n - done;
        if (!ReadFile(H(fd_), p + done, static_cast<DWORD>(want), &got, &ov)) {
            if (GetLastError() != ERROR_HANDLE_EOF) Fail();
            ok = false;
        } else if (got == 0) {
            ok = false;  // the file ends first
        }
        done += got;
    }
    return Seek(static_cast<uint64_t>(at)) && ok;
}

bool File::Write(std::string_view data) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (!data.empty()) {
        DWORD put = 0;
        const size_t want = data.size() > kMaxChunk ? kMaxChunk : data.size();
        if (!WriteFile(H(fd_), data.data(), static_cast<DWORD>(want), &put, nullptr)) return Fail();
        data.remove_prefix(put);
    }
    return true;
}

bool File::WriteAt(uint64_t position, std::string_view data) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    const int64_t at = Tell();
    if (at < 0) return false;
    bool ok = true;
    while (ok && !data.empty()) {
        OVERLAPPED ov{};
        ov.Offset = static_cast<DWORD>(position);
        ov.OffsetHigh = static_cast<DWORD>(position >> 32);
        DWORD put = 0;
        const size_t want = data.size() > kMaxChunk ? kMaxChunk : data.size();
        if (!WriteFile(H(fd_), data.data(), static_cast<DWORD>(want), &put, &ov)) {
            ok = Fail();
        }
        data.remove_prefix(put);
        position += put;
    }
    return Seek(static_cast<uint64_t>(at)) && ok;
}

bool File::Truncate(uint64_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    const int64_t at = Tell();
    if (at < 0) return false;
    // SetEndOfFile cuts or extends at the file pointer; an extension reads as zero bytes.
    const bool ok = Seek(size) && (SetEndOfFile(H(fd_)) || Fail());
    return Seek(static_cast<uint64_t>(at)) && ok;
}

bool File::Seek(uint64_t position) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(position);
    return SetFilePointerEx(H(fd_), to, nullptr, FILE_BEGIN) || Fail();
}

int64_t File::Tell() {
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    LARGE_INTEGER zero{};
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(H(fd_), zero, &at, FILE_CURRENT)) {
        Fail();
        return -1;
    }
    return at.QuadPart;
}

int64_t File::Size() {
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(H(fd_), &size)) {
        Fail();
        return -1;
    }
    return size.QuadPart;
}

bool File::Sync() {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    return FlushFileBuffers(H(fd_)) || Fail();
}

bool File::SyncData() { return Sync(); }

bool File::SetPermissions(unsigned permissions) {
    // No POSIX rights to set: the file keeps the access rules it was created with.
    (void)permissions;
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    return true;
}

void File::StartWriteBack(uint64_t position, uint64_t length) {
    // No call starts a write-back without waiting for it; the final Sync does the work.
    (void)position;
    (void)length;
}

bool File::Close() {
    if (fd_ < 0) return false;
    return CloseHandle(H(std::exchange(fd_, -1))) || Fail();
}

}  // namespace platform
