/*
 * Builds the command table from one registration function per family and runs requests of three
 * kinds through it: native commands, DKR/ECF commands and DKR/ECF data queries. Native commands,
 * and the DKR commands that have a native twin, run inside a DocumentRecorder, which is opened
 * before the handler runs and finished with its result. Each run sets context.table first, so that
 * a handler can reach other rows. The file also holds shared helpers: the request shape check, the
 * printer clock derived from the host's time plus clock_offset_s, and the status-to-flags mapping.
 */
#include "commands.h"

#include <cstdio>
#include <ctime>

#include "bytes.h"
#include "document_recorder.h"
#include "fiscal_state.h"

namespace emulator {

CommandTable CommandTable::Standard() {
    CommandTable table;
    // Order matters. A row added later for the same code replaces the earlier one, and the DKR
    // configuration family wraps the document commands, so it must come last.
    RegisterIdentityCommands(table);
    RegisterSettingsCommands(table);
    RegisterCouponCommands(table);
    RegisterQueryCommands(table);
    RegisterReportCommands(table);
    RegisterConfigurationCommands(table);
    RegisterNonFiscalCommands(table);
    RegisterMemoryCommands(table);
    RegisterPeripheralCommands(table);
    RegisterDkrDataCommands(table);
    RegisterDkrQueryCommands(table);
    RegisterDkrDocumentCommands(table);
    RegisterDkrDayQueryCommands(table);
    RegisterDkrConfigurationCommands(table);
    return table;
}

void CommandTable::AddNative(uint16_t code, std::string name, NativeHandler handler) {
    // Map assignment, so registering a code again overwrites its row.
    native_[code] = NativeRow{std::move(name), std::move(handler)};
}

void CommandTable::AddDkr(uint8_t command, std::string name, DkrHandler handler) {
    dkr_[command] = DkrRow{std::move(name), std::move(handler)};
}

void CommandTable::AddDataQuery(int index, std::string selector, DataQueryHandler handler) {
    dataQueries_[{index, std::move(selector)}] = std::move(handler);
}

NativeResult CommandTable::RunNative(CommandContext& context, const NativeRequest& request) const {
    if (!request.hasCode) return NativeResult{kRcMissingFields, {}};
    auto it = native_.find(request.code);
    if (it == native_.end()) return NativeResult{kRcInvalidCommand, {}};
    context.table = this;
    // The recorder sees the request before the handler changes the state, and the result after.
    DocumentRecorder recorder(context, request);
    NativeResult result = it->second.handler(context, request);
    recorder.Finish(result);
    return result;
}

DkrResult DkrRefused(uint16_t returnCode) {
    DkrResult result;
    // Example: return code 0x0914 gives field6 0x09 and subcode 0x14.
    result.status.errorClass = 16;
    result.status.field6 = static_cast<uint8_t>(returnCode >> 8);
    result.status.subcode = static_cast<uint8_t>(returnCode & 0xFF);
    return result;
}

DkrResult CommandTable::RunDkr(CommandContext& context, const DkrRequest& request) const {
    auto it = dkr_.find(request.command);
    if (it == dkr_.end()) {
        DkrResult result;
        result.status.errorClass = 1;
        return result;
    }
    context.table = this;
    // The documents of the second set go into the memories as their native twins do: the
    // recorder is given the native command that does the same (a twin run through the table
    // inside it records nothing of its own).
    static constexpr struct {
        uint8_t command;
        uint16_t nativeCode, nativeExtension;
    } kRecordedAs[] = {{0x01, 0x0A01, 0},      {0x9C, 0x0A01, 0}, {0x05, 0x0A06, 0},
                       {0x07, 0x0A18, 0x0008}, {0x10, 0x0E01, 0}, {0x0A, 0x0E06, 0},
                       {0x12, 0x0E06, 0},      {0x13, 0x0E10, 0}, {0x15, 0x0801, 0},
                       {0x1F, 0x0A18, 0x0008}};
    // twin is a copy of the table entry, so changing nativeCode for 1F below leaves kRecordedAs
    // unchanged for later calls.
    for (auto twin : kRecordedAs) {
        if (twin.command != request.command) continue;
        // 1F cancels whichever document is open: the coupon as 0A18 does, a receipt as 0E18.
        if (twin.command == 0x1F &&
            !FiscalState(context.state, PrinterEpochSeconds(context)).coupon().open)
            twin.nativeCode = 0x0E18;
        NativeRequest native;
        native.hasCode = native.hasExtension = true;
        native.code = twin.nativeCode;
        native.extension = twin.nativeExtension;
        DocumentRecorder recorder(context, native);
        DkrResult result = it->second.handler(context, request);
        // The recorder only learns success or failure: a class 0 reply counts as kRcOk and any
        // other class as kRcInvalidCommand.
        recorder.Finish(
            NativeResult{result.status.errorClass == 0 ? kRcOk : kRcInvalidCommand, {}});
        return result;
    }
    // Commands without a twin run with no recorder at all.
    return it->second.handler(context, request);
}

std::optional<std::string> CommandTable::RunDataQuery(CommandContext& context, int index,
                                                      const std::string& selector) const {
    // The lookup falls back in order: the exact selector, then the pair wildcard, then the index
    // wildcard. For example, "3&7" without its own row tries "3&*", then "*". The split is at the
    // first '&'.
    auto it = dataQueries_.find({index, selector});
    if (const size_t pair = selector.find('&');
        it == dataQueries_.end() && pair != std::string::npos)
        it = dataQueries_.find({index, selector.substr(0, pair + 1) + "*"});
    if (it == dataQueries_.end()) it = dataQueries_.find({index, "*"});
    if (it == dataQueries_.end()) return std::nullopt;
    context.table = this;
    return it->second(context, index, selector);
}

std::optional<NativeResult> CheckRequestShape(const NativeRequest& request,
                                              std::initializer_list<uint16_t> extensions,
                                              size_t minParams, size_t maxParams) {
    // The checks run in a fixed order, so a request missing both its extension and its fields
    // answers "Campos em falta" for the extension. An unknown extension is reported before the
    // parameter count is checked.
    if (!request.hasExtension) return NativeResult{kRcMissingFields, {}};
    bool known = false;
    for (uint16_t e : extensions) known = known || request.extension == e;
    if (!known) return NativeResult{kRcInvalidExtension, {}};
    if (request.params.size() < minParams) return NativeResult{kRcMissingFields, {}};
    if (request.params.size() > maxParams) return NativeResult{kRcTooManyFields, {}};
    return std::nullopt;
}

int64_t PrinterEpochSeconds(const CommandContext& context) {
    return context.epochSeconds + context.state.GetInt("clock_offset_s");
}

DateTime PrinterNow(const CommandContext& context) {
    const time_t t = static_cast<time_t>(PrinterEpochSeconds(context));
    struct tm local {};
    // localtime_r gives a month from 0 and a year counted from 1900, hence the +1 and +1900 below.
    localtime_r(&t, &local);
    char date[48], time[48];
    std::snprintf(date, sizeof date, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return {date, time};
}

uint8_t DkrFlagsFromStatus(uint16_t printerStatus, uint16_t fiscalStatus) {
    // The fiscal word's two low bits pass through unchanged, and bit 0x04 is never set. For
    // example, fiscal 0x1081 with printer 0x0001 gives 0x01|0x08|0x10|0x80 = 0x99.
    uint8_t flags = static_cast<uint8_t>(fiscalStatus & 0x0003);
    if (fiscalStatus & 0x1000) flags |= 0x08;
    if (fiscalStatus & 0x0080) flags |= 0x10;
    if (printerStatus & 0x1000) flags |= 0x20;
    if (printerStatus & 0x2000) flags |= 0x40;
    if (printerStatus & 0x0001) flags |= 0x80;
    return flags;
}

std::string JoinItems(const std::vector<std::string>& items) {
    std::string out;
    // Every item, the last one included, is followed by '|'. No items give an empty string.
    for (const auto& item : items) {
        out += item;
        out.push_back('|');
    }
    return out;
}

}  // namespace emulator
