/*
 * Drives a native-protocol printer over a serial port. Open checks the port number and opens the
 * device through the injected opener or the platform's device choice. It then maps parity, data
 * bits, stop bits and speed onto line settings, and tears the port down on any failure. Exchange
 * builds one frame from the saved request with a sequence byte, writes it with an ACK prefix and a
 * time-out scaled by speed, and reads the reply. It resends the frame up to three times on a NAK
 * or silence, then asks again for the reply with a lone NAK up to three times. A reply counts only
 * when its first byte repeats the request's sequence byte.
 */
#include "link/serial_transport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/call_log.h"
#include "platform/serial_port.h"

namespace printerlink {
namespace {

// Fixed margin added to the per-byte write time; for example, 20 bytes at 9600 bit/s get 20 × 10 +
// 1500 = 1700 ms.
constexpr uint32_t kWriteSlackMs = 1500;
// The scanner port gives a frame that is arriving this long before taking what is there.
constexpr uint32_t kPendingSettleMs = 100;

// What the day log says of the device behind COMn: its path, whether it opened (else the
// system's reason) and, when it is the fallback, why the device folder did not give it. A
// forgotten TAVRO_DEVICE_DIR or a wrong port number otherwise shows only as a silent printer.
std::string DeviceLine(int portNumber, const platform::SerialDeviceChoice& device, int osError,
                       bool opened) {
    char head[32];
    std::snprintf(head, sizeof head, "COM%02d: device ", portNumber);
    std::string line = head + core::Escaped(device.path);
    // The system error text is added only when the port did not open.
    line += opened ? " opened" : std::string(" not opened: ") + std::strerror(osError);
    if (device.fallback) {
        line += device.deviceDir.empty() ? " (fallback: TAVRO_DEVICE_DIR is not set)"
                                         : " (fallback: " + core::Escaped(device.deviceDir) +
                                               " has no COM" + std::to_string(portNumber) + ")";
    }
    return line;
}

// A line another process holds is "open failed" (2), as the system's own refusal of a port in
// use always was; *busy tells the caller why. *deviceLine tells where the port led.
std::unique_ptr<platform::BytePort> OpenPlatformSerialPort(int portNumber, TransportStatus& result,
                                                           bool* busy, std::string* deviceLine) {
    platform::SerialOpenError error = platform::SerialOpenError::kNone;
    const platform::SerialDeviceChoice device = platform::ChooseSerialDevice(portNumber);
    int osError = 0;
    auto port = platform::SerialPort::OpenPath(device.path, error, &osError);
    *busy = error == platform::SerialOpenError::kBusy;
    *deviceLine = DeviceLine(portNumber, device, osError, port != nullptr);
    if (!port) {
        // A missing device maps to kNoSuchPort; a busy line and every other refusal map to
        // kOpenFailed.
        result = error == platform::SerialOpenError::kMissing ? status::kNoSuchPort
                                                              : status::kOpenFailed;
        return nullptr;
    }
    result = status::kSuccess;
    return port;
}

// Milliseconds a byte is given on the write, by the speed; 0 for a speed that is not offered.
int32_t PerByteWriteTime(int32_t speed) {
    // Every speed from 9600 up gets 10 ms a byte; a speed outside the list returns 0, which Open
    // rejects as kBadSpeed.
    switch (speed) {
        case 1200:
            return 25;
        case 2400:
            return 20;
        case 4800:
            return 14;
        case 9600:
        case 19200:
        case 38400:
        case 57600:
        case 115200:
            return 10;
        default:
            return 0;
    }
}

}  // namespace

SerialTransport::SerialTransport(LinkServices& services)
    : TransportBase(services, kBufferSize, kPayloadLimit) {}

SerialTransport::~SerialTransport() {
    // The port is purged before it is dropped, so nothing queued in either direction outlives the
    // transport.
    if (io_.IsOpen()) {
        io_.Purge();
        io_.Detach();
    }
    oneShot_ = OneShotLimit{};
}

void SerialTransport::SetPortOpener(PortOpener opener) { opener_ = std::move(opener); }

TransportStatus SerialTransport::Open(const PortParams& params) {
    char line[96];
    std::snprintf(line, sizeof line, "Trying Connect COM%02d - BAUD:%d bps", params.port,
                  params.speed);
    LogLine(line);
    // The attempt is logged before the already-open check, so a repeated Open still leaves a line
    // in the log.
    if (state_ == kStateIdle) return status::kAlreadyOpen;

    // Every failure goes through here, so a port that was attached but not configured is purged
    // and detached, and the state is set to closed.
    auto fail = [this](TransportStatus result) {
        if (io_.IsOpen()) {
            io_.Purge();
            io_.Detach();
        }
        state_ = kStateClosed;
        return result;
    };

    // Port 0 belongs to the USB transport; any value outside 1..255 fails before a device is
    // touched.
    if (params.port < 1 || params.port > 255) return fail(status::kNoSuchPort);
    TransportStatus openResult = status::kOpenFailed;
    bool busy = false;
    std::string deviceLine;
    // An injected opener supplies only the result code, so busy stays false and no device line is
    // logged.
    auto port = opener_ ? opener_(params.port, openResult)
                        : OpenPlatformSerialPort(params.port, openResult, &busy, &deviceLine);
    if (!deviceLine.empty()) LogLine(deviceLine);
    if (!port) {
        if (busy) {
            std::snprintf(line, sizeof line, "Port Busy: COM%02d is in use by another process",
                          params.port);
            LogLine(line);
        }
        // An opener that returns no port but reports success still counts as kOpenFailed.
        return fail(openResult == status::kSuccess ? status::kOpenFailed : openResult);
    }
    io_.Attach(std::move(port));

    platform::LineSettings settings;
    settings.simplified = simplified_ != 0;
    // 'p' and 'i' are accepted for even and odd, in either case; any other character fails with
    // kBadParity after the port was attached.
    switch (params.parity) {
        case 'p':
        case 'P':
        case 'e':
        case 'E':
            settings.parity = 'E';
            break;
        case 'i':
        case 'I':
        case 'o':
        case 'O':
            settings.parity = 'O';
            break;
        case 'n':
        case 'N':
            settings.parity = 'N';
            break;
        default:
            return fail(status::kBadParity);
    }
    if (params.dataBits != 7 && params.dataBits != 8) return fail(status::kBadDataBits);
    settings.dataBits = params.dataBits;
    if (params.stopBits != 1 && params.stopBits != 2) return fail(status::kBadStopBits);
    settings.stopBits = params.stopBits;
    // perByteWriteMs_ is stored before ConfigureLine, so it already holds the new speed's value
    // even when the settings are refused.
    const int32_t perByte = PerByteWriteTime(params.speed);
    if (perByte == 0) return fail(status::kBadSpeed);
    perByteWriteMs_ = perByte;
    settings.speed = params.speed;
    if (!io_.Port()->ConfigureLine(settings)) return fail(status::kSettingsFailed);

    // The state becomes idle only after the line accepted every setting.
    speed_ = params.speed;
    port_ = params.port;
    state_ = kStateIdle;
    return status::kSuccess;
}

TransportStatus SerialTransport::Close() {
    if (state_ == kStateClosed) return status::kNotOpen;
    io_.Purge();
    io_.Detach();
    state_ = kStateClosed;
    return status::kSuccess;
}

TransportStatus SerialTransport::CheckLine() {
    if (!io_.IsOpen()) return status::kEventMaskFailed;
    // When the line had errors pending, both directions are purged before the modem lines are
    // read.
    if (io_.ClearLineErrors()) io_.Purge();
    platform::ModemLines lines;
    if (!io_.Port()->GetModemLines(lines)) return status::kModemStatusFailed;
    // In simplified mode the modem lines are not required; otherwise the line counts as down only
    // when CTS and DSR are both low.
    if (simplified_ == 0 && !lines.cts && !lines.dsr) return status::kLinesDown;
    return status::kSuccess;
}

TransportStatus SerialTransport::AddField(const void* data, uint32_t length, int32_t kind,
                                          uint8_t more) {
    return NativeFrame::AddField(request_, data, length, kind, more, payloadLimit_);
}

int32_t SerialTransport::CountReplyFields() const { return NativeFrame::CountFields(reply_); }

TransportStatus SerialTransport::ReadReplyField(int32_t index, int32_t type,
                                                ReplyField& field) const {
    return NativeFrame::ReadField(reply_, index, type, field);
}

TransportStatus SerialTransport::WriteFrame(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> data;
    data.reserve(frame.size() + 1);
    // The ACK acknowledges the previous reply; a resent frame already carries it.
    if (!frame.empty() && frame[0] != ctl::kNak && frame[0] != ctl::kAck) data.push_back(ctl::kAck);
    data.insert(data.end(), frame.begin(), frame.end());
    // lastWritten_ keeps the exact bytes sent, ACK prefix included.
    lastWritten_ = data;
    LogDump("LLO", data, true);

    if (io_.ClearLineErrors()) io_.Purge();
    // A down line fails the write before anything is sent.
    if (CheckLine() != status::kSuccess) return status::kLinesDown;

    const uint32_t timeout =
        static_cast<uint32_t>(perByteWriteMs_) * static_cast<uint32_t>(data.size()) + kWriteSlackMs;
    size_t written = 0;
    switch (io_.Write(data.data(), data.size(), timeout, written)) {
        case platform::IoResult::kOk:
            // A short write that the port still reports as kOk is treated as no reply.
            return written < data.size() ? status::kNoReply : status::kSuccess;
        case platform::IoResult::kTimeout:
            return status::kWriteTimeoutOrBadLead;
        default:
            return status::kWriteFailed;
    }
}

TransportStatus SerialTransport::Exchange(bool keepSequence) {
    // The request is saved before any check, so a repeat through RestoreSavedRequest sends the
    // same fields even when this exchange stops early.
    SaveRequest();
    if (state_ == kStateClosed || !io_.IsOpen()) return status::kNotOpen;
    // A failed line check here only purges; WriteFrame checks the line again and fails there if it
    // is still down.
    if (CheckLine() != status::kSuccess) io_.Purge();

    const uint8_t sequence =
        keepSequence ? services_.sequence.Current() : services_.sequence.Next();
    requestSequence_ = sequence;
    std::vector<uint8_t> frame;
    TransportStatus result =
        NativeFrame::Build(sequence, saved_.FramedPayload(), bufferSize_, frame);
    if (result != status::kSuccess) return result;

    const NativeReadOptions options{true, true};
    const uint32_t start = services_.clock.TickMs();
    // Whether any byte came back: a reply, a NAK, a stall or garbage.
    bool heard = false;
    auto read = [&] {
        TransportStatus r = ReadNativeReply(options);
        // heard stays true once any read brought something, across all reads of this exchange, and
        // decides the silence log.
        heard = heard || r != status::kNoReply || lastStoredCount_ > 0;
        return r;
    };
    result = status::kNoReply;
    // The full frame goes out at most three times: again after a NAK, or after a read that stored
    // no bytes; any other outcome, success included, ends the loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
        TransportStatus written = WriteFrame(frame);
        if (written != status::kSuccess) {
            // After a write time-out, a down line is reported instead of the time-out.
            if (written == status::kWriteTimeoutOrBadLead) {
                TransportStatus line = CheckLine();
                if (line != status::kSuccess) return line;
            }
            return written;
        }
        result = read();
        if (result == status::kNak || (result == status::kNoReply && lastStoredCount_ == 0)) {
            continue;
        }
        break;
    }

