// Entry points that open, close and configure the connection to the printer.

#include <algorithm>
#include <cstring>

#include "api/frame.h"

using api::CallLogLine;
using api::Core;
using api::Style;

namespace {

// Detection results go back as decimal texts; a speed has at most 6 digits and a port 5, so the
// caller's buffers never see more than that.
void CopyOut(char* out, const std::string& text) {
    if (!out) return;
    // At most 15 characters plus the terminator reach the caller, so each output buffer needs 16
    // bytes; a speed such as "115200" takes 7.
    const size_t n = std::min<size_t>(text.size(), 15);
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// TAVRO_Serial_Abrir_PortaAD and ADEX: outputs emptied first, then the detection.
template <class Detect>
int RunDetection(const char* name, char* speedOut, char* portOut, Detect detect) {
    return api::Guarded([&] {
        // Emptied before detecting, so a failed or throwing detection still leaves both outputs as
        // empty texts.
        if (speedOut) speedOut[0] = '\0';
        if (portOut) portOut[0] = '\0';
        session::InterfaceCore& c = Core();
        api::LogName(name);
        std::string speed, port;
        // A missing buffer is the detection's own parameter error (0x0901, 0x0902).
        int r = detect(c, speedOut ? &speed : nullptr, portOut ? &port : nullptr);
        // Outputs are filled only on success; on failure they stay as emptied above.
        if (r == 0) {
            CopyOut(speedOut, speed);
            CopyOut(portOut, port);
        }
        // One result line carries both outputs, shown only when the detection succeeded, and is
        // logged after both are added.
        CallLogLine line = core::ResultLine(r, Style::Padded);
        api::ShowOutput(line, speedOut, r == 0);
        api::ShowOutput(line, portOut, r == 0);
        api::LogLine(line);
        c.EndCall(r);
        return r;
    });
}

}  // namespace

// The port travels as a 16-bit number (0xFFFF asks for detection), and is logged as such.
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Porta(int speed, int port) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Serial_Abrir_Porta);
        // The int is narrowed to 16 bits before both logging and opening, so 65535 (0xFFFF) is
        // logged and passed as -1.
        api::LogArgs(api::Args(speed, static_cast<int16_t>(port)).In(Style::Tight));
        int r = c.connection.OpenPortSequence(speed, static_cast<int16_t>(port));
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Fechar_Porta_CMD(int speed, int port) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Serial_Abrir_Fechar_Porta_CMD);
        api::LogArgs(api::Args(speed, static_cast<int16_t>(port)).In(Style::Tight));
        // The same narrowing as the plain open, handed to the per-call open sequence instead.
        int r = c.connection.OpenPerCallSequence(speed, static_cast<int16_t>(port));
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaAD(char* speedOut, char* portOut) {
    return RunDetection(api::logged::TAVRO_Serial_Abrir_PortaAD, speedOut, portOut,
                        [](session::InterfaceCore& c, std::string* s, std::string* p) {
                            return c.connection.DetectPortSequence(s, p);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaADEX(char* speedOut, char* portOut) {
    return RunDetection(api::logged::TAVRO_Serial_Abrir_PortaADEX, speedOut, portOut,
                        [](session::InterfaceCore& c, std::string* s, std::string* p) {
                            return c.connection.DetectSerialPortQuickSequence(s, p);
                        });
}

// This entry point and TAVRO_Serial_Abrir_PortaEX below are identical apart from the logged name.
TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEx() {
    return api::RunFrameE(api::logged::TAVRO_Serial_Abrir_PortaEx, api::NoArgs,
                          [] { return Core().connection.OpenDetectedPort(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEX() {
    return api::RunFrameE(api::logged::TAVRO_Serial_Abrir_PortaEX, api::NoArgs,
                          [] { return Core().connection.OpenDetectedPort(); });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Fechar_Porta() {
    // The close's boolean report becomes 1 for true and 0 for false.
    return api::RunFrameE(api::logged::TAVRO_Serial_Fechar_Porta, api::NoArgs,
                          [] { return Core().connection.ClosePortReporting() ? 1 : 0; });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Obter_Estado_Com() {
    // The line status is turned into the call's result by printerlink::ToResult.
    return api::RunFrameE(api::logged::TAVRO_Serial_Obter_Estado_Com, api::NoArgs,
                          [] { return printerlink::ToResult(Core().connection.GetLineStatus()); });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Config_Simplificada(int flag) {
    return api::Guarded([&] {
        api::LogName(api::logged::TAVRO_Serial_Config_Simplificada);
        // Only the low byte of the flag is kept: 0x1FF arrives as 0xFF.
        Core().link.SetSimplifiedSerialConfig(static_cast<uint8_t>(flag & 0xFF));
        // This call always reports 0 and ends with no EndCall.
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Configura_Comm_Timeout(int mode, int timeout1, int timeout2,
                                                             int timeout3, int timeout4) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Serial_Configura_Comm_Timeout);
        api::LogArgs(api::Args(mode, timeout1, timeout2, timeout3, timeout4).In(Style::Tight));
        // Mode 1 turns the long-command policy on with the four timeouts, mode 0 turns it off with
        // zeros; any other mode changes nothing and still returns 0.
        if (mode == 1) {
            c.longCommandMode = 1;
            c.link.SetLongCommandPolicy(1, timeout1, timeout2, timeout3, timeout4);
        } else if (mode == 0) {
            c.longCommandMode = 0;
            c.link.SetLongCommandPolicy(0, 0, 0, 0, 0);
        }
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}
