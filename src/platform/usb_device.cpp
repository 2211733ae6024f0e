#include "platform/usb_device.h"

#include <errno.h>
#include <glob.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {

namespace {

std::string UsbPattern() {
    const char* named = std::getenv("TAVRO_USB_DEVICE");
    return (named != nullptr && named[0] != '\0') ? named : "/dev/usb/lp*";
}

}  // namespace

std::string UsbPrinterSearchText() {
    const char* named = std::getenv("TAVRO_USB_DEVICE");
    return named != nullptr && named[0] != '\0' ? "TAVRO_USB_DEVICE " + UsbPattern()
                                                : UsbPattern() + " (TAVRO_USB_DEVICE is not set)";
}

std::vector<std::string> UsbPrinterDevicePaths() {
    const std::string pattern = UsbPattern();
    std::vector<std::string> paths;
    glob_t found{};
    if (::glob(pattern.c_str(), 0, nullptr, &found) == 0) {
        for (size_t i = 0; i < found.gl_pathc; ++i) paths.emplace_back(found.gl_pathv[i]);
    }
    ::globfree(&found);
    return paths;
}

std::unique_ptr<UsbDevice> UsbDevice::Open(const std::string& path, bool* busy, int* osError) {
    const int fd = OpenDeviceExclusively(path);
    if (osError != nullptr) *osError = fd < 0 ? errno : 0;
    if (busy != nullptr) *busy = fd < 0 && errno == EBUSY;
    if (fd < 0) return nullptr;
    // A terminal standing in for the printer (the emulator's pseudo-terminal) must carry the
    // bytes unchanged.
    termios t{};
    if (::isatty(fd) && ::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN while nothing waits
        t.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return std::make_unique<UsbDevice>(fd);
}

}  // namespace platform
