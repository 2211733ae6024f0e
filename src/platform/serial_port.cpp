#include "platform/serial_port.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/fs.h"

namespace platform {
namespace {

bool SpeedConstant(int32_t speed, speed_t& constant) {
    switch (speed) {
        case 1200:
            constant = B1200;
            return true;
        case 2400:
            constant = B2400;
            return true;
        case 4800:
            constant = B4800;
            return true;
        case 9600:
            constant = B9600;
            return true;
        case 19200:
            constant = B19200;
            return true;
        case 38400:
            constant = B38400;
            return true;
        case 57600:
            constant = B57600;
            return true;
        case 115200:
            constant = B115200;
            return true;
        default:
            return false;
    }
}

}  // namespace

SerialDeviceChoice ChooseSerialDevice(int portNumber) {
    SerialDeviceChoice choice;
    const std::string name = "COM" + std::to_string(portNumber);
    const char* folder = std::getenv("TAVRO_DEVICE_DIR");
    if (folder != nullptr && folder[0] != '\0') {
        choice.deviceDir = folder;
        std::string entry = JoinPath(folder, name);
        struct stat st {};
        // The entry is normally a symbolic link; it counts even when its target has gone, so
        // that opening it reports the missing device.
        if (::lstat(entry.c_str(), &st) == 0) {
            choice.path = std::move(entry);
            return choice;
        }
    }
    choice.path = "/dev/ttyS" + std::to_string(portNumber - 1);
    choice.fallback = true;
    return choice;
}

std::string SerialDevicePath(int portNumber) { return ChooseSerialDevice(portNumber).path; }

std::unique_ptr<SerialPort> SerialPort::Open(int portNumber, SerialOpenError& error, int* osError) {
    if (osError != nullptr) *osError = 0;
    if (portNumber < 1) {
        error = SerialOpenError::kMissing;
        return nullptr;
    }
    return OpenPath(SerialDevicePath(portNumber), error, osError);
}

std::unique_ptr<SerialPort> SerialPort::OpenPath(const std::string& path, SerialOpenError& error,
                                                 int* osError) {
    const int fd = OpenDeviceExclusively(path);
    if (osError != nullptr) *osError = fd < 0 ? errno : 0;
    if (fd < 0) {
        // EBUSY: another process holds the line (its lock, or its exclusive terminal).
        error = errno == EBUSY                                           ? SerialOpenError::kBusy
                : (errno == ENOENT || errno == ENODEV || errno == ENXIO) ? SerialOpenError::kMissing
                                                                         : SerialOpenError::kOther;
        return nullptr;
    }
    // Not shared: a second open of the same line is refused while we hold it, also by programs
    // that take no lock (root passes over this one; the lock holds for everyone of ours).
    ::ioctl(fd, TIOCEXCL);
    error = SerialOpenError::kNone;
    return std::make_unique<SerialPort>(fd);
}

SerialPort::~SerialPort() { ::ioctl(Fd(), TIOCNXCL); }

bool SerialPort::ConfigureLine(const LineSettings& settings) {
    termios t{};
    if (::tcgetattr(Fd(), &t) != 0) return false;
    ::cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | PARODD | CSTOPB);
    t.c_cflag |= settings.dataBits == 7 ? CS7 : CS8;
    if (settings.parity == 'E') t.c_cflag |= PARENB;
    if (settings.parity == 'O') t.c_cflag |= PARENB | PARODD;
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN while nothing waits
    t.c_cc[VTIME] = 0;
    speed_t speed = B9600;
    if (!SpeedConstant(settings.speed, speed)) return false;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0) return false;
    if (::tcsetattr(Fd(), TCSANOW, &t) != 0) return false;
    // RTS off; DTR on unless the simplified setting leaves it as it is. A line without modem
    // signals refuses both, which is fine.
    int rts = TIOCM_RTS;
    ::ioctl(Fd(), TIOCMBIC, &rts);
    if (!settings.simplified) {
        int dtr = TIOCM_DTR;
        ::ioctl(Fd(), TIOCMBIS, &dtr);
    }
    return true;
}

bool SerialPort::ClearLineErrors() {
    serial_icounter_struct counters{};
    if (::ioctl(Fd(), TIOCGICOUNT, &counters) != 0) return false;
    long errors = static_cast<long>(counters.frame) + counters.overrun + counters.parity +
                  counters.brk + counters.buf_overrun;
    bool fresh = lastErrorCount_ >= 0 && errors > lastErrorCount_;
    lastErrorCount_ = errors;
    return fresh;
}

bool SerialPort::GetModemLines(ModemLines& lines) {
    int bits = 0;
    if (::ioctl(Fd(), TIOCMGET, &bits) != 0) {
        if (errno == ENOTTY || errno == EINVAL) {
            // No modem signals on this line (a pseudo-terminal): the printer counts as there.
            lines.cts = true;
            lines.dsr = true;
            return true;
        }
        return false;
    }
    lines.cts = (bits & TIOCM_CTS) != 0;
    lines.dsr = (bits & TIOCM_DSR) != 0;
    return true;
}

}  // namespace platform
