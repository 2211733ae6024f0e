// The second command set's data queries on the open document, the fiscal day and its totals.
// Each answer is made by the native query over the same state, so that a DKR/ECF printer and a
// native one tell the same day in their own forms.

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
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

// Data query 11 "0": the printer's rates, "position|type|NN.NN" each.
std::optional<std::string> CouponRates(CommandContext& c, int, const std::string&) {
    auto rows = NativeFields(c, 0x0542, 0x0001);
    if (!rows) return std::nullopt;
    std::vector<std::string> items;
    for (size_t i = 0; i + 2 < rows->size(); i += 3) {
        const std::string& code = (*rows)[i];
        if (code.size() != 2 || code[1] < 'a' || code[1] > 'z') continue;
        const std::string& rate = (*rows)[i + 1];
        items.insert(items.end(),
                     {std::to_string(code[1] - 'a' + 1), code.substr(0, 1),
                      rate.substr(0, rate.size() - 2) + "." + rate.substr(rate.size() - 2)});
    }
    return JoinItems(items);
}

// Data query 99 "31": the open coupon's totals by tax code: "T01|rate|total" for each rate,
// then "F1|total" and the others of the six untaxed codes.
std::optional<std::string> CouponTaxTotals(CommandContext& c, int, const std::string&) {
    auto rows = NativeFields(c, 0x0542, 0x0001);
    auto totals = NativeFields(c, 0x0906, 0x0001);
    if (!rows || !totals || totals->size() < 21) return std::nullopt;
    std::vector<std::string> items;
    for (size_t i = 0; i + 2 < rows->size(); i += 3) {
        const std::string& code = (*rows)[i];
        if (code.size() != 2 || code[1] < 'a' || code[1] > 'z') continue;
        char number[8];
        std::snprintf(number, sizeof number, "%02d", code[1] - 'a' + 1);
        items.insert(items.end(), {code.substr(0, 1) + number, (*rows)[i + 1], (*rows)[i + 2]});
    }
    const char* untaxed[] = {"F1", "I1", "N1", "FS1", "IS1", "NS1"};
    for (size_t i = 0; i < 6; ++i) items.insert(items.end(), {untaxed[i], (*totals)[15 + i]});
    return JoinItems(items);
}

// Data queries 12 "0" and 3 "0": the non-fiscal totalisers that have a name, "n|name" each,
// then "n|count|total" each. This printer lists its first two the other way round.
std::vector<std::vector<std::string>> NamedTotalisers(CommandContext& c) {
    std::vector<std::vector<std::string>> named;
    for (int n = 1; n <= 99; ++n) {
        auto entry = NativeFields(c, 0x0902, 0x0001, {std::to_string(n)});
        if (!entry || entry->size() < 3) break;
        if (!Trim((*entry)[0]).empty())
            named.push_back({std::to_string(n), (*entry)[0], (*entry)[2], (*entry)[1]});
    }
    if (named.size() >= 2) std::swap(named[0], named[1]);
    return named;
}
std::optional<std::string> TotaliserNames(CommandContext& c, int, const std::string&) {
    std::vector<std::string> items;
    for (const auto& t : NamedTotalisers(c)) items.insert(items.end(), {t[0], t[1]});
    return JoinItems(items);
}
std::optional<std::string> TotaliserValues(CommandContext& c, int, const std::string&) {
    std::vector<std::string> items;
    for (const auto& t : NamedTotalisers(c)) items.insert(items.end(), {t[0], t[2], t[3]});
    return JoinItems(items);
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
    table.AddDataQuery(11, "0", CouponRates);
    table.AddDataQuery(99, "31", CouponTaxTotals);
    table.AddDataQuery(12, "0", TotaliserNames);
    table.AddDataQuery(3, "0", TotaliserValues);
    table.AddDataQuery(99, "32&*", [](CommandContext& c, int, const std::string& selector) {
        return Item(c, selector.substr(3));
    });
}

}  // namespace emulator
