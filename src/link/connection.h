#pragma once
// The printer connection: opening and closing the port through PrinterLink, probing which
// command set the printer speaks, searching the USB printer and the serial ports, and the
// connect-per-call mode in which every call opens the port before it runs and closes it after.
// It also keeps what the library caches about the connected printer's firmware and basic
// software, and arms the firmware work-around that follows native commands with a pair of
// detail-memory commands.
//
// The library's interface object owns one PrinterConnection and forwards the port entry points
// and the call frame's per-call open and close to it.

#include <cstdint>
#include <functional>
#include <string>

#include "core/config_keys.h"
#include "core/last_error.h"
#include "link/port_params.h"
#include "link/printer_command.h"
#include "link/printer_link.h"
#include "link/transport_status.h"

namespace printerlink {

// The configuration values the connection reads and writes; saveKey stores one changed key.
struct ConnectionConfig {
    uint8_t& portAuto;  // PortAuto: detect the port when opening
    int32_t& port;      // Port, saved as key kConfigKeyPort
    int32_t& speed;     // Speed, saved as key kConfigKeySpeed
    std::function<void(int key)> saveKey;
};

using core::kConfigKeyPort;
using core::kConfigKeySpeed;

// The per-call port that asks for detection.
inline constexpr int32_t kPerCallDetectPort = 0xFFFF;

// The USB printer's port number.
inline constexpr int16_t kUsbPort = 0;

// State of the connection, kept from load to unload.
struct ConnectionState {
    int32_t connectPerCallMode = 0;  // ConnectPerCallMode
    int32_t perCallPort = 0;
    int32_t perCallSpeed = 0;
    // 1 when the last successful open was of a serial port, 0 for USB.
    int32_t connectedOverSerial = 0;
    // Raised by every successful open and close; the call frame clears it once it has prepared
    // the printer's folders and the sales journal.
    int32_t connectionChanged = 1;
    // FirmwareNumber: the firmware build as a number; -1 until read and after every close.
    int32_t firmwareNumber = -1;
    // The firmware build text (3 characters), '#' while not read; read once per process on a
    // native printer unless a query fails.
    std::string firmwareBuild = "#";
    // 1 when the printer answered the key-block query without error.
    int32_t dsKeyAnswered = 0;
    // Basic-software version of the connected printer (8 characters), '#' until read.
    std::string sbVersion = "#";
    // The post-command work-around flag, bound into the command object.
    uint8_t postCommandDumpReset = 0;
};

// The queries of the printer-facing operations that the connection code runs. An empty hook
// leaves its step out (see each).
struct ConnectionHooks {
    // The status query: StatusText out ("%04x" five times), 0 or the failing result. Run after a
    // per-call probe and while arming the work-around; empty: the step counts as failed (1).
    std::function<int(std::string& statusText)> getPrinterStatus;
    // The printer-data query (108 characters). Empty: the printer data are asked directly.
    std::function<int(std::string& printerData)> getPrinterData;
    // The daylight-saving mode (1 on). Empty: the work-around is never armed.
    std::function<int(int& mode)> getDaylightSavingMode;
    // Translates a DKR/ECF answer from the printer's code page (empty: kept as it came).
    std::function<void(std::string& text)> translateFromPrinter;
    // The port entry points are about to close the port or look for a printer: whatever the
    // library kept about the printer may no longer describe the one it reaches next.
    std::function<void()> printerMayChange;
};

class PrinterConnection {
public:
    PrinterConnection(PrinterCommand& command, core::LastErrorRecord& lastError,
                      ConnectionConfig config, ConnectionHooks hooks = {});
    PrinterConnection(const PrinterConnection&) = delete;
    PrinterConnection& operator=(const PrinterConnection&) = delete;

    void SetHooks(ConnectionHooks hooks) { hooks_ = std::move(hooks); }
    void SetDaylightSavingQuery(std::function<int(int& mode)> query) {
        hooks_.getDaylightSavingMode = std::move(query);
    }

