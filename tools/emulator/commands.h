#pragma once
// The printer's command table. Each command set has one row per command; later work adds rows
// with a Register... function of its own and one call in CommandTable::Standard().

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dkr_frame.h"
#include "native_frame.h"
#include "printer_state.h"

namespace emulator {

// Return codes the emulator itself gives.
constexpr uint16_t kRcOk = 0x0000;
constexpr uint16_t kRcInvalidCommand =
    0x0202;                                    // "Comando invalido": unknown or unsupported command
constexpr uint16_t kRcMissingFields = 0x0204;  // "Campos em falta"
constexpr uint16_t kRcTooManyFields = 0x0203;  // "Campos em excesso"
constexpr uint16_t kRcInvalidExtension = 0x0211;  // "Extensao de comando invalida"
constexpr uint16_t kRcBadRange = 0x0914;          // the range asked for is not one
constexpr uint16_t kRcNothingInRange = 0x0915;    // no document in the range

class CommandTable;

// What a handler sees besides the request.
struct CommandContext {
    PrinterState& state;
    int64_t epochSeconds = 0;     // the host's calendar time; the printer clock adds clock_offset_s
    uint16_t lastReturnCode = 0;  // of the command before this one on the same link
    const CommandTable* table = nullptr;  // set by the table that runs the handler
    // The status words a fault switch puts in place of the state's, for the status query too.
    std::optional<uint16_t> printerStatus = std::nullopt;
    std::optional<uint16_t> fiscalStatus = std::nullopt;
};

struct NativeResult {
    uint16_t returnCode = kRcOk;
    std::vector<std::string> data;  // reply fields 6 onward, raw (the frame escapes them)
    int interimFrames = 0;          // sent before the reply while the printer is still printing
};
using NativeHandler = std::function<NativeResult(CommandContext&, const NativeRequest&)>;

struct DkrResult {
    DkrStatus status;  // class 0 by default; flags are filled from the printer's state
    bool flagsFromState = true;
    std::string data;                      // the data area; answers end with '|'
    std::vector<std::string> laterBlocks;  // further blocks, fetched by enquiry
};
using DkrHandler = std::function<DkrResult(CommandContext&, const DkrRequest&)>;

// One answer of the DKR/ECF data query 1A; nullopt when the pair is unknown.
using DataQueryHandler = std::function<std::optional<std::string>(CommandContext&, int index,
                                                                  const std::string& selector)>;

class CommandTable {
public:
    // Every command this emulator knows.
    static CommandTable Standard();

    void AddNative(uint16_t code, std::string name, NativeHandler handler);
    void AddDkr(uint8_t command, std::string name, DkrHandler handler);
    // selector "*" answers every selector of the index that has no row of its own; "a&*" every
    // pair selector "a&b" without a row of its own.
    void AddDataQuery(int index, std::string selector, DataQueryHandler handler);

    bool HasNative(uint16_t code) const { return native_.count(code) != 0; }
    // The handler a code has now (empty when it has none), for a row that grows another's.
    NativeHandler NativeHandlerOf(uint16_t code) const {
        auto it = native_.find(code);
        return it == native_.end() ? NativeHandler() : it->second.handler;
    }
    bool HasDkr(uint8_t command) const { return dkr_.count(command) != 0; }
    // The handler and name a command has now (empty when it has none), for a row that wraps
    // another's.
    DkrHandler DkrHandlerOf(uint8_t command) const {
        auto it = dkr_.find(command);
        return it == dkr_.end() ? DkrHandler() : it->second.handler;
    }
    std::string DkrNameOf(uint8_t command) const {
        auto it = dkr_.find(command);
        return it == dkr_.end() ? std::string() : it->second.name;
    }

