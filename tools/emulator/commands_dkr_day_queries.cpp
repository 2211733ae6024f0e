// The second command set's data queries on the open document, the fiscal day and its totals.
// Each answer is made by the native query over the same state, so that a DKR/ECF printer and a
// native one tell the same day in their own forms.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bytes.h"
#include "commands.h"

namespace emulator {
namespace {

// The native query's data fields; nothing when the native printer would refuse it.
std::optional<std::vector<std::string>> NativeFields(CommandContext& context, uint16_t code,
                                                     uint16_t extension = 0x0000,
                                                     std::vector<std::string> params = {}) {
    const NativeHandler handler = context.table->NativeHandlerOf(code);
    if (!handler) return std::nullopt;
    NativeRequest request;
    request.hasCode = true;
    request.code = code;
    request.hasExtension = true;
    request.extension = extension;
    request.params = std::move(params);
    NativeResult result = handler(context, request);
    if (result.returnCode != kRcOk) return std::nullopt;
    return std::move(result.data);
}

DataQueryHandler Native(uint16_t code, uint16_t extension = 0x0000) {
    return [code, extension](CommandContext& c, int,
                             const std::string&) -> std::optional<std::string> {
        auto fields = NativeFields(c, code, extension);
        if (!fields) return std::nullopt;
        return JoinItems(*fields);
    };
}

// One field of the day's totals (0906, counted from 1) behind the printer's own prefix.
DataQueryHandler PrefixedTotal(const char* prefix, size_t field) {
    return
        [prefix, field](CommandContext& c, int, const std::string&) -> std::optional<std::string> {
            auto fields = NativeFields(c, 0x0906);
            if (!fields || fields->size() < field) return std::nullopt;
            return JoinItems({prefix + (*fields)[field - 1]});
        };
}

// Item n of the open coupon: the native item's first eight fields; the tax code carries the
// rate's position as a digit where the native one has its letter ("Ta" is "T1").
std::optional<std::string> Item(CommandContext& c, const std::string& number) {
    auto fields = NativeFields(c, 0x0904, 0x0000, {number});
    if (!fields || fields->size() < 8) return std::nullopt;
    fields->resize(8);
    std::string& tax = (*fields)[4];
    if (tax.size() == 2 && (tax[0] == 'T' || tax[0] == 'S') && tax[1] >= 'a' && tax[1] <= 'z')
        tax[1] = static_cast<char>(tax[1] - 0x30);
    return JoinItems(*fields);
}

}  // namespace

void RegisterDkrDayQueryCommands(CommandTable& table) {
    table.AddDataQuery(99, "09", Native(0x0908));
    table.AddDataQuery(99, "21", Native(0x080A));
    table.AddDataQuery(99, "23", Native(0x0A0A));
    table.AddDataQuery(99, "24", Native(0x0E0B));
    table.AddDataQuery(99, "07&0", Native(0x0906, 0x0000));
    table.AddDataQuery(99, "07&1", Native(0x0906, 0x0001));
    table.AddDataQuery(99, "13", Native(0x090C));
    table.AddDataQuery(4, "01", PrefixedTotal("GT", 1));
    table.AddDataQuery(4, "02", PrefixedTotal("VB", 2));
    table.AddDataQuery(7, "21", PrefixedTotal("TRC", 15));
    table.AddDataQuery(99, "32&*", [](CommandContext& c, int, const std::string& selector) {
        return Item(c, selector.substr(3));
    });
}

}  // namespace emulator
