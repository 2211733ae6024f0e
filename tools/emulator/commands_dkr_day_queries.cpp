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

// The native command run over the same state.
NativeResult RunNative(CommandContext& context, uint16_t code, uint16_t extension = 0x0000,
                       std::vector<std::string> params = {}) {
    const NativeHandler handler = context.table->NativeHandlerOf(code);
    if (!handler) return NativeResult{kRcInvalidCommand, {}};
    return handler(context, NativeCommand(code, extension, std::move(params)));
}

// The native query's data fields; nothing when the native printer would refuse it.
std::optional<std::vector<std::string>> NativeFields(CommandContext& context, uint16_t code,
                                                     uint16_t extension = 0x0000,
                                                     std::vector<std::string> params = {}) {
    NativeResult result = RunNative(context, code, extension, std::move(params));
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

// The non-fiscal totalisers that have a name, in the native table's order: number, name, the
// day's count and total.
std::vector<std::vector<std::string>> DayTotalisers(CommandContext& c) {
    std::vector<std::vector<std::string>> named;
    for (int n = 1; n <= 99; ++n) {
        auto entry = NativeFields(c, 0x0902, 0x0001, {std::to_string(n)});
        if (!entry || entry->size() < 3) break;
        if (!Trim((*entry)[0]).empty())
            named.push_back({std::to_string(n), (*entry)[0], (*entry)[2], (*entry)[1]});
    }
    return named;
}

// Data queries 12 "0" and 3 "0": "n|name" each, then "n|count|total" each. This printer lists
// its first two the other way round.
std::vector<std::vector<std::string>> NamedTotalisers(CommandContext& c) {
    std::vector<std::vector<std::string>> named = DayTotalisers(c);
    if (named.size() >= 2) std::swap(named[0], named[1]);
    return named;
}

// The closed day's totaliser counts and totals, kept by its reduction ("count:total;..." in the
// table's order), since the native reduction starts them again from zero.
constexpr const char* kClosedDayTotalisers = "closed_day_nonfiscal";
std::string KeepTotalisers(CommandContext& c) {
    std::string kept;
    for (const auto& t : DayTotalisers(c)) kept += (kept.empty() ? "" : ";") + t[2] + ":" + t[3];
    return kept;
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

// Data query 99 "27": the named non-fiscal totalisers in the table's order, five fields each:
// number, the day's count "%04d" (four characters), the day's total, name, and the money's way,
// 'S' out of the drawer (the withdrawal, totaliser 1) or 'E' into it.
std::optional<std::string> TotaliserTable(CommandContext& c, int, const std::string&) {
    std::vector<std::string> items;
    for (const auto& t : DayTotalisers(c)) {
        char count[16];
        std::snprintf(count, sizeof count, "%04lld",
                      static_cast<long long>(ParseDecimal(Trim(t[2]), 9999).value_or(0)));
        items.insert(items.end(), {t[0], count, t[3], t[1], t[0] == "1" ? "S" : "E"});
    }
    return JoinItems(items);
}

// Pair 30&n: reduction n in this printer's sections, from the native journal totals of both tax
// kinds (the open day, CRZ + 1, or the last closed day). Native fields, counted from 1: 1 CRZ,
// 2 COO, 3 CRO, 4 gross, 5..10 F, I, N, FS, IS, NS, 11..19 voids, discounts and increases,
// 20/21 the ICMS/ISSQN sums, 22 non-fiscal, 23 date, 24 time, 25 grand total, then rate pairs.
std::optional<std::string> Reduction(CommandContext& c, const std::string& crz) {
    auto icms = NativeFields(c, 0x090D, 0x0000, {crz});
    auto issqn = NativeFields(c, 0x090D, 0x0001, {crz});
    if (!icms || !issqn || icms->size() < 25 || issqn->size() < 25) return std::nullopt;
    const std::vector<std::string>& f = *icms;
    auto field = [&](size_t n) { return f[n - 1]; };
    const PrinterState& state = c.state;
    auto counter = [&](int n) { return std::to_string(state.Counter(n)); };
    // Sections 1 and 2: identity, the day's first COO, no lists.
    std::vector<std::string> items = {"ECF", "TAVRO", "1",
                                      std::to_string(state.GetInt("day_first_coo")), "0"};
    // Section 3: the named totalisers, the day's or, for the closed day, as its reduction kept
    // them; section 4 empty; section 5 no lists.
    std::vector<std::vector<std::string>> totalisers = DayTotalisers(c);
    const auto number = ParseDecimal(Trim(crz), 9999);
    if (!number || static_cast<int64_t>(*number) != state.Counter(2) + 1) {
        const std::vector<std::string> kept = Split(state.Get(kClosedDayTotalisers), ';');
        for (size_t i = 0; i < totalisers.size(); ++i) {
            const std::vector<std::string> v =
                i < kept.size() ? Split(kept[i], ':') : std::vector<std::string>();
            totalisers[i][2] = v.size() == 2 ? v[0] : "0";
            totalisers[i][3] = v.size() == 2 ? v[1] : "0";
        }
    }
    items.push_back(std::to_string(totalisers.size()));
    for (const auto& t : totalisers) items.push_back(t[1]);
    for (const auto& t : totalisers) items.insert(items.end(), {t[2], t[3]});
    items.insert(items.end(), {field(22), "0", "0", "0"});
    // Section 6: the 26 values by their numbers; those this printer does not keep are 0.
    std::vector<std::string> values(27, "0");
    const std::pair<size_t, size_t> kept[] = {{1, 2},   {3, 3},   {4, 1},   {13, 25}, {14, 4},
                                              {15, 11}, {16, 14}, {18, 12}, {19, 15}, {21, 17},
                                              {22, 18}, {23, 19}, {24, 16}, {25, 13}};
    for (const auto& [value, native] : kept) values[value] = field(native);
    // The counters as the reduction prints them: GNF, CCF, CFD, CDC, GRG, cancelled coupons.
    const std::pair<size_t, int> counters[] = {{2, 4}, {5, 8}, {6, 10}, {7, 5}, {8, 7}, {10, 9}};
    for (const auto& [value, n] : counters) values[value] = counter(n);
    items.insert(items.end(), values.begin() + 1, values.end());
    // Sections 7 and 8: the ICMS and the ISSQN rates, "T1800" codes, then totals.
    for (const auto& [kind, source, closing] :
         {std::tuple{'T', &*icms, field(20)}, std::tuple{'S', &*issqn, field(21)}}) {
        std::vector<std::string> codes, totals;
        for (size_t i = 25; i + 1 < source->size(); i += 2) {
            codes.push_back(std::string(1, kind) + (*source)[i]);
            totals.push_back((*source)[i + 1]);
        }
        items.push_back(std::to_string(codes.size()));
        items.insert(items.end(), codes.begin(), codes.end());
        items.insert(items.end(), totals.begin(), totals.end());
        items.push_back(closing);
    }
    items.push_back(field(23));  // section 9
    items.insert(items.end(), {"3", "F1", "I1", "N1", field(5), field(6), field(7)});
    items.insert(items.end(), {"3", "FS1", "IS1", "NS1", field(8), field(9), field(10)});
    items.insert(items.end(), {counter(13), "0", "0", "0", "0"});  // 12: not issued first
    items.insert(items.end(), {field(23), field(24), "N"});
    return JoinItems(items);
}

}  // namespace

DkrResult KeepingClosedDayTotalisers(CommandContext& c,
                                     const std::function<DkrResult()>& reduction) {
    const std::string totalisers = KeepTotalisers(c);
    DkrResult result = reduction();
    if (result.status.errorClass == 0) c.state.Set(kClosedDayTotalisers, totalisers);
    return result;
}

void RegisterDkrDayQueryCommands(CommandTable& table) {
    table.AddDataQuery(99, "09", Native(0x0908));
    // dkr_day_open_kept 0: a printer that does not keep the day's opening answers its date and
    // time empty; the host then reads them from the day's first document.
    table.AddDataQuery(99, "21", [](CommandContext& c, int, const std::string&) {
        auto fields = NativeFields(c, 0x080A);
        if (!fields) return std::optional<std::string>();
        if (c.state.GetInt("dkr_day_open_kept", 1) == 0 && fields->size() >= 2) {
            (*fields)[0].clear();
            (*fields)[1].clear();
        }
        return std::optional<std::string>(JoinItems(*fields));
    });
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
    table.AddDataQuery(99, "27", TotaliserTable);
    table.AddDataQuery(99, "30&*", [](CommandContext& c, int, const std::string& selector) {
        return Reduction(c, selector.substr(3));
    });
    // The last reduction: its CRZ after a two-character prefix.
    table.AddDataQuery(1, "04", [](CommandContext& c, int, const std::string&) {
        char text[16];
        std::snprintf(text, sizeof text, "RZ%04lld", static_cast<long long>(c.state.Counter(2)));
        return std::optional<std::string>(JoinItems({text}));
    });
    table.AddDataQuery(99, "32&*", [](CommandContext& c, int, const std::string& selector) {
        return Item(c, selector.substr(3));
    });
}

}  // namespace emulator