    // An unknown code answers "Comando invalido"; a request without a code "Campos em falta".
    NativeResult RunNative(CommandContext& context, const NativeRequest& request) const;
    // An unknown command answers error class 1, which the host reads as "Comando invalido".
    DkrResult RunDkr(CommandContext& context, const DkrRequest& request) const;
    std::optional<std::string> RunDataQuery(CommandContext& context, int index,
                                            const std::string& selector) const;

private:
    struct NativeRow {
        std::string name;
        NativeHandler handler;
    };
    struct DkrRow {
        std::string name;
        DkrHandler handler;
    };
    std::map<uint16_t, NativeRow> native_;
    std::map<uint8_t, DkrRow> dkr_;
    std::map<std::pair<int, std::string>, DataQueryHandler> dataQueries_;
};

// The request's shape as the fiscal and query commands check it: an extension word among the
// known ones ("Campos em falta" without one, "Extensao de comando invalida" for another) and
// between minParams and maxParams parameter fields ("Campos em falta", "Campos em excesso").
// nullopt when the shape is right.
std::optional<NativeResult> CheckRequestShape(const NativeRequest& request,
                                              std::initializer_list<uint16_t> extensions,
                                              size_t minParams, size_t maxParams);

// A DKR/ECF refusal in native terms: error class 16 carries the return code through (high byte
// in field 6, low byte as the subcode).
DkrResult DkrRefused(uint16_t returnCode);

// The printer's clock in seconds since the epoch: the host's time plus clock_offset_s.
int64_t PrinterEpochSeconds(const CommandContext& context);

// The printer's clock as it prints it, in the host's local time.
struct DateTime {
    std::string date;  // DDMMYYYY
    std::string time;  // HHMMSS
};
DateTime PrinterNow(const CommandContext& context);

// The status flags byte of a DKR/ECF reply that stands for the printer's native status words.
uint8_t DkrFlagsFromStatus(uint16_t printerStatus, uint16_t fiscalStatus);

// Registration functions, one per family of commands.
// The journal totals (0x090D) of the fiscal day open now, which the reduction with this CRZ
// closes: kind 'T' lists the ICMS rates, 'S' the ISSQN rates. The reduction keeps them, so that
// the last closed day answers too.
std::vector<std::string> OpenDayJournalTotals(CommandContext& context, char kind, int64_t crz);

void RegisterIdentityCommands(
    CommandTable& table);  // status, printer data, firmware, key, data query 1A
void RegisterSettingsCommands(
    CommandTable& table);  // line spacing, automatic reduction Z, daylight saving
void RegisterCouponCommands(CommandTable& table);  // the fiscal coupon and the cash drawer
void RegisterQueryCommands(CommandTable& table);   // counters, clock, documents, tables, owner data
void RegisterReportCommands(CommandTable& table);  // reading X, reduction Z, day opening
void RegisterConfigurationCommands(CommandTable& table);  // tables, owner texts, settings, clock
// The non-fiscal documents: receipts, management reports, card vouchers and their lines.
void RegisterNonFiscalCommands(CommandTable& table);
// The memory readings and downloads: fiscal memory (0910, 0911) and detail tape (090E, 0940..0943).
void RegisterMemoryCommands(CommandTable& table);
// The peripherals and utilities: paper, check station, drawer, display, scanner, firmware image.
void RegisterPeripheralCommands(CommandTable& table);
// The second command set's readings, configuration, printer control and downloads in blocks.
void RegisterDkrDataCommands(CommandTable& table);
void RegisterDkrQueryCommands(CommandTable& table);

// The owner's data as both sets answer it: the five cliché lines, CNPJ, IE, IM, ECF number, store
// number, the date the user was registered, the user number.
std::vector<std::string> UserDataFields(const PrinterState& state);
// A data query's answer: each item followed by its '|'.
std::string JoinItems(const std::vector<std::string>& items);
// The second command set's coupon and non-fiscal commands over the same fiscal state.
void RegisterDkrDocumentCommands(CommandTable& table);
// The second command set's data queries on the open document, the day and its totals, made from
// the native queries over the same state.
void RegisterDkrDayQueryCommands(CommandTable& table);
// Runs a reduction Z keeping the closing day's non-fiscal totalisers, which the native reduction
// starts again from zero, so the closed day stays answerable by its CRZ.
DkrResult KeepingClosedDayTotalisers(CommandContext& c,
                                     const std::function<DkrResult()>& reduction);
// The second set's configuration, reduction Z and intervention mode; registered after the others,
// as it wraps the document commands the intervention mode refuses.
void RegisterDkrConfigurationCommands(CommandTable& table);

}  // namespace emulator
