#pragma once
// Result codes of every transport operation. The command layer hands them to the application
// unchanged as library results, so the numbers are part of the library's contract.
//
// The printer link's namespace is printerlink: a global namespace named "link" cannot exist
// beside POSIX link() from <unistd.h>, which <memory> and GoogleTest pull into every unit.

namespace printerlink {

using TransportStatus = int;

namespace status {
inline constexpr TransportStatus kSuccess = 0;
inline constexpr TransportStatus kAlreadyOpen = 1;
// Opening the serial device failed (not a missing device); inside the byte readers: a byte wait
// that ended without a byte (the reply readers turn it into kNoReply).
inline constexpr TransportStatus kOpenFailed = 2;
inline constexpr TransportStatus kByteWaitEnded = 2;
inline constexpr TransportStatus kNotOpen = 3;
inline constexpr TransportStatus kNoSuchPort = 4;
inline constexpr TransportStatus kBadSpeed = 5;
inline constexpr TransportStatus kNoReply = 6;
inline constexpr TransportStatus kWriteFailed = 7;
inline constexpr TransportStatus kLinesDown = 8;
inline constexpr TransportStatus kTooLong = 9;
inline constexpr TransportStatus kBadHexDigit = 10;
inline constexpr TransportStatus kBadFieldIndex = 11;
inline constexpr TransportStatus kFieldMissing = 12;
inline constexpr TransportStatus kBadFieldType = 13;
inline constexpr TransportStatus kNullData = 14;
// USB: the device was lost on a write and has been opened again.
inline constexpr TransportStatus kDeviceReopened = 15;
inline constexpr TransportStatus kQueueSizeFailed = 16;
inline constexpr TransportStatus kBadParity = 17;
inline constexpr TransportStatus kBadDataBits = 18;
inline constexpr TransportStatus kBadStopBits = 19;
inline constexpr TransportStatus kSettingsFailed = 20;
inline constexpr TransportStatus kTimeoutsFailed = 21;
// The write did not finish in time, or the reply started with a byte that is not STX, ACK or NAK.
inline constexpr TransportStatus kWriteTimeout = 22;
inline constexpr TransportStatus kGarbageLead = 22;
inline constexpr TransportStatus kReadFailed = 23;
inline constexpr TransportStatus kNak = 24;
inline constexpr TransportStatus kEventMaskFailed = 25;
inline constexpr TransportStatus kModemStatusFailed = 26;
inline constexpr TransportStatus kBadChecksum = 27;
inline constexpr TransportStatus kTooManyInterimFrames = 28;
inline constexpr TransportStatus kWrongSequence = 29;
inline constexpr TransportStatus kBadDkrEcfLead = 254;
}  // namespace status

}  // namespace printerlink
