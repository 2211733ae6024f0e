// Opening and probing: the status query, the printer data, the firmware build and key block,
// and the DKR/ECF data query with the answers that identify the printer.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <optional>

#include "bytes.h"
#include "commands.h"

namespace emulator {

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// Fifteen statistics values, the micro-switch text and the firmware build, in the order of the
// native statistics reply's data fields (the DKR/ECF statistics answer uses the same numbers).
std::vector<std::string> StatisticsFields(const PrinterState& state) {
    std::vector<std::string> fields;
    auto values = Split(state.Get("statistics"), ',');
    for (size_t i = 0; i < 15; ++i) {
        std::string v = i < values.size() ? Trim(values[i]) : std::string("0");
        fields.push_back(v.empty() ? "0" : v);
    }
    std::string switches = state.Get("dip_switches");
    fields.push_back(switches.empty() ? "0000" : switches);
    fields.push_back(PadRight(state.Get("firmware_build"), 3));
    return fields;
}

std::string PrinterClock(const CommandContext& context) {
    time_t t = static_cast<time_t>(context.epochSeconds + context.state.GetInt("clock_offset_s"));
    struct tm local {};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The identity commands answer by the extension word the request carries: each knows its own
// extensions, a request without one lacks a field, and any other extension is refused.
std::optional<NativeResult> RefuseExtension(const NativeRequest& request,
                                            std::initializer_list<uint16_t> known) {
    if (!request.hasExtension) return NativeResult{kRcMissingFields, {}};
    for (uint16_t e : known)
        if (request.extension == e) return std::nullopt;
    return NativeResult{kRcInvalidExtension, {}};
}

NativeResult Status(CommandContext&, const NativeRequest& request) {
    if (auto refused = RefuseExtension(request, {0x0000})) return *refused;
    return NativeResult{};
}

// Extension 0000: the whole identification record. Extension 0001: its basic-software part
// alone (version, date, time, firmware build).
NativeResult PrinterData(CommandContext& context, const NativeRequest& request) {
    if (auto refused = RefuseExtension(request, {0x0000, 0x0001})) return *refused;
    const PrinterState& s = context.state;
    NativeResult result;
    if (request.extension == 0x0000) {
        // The serial number is right-aligned: the host removes leading blanks only. The brand is
        // the third field and the ECF type the fifth, as the host's sales journal reads them.
        result.data = {PadLeft(s.Get("serial"), 20), PadRight(s.Get("memory_kind"), 20),
                       PadRight(s.Get("brand"), 20), PadRight(s.Get("model"), 20),
                       PadRight(s.Get("ecf_type"), 20)};
    }
    for (auto& field : {PadRight(s.Get("sb_version"), 8), PadRight(s.Get("sb_date"), 8),
                        PadRight(s.Get("sb_time"), 6), PadRight(s.Get("firmware_build"), 3)})
        result.data.push_back(field);
    return result;
}

NativeResult Statistics(CommandContext& context, const NativeRequest& request) {
    if (auto refused = RefuseExtension(request, {0x0000})) return *refused;
    NativeResult result;
    result.data = StatisticsFields(context.state);
    // The native reply carries statistic 15 in its ninth data field (reply field 14), ahead of
    // statistics 9..14; the DKR/ECF answer keeps them in number order.
    std::rotate(result.data.begin() + 8, result.data.begin() + 14, result.data.begin() + 15);
    // The firmware-build query reads reply field 23, one past the statistics.
    result.data.push_back(PadRight(context.state.Get("firmware_build"), 3));
    return result;
}

NativeResult KeyBlock(CommandContext& context, const NativeRequest& request) {
    if (auto refused = RefuseExtension(request, {0x0000})) return *refused;
    std::string key = context.state.Get("ds_key");
    // The host reads an answered key block as the firmware's block transfer of the fiscal
    // memory; mf_block_form=0 plays a build without it.
    if (key.empty() || context.state.Get("mf_block_form") == "0")
        return NativeResult{kRcInvalidCommand, {}};
    NativeResult result;
    result.data = {"01", key};
    return result;
}

DkrResult DataQuery(CommandContext& context, const DkrRequest& request) {
    DkrResult result;
    if (request.extension != 0x00) {
        // Class 16 passes the native code through: "Extensao de comando invalida".
        result.status.errorClass = 16;
        result.status.field6 = static_cast<uint8_t>(kRcInvalidExtension >> 8);
        result.status.subcode = static_cast<uint8_t>(kRcInvalidExtension & 0xFF);
        return result;
    }
    if (request.params.size() < 2) {
        result.status.errorClass = 2;
        result.status.subcode = 2;  // missing fields
        return result;
    }
    auto index = ParseDecimal(Trim(request.params[0]), 999);
    if (!index) {
        result.status.errorClass = 2;
        result.status.subcode = 1;
        return result;
    }
    auto answer = context.table->RunDataQuery(context, static_cast<int>(*index), request.params[1]);
    if (!answer) {
        result.status.errorClass = 1;
        return result;
    }
    result.data = *answer;
    return result;
}

}  // namespace

void RegisterIdentityCommands(CommandTable& table) {
    table.AddNative(0x0001, "status", Status);
    table.AddNative(0x0402, "printer data", PrinterData);
    table.AddNative(0x090B, "statistics and firmware build", Statistics);
    table.AddNative(0x0522, "key block", KeyBlock);

    table.AddDkr(0x1A, "data query", DataQuery);

    table.AddDataQuery(
        1, "*",
        [](CommandContext& c, int, const std::string& selector) -> std::optional<std::string> {
            // "4": from the third character, the number of fiscal-memory records (the CRZ).
            // Any other selector (the probe asks "1"): the CRZ and the COO.
            char text[32];
            if (selector == "4") {
                std::snprintf(text, sizeof text, "MF%04lld",
                              static_cast<long long>(c.state.Counter(2)));
                return JoinItems({text});
            }
            return JoinItems({Number(c.state.Counter(2)), Number(c.state.Counter(1))});
        });
    table.AddDataQuery(
        9, "0", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            std::string clock = PrinterClock(c);
            clock.push_back(c.state.GetInt("daylight_saving") ? 'V' : 'N');
            return JoinItems({clock});
        });
    table.AddDataQuery(
        15, "04", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            return JoinItems({Trim(c.state.Get("serial"))});
        });
    table.AddDataQuery(
        99, "01", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            const PrinterState& s = c.state;
            return JoinItems({Trim(s.Get("serial")), s.Get("memory_kind"), s.Get("brand"),
                              s.Get("model"), s.Get("ecf_type"), s.Get("sb_version")});
        });
    table.AddDataQuery(
        99, "02", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            // Three items of two raw bytes each, high byte first.
            // The words are raw bytes: one that is 0x7C reads as an item separator.
            return JoinItems({Word(c.printerStatus.value_or(c.state.GetHexWord("printer_status"))),
                              Word(c.fiscalStatus.value_or(c.state.GetHexWord("fiscal_status"))),
                              Word(c.lastReturnCode)});
        });
    table.AddDataQuery(
        99, "08", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            std::vector<std::string> items;
            for (int i = 1; i <= PrinterState::kCounterCount; ++i) {
                char text[16];
                std::snprintf(text, sizeof text, "%06lld",
                              static_cast<long long>(c.state.Counter(i)));
                items.push_back(text);
            }
            return JoinItems(items);
        });
    table.AddDataQuery(
        99, "12", [](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            return JoinItems(StatisticsFields(c.state));
        });
}

}  // namespace emulator
