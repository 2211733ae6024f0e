// What a staged file needs of a POSIX system.

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs.h"
#include "platform/staged_file_system.h"

namespace platform::staged {

bool FillRandom(unsigned char* bytes, size_t count) {
    return getrandom(bytes, count, GRND_NONBLOCK) == static_cast<ssize_t>(count);
}

long CurrentProcess() { return static_cast<long>(::getpid()); }

bool ProcessIsGone(long process) {
    if (process <= 0) return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    // A name that cannot be looked at is left alone, as a folder is.
    return ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode);
}

// A device whose every write fails as on a full disk (File::Open keeps to plain files).
File DiskFullStandIn(const std::string&) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    return fd >= 0 ? File(fd) : File();
}

bool PutInPlace(const std::string& temporary, const std::string& target) {
    return RenameFile(temporary, target);
}

}  // namespace platform::staged
