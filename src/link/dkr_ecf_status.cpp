#include "link/dkr_ecf_status.h"

#include "link/printer_command.h"

namespace printerlink {
namespace {

constexpr std::size_t kErrorClass = 0;
constexpr std::size_t kSubcode = 1;
constexpr std::size_t kField6 = 3;
constexpr std::size_t kFlags = 4;

constexpr uint16_t kUnknownError = 0xFFFF;

}  // namespace

uint16_t MapDkrEcfPrinterStatus(const DkrEcfRawStatus& raw) {
    const uint16_t flags = raw[kFlags];
    uint16_t status = 0x0000;
    if (flags & 0x20) status |= 0x1000;
    if (flags & 0x40) status |= 0x2000;
    if (flags & 0x80) status |= 0x0001;
    if (raw[kErrorClass] == 12) status |= 0x0002;
    return status;
}

uint16_t MapDkrEcfFiscalStatus(const DkrEcfRawStatus& raw) {
    const uint16_t flags = raw[kFlags];
    // The two high bits mark a fiscal status that was derived from a DKR/ECF reply.
    uint16_t status = 0xC000;
    status |= flags & 0x03;
    if (flags & 0x08) status |= 0x1000;
    if (flags & 0x10) status |= 0x0080;
    return status;
}

uint16_t MapDkrEcfReturnCode(const DkrEcfRawStatus& raw) {
    const uint16_t subcode = raw[kSubcode];
    switch (raw[kErrorClass]) {
        case 0:
            return 0x0000;
        case 1:
            return 0x0202;  // command not valid
        case 2:
            switch (subcode) {
                case 1:
                    return 0x0209;  // binary field not valid
                case 2:
                    return 0x0204;  // fields missing
                case 3:
                    return 0x0203;  // too many fields
                default:
                    return kUnknownError;
            }
        case 3:
            return 0x0901;  // value too large
        case 15:
            switch (subcode) {
                case 1:
                    return 0x0201;  // bad frame
                case 2:
                    return 0x0218;
                default:
                    return kUnknownError;
            }
        case 16:
            // The printer passes a native return code through: class byte in field 6.
            return static_cast<uint16_t>(((raw[kField6] & 0xFF) << 8) | (subcode & 0xFF));
        default:
            return kUnknownError;
    }
}

void ApplyDkrEcfStatusMapping(DkrEcfReply& reply) {
    reply.fiscalStatus = MapDkrEcfFiscalStatus(reply.raw);
    reply.printerStatus = MapDkrEcfPrinterStatus(reply.raw);
    reply.returnCode = MapDkrEcfReturnCode(reply.raw);
}

}  // namespace printerlink
