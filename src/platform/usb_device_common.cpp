// The USB printer's discovery over the device paths, the same on every system; the paths and the
// opening are in usb_device.cpp and win32/usb_device.cpp.

#include "platform/usb_device.h"

namespace platform {

std::unique_ptr<UsbDevice> OpenFirstUsbPrinter(bool* busy, UsbSearch* search) {
    bool held = false;
    for (const auto& path : UsbPrinterDevicePaths()) {
        bool thisHeld = false;
        int osError = 0;
        auto device = UsbDevice::Open(path, &thisHeld, &osError);
        if (device) {
            if (busy != nullptr) *busy = false;
            if (search != nullptr) search->opened = path;
            return device;
        }
        if (search != nullptr) search->refused.emplace_back(path, osError);
        held = held || thisHeld;
    }
    if (busy != nullptr) *busy = held;
    return nullptr;
}

}  // namespace platform
