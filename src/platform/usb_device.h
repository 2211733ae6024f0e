#pragma once
// The USB printer's device interfaces: the paths that $TAVRO_USB_DEVICE names (a path or a glob
// pattern), else the glob /dev/usb/lp*. Each is opened read/write and used as a byte stream.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/native_port.h"

namespace platform {

// The candidate device paths, in a stable (sorted) order; empty when none exists.
std::vector<std::string> UsbPrinterDevicePaths();
// Where the candidates are looked for, as the day log names it: the pattern searched.
std::string UsbPrinterSearchText();

class UsbDevice : public NativePort {
public:
    // Opens one path read/write, non-blocking and not shared; nullptr when it does not open,
    // with *busy set when that is because another process holds it and *osError (when given)
    // the system's reason as an errno value.
    static std::unique_ptr<UsbDevice> Open(const std::string& path, bool* busy = nullptr,
                                           int* osError = nullptr);
    using NativePort::NativePort;
};

// What a search for the printer met, so that the day log can say why none opened.
struct UsbSearch {
    std::string opened;                                // the device opened ("" none)
    std::vector<std::pair<std::string, int>> refused;  // candidates that did not open, errno
};

// The first candidate that opens, or nullptr; then *busy tells whether a candidate was held by
// another process. *search (when given) receives what was met on the way.
std::unique_ptr<UsbDevice> OpenFirstUsbPrinter(bool* busy = nullptr, UsbSearch* search = nullptr);

}  // namespace platform
