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

// A key that cannot be used says so in the day log, beside the call that met it.
void LogRegistryProblem(const platform::RegistryKey& key) {
    // Returns at once when the log takes no lines, so the problem text is never built for a call
    // whose log would not be written.
    if (!Core().LogsLines()) return;
    // An empty problem string means the key raised nothing worth logging; the text exists only
    // inside this check.
    if (const std::string problem = core::RegistryProblem(key); !problem.empty())
        Core().Log(problem);
}

// Registry values come back in the caller's buffer of at least 1,025 bytes.
int ReadRegistryValueInto(const char* name, char* out, int kind) {
    // A null name or buffer fails with 1 before the registry is touched, so the caller's buffer
    // stays as it was.
    if (!name || !out) return 1;
    std::string value;
    const platform::RegistryKey& key = Core().configStore.Registry();
    // The value is read into a local string first; only a result of 0 lets any of it reach the
    // caller's buffer.
    int r = core::ReadRegistryValue(key, name, value, kind);
    if (r == 0) {
        // The copy is capped at kConfigTextMax bytes and the terminator goes one byte past the
        // copy, so the buffer must hold the cap plus one; a longer value arrives cut, not refused.
        size_t n = std::min<size_t>(value.size(), core::kConfigTextMax);
        memcpy(out, value.data(), n);
        out[n] = '\0';
    } else {
        // Only a failed read reports the key's problem; a successful read logs nothing here.
        LogRegistryProblem(key);
    }
    return r;
}

// A missing value leaves the caller's buffer as it was, possibly never terminated: the result line
// reads no further than the buffer's guaranteed size. A secret's value goes back to the caller
// but shows masked.
auto RegistryOutput(const char* name, const char* out) {
    // The mask is chosen from the name alone, so a secret name shows masked whether or not the
    // read succeeded, and a null name never counts as secret.
    const char* shown = name != nullptr && core::IsSecretSetting(name) ? core::kMaskedSecret : out;
    // Cut limits how far the result line reads the shown text to kConfigTextMax characters.
    return api::Outs(api::Cut(shown, static_cast<int>(core::kConfigTextMax)));
}

// The value an argument line shows for a value to be stored under `name`.
const char* ShownValue(const char* name, const char* value) {
    // Only the argument line is masked; the caller's value is still what gets written, and a null
    // value is shown as it is rather than masked.
    return name != nullptr && value != nullptr && core::IsSecretSetting(name) ? core::kMaskedSecret
                                                                              : value;
}

