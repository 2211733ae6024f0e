#include "link/connection.h"

#include <cstdlib>
#include <vector>

#include "core/argument_validator.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "link/printer_link.h"

namespace printerlink {
namespace {

// Search tables of the full detection: every speed (outer) on every port (inner); port 0 is the
// USB printer, here probed with the native set.
constexpr int32_t kDetectSpeeds[] = {38400, 115200, 19200, 9600, 57600};
constexpr int16_t kDetectPorts[] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
// Search tables of the quick detection: every port (outer) at each speed (inner); no USB.
constexpr int16_t kQuickPorts[] = {1, 2, 3, 4, 5, 6};
constexpr int32_t kQuickSpeeds[] = {115200, 38400};

// What a detection that found the printer on USB reports as speed: the first speed of the search
// table, so that a serial fallback that reads the saved speed still has a valid one.
constexpr int32_t kUsbReportedSpeed = 38400;

constexpr core::Refusal kFirstBufferMissing =
    core::Refusal::Fixed(0x0901, "the speed output buffer is missing (null)");
constexpr core::Refusal kSecondBufferMissing =
    core::Refusal::Fixed(0x0902, "the port output buffer is missing (null)");

constexpr int kResultPrintingError = 28;

// The data query's index goes out as at most two digits: one past them names another query.
constexpr int kFirstDataIndex = 1;
constexpr int kLastDataIndex = 99;
constexpr std::size_t kDataSelectorChars = 128;

// The firmware range of the post-command work-around.
constexpr int32_t kWorkAroundFirstFirmware = 300;
constexpr int32_t kWorkAroundLastFirmware = 310;
// Character 15 of StatusText: the third hexadecimal digit of the fiscal status.
constexpr size_t kStatusTextFiscalDigit = 14;

constexpr size_t kFirmwareBuildWidth = 3;
constexpr size_t kPrinterDataFieldWidth = 20;
constexpr size_t kPrinterDataTextFields = 5;
constexpr size_t kSbVersionWidth = 8;
constexpr size_t kPrinterDataLength =
    kPrinterDataFieldWidth * kPrinterDataTextFields + kSbVersionWidth;

// "%<w>.<w>s": cut to the width, blanks in front of a shorter text.
std::string FormatFixed(std::string_view text, size_t width) {
    text = text.substr(0, width);
    std::string out(width - text.size(), ' ');
    out.append(text);
    return out;
}

PortParams PortAt(int16_t port, int32_t speed) {
    PortParams params;
    params.port = port;
    params.speed = speed;
    params.parity = 'n';
    params.dataBits = 8;
    params.stopBits = 1;
    return params;
}

}  // namespace

PrinterConnection::PrinterConnection(PrinterCommand& command, core::LastErrorRecord& lastError,
                                     ConnectionConfig config, ConnectionHooks hooks)
    : command_(command),
      lastError_(lastError),
      config_(std::move(config)),
      hooks_(std::move(hooks)) {
    command_.BindPostCommandDumpResetFlag(&state.postCommandDumpReset);
}

// ---- opening and closing ------------------------------------------------------------------

TransportStatus PrinterConnection::OpenPort(const PortParams& params) {
    const TransportStatus r = command_.Link().Open(params);
    if (r == status::kSuccess) {
        state.connectedOverSerial = params.port > 0 ? 1 : 0;
        state.connectionChanged = 1;
    } else {
        lastError_.SetLastResult(ToResult(r), 0, 0, 0);
    }
    return r;
}

TransportStatus PrinterConnection::ClosePort() {
    const TransportStatus r = command_.Link().Close();
    if (r == status::kSuccess) {
        state.connectionChanged = 1;
        state.firmwareNumber = -1;
    } else {
        lastError_.SetLastResult(ToResult(r), 0, 0, 0);
    }
    return r;
}

void PrinterConnection::ForgetPrinter() {
    state.firmwareBuild = "#";
    state.dsKeyAnswered = 0;
    // The work-around belongs to the printer it was armed for; the next opening arms it again
    // when that printer needs it, and until then no command of another printer is followed by
    // the pair.
    state.postCommandDumpReset = 0;
    if (hooks_.printerMayChange) hooks_.printerMayChange();
}

bool PrinterConnection::ClosePortReporting() {
    ForgetPrinter();
    const TransportStatus r = ClosePort();
    lastError_.SetLastResult(ToResult(r), 0, 0, 0);
    return r != status::kSuccess;
}

TransportStatus PrinterConnection::OpenUsb() { return OpenPort(PortAt(kUsbPort, 0)); }

TransportStatus PrinterConnection::OpenAt(int16_t port, int32_t speed) {
    return OpenPort(PortAt(port, speed));
}

bool PrinterConnection::ProbeNative() {
    CommandParams params;
    CommandReply reply;
    command_.SetGroup(catalogue::kNativeQueryGroup);
    command_.SetIndex(catalogue::kNativeStatus);
    command_.SetParams(&params);
    command_.SetReply(&reply);
    return command_.Execute() == ToResult(status::kSuccess);
}

bool PrinterConnection::ProbeDkrEcf() {
    DkrEcfParams params;
    params.text = {"1", "1"};
    DkrEcfReply reply;
    command_.SetGroup(catalogue::kDkrEcfDataGroup);
    command_.SetIndex(catalogue::kDkrEcfDataQuery);
    command_.SetParams(&params);
    command_.SetReply(&reply);
    return command_.ExecuteDkrEcf(kDkrEcfContextOther) == ToResult(status::kSuccess);
}

int PrinterConnection::OpenPortAndProbe(int32_t speed, int16_t port, int16_t dataBits,
                                        int16_t parity, int16_t stopBits) {
    if (port == kUsbPort) {
        // A DKR/ECF printer is only ever on USB: try its set first, then the native set.
        SetProtocolVariant(1);
        OpenUsb();  // a failed open makes the probe fail
        if (ProbeDkrEcf()) return 0;
        ClosePort();
    }
    SetProtocolVariant(0);
    PortParams params;
    params.port = port;
    params.speed = speed;
    params.parity = parity;
    params.dataBits = dataBits;
    params.stopBits = stopBits;
    if (OpenPort(params) != status::kSuccess) return 1;
    // A failed probe leaves the port open; the next open closes it first.
    return ProbeNative() ? 0 : 1;
}

void PrinterConnection::ReportFound(int32_t speed, int32_t port, std::string* speedOut,
                                    std::string* portOut) {
    *speedOut = std::to_string(speed);
    *portOut = std::to_string(port);
}

void PrinterConnection::SaveFound(int32_t speed, int32_t port) {
    config_.speed = speed;
    if (config_.saveKey) config_.saveKey(kConfigKeySpeed);
    config_.port = port;
    if (config_.saveKey) config_.saveKey(kConfigKeyPort);
}

bool PrinterConnection::DetectionOutputsPresent(const std::string* speedOut,
                                                const std::string* portOut) {
    if (speedOut == nullptr) {
        lastError_.Refuse(kFirstBufferMissing);
        return false;
    }
    if (portOut == nullptr) {
        lastError_.Refuse(kSecondBufferMissing);
        return false;
    }
    return true;
}

int PrinterConnection::DetectPort(std::string* speedOut, std::string* portOut) {
    if (!DetectionOutputsPresent(speedOut, portOut)) return 1;
    ForgetPrinter();

    SetProtocolVariant(1);
    if (OpenUsb() == status::kSuccess && ProbeDkrEcf()) {
        // Found on USB: reported and saved as the USB port, so that the saved port opens it again.
        ReportFound(kUsbReportedSpeed, kUsbPort, speedOut, portOut);
        SaveFound(kUsbReportedSpeed, kUsbPort);
        return 0;
    }
    ClosePort();
    SetProtocolVariant(0);

    const int32_t configuredSpeed = config_.speed;
    const int32_t configuredPort = config_.port;
    if (OpenAt(static_cast<int16_t>(configuredPort), configuredSpeed) == status::kSuccess) {
        if (ProbeNative()) {
            ReportFound(configuredSpeed, configuredPort, speedOut, portOut);
            return 0;
        }
        ClosePort();
    }

    for (int32_t speed : kDetectSpeeds) {
        for (int16_t port : kDetectPorts) {
            if (OpenAt(port, speed) != status::kSuccess) continue;
            if (ProbeNative()) {
                ReportFound(speed, port, speedOut, portOut);
                SaveFound(speed, port);
                return 0;
            }
            ClosePort();
        }
    }
    return 1;
}

int PrinterConnection::DetectSerialPortQuick(std::string* speedOut, std::string* portOut) {
    if (!DetectionOutputsPresent(speedOut, portOut)) return 1;
    ForgetPrinter();
    // A port that an earlier failed probe left open would make every open below fail with
    // "already open", so that the search could never find the printer again.
    if (command_.Link().GetState() != 0) ClosePort();
    SetProtocolVariant(0);
    for (int16_t port : kQuickPorts) {
        for (int32_t speed : kQuickSpeeds) {
            if (OpenAt(port, speed) != status::kSuccess) continue;
            if (ProbeNative()) {
                ReportFound(speed, port, speedOut, portOut);
                return 0;
            }
            ClosePort();
        }
    }
    return 1;
}

int PrinterConnection::OpenDetectedPort() {
    std::string speed;
    std::string port;
    return DetectPortSequence(&speed, &port);
}

int PrinterConnection::OpenPortAutoDetect() {
    if (config_.portAuto == 0) return 1;
    return OpenDetectedPort();
}

int PrinterConnection::SetPerCallConnection(int32_t speed, int32_t port) {
    state.connectPerCallMode = 1;
    state.perCallPort = port;
    state.perCallSpeed = speed;
    ClosePort();

    int r = 1;
    if ((port & 0xFFFF) == kPerCallDetectPort) {
        std::string foundSpeed;
        std::string foundPort;
        r = DetectPortSequence(&foundSpeed, &foundPort);
        if (r == 0) {
            // The later per-call opens use the port and speed found, not the detection marker,
            // which no transport accepts.
            state.perCallPort = std::atoi(foundPort.c_str());
            state.perCallSpeed = std::atoi(foundSpeed.c_str());
        }
    } else {
        r = OpenPortAndProbe(speed, static_cast<int16_t>(port), 8, 'n', 1);
        if (r == 0) {
            std::string statusText;
            r = hooks_.getPrinterStatus ? hooks_.getPrinterStatus(statusText) : 1;
            if (r == 0) {
                CacheBasicSoftwareVersion();
                ArmPostCommandDumpReset();
            }
        }
    }

    if (r == 0) {
        ClosePort();  // opened again by the next call
    } else {
        state.connectPerCallMode = 0;
    }
    return r;
}

int PrinterConnection::ReopenPortForCall() {
    if (state.connectPerCallMode != 1) return 0;
    // A call that ended before its release (its frame failed after the open) leaves the per-call
    // port open; closing it here keeps every later call from failing on "already open".
    if (command_.Link().GetState() != 0) ClosePort();
    const TransportStatus r =
        OpenPort(PortAt(static_cast<int16_t>(state.perCallPort), state.perCallSpeed));
    return r != status::kSuccess ? 1 : 0;
}

int PrinterConnection::ClosePortForCall() {
    if (state.connectPerCallMode == 0) return 0;
    return ToResult(ClosePort());
}

int PrinterConnection::OpenPortSequence(int32_t speed, int16_t port) {
    ClosePortReporting();
    if (OpenPortAutoDetect() == 0) return 0;
    const int r = OpenPortAndProbe(speed, port, 8, 'n', 1);
    if (r == 0) {
        std::string statusText;
        if (hooks_.getPrinterStatus) hooks_.getPrinterStatus(statusText);
        CacheBasicSoftwareVersion();
        ArmPostCommandDumpReset();
    }
    return r;
}

int PrinterConnection::AfterDetection(int result) {
    if (result == 0) {
        CacheBasicSoftwareVersion();
        ArmPostCommandDumpReset();
    }
    return result;
}

int PrinterConnection::DetectPortSequence(std::string* speedOut, std::string* portOut) {
    return AfterDetection(DetectPort(speedOut, portOut));
}

int PrinterConnection::DetectSerialPortQuickSequence(std::string* speedOut, std::string* portOut) {
    return AfterDetection(DetectSerialPortQuick(speedOut, portOut));
}

int PrinterConnection::OpenPerCallSequence(int32_t speed, int32_t port) {
    ClosePortReporting();
    // The setup has already read the version and armed the work-around while the port was open;
    // running them again on the closed port would only store a "not open" failure in the
    // last-error record of a call that succeeded.
    return SetPerCallConnection(speed, port);
}

TransportStatus PrinterConnection::GetLineStatus() { return command_.Link().CheckLine(); }

int32_t PrinterConnection::GetProtocolVariant() const {
    return command_.Link().GetProtocolVariant();
}

void PrinterConnection::SetProtocolVariant(int32_t variant) {
    command_.Link().SetProtocolVariant(variant);
}

// ---- firmware and basic software ----------------------------------------------------------

int PrinterConnection::GetFirmwareBuild(std::string& build, int& dsKeyAnswered) {
    if (!UsesNativeProtocol()) {
        std::string answer;
        if (int r = DkrEcfGetData(99, "12", answer); r != 0) return r;
        const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
        state.firmwareBuild = fields.size() >= 17 ? fields[16] : std::string();
        build = FormatFixed(state.firmwareBuild, kFirmwareBuildWidth);
        dsKeyAnswered = 1;
        return 0;
    }

    if (state.firmwareBuild.empty() || state.firmwareBuild[0] == '#') {
        CommandParams params;
        CommandReply reply;
        command_.SetGroup(catalogue::kNativeQueryGroup);
        command_.SetIndex(catalogue::kNativeFirmwareBuild);
        command_.SetParams(&params);
        command_.SetReply(&reply);
        int r = command_.Execute();
        lastError_.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
        if (r == kResultPrintingError) return r;
        if (r != 0 || reply.returnCode != 0) {
            state.firmwareBuild = "#";
            return 1;
        }
        state.firmwareBuild =
            FormatFixed(reply.slots.empty() ? std::string() : reply.slots[0], kFirmwareBuildWidth);

        CommandParams keyParams;
        CommandReply keyReply;
        command_.SetGroup(catalogue::kNativeQueryGroup);
        command_.SetIndex(catalogue::kNativeKeyBlock);
        command_.SetParams(&keyParams);
        command_.SetReply(&keyReply);
        r = command_.Execute();
        lastError_.SetLastResult(r, keyReply.printerStatus, keyReply.fiscalStatus,
                                 keyReply.returnCode);
        if (r == kResultPrintingError) return r;
        if (r != 0) {
            state.firmwareBuild = "#";
            return 1;
        }
        state.dsKeyAnswered = keyReply.returnCode == 0 ? 1 : 0;
    }
    build = FormatFixed(state.firmwareBuild, kFirmwareBuildWidth);
    dsKeyAnswered = state.dsKeyAnswered;
    return 0;
}

int PrinterConnection::ReadFirmwareNumber() {
    std::string build;
    int answered = 0;
    const int r = GetFirmwareBuild(build, answered);
    if (r == 0) state.firmwareNumber = static_cast<int32_t>(std::atol(build.c_str()));
    return r;
}

void PrinterConnection::CacheBasicSoftwareVersion() {
    std::string data;
    const int r = hooks_.getPrinterData ? hooks_.getPrinterData(data) : ReadPrinterData(data);
    if (r == 0 && data.size() >= kPrinterDataLength) {
        state.sbVersion =
            data.substr(kPrinterDataFieldWidth * kPrinterDataTextFields, kSbVersionWidth);
    }
}

int PrinterConnection::ArmPostCommandDumpReset() {
    state.postCommandDumpReset = 0;
    if (state.firmwareNumber == -1) {
        if (int r = ReadFirmwareNumber(); r != 0) return r;
    }
    if (state.firmwareNumber < kWorkAroundFirstFirmware ||
        state.firmwareNumber > kWorkAroundLastFirmware) {
        return 0;
    }
    if (!hooks_.getDaylightSavingMode) return 0;
    int mode = 0;
    if (int r = hooks_.getDaylightSavingMode(mode); r != 0) return r;
    if (mode != 1) return 0;
    if (!hooks_.getPrinterStatus) return 1;
    std::string statusText;
    if (int r = hooks_.getPrinterStatus(statusText); r != 0) return r;
    if (statusText.size() > kStatusTextFiscalDigit && statusText[kStatusTextFiscalDigit] == '0') {
        state.postCommandDumpReset = 1;
        return hooks_.getPrinterStatus(statusText);
    }
    return 0;
}

// ---- direct queries -------------------------------------------------------------------------

int PrinterConnection::ReadPrinterData(std::string& out) {
    std::vector<std::string> fields;
    if (UsesNativeProtocol()) {
        CommandParams params;
        params.variant = 1;
        CommandReply reply;
        command_.SetGroup(catalogue::kNativeQueryGroup);
        command_.SetIndex(catalogue::kNativePrinterData);
        command_.SetParams(&params);
        command_.SetReply(&reply);
        const int r = command_.Execute();
        lastError_.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
        if (r != 0 || reply.returnCode != 0) return 1;
        fields = std::move(reply.slots);
    } else {
        std::string answer;
        if (int r = DkrEcfGetData(99, "01", answer); r != 0) return r;
        fields = core::SplitSkippingEmpty(answer);
    }
    fields.resize(kPrinterDataTextFields + 1);
    out.clear();
    for (size_t i = 0; i < kPrinterDataTextFields; ++i)
        out += FormatFixed(fields[i], kPrinterDataFieldWidth);
    out += FormatFixed(fields[kPrinterDataTextFields], kSbVersionWidth);
    return 0;
}

int PrinterConnection::DkrEcfGetData(int index, const std::string& selector, std::string& out) {
    if (index < kFirstDataIndex || index > kLastDataIndex) {
        lastError_.Refuse(core::Refusal::OfArgument(core::kArgumentBadNumber, 1));
        return 1;
    }
    // '|' ends a parameter on this set and cannot be escaped: such a selector would reach the
    // printer as two. One past the field would reach it cut, as another selector.
    const bool bar = selector.find('|') != std::string::npos;
    if (bar || selector.size() > kDataSelectorChars) {
        lastError_.Refuse(
            core::Refusal::Explained(core::kArgumentBadText * 256 + 2, 2,
                                     bar ? core::kRefusedBarInField : core::kRefusedPastField));
        return 1;
    }
    DkrEcfParams params;
    params.text = {std::to_string(index), selector};
    DkrEcfReply reply;
    command_.SetGroup(catalogue::kDkrEcfDataGroup);
    command_.SetIndex(catalogue::kDkrEcfDataQuery);
    command_.SetParams(&params);
    command_.SetReply(&reply);
    // The status query keeps the context of the command before it, which it reports on.
    const bool statusQuery = index == 99 && std::atoi(selector.c_str()) == 2;
    const int r = command_.ExecuteDkrEcf(statusQuery ? kDkrEcfContextNone : kDkrEcfContextOther);
    lastError_.SetLastResultAndStatus(r, reply.printerStatus, reply.fiscalStatus);
    if (r != 0 || reply.returnCode != 0) return 1;
    std::string answer = std::move(reply.data);
    if (hooks_.translateFromPrinter) hooks_.translateFromPrinter(answer);
    if (!answer.empty() && answer.back() == '|') answer.pop_back();
    out = std::move(answer);
    return 0;
}

}  // namespace printerlink
