#pragma once
// InterfaceCore: the one object that holds the library's state between calls. Every exported
// entry point runs exactly one of its operations inside the call frame (BeginCall, ReleaseCall,
// EndCall). Tests build their own instance with injected surroundings; the shared library builds
// the process-wide one at load.

#include <cstdint>
#include <functional>
#include <string>

#include "core/argument_validator.h"
#include "core/code_page.h"
#include "core/config_store.h"
#include "core/daily_log.h"
#include "core/data_folders.h"
#include "core/last_error.h"
#include "core/version.h"
#include "link/connection.h"
#include "link/printer_command.h"
#include "link/printer_link.h"
#include "platform/clock.h"
#include "session/coupon_state.h"
#include "session/detail_tape_keeper.h"
#include "session/file_signing.h"
#include "session/image_file_hooks.h"
#include "session/nonfiscal_state.h"
#include "session/peripheral_state.h"
#include "session/printer_caches.h"
#include "session/report_state.h"
#include "session/tax_file_data.h"

namespace session {

// The printer-side services of the frame that belong to later subsystems (printer identity,
// printer configuration, document operations). Each is empty until the subsystem that provides it
// is wired in; an empty service counts as "not available" and its step is skipped.
struct PrinterHooks {
    // The printer's serial number; non-zero result when it cannot be read.
    std::function<int(std::string& serial)> readSerialNumber;
    // Line spacing text "30".."40" with the flag 1; automatic reduction-Z mode read and set.
    std::function<int(const std::string& spacing)> configureLineSpacing;
    std::function<int(int& mode)> getAutoReductionZMode;
    std::function<int(int mode)> configureAutoReductionZ;
    // Settling of an operation left half done by an earlier load.
    std::function<int()> cancelNonFiscalReceipt;
    std::function<int(const std::string& text)> printNonFiscalText;
    // Whether the printer has a non-fiscal document open (the fiscal status word's low four bits
    // are 8); non-zero result when the status cannot be read.
    std::function<int(bool& open)> nonFiscalDocumentOpen;
    // The printer's command log: text (at most 270 characters) and its size text.
    std::function<int(std::string& log, std::string& size)> getCommandLog;
    // A new connection makes the sales journal ready for the connected printer.
    std::function<void(const core::DataFolderPaths& paths, const std::string& journalPath)>
        prepareSalesJournal;
    // The printer's key block (the key-block query's reply) signed for the application: 0 with
    // the text in out.
    std::function<int(const std::string& keyBlock, std::string& out)> signPrinterBlock;
};

// What a session is built from. Every member left empty takes the machine's own: the system
// clock, the running executable, the root folder "/" (below which the fixed data folders and the
// last configuration-file folder lie), the registry stand-in the environment names, and the
// platform's serial ports and USB printer discovery.
struct Environment {
    platform::Clock* clock = nullptr;
    std::string hostExecutablePath;
    std::string fixedFolderRoot;
    std::string registryFile;
    printerlink::PortFactory ports;
};

class InterfaceCore {
public:
    // Runs the whole load sequence: configuration, locale, data folders, day log and banner.
    explicit InterfaceCore(Environment environment = {}, PrinterHooks hooks = {});
    ~InterfaceCore();
    InterfaceCore(const InterfaceCore&) = delete;
    InterfaceCore& operator=(const InterfaceCore&) = delete;

    // ---- last-error record
    void SetLastResult(int result, int printerStatus, int fiscalStatus, int returnCode) {
        lastError.SetLastResult(result, printerStatus, fiscalStatus, returnCode);
        if (result != 0) ++unsettledExchanges;
    }
    // Printer commands that ended without an answer the library could take (it may have carried
    // the command out or not): a record of the printer's work looks at the printer again after
    // one.
    uint64_t unsettledExchanges = 0;
    void SetLastError(core::NoRefusal noRefusal, int result, int printerStatus, int fiscalStatus,
                      int returnCode) {
        lastError.SetLastError(noRefusal, result, printerStatus, fiscalStatus, returnCode);
    }
    void Refuse(const core::Refusal& refusal, int result = 0) { lastError.Refuse(refusal, result); }
    void SetLastResultAndStatus(int result, int printerStatus, int fiscalStatus) {
        lastError.SetLastResultAndStatus(result, printerStatus, fiscalStatus);
    }
    void SetCommandError(int returnCode) { lastError.SetCommandError(returnCode); }

    // ---- call frame
    int BeginCall(int needPrinter);
    int ReleaseCall();
    void EndCall(int result);
    // The port entry points take the start tick themselves.
    void MarkCallStart();

    // ---- logging at the configured level
    uint8_t LogLevel() const { return config.Log; }
    void Log(const std::string& text) { log.WriteLine(text.c_str(), config.Log); }
    // Whether Log writes anything now: the call frame builds its lines only then, since building
    // them is most of what a call costs while nothing is logged.
    bool LogsLines() const { return log.Writes(config.Log); }
    void LogAtDayFile(const std::string& text) { log.WriteLine(text.c_str(), 1); }