    // Ask for the reply again with the lone NAK.
    for (int pass = 0; pass < 3 && result != status::kSuccess; ++pass) {
        // Only no reply, a write time-out and a bad checksum are asked for again; any other
        // failure skips the remaining passes and is returned unchanged.
        if (result != status::kNoReply && result != status::kWriteTimeoutOrBadLead &&
            result != status::kBadChecksum) {
            continue;
        }
        TransportStatus line = CheckLine();
        if (line != status::kSuccess) return line;
        // The purge drops any partial reply, so the reply the printer sends again is read into an
        // empty buffer.
        io_.Purge();
        TransportStatus written = WriteFrame({ctl::kNak});
        if (written == status::kWriteTimeoutOrBadLead) {
            line = CheckLine();
            return line != status::kSuccess ? line : status::kWriteTimeoutOrBadLead;
        }
        if (written != status::kSuccess) return written;
        result = read();
    }
    // Silence is logged only when no byte came back during the whole exchange, with the
    // milliseconds since the first write.
    if (result == status::kNoReply && !heard) LogSilence(port_, services_.clock.TickMs() - start);

    // A reply whose first byte is not the sequence sent gives kWrongSequence, which PrinterLink
    // answers by repeating the same request.
    if (result == status::kSuccess && (reply_.empty() || reply_[0] != sequence)) {
        return status::kWrongSequence;
    }
    return result;
}

