#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace platform {
namespace {

// O_NONBLOCK only keeps the open itself from waiting (for a FIFO's other end, a device's
// carrier); what is kept is a plain file, where it changes nothing.
int Flags(File::Mode mode) {
    switch (mode) {
        case File::Mode::Read:
            return O_RDONLY | O_NONBLOCK | O_NOCTTY;
        case File::Mode::ReadNoLink:
            return O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
        case File::Mode::Append:
            return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        case File::Mode::CreateExclusive:
            return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
        case File::Mode::Write:
            return O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
        case File::Mode::Update:
            return O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    }
    return O_RDONLY | O_NONBLOCK | O_NOCTTY;
}

}  // namespace

File File::Open(const std::string& path, Mode mode, unsigned permissions) {
    File file;
    if (path.empty()) {
        file.error_ = ENOENT;
        return file;
    }
    int fd;
    do {
        fd =
            ::open(path.c_str(), Flags(mode) | O_CLOEXEC, static_cast<mode_t>(permissions & 07777));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.error_ = errno;
        return file;
    }
    file.fd_ = fd;
    if (mode != Mode::CreateExclusive) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            file.Fail();
            file.Close();
            return file;
        }
        if (!S_ISREG(st.st_mode)) {
            file.Close();
            file.error_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
    }
    return file;
}

bool File::Fail() {
    error_ = errno;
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
        ssize_t got = ::read(fd_, p + done, n - done);
        if (got < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<size_t>(got);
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
    auto* p = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < n) {
        ssize_t got = ::pread(fd_, p + done, n - done, static_cast<off_t>(position + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        if (got == 0) return false;  // the file ends first
        done += static_cast<size_t>(got);
    }
    return true;
}

bool File::Write(std::string_view data) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (!data.empty()) {
        ssize_t put = ::write(fd_, data.data(), data.size());
        if (put < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        data.remove_prefix(static_cast<size_t>(put));
    }
    return true;
}

bool File::WriteAt(uint64_t position, std::string_view data) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    while (!data.empty()) {
        ssize_t put = ::pwrite(fd_, data.data(), data.size(), static_cast<off_t>(position));
        if (put < 0) {
            if (errno == EINTR) continue;
            return Fail();
        }
        data.remove_prefix(static_cast<size_t>(put));
        position += static_cast<uint64_t>(put);
    }
    return true;
}

bool File::Seek(uint64_t position) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) >= 0 || Fail();
}

int64_t File::Tell() {
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) error_ = errno;
    return at;
}

int64_t File::Size() {
    struct stat st {};
    if (fd_ < 0) {
        error_ = EBADF;
        return -1;
    }
    if (::fstat(fd_, &st) != 0) {
        error_ = errno;
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

bool File::Truncate(uint64_t size) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    int rc;
    do {
        rc = ::ftruncate(fd_, static_cast<off_t>(size));
    } while (rc != 0 && errno == EINTR);
    return rc == 0 || Fail();
}

bool File::Sync() {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    return ::fsync(fd_) == 0 || Fail();
}

bool File::SyncData() {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
#if defined(__linux__)
    return ::fdatasync(fd_) == 0 || Fail();
#else
    return ::fsync(fd_) == 0 || Fail();
#endif
}

bool File::SetPermissions(unsigned permissions) {
    if (fd_ < 0) {
        error_ = EBADF;
        return false;
    }
    return ::fchmod(fd_, static_cast<mode_t>(permissions & 07777)) == 0 || Fail();
}

void File::StartWriteBack(uint64_t position, uint64_t length) {
#ifdef __linux__
    if (fd_ >= 0) {
        ::sync_file_range(fd_, static_cast<off_t>(position), static_cast<off_t>(length),
                          SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)position;
    (void)length;
#endif
}

bool File::Close() {
    if (fd_ < 0) return false;
    // No retry on EINTR: the descriptor is released either way, and a retry could close a
    // descriptor that another thread has been given since.
    const int r = ::close(std::exchange(fd_, -1));
    return r == 0 || Fail();
}

}  // namespace platform
