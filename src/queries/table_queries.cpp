#include "queries/table_queries.h"

#include <vector>

#include "core/code_page.h"
#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

constexpr int kEntries = 20;
constexpr int kPaymentKind = 1;
constexpr int kNonFiscalKind = 2;
// Fields 16..21 of the day's totals: the six summary rows.
constexpr size_t kFirstSummarySlot = 15;
constexpr const char* kSummaryLabels[] = {"F", "I", "N", "FS", "IS", "NS"};

std::string FromPrinterCodePage(std::string text) {
    core::CodePageTable back;
    back.SetKinds(core::CodePageTable::kPrinterCp850, core::CodePageTable::kHostAnsi);
    back.Translate(text);
    return text;
}

}  // namespace

int TableQueries::GetVatTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetVatTable");
    CommandParams params;
    params.variant = 1;
    CommandReply rates;
    int r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTaxRates, params, rates);
    if (NativeOutcome(r, rates, false) != 0) return kResultFailed;
    std::vector<core::TaxTotalEntry> entries;
    for (size_t i = 0; i + 2 < rates.slots.size() && !rates.slots[i].empty(); i += 3) {
        entries.push_back({rates.slots[i], rates.slots[i + 1], rates.slots[i + 2]});
    }
    entries.push_back({});
    std::string text;
    core::FormatTaxTotals(entries, text, 0, 0);
    // The rows read so far stand in the output even when the totals fail.
    *table = text;

    CommandReply totals;
    r = RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTotals, params, totals);
    if (NativeOutcome(r, totals, false) != 0) return kResultFailed;
    for (size_t i = 0; i < std::size(kSummaryLabels); ++i) {
        text +=
            LeftAligned(kSummaryLabels[i], 6) + ZeroPadded(Slot(totals, kFirstSummarySlot + i), 17);
    }
    *table = text;
    return 0;
}

template <class Row>
int TableQueries::ReadEntryTable(int kind, std::string& out, Row row) {
    std::string text;
    for (int entry = 1; entry <= kEntries; ++entry) {
        CommandParams params;
        params.variant = kind;
        params.text = {std::to_string(entry)};
        CommandReply reply;
        printerlink::PrinterCommand& command = session_.command;
        command.SetGroup(cat::kNativeQueryGroup);
        command.SetIndex(cat::kNativeTableEntry);
        command.SetParams(&params);
        command.SetReply(&reply);
        const int r = command.Execute();
        if (entry == 1) {
            session_.SetLastResult(r, reply.printerStatus, reply.fiscalStatus, reply.returnCode);
            if (r != 0 || reply.returnCode != 0) return kResultFailed;
        } else if (r != 0) {
            out = text;  // the rows so far, untranslated
            return kResultFailed;
        } else if (reply.returnCode != 0) {
            continue;  // a refused entry has no row
        }
        text += row(entry, reply);
    }
    out = FromPrinterCodePage(text);
    return 0;
}

int TableQueries::GetPaymentTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetPaymentTable");
    return ReadEntryTable(kPaymentKind, *table, [](int entry, const CommandReply& reply) {
        const std::string& flag = Slot(reply, 3);
        return Format("%02d", entry) + LeftAligned(Slot(reply, 0), 15) +
               ZeroPadded(Slot(reply, 1), 13) + ZeroPadded(Slot(reply, 2), 13) +
               (!flag.empty() && flag[0] == '0' ? 'N' : 'S');
    });
}

int TableQueries::GetNonFiscalTotalizerTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetNonFiscalTotalizerTable");
    return ReadEntryTable(kNonFiscalKind, *table, [](int entry, const CommandReply& reply) {
        return Format("%02d", entry) + LeftAligned(Slot(reply, 0), 15) +
               ZeroPadded(Slot(reply, 1), 13) +
               Format("%04d", static_cast<int>(DecimalValue(Slot(reply, 2))));
    });
}

int TableQueries::GetVatTableCached(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    std::string& cache = session_.caches.vatTable;
    if (cache.empty() || cache[0] == '#') {
        cache.clear();
        const int r = GetVatTable(&cache);
        if (r != 0) {
            cache = "#";
            return r == kResultPrintingError ? r : kResultFailed;
        }
    }
    *table = cache;
    return 0;
}

int TableQueries::GetPaymentTableCached(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    std::string& cache = session_.caches.paymentTable;
    if (cache.empty() || cache[0] == '#') {
        std::string fresh;
        if (GetPaymentTable(&fresh) != 0) return kResultFailed;
        cache = fresh;
    }
    *table = cache;
    return 0;
}

int TableQueries::GetNonFiscalTotalizerTableCached(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    std::string& cache = session_.caches.nonFiscalTotalizerTable;
    if (cache.empty() || cache[0] == '#') {
        std::string fresh;
        if (GetNonFiscalTotalizerTable(&fresh) != 0) return kResultFailed;
        cache = fresh;
    }
    *table = cache;
    return 0;
}

}  // namespace queries