bool SerialTransport::IsDataAvailable() {
    if (!io_.IsOpen()) return false;
    // Pending line errors count as no data, even when bytes are waiting.
    if (io_.ClearLineErrors()) return false;
    return io_.PendingInput() > 0;
}

void SerialTransport::ReadPending(uint8_t* buffer, size_t capacity, int32_t& count) {
    count = 0;
    if (buffer != nullptr && IsDataAvailable()) {
        // The wait lets a frame that is still arriving complete before it is taken.
        services_.clock.SleepMs(kPendingSettleMs);
        // The copy is bounded both by the caller's capacity and by the transport's buffer size.
        size_t taken = io_.TakeAvailable(buffer, std::min(capacity, kBufferSize));
        count = static_cast<int32_t>(taken);
        if (taken > 0) LogDump("LLI", std::span<const uint8_t>(buffer, taken), true);
    }
    // The port is purged whether or not anything was read, so each call starts from empty input.
    io_.Purge();
}

TransportStatus SerialTransport::ReadAvailable(uint8_t* buffer, size_t capacity, uint32_t timeoutMs,
                                               int32_t& count) {
    count = 0;
    if (!io_.IsOpen()) return status::kNotOpen;
    if (buffer == nullptr || capacity == 0) return status::kNullData;
    // Only the first byte waits up to timeoutMs; the rest are taken only if they are already
    // there.
    if (TransportStatus r = io_.ReadByte(buffer[0], timeoutMs); r != status::kSuccess) return r;
    const size_t taken = 1 + io_.TakeAvailable(buffer + 1, capacity - 1);
    count = static_cast<int32_t>(taken);
    LogDump("LLI", std::span<const uint8_t>(buffer, taken), true);
    return status::kSuccess;
}

}  // namespace printerlink
