// The parts of files that are the same on every system; the system calls are in file.cpp and
// win32/file.cpp.

#include <string>
#include <utility>

#include "platform/file.h"
#include "platform/fs.h"

namespace platform {

File::~File() { Close(); }

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), error_(std::exchange(other.error_, 0)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = std::exchange(other.fd_, -1);
        error_ = std::exchange(other.error_, 0);
    }
    return *this;
}

bool ReadWholeFile(const std::string& path, std::string& content, int64_t maxBytes) {
    File f = File::Open(path, File::Mode::Read);
    if (!f) return false;
    content.clear();
    char buf[65536];
    for (;;) {
        const int64_t n = f.Read(buf, sizeof buf);
        if (n < 0) return false;
        if (n == 0) return true;
        content.append(buf, static_cast<size_t>(n));
        if (maxBytes >= 0 && static_cast<int64_t>(content.size()) > maxBytes) return false;
    }
}

}  // namespace platform
