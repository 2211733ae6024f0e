#include "pty_port.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace emulator {

PtyPort::~PtyPort() { Close(); }

bool PtyPort::Open(const std::string& linkPath, std::string* error) {
    Close();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
        if (error) *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        Close();
        return false;
    }
    char name[256];
    if (::ptsname_r(master_, name, sizeof name) != 0) {
        if (error) *error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        Close();
        return false;
    }
    slave_ = name;
    ApplyRawMode();
    openWatch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (openWatch_ >= 0 && ::inotify_add_watch(openWatch_, slave_.c_str(), IN_OPEN) < 0) {
        ::close(openWatch_);
        openWatch_ = -1;
    }

    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        if (error) *error = linkPath + " exists and is not a symbolic link; not replacing it";
        Close();
        return false;
    }
    // Published through a temporary link and a rename, so the path never names nothing while
    // an older link is replaced.
    const std::string temp = linkPath + ".emu" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (::symlink(slave_.c_str(), temp.c_str()) != 0 ||
        ::rename(temp.c_str(), linkPath.c_str()) != 0) {
        if (error) *error = "cannot publish " + linkPath + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        Close();
        return false;
    }
    link_ = linkPath;
    return true;
}

void PtyPort::Close() {
    if (!link_.empty()) {
        char target[256];
        ssize_t n = ::readlink(link_.c_str(), target, sizeof target - 1);
        if (n >= 0 && std::string(target, static_cast<size_t>(n)) == slave_)
            ::unlink(link_.c_str());
        link_.clear();
    }
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    if (openWatch_ >= 0) ::close(openWatch_);
    openWatch_ = -1;
    slave_.clear();
    pendingWrite_.clear();
}

void PtyPort::ApplyRawMode() {
    if (master_ < 0) return;
    struct termios t {};
    if (::tcgetattr(master_, &t) != 0) return;
    ::cfmakeraw(&t);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(master_, TCSANOW, &t);
}

void PtyPort::DiscardUnreadOutput() {
    pendingWrite_.clear();
    if (slave_.empty()) return;
    int fd = ::open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    ::tcflush(fd, TCIFLUSH);
    ::close(fd);
}

bool PtyPort::DrainOpenWatch() {
    if (openWatch_ < 0) return false;
    bool opened = false;
    char events[4096];
    while (::read(openWatch_, events, sizeof events) > 0) opened = true;
    return opened;
}

bool PtyPort::FlushPending() {
    while (!pendingWrite_.empty()) {
        ssize_t n = ::write(master_, pendingWrite_.data(), pendingWrite_.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) return true;
            return false;
        }
        pendingWrite_.erase(0, static_cast<size_t>(n));
    }
    return true;
}

}  // namespace emulator
