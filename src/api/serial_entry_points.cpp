// Entry points that open, close and configure the connection to the printer.

#include <algorithm>
#include <cstring>

#include "api/frame.h"
#include "link/printer_link.h"

using api::CallLogLine;
using api::Core;
using api::Style;

namespace {

// Detection results go back as decimal texts; a speed has at most 6 digits and a port 5, so the
// caller's buffers never see more than that.
void CopyOut(char* out, const std::string& text) {
    if (!out) return;
    const size_t n = std::min<size_t>(text.size(), 15);
    memcpy(out, text.data(), n);
    out[n] = '\0';
}

// TAVRO_Serial_Abrir_PortaAD and ADEX: outputs emptied first, then the detection.
template <class Detect>
int RunDetection(const char* name, char* speedOut, char* portOut, bool markStart, Detect detect) {
    return api::Guarded([&] {
        if (speedOut) speedOut[0] = '\0';
        if (portOut) portOut[0] = '\0';
        session::InterfaceCore& c = Core();
        if (markStart) c.MarkCallStart();
        api::LogName(name);
        std::string speed, port;
        // A missing buffer is the detection's own parameter error (0x0901, 0x0902).
        int r = detect(c, speedOut ? &speed : nullptr, portOut ? &port : nullptr);
        if (r == 0) {
            CopyOut(speedOut, speed);
            CopyOut(portOut, port);
        }
        CallLogLine res = core::ResultLine(r, Style::Padded);
        res.Text(speedOut).Text(portOut);
        api::LogLine(res);
        c.EndCall(r);
        return r;
    });
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Porta(int a1, int a2) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        c.MarkCallStart();
        api::LogName("TAVRO_Serial_Abrir_Porta");
        CallLogLine args = core::ArgumentLine(Style::Tight);
        args.Number(a1).Number(static_cast<int16_t>(a2));
        api::LogLine(args);
        int r = c.connection.OpenPortSequence(a1, static_cast<int16_t>(a2));
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_Fechar_Porta_CMD(int a1, int a2) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        c.MarkCallStart();
        api::LogName("TAVRO_Serial_Abrir_Fechar_Porta_CMD");
        CallLogLine args = core::ArgumentLine(Style::Tight);
        args.Number(a1).Number(static_cast<int16_t>(a2));
        api::LogLine(args);
        int r = c.connection.OpenPerCallSequence(a1, static_cast<int16_t>(a2));
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaAD(char* a1, char* a2) {
    return RunDetection("TAVRO_Serial_Abrir_PortaAD", a1, a2, /*markStart=*/true,
                        [](session::InterfaceCore& c, std::string* s, std::string* p) {
                            return c.connection.DetectPortSequence(s, p);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaADEX(char* a1, char* a2) {
    return RunDetection("TAVRO_Serial_Abrir_PortaADEX", a1, a2, /*markStart=*/false,
                        [](session::InterfaceCore& c, std::string* s, std::string* p) {
                            return c.connection.DetectSerialPortQuickSequence(s, p);
                        });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEx() {
    Core().MarkCallStart();
    return api::RunFrameE(
        "TAVRO_Serial_Abrir_PortaEx", nullptr, [] { return Core().connection.OpenDetectedPort(); }, api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Abrir_PortaEX() {
    Core().MarkCallStart();
    return api::RunFrameE(
        "TAVRO_Serial_Abrir_PortaEX", nullptr, [] { return Core().connection.OpenDetectedPort(); }, api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Fechar_Porta() {
    return api::RunFrameE(
        "TAVRO_Serial_Fechar_Porta", nullptr, [] { return Core().connection.ClosePortReporting() ? 1 : 0; },
        api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Obter_Estado_Com() {
    Core().MarkCallStart();
    return api::RunFrameE(
        "TAVRO_Serial_Obter_Estado_Com", nullptr,
        [] { return static_cast<int>(Core().connection.GetLineStatus()); }, api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Config_Simplificada(int a1) {
    return api::Guarded([&] {
        api::LogName("TAVRO_Serial_Config_Simplificada");
        Core().link.SetSimplifiedSerialConfig(static_cast<uint8_t>(a1 & 0xFF));
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Serial_Configura_Comm_Timeout(int a1, int a2, int a3, int a4, int a5) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName("TAVRO_Serial_Configura_Comm_Timeout");
        CallLogLine args = core::ArgumentLine(Style::Tight);
        args.Number(a1).Number(a2).Number(a3).Number(a4).Number(a5);
        api::LogLine(args);
        if (a1 == 1) {
            c.longCommandMode = 1;
            c.link.SetLongCommandPolicy(1, a2, a3, a4, a5);
        } else if (a1 == 0) {
            c.longCommandMode = 0;
            c.link.SetLongCommandPolicy(0, 0, 0, 0, 0);
        }
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}