// A switch entry point of frame E: the flag as a number in, the result out.
template <class Switch>
int RunSwitch(const char* name, int flag, Switch sw, bool withEndCall = true) {
    // The lambda calls the member through the pointer on the shared core, as in
    // SwitchCat52Auto(enable); the flag is logged as a plain number, not through AsFlag, and
    // withEndCall goes through to RunFrameE unchanged.
    return api::RunFrameE(
        name, api::Args(flag), [&] { return (Core().*sw)(flag); }, api::NoResults, withEndCall);
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_Obter_Versao_DLL(char* versionOut) {
    // No input arguments are logged; versionOut is filled by GetLibraryVersion and also named as
    // the result line's output.
    return api::RunFrameAB(
        api::logged::TAVRO_Obter_Versao_DLL, api::NoArgs, 0,
        [&] { return Core().GetLibraryVersion(versionOut); }, api::Outs(versionOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_Registro(const char* valueName, char* valueOut) {
    // The fixed kind 2 is the only difference from the EX form, where the caller picks the kind.
    return api::RunFrameF(
        api::logged::TAVRO_Obter_Valor_Registro, api::Args(valueName), 0,
        [&] { return ReadRegistryValueInto(valueName, valueOut, 2); },
        RegistryOutput(valueName, valueOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Valor_RegistroEX(const char* valueName, char* valueOut,
                                                      int valueType) {
    // valueType is logged beside the name and handed on unchecked to ReadRegistryValue.
    return api::RunFrameF(
        api::logged::TAVRO_Obter_Valor_RegistroEX, api::Args(valueName, valueType), 0,
        [&] { return ReadRegistryValueInto(valueName, valueOut, valueType); },
        RegistryOutput(valueName, valueOut));
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Valor_Registro(const char* valueName, const char* value) {
    return api::RunFrameF(api::logged::TAVRO_Config_Valor_Registro,
                          api::Args(valueName, ShownValue(valueName, value)), 0, [&] {
                              // The null check sits inside the frame, so the call is still logged
                              // before failing with 1.
                              if (!valueName || !value) return 1;
                              const platform::RegistryKey& key = Core().configStore.Registry();
                              const int r = core::WriteRegistryValue(key, valueName, value, 2);
                              // Unlike the read, the key's problem is looked up after every write,
                              // successful or not.
                              LogRegistryProblem(key);
                              return r;
                          });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_EAD(int enable) {
    // A frame built by hand: SwitchEadSigning runs only if BeginCall(0) returns 0, and EndCall
    // receives r in every case, including a failed BeginCall.
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Config_Habilita_EAD);
        api::LogArgs(api::Args(api::AsFlag(enable)));
        int r = c.BeginCall(0);
        if (r == 0) r = c.SwitchEadSigning(enable);
        api::LogLine(core::ResultLine(r));
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_CAT52_Auto(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_CAT52_Auto, enable,
                     &session::InterfaceCore::SwitchCat52Auto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_RJSSER16_Auto(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_RJSSER16_Auto, enable,
                     &session::InterfaceCore::SwitchRjSser16Auto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Cupom_Mania(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_Mensagem_Cupom_Mania, enable,
                     &session::InterfaceCore::SwitchCupomManiaMessage);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Mensagem_Minas_Legal(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_Mensagem_Minas_Legal, enable,
                     &session::InterfaceCore::SwitchMinasLegalMessage);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_PAFECF_Auto(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_PAFECF_Auto, enable,
                     &session::InterfaceCore::SwitchPafEcfAuto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Sintegra_Auto(int enable) {
    return RunSwitch(api::logged::TAVRO_Config_Habilita_Sintegra_Auto, enable,
                     &session::InterfaceCore::SwitchSintegraAuto);
}

TAVRO_API int TAVRO_CALL TAVRO_Config_Habilita_Emula_CMC7(int enable) {
    // The CMC7 switch is the only one in this file run with withEndCall set to false.
    return RunSwitch(api::logged::TAVRO_Config_Habilita_Emula_CMC7, enable,
                     &session::InterfaceCore::SwitchCmc7Emulation, /*withEndCall=*/false);
}

TAVRO_API int TAVRO_CALL TAVRO_Controle_Papel(int flag) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Controle_Papel);
        api::LogArgs(api::Args(flag));
        // Only 0 and 1 change paperControlFlag; any other value leaves it as it was and still
        // reports 0, and no BeginCall is made.
        if (flag == 1) c.paperControlFlag = 1;
        if (flag == 0) c.paperControlFlag = 0;
        api::LogLine(core::ResultLine(0));
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Log(const char* folder, int level) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        std::string normalized;
        // A folder that fails normalization ends the call with 1 before any log is started.
        if (c.NormalizeLogFolder(folder, normalized) != 0) return 1;
        return c.StartLogFromEntryPoint(normalized, level, /*saveAndDump=*/true,
                                        "InterfaceTavro.dll");
    });
}

TAVRO_API int TAVRO_CALL TAVRO_OCX_Log(const char* folder, int level) {
    return api::Guarded([&] {
        // The OCX form skips normalization, and a null folder becomes an empty string instead of
        // failing.
        std::string unchanged = folder ? std::string(folder) : std::string();
        return Core().StartLogFromEntryPoint(unchanged, level, /*saveAndDump=*/false,
                                             "InterfaceTavro.ocx");
    });
}

TAVRO_API int TAVRO_CALL TAVRO_LogLine(const char* text) {
    return api::Guarded([&] {
        // A null text is ignored and still returns 0; the text is logged as given, with no name or
        // result line.
        if (text) Core().Log(text);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Informar_Handle_Janela(void* windowHandle) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Sys_Informar_Handle_Janela);
        // The handle is stored on the shared core, then the call is closed with EndCall(0), with
        // no BeginCall before it.
        c.SetWindowHandle(windowHandle);
        c.Log("HLO {}");
        c.EndCall(0);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Atualizar_Janela() {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_Sys_Atualizar_Janela);
        c.RedrawWindow();
        c.Log("HLO {}");
        c.EndCall(0);
        return 0;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Aguardar_Arquivo(const char* path, int seconds, int blockInput,
                                                    int skip) {
    // The two flags are logged through AsFlag, while WaitForFile receives the raw integers.
    return api::RunFrameE(api::logged::TAVRO_Sys_Aguardar_Arquivo,
                          api::Args(path, seconds, api::AsFlag(blockInput), api::AsFlag(skip)),
                          [&] { return Core().WaitForFile(path, seconds, blockInput, skip); });
}

TAVRO_API int TAVRO_CALL TAVRO_Sys_Bloquear_Entradas(int block) {
    return api::RunFrameE(api::logged::TAVRO_Sys_Bloquear_Entradas, api::Args(api::AsFlag(block)),
                          [&] { return Core().BlockHostInput(block); });
}

TAVRO_API int TAVRO_CALL TAVRO_Obter_Mensagem_Erro(const char* returnCode, char* messageOut) {
    return api::Guarded([&] {
        // The caller's buffer holds the longest message; a missing code reads as an unknown one.
        core::ErrorTextTable::Lookup(returnCode ? std::string_view(returnCode) : std::string_view(),
                                     messageOut, core::ErrorTextTable::kMaxMessageLength + 1);
        // The result is 0 whether or not the code was known; the message text is the only sign of
        // which case it was.
        return 0;
    });
}
