/*
 * Reads the serial number from the fixed 108-byte header of a detail-tape image whose first five
 * bytes are "MFD00": the 20 bytes at offset 32, cut at their first NUL and padded on the left with
 * blanks to 20 characters.
 */
#include "detailtape/mfd_serial_scan.h"

#include <cstdio>
#include <cstring>

#include "platform/file.h"

namespace detailtape {

namespace {
constexpr size_t kHeaderSize = 108;
constexpr size_t kSerialOffset = 32;
constexpr size_t kSerialWidth = 20;
}  // namespace

int ScanMfdSerialNumber(const std::string& imagePath, std::string& serial) {
    platform::File file = platform::File::Open(imagePath, platform::File::Mode::Read);
    char header[kHeaderSize];
    if (!file || !file.ReadExactly(header, sizeof header)) return 1;
    if (std::memcmp(header, "MFD00", 5) != 0) return 1;
    char field[kSerialWidth + 1] = {};
    std::memcpy(field, header + kSerialOffset, kSerialWidth);
    // An empty field (strlen 0, strspn 0) and an all-blank one ("    ", 4 and 4) both count as no
    // serial.
    if (std::strspn(field, " ") == std::strlen(field)) return 1;
    char text[kSerialWidth + 4];
    std::snprintf(text, sizeof text, "%20.20s", field);
    serial = text;
    return 0;
}

}  // namespace detailtape
