#pragma once
// Result codes of every transport operation. The command layer hands them to the application
// unchanged as library results, so the numbers are part of the library's contract: one name per
// number, and ToResult where a status becomes a library result.
//
// The printer link's namespace is printerlink: a global namespace named "link" cannot exist
// beside POSIX link() from <unistd.h>, which <memory> and GoogleTest pull into every unit.

#include <cstdint>

namespace printerlink {

enum class TransportStatus : int32_t {
    kSuccess = 0,
    kAlreadyOpen = 1,
    // Opening the serial device failed (not a missing device).
    kOpenFailed = 2,
    kNotOpen = 3,
    kNoSuchPort = 4,
    kBadSpeed = 5,
    kNoReply = 6,
    kWriteFailed = 7,
    kLinesDown = 8,
    kTooLong = 9,
    kBadHexDigit = 10,
    kBadFieldIndex = 11,
    kFieldMissing = 12,
    kBadFieldType = 13,
    kNullData = 14,
    // USB: the device was lost on a write and has been opened again.
    kDeviceReopened = 15,
    kQueueSizeFailed = 16,
    kBadParity = 17,
    kBadDataBits = 18,
    kBadStopBits = 19,
    kSettingsFailed = 20,
    kTimeoutsFailed = 21,
    // The write did not finish in time, or the reply started with a byte that is not STX, ACK or
    // NAK: applications see one code for both.
    kWriteTimeoutOrBadLead = 22,
    kReadFailed = 23,
    kNak = 24,
    kEventMaskFailed = 25,
    kModemStatusFailed = 26,
    kBadChecksum = 27,
    kTooManyInterimFrames = 28,
    kWrongSequence = 29,
    kBadDkrEcfLead = 254,
};

// The number an application sees.
constexpr int32_t ToResult(TransportStatus status) { return static_cast<int32_t>(status); }

// The short spelling the transports and builders use.
namespace status {
using enum TransportStatus;
}  // namespace status

}  // namespace printerlink
