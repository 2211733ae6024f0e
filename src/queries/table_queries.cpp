#include "queries/table_queries.h"

#include <vector>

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
constexpr int kManagerReportKind = 3;
// 0542 and 0906: the fiscal day, or the open coupon.
constexpr int kDayKind = 1;
constexpr int kOpenCouponKind = 2;
constexpr size_t kTaxRowWidth = 23;
// 18 rate rows and the six summary rows, and a row to spare.
constexpr size_t kTicketTableMax = 532;
// Fields 16..21 of the day's totals: the six summary rows.
constexpr size_t kFirstSummarySlot = 15;
constexpr const char* kSummaryLabels[] = {"F", "I", "N", "FS", "IS", "NS"};

}  // namespace

int TableQueries::ReadTaxRates(int kind, std::vector<core::TaxTotalEntry>& rows) {
    CommandParams params;
    params.variant = kind;
    CommandReply reply;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTaxRates, params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    rows.clear();
    for (size_t i = 0; i + 2 < reply.slots.size() && !reply.slots[i].empty(); i += 3) {
        rows.push_back({reply.slots[i], reply.slots[i + 1], reply.slots[i + 2]});
    }
    return 0;
}

int TableQueries::ReadRatesAndSummary(int kind, std::string& text) {
    std::vector<core::TaxTotalEntry> entries;
    if (ReadTaxRates(kind, entries) != 0) return kResultFailed;
    entries.push_back({});
    text.clear();
    core::FormatTaxTotals(entries, text, 0, 0);
    CommandParams params;
    params.variant = kind;
    CommandReply totals;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTotals, params, totals);
    if (NativeOutcome(r, totals, false) != 0) return kResultFailed;
    for (size_t i = 0; i < std::size(kSummaryLabels); ++i) {
        text +=
            LeftAligned(kSummaryLabels[i], 6) + ZeroPadded(Slot(totals, kFirstSummarySlot + i), 17);
    }
    return 0;
}

int TableQueries::GetVatTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetVatTable");
    std::string text;
    const int r = ReadRatesAndSummary(kDayKind, text);
    // The rate rows read stand in the output even when the totals fail.
    if (r == 0 || !text.empty()) *table = text;
    return r;
}

int TableQueries::GetTicketVatTable(std::string* table, std::string* icmsTax,
                                    std::string* issqnTax) {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetTicketVatTable");
    std::string text;
    if (ReadRatesAndSummary(kOpenCouponKind, text) != 0) return kResultFailed;
    // The tax the coupon carries per tax type: each rate row's total times its rate.
    int64_t icms = 0, issqn = 0;
    for (size_t row = 0; row + kTaxRowWidth <= text.size(); row += kTaxRowWidth) {
        const char type = text[row];
        if (type != 'T' && type != 'S') continue;
        const int64_t total = DecimalValue64(std::string_view(text).substr(row + 6, 17));
        const int64_t rate = DecimalValue64(std::string_view(text).substr(row + 2, 4));
        (type == 'T' ? icms : issqn) += total * rate / 10000;
    }
    if (table != nullptr) *table = text.substr(0, kTicketTableMax);
    if (icmsTax != nullptr) *icmsTax = Format("%017lld", static_cast<long long>(icms));
    if (issqnTax != nullptr) *issqnTax = Format("%017lld", static_cast<long long>(issqn));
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
        const int r = RunNativeCommandUnrecorded(session_, cat::kNativeQueryGroup,
                                                 cat::kNativeTableEntry, params, reply);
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

int TableQueries::GetManagerReportTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "GetManagerReportTable");
    return ReadEntryTable(kManagerReportKind, *table, [](int entry, const CommandReply& reply) {
        return Format("%02d", entry) + LeftAligned(Slot(reply, 0), 15) +
               Format("%04d", static_cast<int>(DecimalValue(Slot(reply, 1))));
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
