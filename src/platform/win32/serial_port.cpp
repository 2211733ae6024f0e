#include "platform/serial_port.h"

#include <windows.h>

#include "platform/win32/win_error.h"

namespace platform {
namespace {

bool IsStandardSpeed(int32_t speed) {
    switch (speed) {
        case 1200:
        case 2400:
        case 4800:
        case 9600:
        case 19200:
        case 38400:
        case 57600:
        case 115200:
            return true;
        default:
            return false;
    }
}

// Errors by which a port's driver says it has no modem lines to report (a pseudo-terminal behind
// an emulated port), as opposed to a port that failed.
bool CannotReportLines(DWORD error) {
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

SerialDeviceChoice ChooseSerialDevice(int portNumber) {
    SerialDeviceChoice choice;
    choice.path = "\\\\.\\COM" + std::to_string(portNumber);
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
    // Not shared: a second open of the same line is refused while we hold it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (osError != nullptr) *osError = win32::ErrnoOf(e);
        // A port another process holds answers "access denied".
        error = (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) ? SerialOpenError::kBusy
                : (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND)
                    ? SerialOpenError::kMissing
                    : SerialOpenError::kOther;
        return nullptr;
    }
    SetupComm(h, 4096, 4096);
    if (osError != nullptr) *osError = 0;
    error = SerialOpenError::kNone;
    return std::make_unique<SerialPort>(h, true);
}

SerialPort::~SerialPort() = default;

bool SerialPort::ConfigureLine(const LineSettings& settings) {
    if (!IsStandardSpeed(settings.speed)) return false;
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(Handle(), &dcb)) return false;
    dcb.BaudRate = static_cast<DWORD>(settings.speed);
    dcb.ByteSize = settings.dataBits == 7 ? 7 : 8;
    dcb.Parity = settings.parity == 'E'   ? EVENPARITY
                 : settings.parity == 'O' ? ODDPARITY
                                          : NOPARITY;
    dcb.StopBits = settings.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = settings.parity == 'E' || settings.parity == 'O';
    // Raw line: no flow control by RTS/CTS, DSR or XON/XOFF, nothing replaced or dropped.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    // The simplified setting leaves DTR as it is.
    if (!settings.simplified) dcb.fDtrControl = DTR_CONTROL_ENABLE;
    return SetCommState(Handle(), &dcb) != 0;
}

bool SerialPort::ClearLineErrors() {
    const uint32_t errors = TakeLineErrors();
    return (errors & (CE_FRAME | CE_OVERRUN | CE_RXPARITY | CE_BREAK | CE_RXOVER)) != 0;
}

bool SerialPort::GetModemLines(ModemLines& lines) {
    DWORD bits = 0;
    if (linesUnreported_ || !GetCommModemStatus(Handle(), &bits)) {
        if (linesUnreported_ || CannotReportLines(GetLastError())) {
            linesUnreported_ = true;
            // No modem signals on this line: the printer counts as there.
            lines.cts = true;
            lines.dsr = true;
            return true;
        }
        return false;
    }
    lines.cts = (bits & MS_CTS_ON) != 0;
    lines.dsr = (bits & MS_DSR_ON) != 0;
    return true;
}

}  // namespace platform
