// Entry points that need no printer: library version, registry values, log control, library
// switches and host helpers.

#include <algorithm>
#include <cstring>

#include "api/frame.h"
#include "core/config_store.h"
#include "core/error_messages.h"
#include "platform/clock.h"

using api::CallLogLine;
using api::Core;
using api::Style;

namespace {

// Registry values come back in the caller's buffer of at least 1,025 bytes.
int ReadRegistryValueInto(const char* name, char* out, int kind) {
    if (!name || !out) return 1;
    std::string value;
    int r = core::ReadRegistryValue(name, value, kind);
    if (r == 0) {
        size_t n = std::min<size_t>(value.size(), core::kConfigTextMax);
        memcpy(out, value.data(), n);
        out[n] = '\0';
    }
    return r;
}

// A missing value leaves the caller's buffer as it was, possibly never terminated: the result line
// reads no further than the buffer's guaranteed size.
void LogRegistryOutput(CallLogLine& res, const char* out) { res.TextCut(out, static_cast<int>(core::kConfigTextMax)); }

// A switch entry point of frame E: the flag as a number in, the result out.
template <class Switch>
int RunSwitch(const char* name, int flag, Switch sw, bool withEndCall = true) {
    CallLogLine args = core::ArgumentLine();
    args.Number(flag);
    return api::RunFrameE(
        name, &args, [&] { return (Core().*sw)(flag); }, api::NoResults, withEndCall);
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_DLL(char* a1) {
    return api::RunFrameAB(
        "TAVRO_Obter_Versao_DLL", nullptr, 0, [&] { return Core().GetLibraryVersion(a1); },
        [&](CallLogLine& res) { res.Text(a1); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_Registro(const char* a1, char* a2) {
    CallLogLine args = core::ArgumentLine();
    args.Text(a1);
    return api::RunFrameF(
        "TAVRO_Obter_Valor_Registro", &args, 0, [&] { return ReadRegistryValueInto(a1, a2, 2); },
        [&](CallLogLine& res) { LogRegistryOutput(res, a2); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_RegistroEX(const char* a1, char* a2, int a3) {
    CallLogLine args = core::ArgumentLine();
    args.Text(a1).Number(a3);
    return api::RunFrameF(
        "TAVRO_Obter_Valor_Registro", &args, 0, [&] { return ReadRegistryValueInto(a1, a2, a3); },
        [&](CallLogLine& res) { LogRegistryOutput(res, a2); });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Valor_Registro(const char* a1, const char* a2) {
    CallLogLine args = core::ArgumentLine();
    args.Text(a1).Text(a2);
    return api::RunFrameF(
        "TAVRO_Config_Valor_Registro", &args, 0, [&] { return (a1 && a2) ? core::WriteRegistryValue(a1, a2, 2) : 1; },
        api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_EAD(int a1) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName("TAVRO_Config_Habilita_EAD");
        CallLogLine args = core::ArgumentLine();
        args.Flag(a1);
        api::LogLine(args);
        int r = c.BeginCall(0);
        if (r == 0) r = c.SwitchEadSigning(a1);
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_CAT52_Auto(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_CAT52_Auto", a1, &session::InterfaceCore::SwitchCat52Auto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_RJSSER16_Auto(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_RJSSER16_Auto", a1, &session::InterfaceCore::SwitchRjSser16Auto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Cupom_Mania(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_Mensagem_Cupom_Mania", a1,
                     &session::InterfaceCore::SwitchCupomManiaMessage);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Minas_Legal(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_Mensagem_Minas_Legal", a1,
                     &session::InterfaceCore::SwitchMinasLegalMessage);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_PAFECF_Auto(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_PAFECF_Auto", a1, &session::InterfaceCore::SwitchPafEcfAuto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Sintegra_Auto(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_Sintegra_Auto", a1, &session::InterfaceCore::SwitchSintegraAuto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Emula_CMC7(int a1) {
    return RunSwitch("TAVRO_Config_Habilita_Emula_CMC7", a1, &session::InterfaceCore::SwitchCmc7Emulation,
                     /*withEndCall=*/false);
}

TAVRO_API int TAVRO_CALL TAVRO_Controle_Papel(int a1) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName("TAVRO_Controle_Papel");
        CallLogLine args = core::ArgumentLine();
        args.Number(a1);
        api::LogLine(args);
        if (a1 == 1) c.paperControlFlag = 1;
        if (a1 == 0) c.paperControlFlag = 0;
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Log(const char* a1, int a2) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        std::string folder;
        if (c.NormalizeLogFolder(a1, folder) != 0) return 1;
        return c.StartLogFromEntryPoint(folder, a2, /*saveAndDump=*/true, "InterfaceTavro.dll");
    });
}

TAVRO_API int TAVRO_CALL TAVRO_OCX_Log(const char* a1, int a2) {
    return api::Guarded([&] {
        std::string folder = a1 ? std::string(a1) : std::string();
        return Core().StartLogFromEntryPoint(folder, a2, /*saveAndDump=*/false, "InterfaceTavro.ocx");
    });
}

TAVRO_API int TAVRO_CALL TAVRO_LogLine(const char* a1) {
    return api::Guarded([&] {
        if (a1) Core().Log(a1);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Informar_Handle_Janela(void* a1) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName("TAVRO_Sys_Informar_Handle_Janela");
        c.SetWindowHandle(a1);
        c.Log("HLO {}");
        c.EndCall(0);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Atualizar_Janela() {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName("TAVRO_Sys_Atualizar_Janela");
        c.RedrawWindow();
        c.Log("HLO {}");
        c.EndCall(0);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Aguardar_Arquivo(const char* a1, int a2, int a3, int a4) {
    CallLogLine args = core::ArgumentLine();
    args.Text(a1).Number(a2).Flag(a3).Flag(a4);
    return api::RunFrameE(
        "TAVRO_Sys_Aguardar_Arquivo", &args, [&] { return Core().WaitForFile(a1, a2, a3, a4); }, api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Bloquear_Entradas(int a1) {
    CallLogLine args = core::ArgumentLine();
    args.Flag(a1);
    return api::RunFrameE(
        "TAVRO_Sys_Bloquear_Entradas", &args, [&] { return Core().BlockHostInput(a1); }, api::NoResults);
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Mensagem_Erro(const char* a1, char* a2) {
    return api::Guarded([&] {
        // The caller's buffer holds the longest message; a missing code reads as an unknown one.
        core::ErrorTextTable::Lookup(a1 ? std::string_view(a1) : std::string_view(), a2,
                                     core::ErrorTextTable::kMaxMessageLength + 1);
        return 0;
    });
}
