#pragma once
// The USB printer's device interfaces: the paths that $TAVRO_USB_DEVICE names (a path or a glob
// pattern), else the glob /dev/usb/lp*. Each is opened read/write and used as a byte stream.

#include <memory>
#include <string>
#include <vector>

#include "platform/native_port.h"

namespace platform {

// The candidate device paths, in a stable (sorted) order; empty when none exists.
std::vector<std::string> UsbPrinterDevicePaths();

class UsbDevice : public NativePort {
public:
    // Opens one path read/write, non-blocking and not shared; nullptr when it does not open,
    // with *busy set when that is because another process holds it.
    static std::unique_ptr<UsbDevice> Open(const std::string& path, bool* busy = nullptr);
    using NativePort::NativePort;
};

// The first candidate that opens, or nullptr; then *busy tells whether a candidate was held by
// another process.
std::unique_ptr<UsbDevice> OpenFirstUsbPrinter(bool* busy = nullptr);

}  // namespace platform