    // ---- opening and closing
    TransportStatus OpenPort(const PortParams& params);
    TransportStatus ClosePort();
    // Closes and stores the outcome as the library result; true when the close failed.
    bool ClosePortReporting();
    // Opens and probes the command set: 0 connected, 1 not.
    int OpenPortAndProbe(int32_t speed, int16_t port, int16_t dataBits, int16_t parity,
                         int16_t stopBits);
    // Searches USB, the configured port and the serial ports; writes the found speed and port as
    // decimal texts. 0 found (the port stays open), 1 not found or a missing output.
    int DetectPort(std::string* speedOut, std::string* portOut);
    // Serial ports 1..6 at 115200 and 38400 bit/s only; the configuration is not touched.
    int DetectSerialPortQuick(std::string* speedOut, std::string* portOut);
    // Detection, then the basic-software version and the work-around on success.
    int OpenDetectedPort();
    // 1 when PortAuto is off, else OpenDetectedPort().
    int OpenPortAutoDetect();
    // Enters the connect-per-call mode (port kPerCallDetectPort: detect the printer).
    int SetPerCallConnection(int32_t speed, int32_t port);
    // The call frame's per-call open: 1 when it failed, else 0 (also when the mode is off).
    int ReopenPortForCall();
    // The call frame's release: closes a per-call connection and returns the close's result;
    // 0 when the mode is off.
    int ClosePortForCall();
    // Serial: the modem-line check; USB: 0.
    TransportStatus GetLineStatus();

    // ---- the port entry points, each as one sequence
    // TAVRO_Serial_Abrir_Porta: close, detect when PortAuto is on, else open and probe the
    // given port; after a probe that connected, the status query, the basic-software version and
    // the work-around. 0 connected, 1 not.
    int OpenPortSequence(int32_t speed, int16_t port);
    // TAVRO_Serial_Abrir_PortaAD / TAVRO_Serial_Abrir_PortaADEX: the detection, then the
    // basic-software version and the work-around on success.
    int DetectPortSequence(std::string* speedOut, std::string* portOut);
    int DetectSerialPortQuickSequence(std::string* speedOut, std::string* portOut);
    // TAVRO_Serial_Abrir_Fechar_Porta_CMD: close, then the per-call setup (which reads the
    // basic-software version and arms the work-around itself while the port is still open).
    int OpenPerCallSequence(int32_t speed, int32_t port);

    // ---- command set
    int32_t GetProtocolVariant() const;
    void SetProtocolVariant(int32_t variant);
    bool UsesNativeProtocol() const { return GetProtocolVariant() == 0; }

    // ---- the printer's firmware and basic software
    // The firmware build ("%3.3s") and whether the key-block query was answered. 28 passes.
    int GetFirmwareBuild(std::string& build, int& dsKeyAnswered);
    // Reads the build into FirmwareNumber; returns the build query's result.
    int ReadFirmwareNumber();
    // Reads the printer data and keeps field 6 as the SB version text; failures are ignored.
    void CacheBasicSoftwareVersion();
    // Clears the work-around flag and arms it for firmware 300..310 with daylight saving on.
    int ArmPostCommandDumpReset();

    // ---- direct queries
    // The printer data: five fields "%20.20s", then the basic-software version "%8.8s".
    int ReadPrinterData(std::string& out);
    // The DKR/ECF data query 1A (index, selector): the answer without its trailing '|'.
    // 0, or 1 after a failed exchange or a non-zero return code. An index the query's two-digit
    // field does not hold (outside 1 to 99), or a selector holding a '|' or longer than its 128
    // characters, is refused with nothing sent, named as the data query's entry point numbers
    // them (1 the index, 2 the selector).
    int DkrEcfGetData(int index, const std::string& selector, std::string& out);

    ConnectionState state;

private:
    // Both probes answer only "did a well-formed reply come back"; the return code is not judged.
    // The follow-ups of a detection that found the printer: the basic-software version and the
    // work-around. Returns the detection's result.
    int AfterDetection(int result);
    // Both detection outputs given; otherwise the missing one's parameter-error word is stored.
    bool DetectionOutputsPresent(const std::string* speedOut, const std::string* portOut);
    bool ProbeNative();
    bool ProbeDkrEcf();
    // Forgets the firmware build and what the owner keeps about the printer (printerMayChange).
    void ForgetPrinter();
    TransportStatus OpenUsb();
    // Port 0 is the USB printer; any other a serial port (no parity, 8 data bits, 1 stop bit).
    TransportStatus OpenAt(int16_t port, int32_t speed);
    int QueryPrinterData(std::string& out);
    void ReportFound(int32_t speed, int32_t port, std::string* speedOut, std::string* portOut);
    void SaveFound(int32_t speed, int32_t port);

    PrinterCommand& command_;
    core::LastErrorRecord& lastError_;
    ConnectionConfig config_;
    ConnectionHooks hooks_;
};

}  // namespace printerlink
