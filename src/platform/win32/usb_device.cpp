#include "platform/usb_device.h"

#include <windows.h>
// windows.h first: setupapi.h needs its types.
#include <setupapi.h>

#include <vector>

#include "platform/win32/win_error.h"

namespace platform {
namespace {

// The device-interface class of the printer's USB driver.
const GUID kPrinterInterface = {
    0x5DD901C0, 0xBCF4, 0x11D1, {0x97, 0x38, 0x00, 0x80, 0x29, 0xE6, 0xA5, 0xB3}};

// The driver's channel to the printer, below its device path.
constexpr char kChannel[] = "\\QX";

}  // namespace

std::vector<std::string> UsbPrinterDevicePaths() {
    std::vector<std::string> paths;
    HDEVINFO set = SetupDiGetClassDevsA(&kPrinterInterface, nullptr, nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) return paths;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA item{};
        item.cbSize = sizeof item;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &kPrinterInterface, index, &item)) break;
        DWORD needed = 0;
        SetupDiGetDeviceInterfaceDetailA(set, &item, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) continue;
        std::vector<unsigned char> buffer(needed);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
        if (!SetupDiGetDeviceInterfaceDetailA(set, &item, detail, needed, nullptr, nullptr)) {
            continue;
        }
        // The text ends inside the buffer the system sized for it.
        const size_t room = needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
        std::string path(detail->DevicePath, strnlen(detail->DevicePath, room));
        paths.push_back(path + kChannel);
    }
    SetupDiDestroyDeviceInfoList(set);
    return paths;
}

std::string UsbPrinterSearchText() { return "the USB printer interfaces"; }

std::unique_ptr<UsbDevice> UsbDevice::Open(const std::string& path, bool* busy, int* osError) {
    // Not shared (share mode 0): while we hold the printer, another process's open fails with a
    // sharing violation, so two programs never interleave their frames.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    const DWORD e = h == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (busy != nullptr) *busy = e == ERROR_SHARING_VIOLATION || e == ERROR_ACCESS_DENIED;
    if (osError != nullptr) *osError = win32::ErrnoOf(e);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<UsbDevice>(h, false);
}

}  // namespace platform