    // ---- process marker ("process.txt" in the per-printer folder)
    void WriteProcessMarker(int kind, const std::string& text);
    int ReadProcessMarker();
    void DeleteProcessMarker();
    int ResumeProcess();
    int PendingProcessKind() const { return pendingProcessKind_; }

    // ---- "LogEvent.txt"
    int CaptureEventLogIfNoReply();
    int EventLogCapture();

    // ---- data folders
    int GetDataFilesBase(std::string& out) const;
    // Fills the per-printer folder when it is still unresolved; false when it cannot be.
    bool ResolvePrinterFolder();
    int BuildPaths(const std::string& serial, core::DataFolderPaths& paths);
    int BuildPathsForConnectedPrinter(core::DataFolderPaths& paths);
    int MakeDataFilePath(std::string& out, const std::string& name, int mode) const;

    // ---- library switches: store the flag, save the key, return 0
    int SwitchEadSigning(int on);
    int SwitchSintegraAuto(int on);
    // Stores and saves SpreadDownload; the keeper itself is switched by its owner.
    int SwitchSegmentedDownload(int on);
    int SwitchCat52Auto(int on);
    int SwitchRjSser16Auto(int on);
    int SwitchCupomManiaMessage(int on);
    int SwitchMinasLegalMessage(int on);
    int SwitchPafEcfAuto(int on);
    int SwitchCmc7Emulation(int on);

    // ---- log control
    // The folder a log entry point names, made usable; empty or unusable gives the DataFiles base.
    // 1, with out untouched, for a text longer than kLogFolderMax: cut, it would name another
    // folder.
    static constexpr size_t kLogFolderMax = 1023;
    int NormalizeLogFolder(const char* folder, std::string& out);
    int StartLogFromEntryPoint(const std::string& folder, int level, bool saveAndDump,
                               const char* moduleName);

    // ---- host helpers
    int WaitForFile(const char* path, int seconds, int blockInput, int skip);
    int BlockHostInput(int on);
    void SetWindowHandle(void* handle) { windowHandle_ = handle; }
    void RedrawWindow();

    // ---- queries that need no printer
    int GetLibraryVersion(char* out) const;

    // ---- the printer connection (port entry points and the per-call open and close)
    // The status query that the connection steps run (after a probe, while arming the
    // work-around); the queries layer puts it in. Without one those steps count as failed.
    void SetPrinterStatusQuery(std::function<int(std::string& statusText)> query);
    // Frame C: 1 when the connected printer speaks the native command set.
    int UsesNativeProtocol() const { return connection.UsesNativeProtocol() ? 1 : 0; }

    // ---- the surroundings the session was built with
    platform::Clock& Clock() const { return clock_; }
    const Environment& Surroundings() const { return environment_; }

private:
    // Declared first: the members below are built with them.
    Environment environment_;
    platform::Clock& clock_;

public:
    // ---- state shared with the operations
    core::DailyLog log;
    core::LastErrorRecord lastError;
    core::InterfaceConfig config;
    core::ConfigStore configStore;
    printerlink::PrinterLink link;
    printerlink::PrinterCommand command;
    printerlink::PrinterConnection connection;
    core::CodePageTable codePage;
    core::ArgumentValidator validator;
    PrinterHooks hooks;
    CouponState coupon;
    NonFiscalState nonFiscal;
    PrinterCaches caches;
    DetailTapeKeeper detailTapeKeeper;
    ReportState reports;
    FileSigning fileSigning;
    ImageFileHooks imageFiles;
    TaxFileData taxFileData;
    CheckLayoutState checkLayout;
    SymbolReaderState symbolReader;
    SymbolReaderPort symbolReaderPort{clock_, &log, environment_.ports.serial};

    bool registrationHost = false;
    int sbLinesPending = 0;
    int firstCallDetectionPending = 0;
    int generationClass = 0;
    int generationClassLimit = 0;
    // The serial number the class was read from (empty until one was read): the limit holds for
    // that printer's memory only.
    std::string generationClassSerial;
    uint8_t longCommandMode = 0;
    uint8_t paperControlFlag = 0;
    std::string printerFolder;  // '#' until resolved
    // The second command set's run count (PrinterCommand::DkrEcfRuns) at the last refusal of an
    // operation that sent nothing; the status query keeps that refusal's code while no command
    // has run since. -1: none.
    int64_t dkrEcfRefusedAtRun = -1;

private:
    void SaveKey(int key);
    void FromPrinterCodePage(std::string& text) const;
    // When a fiscal-file programme is on and the connection changed: the connected printer's
    // folders, then the sales journal's paths. Non-zero when the folders cannot be built.
    int PrepareSalesJournalIfPending();
    // The pending process marker settled against the printer's open document.
    void SettlePendingProcess();
    std::string PrinterFolderOrEmpty();
    bool FiscalFileProgrammeOn() const;

    uint32_t callStartTick_ = 0;
    int pendingProcessKind_ = 0;
    void* windowHandle_ = nullptr;
    uint8_t savedEad_ = 0;
    std::string loadReason_;  // why the configuration file was not used, for the banner
};

// The generation class from the third and fourth characters of a serial number.
int SerialGenerationClass(const std::string& serial);

}  // namespace session
