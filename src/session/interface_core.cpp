#include "session/interface_core.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/data_folders.h"
#include "core/text_helpers.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/host.h"

namespace session {

using namespace core;

namespace {

// Built on use: the process-wide InterfaceCore is constructed and destroyed while this file's
// own statics may not exist yet (or any more).
std::string Rule61() { return std::string(61, '='); }
std::string Rule50() { return std::string(50, '-'); }

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    int n = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    va_start(ap, fmt);
    vsnprintf(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(static_cast<size_t>(n));
    return out;
}

// Level 1 writes each line to the day file; any other non-zero level holds a call's lines in the
// per-call buffer until the call ends.
bool BuffersCallLines(uint8_t level) { return level != 0 && level != 1; }

// How often WaitForFile looks for its file.
constexpr uint64_t kWaitPollMs = 20;

// Until the printer identity is wired in, no serial number can be read.
SerialNumberFn NoSerial() {
    return [](std::string&) { return 1; };
}

}  // namespace

int SerialGenerationClass(const std::string& serial) {
    int n = 0;
    for (size_t i = 2; i < 4 && i < serial.size(); ++i) {
        if (serial[i] < '0' || serial[i] > '9') break;
        n = n * 10 + (serial[i] - '0');
    }
    if (n >= 1 && n <= 3) return 1;
    if (n >= 4 && n <= 7) return 2;
    if (n >= 8 && n <= 10) return 3;
    if (n >= 11 && n <= 12) return 4;
    return 3;
}

namespace {
printerlink::ConnectionConfig ConnectionSettings(InterfaceConfig& config, ConfigStore& store) {
    return printerlink::ConnectionConfig{
        config.PortAuto, config.Port, config.Speed,
        [&config, &store](int key) { store.SaveKey(config, key); }};
}
}  // namespace

InterfaceCore::InterfaceCore(Environment environment, PrinterHooks h)
    : environment_(std::move(environment)),
      clock_(environment_.clock != nullptr ? *environment_.clock : platform::SystemClock()),
      log(clock_),
      link(clock_, &log, environment_.ports),
      command(link),
      connection(command, lastError, ConnectionSettings(config, configStore)),
      hooks(std::move(h)) {
    if (environment_.hostExecutablePath.empty()) {
        environment_.hostExecutablePath = platform::HostExecutablePath();
    }
    // The configuration file is looked for in the host program's folder, the current folder and
    // the root of the fixed folders.
    configStore.SetSearchFolders(
        platform::ParentFolder(environment_.hostExecutablePath), platform::CurrentDirectory(),
        environment_.fixedFolderRoot.empty()
            ? std::string(1, platform::kPathSeparator)
            : platform::WithTrailingSeparator(environment_.fixedFolderRoot));
    configStore.SetRegistryFile(environment_.registryFile);

    lastError.Clear();
    config = InterfaceConfig{};  // TrocaTabelaPgto and the EXPULSAR bytes start at 1
    loadReason_ = configStore.Load(config);
    if (!config.SetLocaleParcial) setlocale(LC_ALL, "C");
    ResolveDataFilesBase(
        config, configStore,
        DefaultDataFolderFallbacks(environment_.fixedFolderRoot, environment_.hostExecutablePath),
        &loadReason_);
    configStore.hooks.saveFailed = [this](const std::string& line) {
        if (config.Log != 0) LogAtDayFile(line);
    };
    log.SetNoZip(config.NaoCompactarLog != 0);
    savedEad_ = config.EAD;

    SetPrinterStatusQuery({});
    connection.state.firmwareNumber = 0;
    registrationHost = IsHostRegsvr32(environment_.hostExecutablePath);
    if (registrationHost) return;

    codePage.SetKinds(1, 3);
    connection.state.connectPerCallMode = 0;
    connection.state.sbVersion = "#";
    sbLinesPending = 1;
    firstCallDetectionPending = 1;
    generationClass = 2;
    connection.state.firmwareNumber = -1;
    longCommandMode = 0;
    paperControlFlag = 1;
    printerFolder = "#";

    if (config.Log == 1 || config.Log == 2) {
        std::string folder;
        NormalizeLogFolder("", folder);
        log.Start(folder);
        log.RecoverLeftoverTempLog();
        LogAtDayFile(Rule61());
        LogAtDayFile(Format("Log Ativado (%d) - Biblioteca InterfaceTavro.dll ver %s", config.Log,
                            LibraryVersionText().c_str()));
        LogAtDayFile(Rule61());
        if (!loadReason_.empty()) LogAtDayFile(loadReason_);
        DumpConfigToLog(config, [this](const std::string& line) { LogAtDayFile(line); });
        LogAtDayFile(Rule61());
        link.SetLogLevel(config.Log);
    }
    connection.state.connectionChanged = 1;
}

InterfaceCore::~InterfaceCore() {
    if (!config.SetLocaleParcial) setlocale(LC_ALL, "");
    Log(Rule61());
    Log("DLL descarregada com sucesso.");
    Log(Rule61());
    // A clean unload ends like a call that succeeded: its lines leave with the buffer. One left
    // behind would be taken, at the next start, for the lines of a process killed inside a call.
    if (BuffersCallLines(config.Log)) log.DeleteTempLog();
}

// ---------------------------------------------------------------------------------------------
// Call frame

void InterfaceCore::MarkCallStart() { callStartTick_ = clock_.TickMs(); }

bool InterfaceCore::FiscalFileProgrammeOn() const {
    return config.CAT52 || config.PAFECF || config.SINTEGRA || config.RJ_SSER_16;
}

int InterfaceCore::BeginCall(int needPrinter) {
    MarkCallStart();
    if (needPrinter != 0) {
        // The commands run here are the library's own: the caller's last outcome, a refusal that
        // sent nothing included, stays what the status query reports.
        const core::LastErrorRecord kept = lastError;
        const auto keepCallersOutcome = [this, &kept] {
            lastError.KeepRefusalOf(kept);
            lastError.libraryResult = kept.libraryResult;
            SetCommandError(kept.returnCode);
        };
        const bool refusalStands = dkrEcfRefusedAtRun == command.DkrEcfRuns();
        if (connection.ReopenPortForCall() != 0) return 1;
        if (firstCallDetectionPending || generationClass == 0) {
            if (FiscalFileProgrammeOn() && connection.state.connectionChanged) {
                int r = PrepareSalesJournalIfPending();
                if (r != 0) {
                    keepCallersOutcome();
                    return r;
                }
            }
            std::string serial;
            if (hooks.readSerialNumber && hooks.readSerialNumber(serial) == 0) {
                generationClass = SerialGenerationClass(serial);
                generationClassSerial = serial;
            }
            if (generationClass == 2) {
                generationClassLimit = 3000;
            } else {
                static const char* const kSpacing[] = {"30", "36", "38", "40"};
                if (config.FlagTV >= 0 && config.FlagTV <= 3 && hooks.configureLineSpacing) {
                    hooks.configureLineSpacing(kSpacing[config.FlagTV]);
                }
                generationClassLimit = generationClass == 3 ? 3500 : 3650;
                // The printer follows the configured automatic Z: switching both off instead would
                // quietly undo the application's own setting whenever they differ.
                int mode = 0;
                if (hooks.getAutoReductionZMode && hooks.getAutoReductionZMode(mode) == 0 &&
                    mode != config.RZ_Automatica && hooks.configureAutoReductionZ) {
                    hooks.configureAutoReductionZ(config.RZ_Automatica);
                }
            }
            pendingProcessKind_ = ReadProcessMarker();
            firstCallDetectionPending = 0;
        }
        if (pendingProcessKind_ != 0) SettlePendingProcess();
        keepCallersOutcome();
        if (refusalStands) dkrEcfRefusedAtRun = command.DkrEcfRuns();
    }
    SwitchEadSigning(config.EAD);
    return 0;
}

void InterfaceCore::SettlePendingProcess() {
    // The marker outlives its document when the process died after the printer had finished it,
    // or before the document opened; the cancellation would then void the last receipt closed.
    // So the marker is acted on only while a non-fiscal document is open, and dropped when none
    // is. While the status cannot be read it stays for the next call.
    bool open = false;
    if (!hooks.nonFiscalDocumentOpen || hooks.nonFiscalDocumentOpen(open) != 0) return;
    if (!open) {
        DeleteProcessMarker();
        return;
    }
    int settled = 0;
    if (pendingProcessKind_ == 1 || pendingProcessKind_ == 2) {
        settled = hooks.cancelNonFiscalReceipt ? hooks.cancelNonFiscalReceipt() : 1;
    } else if (pendingProcessKind_ == 3) {
        settled = ResumeProcess();
    }
    if (settled == 0) DeleteProcessMarker();
}

int InterfaceCore::ReleaseCall() {
    CaptureEventLogIfNoReply();
    return connection.ClosePortForCall();
}

void InterfaceCore::EndCall(int result) {
    if (LogsLines()) {
        const uint32_t elapsed = clock_.TickMs() - callStartTick_;
        Log(Format("Exec: %d.%03d seg", static_cast<int>(elapsed / 1000),
                   static_cast<int>(elapsed % 1000)));
    }
    const bool buffered = BuffersCallLines(config.Log);
    if (buffered) {
        if (result == 0) {
            log.DeleteTempLog();
        } else {
            log.AppendTempLogToDayFile();
        }
    }
    const std::string& sbVersion = connection.state.sbVersion;
    if (sbLinesPending && !sbVersion.empty() && sbVersion[0] != '#') {
        sbLinesPending = 0;
        Log(Rule50());
        Log(Format("SB %8.8s%39s", sbVersion.c_str(), ""));
        Log(Rule50());
        if (buffered) log.AppendTempLogToDayFile();
    }
}

// ---------------------------------------------------------------------------------------------
// Process marker

std::string InterfaceCore::PrinterFolderOrEmpty() {
    if (!ResolvePrinterFolder()) return {};
    return printerFolder;
}

void InterfaceCore::WriteProcessMarker(int kind, const std::string& text) {
    if (pendingProcessKind_ != 0) return;
    std::string folder = PrinterFolderOrEmpty();
    // Without the folder a pending kind could never be deleted again.
    if (folder.empty()) return;
    std::string content;
    if (kind == 1) content = "1";
    if (kind == 2) content = "2";
    if (kind == 3) content = "3" + text;
    if (kind >= 1 && kind <= 3)
        platform::WriteFileAtomically(platform::JoinPath(folder, "process.txt"), content);
    pendingProcessKind_ = kind;
}

int InterfaceCore::ReadProcessMarker() {
    std::string folder = PrinterFolderOrEmpty();
    if (folder.empty()) return 0;
    platform::File f =
        platform::File::Open(platform::JoinPath(folder, "process.txt"), platform::File::Mode::Read);
    char c = 0;
    if (!f || !f.ReadExactly(&c, 1)) return 0;
    if (c == '1') return 1;
    if (c == '2') return 2;
    if (c == '3') return 3;
    return 0;
}

int InterfaceCore::ResumeProcess() {
    std::string folder = PrinterFolderOrEmpty();
    if (folder.empty()) return 1;
    platform::File f =
        platform::File::Open(platform::JoinPath(folder, "process.txt"), platform::File::Mode::Read);
    if (!f) return 1;
    char buf[1024];
    const int64_t n = f.Read(buf, sizeof buf);
    f.Close();
    if (n <= 0 || buf[0] != '3') return 1;
    if (!hooks.printNonFiscalText) return 1;
    return hooks.printNonFiscalText(std::string(buf + 1, static_cast<size_t>(n - 1)));
}

void InterfaceCore::DeleteProcessMarker() {
    std::string folder = PrinterFolderOrEmpty();
    if (folder.empty()) return;
    platform::RemoveFile(platform::JoinPath(folder, "process.txt"));
    pendingProcessKind_ = 0;
}

// ---------------------------------------------------------------------------------------------
// Event log capture

int InterfaceCore::CaptureEventLogIfNoReply() {
    if (lastError.printerStatus == 0xFFFF && lastError.fiscalStatus == 0xFFFF)
        return EventLogCapture();
    return 0;
}

int InterfaceCore::EventLogCapture() {
    if (!hooks.getCommandLog) return 1;
    std::string text, size;
    int r = hooks.getCommandLog(text, size);
    if (r != 0) return r;
    platform::File f = platform::File::Open(platform::JoinPath(config.Path, "LogEvent.txt"),
                                            platform::File::Mode::Append);
    if (!f) return 1;
    platform::LocalTime t = clock_.Now();
    std::string entry =
        Format("Log de Eventos: %4.4d/%2.2d/%2.2d - %2.2d:%2.2d:%2.2d\nTamanho: %s\n", t.year,
               t.month, t.day, t.hour, t.minute, t.second, size.c_str());
    entry += text;
    entry += "\n";
    f.Write(entry);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Data folders

int InterfaceCore::GetDataFilesBase(std::string& out) const {
    // A folder text: callers append names to it.
    out = platform::WithTrailingSeparator(config.Path);
    return 0;
}

bool InterfaceCore::ResolvePrinterFolder() {
    return core::ResolvePrinterFolder(printerFolder, config.Path,
                                      hooks.readSerialNumber ? hooks.readSerialNumber : NoSerial());
}

int InterfaceCore::BuildPaths(const std::string& serial, DataFolderPaths& paths) {
    return core::BuildPaths(config.Path, serial, paths,
                            [this](const std::string& line) { Log(line); });
}

int InterfaceCore::BuildPathsForConnectedPrinter(DataFolderPaths& paths) {
    return core::BuildPathsForConnectedPrinter(
        config.Path, hooks.readSerialNumber ? hooks.readSerialNumber : NoSerial(), paths,
        [this](const std::string& line) { Log(line); });
}

int InterfaceCore::MakeDataFilePath(std::string& out, const std::string& name, int mode) const {
    out = core::MakeDataFilePath(config.Path, name, mode);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Library switches

int InterfaceCore::PrepareSalesJournalIfPending() {
    if (!FiscalFileProgrammeOn() || !connection.state.connectionChanged) return 0;
    DataFolderPaths paths;
    int r = BuildPathsForConnectedPrinter(paths);
    if (r != 0) return r;
    if (hooks.prepareSalesJournal) {
        hooks.prepareSalesJournal(
            paths, platform::JoinPath(paths.szTempFilesTavroPrinterPath, "temp_ctp.dat"));
    }
    connection.state.connectionChanged = 0;
    return 0;
}

void InterfaceCore::SaveKey(int key) {
    configStore.SaveKey(config, key);
    PrepareSalesJournalIfPending();
}

int InterfaceCore::SwitchEadSigning(int on) {
    config.EAD = on != 0;
    // Every call stores the setting again. Rewriting an unchanged value would cost every call a
    // file write, so only a change reaches the store; the journal preparation runs every time.
    if (savedEad_ != config.EAD) {
        configStore.SaveKey(config, kConfigKeyEAD);
        savedEad_ = config.EAD;
    }
    PrepareSalesJournalIfPending();
    return 0;
}

int InterfaceCore::SwitchSegmentedDownload(int on) {
    config.SpreadDownload = on != 0;
    SaveKey(kConfigKeySpreadDownload);
    return 0;
}

int InterfaceCore::SwitchSintegraAuto(int on) {
    config.SINTEGRA = on != 0;
    SaveKey(kConfigKeySINTEGRA);
    return 0;
}

int InterfaceCore::SwitchCat52Auto(int on) {
    config.CAT52 = on != 0;
    SaveKey(kConfigKeyCAT52);
    return 0;
}

int InterfaceCore::SwitchRjSser16Auto(int on) {
    config.RJ_SSER_16 = on != 0;
    SaveKey(kConfigKeyRJ_SSER_16);
    if (on != 0) return SwitchCat52Auto(0);
    return 0;
}

int InterfaceCore::SwitchCupomManiaMessage(int on) {
    config.RJ_CupomMania = on != 0;
    SaveKey(kConfigKeyRJ_CupomMania);
    return 0;
}

int InterfaceCore::SwitchMinasLegalMessage(int on) {
    config.MG_MinasLegal = on != 0;
    SaveKey(kConfigKeyMG_MinasLegal);
    return 0;
}

int InterfaceCore::SwitchPafEcfAuto(int on) {
    config.PAFECF = on != 0;
    SaveKey(kConfigKeyPAFECF);
    return 0;
}

int InterfaceCore::SwitchCmc7Emulation(int on) {
    config.EmulaCMC7 = on != 0;
    SaveKey(kConfigKeyEmulaCMC7);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Log control

int InterfaceCore::NormalizeLogFolder(const char* folder, std::string& out) {
    const size_t length = folder ? strnlen(folder, kLogFolderMax + 1) : 0;
    if (length > kLogFolderMax) {
        // Cut short, the text would name another folder, which might even exist.
        if (config.Log != 0) {
            LogAtDayFile(
                Format("ERRO: pasta de log com mais de %zu caracteres recusada", kLogFolderMax));
        }
        return 1;
    }
    std::string text = folder ? std::string(folder, length) : std::string();
    if (platform::IsAbsolutePath(text)) {
        text = platform::WithTrailingSeparator(text);
        int rc = platform::MakeDirectory(text);
        if (rc == 0 || rc == EEXIST || rc == ENOENT) {
            out = text;
            return 0;
        }
    }
    out = platform::WithTrailingSeparator(config.Path);
    return 0;
}

int InterfaceCore::StartLogFromEntryPoint(const std::string& folder, int level, bool saveAndDump,
                                          const char* moduleName) {
    if (level != 0 && level != 1 && level != 2 && level != 1000 && level != 2000) return 1;
    config.Log = static_cast<uint8_t>(level >= 1000 ? level / 1000 : level);
    if (saveAndDump) SaveKey(kConfigKeyLog);
    const std::string previous = log.Folder();
    log.Start(folder);
    if (!log.IsOn() && !previous.empty()) {
        // An empty or unusable folder must not silence a log that works.
        log.Start(previous);
        if (config.Log != 0) {
            LogAtDayFile("Pasta de log inutilizavel: \"" + folder + "\"; o log continua em " +
                         previous);
        }
    }
    // In the folder the log already used, "temp.txt" may hold this process's own lines of a call
    // that has no end step; in another folder it can only be a leftover.
    if (log.Folder() != previous) log.RecoverLeftoverTempLog();
    if (level < 1000) {
        if (level != 0) {
            LogAtDayFile(Format("Log Ativado (%d) - Biblioteca %s ver %s", level, moduleName,
                                LibraryVersionText().c_str()));
        }
        if (saveAndDump)
            DumpConfigToLog(config, [this](const std::string& line) { LogAtDayFile(line); });
    }
    link.SetLogLevel(config.Log);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Host helpers

int InterfaceCore::WaitForFile(const char* path, int seconds, int blockInput, int skip) {
    validator.Reset();
    if (validator.Check(1, path, 0x01) != 0) {
        Refuse(validator.Refused());
        return 1;
    }
    if (skip == 1) return 0;
    if (blockInput == 1) platform::BlockInput(1);
    platform::Clock& clock = clock_;
    // Milliseconds on the tick, summed step by step so that neither the tick's wrap nor a limit
    // beyond its range cuts the wait short; a limit of 0 seconds or less has passed already.
    const uint64_t limitMs = seconds > 0 ? static_cast<uint64_t>(seconds) * 1000u : 0;
    uint64_t waitedMs = 0;
    uint32_t lastTick = clock.TickMs();
    const std::string p(path);
    int result = 1;
    while (waitedMs < limitMs) {
        if (platform::PathExists(p)) {
            result = 0;
            break;
        }
        // Looking again at once would only burn the host's processor.
        clock.SleepMs(static_cast<uint32_t>(std::min<uint64_t>(kWaitPollMs, limitMs - waitedMs)));
        const uint32_t now = clock.TickMs();
        waitedMs += now - lastTick;
        lastTick = now;
    }
    if (blockInput == 1) platform::BlockInput(0);
    return result;
}

int InterfaceCore::BlockHostInput(int on) { return platform::BlockInput(on); }

void InterfaceCore::RedrawWindow() {
    if (windowHandle_ != nullptr) platform::UpdateWindow(windowHandle_);
}

void InterfaceCore::FromPrinterCodePage(std::string& text) const {
    CodePageTable back;
    back.SetKinds(CodePageTable::kPrinterCp850, CodePageTable::kHostAnsi);
    back.Translate(text);
}

void InterfaceCore::SetPrinterStatusQuery(std::function<int(std::string& statusText)> query) {
    connection.SetHooks(
        printerlink::ConnectionHooks{std::move(query),
                                     {},
                                     {},
                                     [this](std::string& text) { FromPrinterCodePage(text); },
                                     [this] { caches.Forget(); }});
}

int InterfaceCore::GetLibraryVersion(char* out) const {
    if (out) {
        std::string v = LibraryVersionText();
        memcpy(out, v.c_str(), v.size() + 1);
    }
    return 0;
}

}  // namespace session
