#include "platform/durable_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/fs.h"

namespace platform {
namespace {

int64_t Nanoseconds(const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + static_cast<int64_t>(t.tv_nsec);
}

void SyncFolderOf(const std::string& path) {
    const std::string folder = ParentFolder(path);
    SyncToDisk(folder.empty() ? "." : folder, true);
}

bool WriteAll(int fd, std::string_view content) {
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// A complete, flushed file of a fresh name beside the target; its name, or empty with errno set.
std::string WriteTemporaryBeside(const std::string& path, std::string_view content) {
    std::string name = JoinPath(ParentFolder(path), "." + FileName(path) + ".XXXXXX");
    // mkstemp creates with O_EXCL, so a link planted under the name is never followed.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    if (!WriteAll(fd, content) || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        errno = error;
        return {};
    }
    return name;
}

}  // namespace

FileStamp StampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.writeTimeNs = Nanoseconds(st.st_mtim);
    stamp.changeTimeNs = Nanoseconds(st.st_ctim);
    return stamp;
}

int ReplaceFileDurably(const std::string& path, std::string_view content) {
    const std::string temporary = WriteTemporaryBeside(path, content);
    if (temporary.empty()) return errno != 0 ? errno : EIO;
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return error;
    }
    SyncFolderOf(path);
    return 0;
}

int PublishNewFile(const std::string& path, std::string_view content) {
    const std::string temporary = WriteTemporaryBeside(path, content);
    if (temporary.empty()) return errno != 0 ? errno : EIO;
    // link() refuses an existing name, so the file appears complete or not at all.
    const int rc = ::link(temporary.c_str(), path.c_str());
    const int error = rc == 0 ? 0 : errno;
    ::unlink(temporary.c_str());
    if (error == 0) SyncFolderOf(path);
    return error;
}

int MoveFileNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) != 0) return errno;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        return error;
    }
    SyncFolderOf(to);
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

FileLock FileLock::Acquire(const std::string& path) {
    FileLock lock;
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        lock.error_ = errno;
        return lock;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        lock.error_ = errno;
        ::close(fd);
        return lock;
    }
    lock.fd_ = fd;
    return lock;
}

void FileLock::Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace platform
