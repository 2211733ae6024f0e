#include "queries/table_queries.h"

#include <cstdint>
#include <string_view>
#include <utility>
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
constexpr size_t kTaxCodeWidth = 2;
constexpr size_t kTaxRateWidth = 4;
constexpr size_t kTaxTotalWidth = 17;
constexpr size_t kTaxTotalOffset = kTaxCodeWidth + kTaxRateWidth;
constexpr size_t kSummaryLabelWidth = 6;
// The most rate rows a tax table has in either command set; a caller's buffer holds no more.
constexpr size_t kMaxRateRows = 18;
// The coupon's table as the caller's buffer takes it.
constexpr size_t kTicketTableMax = 532;
constexpr int64_t kRateScale = 10000;  // rates in hundredths of a percent
// Fields 16..21 of the day's totals: the six summary rows.
constexpr size_t kFirstSummarySlot = 15;
constexpr const char* kSummaryLabels[] = {"F", "I", "N", "FS", "IS", "NS"};
// The widths of the entry tables' fields.
constexpr size_t kEntryNameWidth = 15;
constexpr size_t kEntryAmountWidth = 13;
constexpr size_t kEntryCountWidth = 4;

// A rate row: code "%2.2s", rate "%04d", total in 17 digits. False, with out unchanged, when the
// rate or the total does not fit its width: a longer row would shift every row after it.
bool AppendTaxRow(std::string& out, const core::TaxTotalEntry& entry) {
    const int64_t rate = DecimalValue64(entry.rate);
    if (rate < 0 || rate >= kRateScale) return false;
    std::string row =
        RightAligned(entry.code, kTaxCodeWidth) + Format("%04d", static_cast<int>(rate));
    if (!AppendMoney(row, entry.value, kTaxTotalWidth)) return false;
    out += row;
    return true;
}

// Adds a row's tax, total times rate in hundredths of a percent, cut to whole cents. The product
// of a 17-digit total and a 4-digit rate does not fit 64 bits while the tax does, so the total is
// split at the scale. False when the sum overflows.
bool AddTax(int64_t& sum, int64_t total, int64_t rate) {
    const int64_t tax = total / kRateScale * rate + total % kRateScale * rate / kRateScale;
    return !__builtin_add_overflow(sum, tax, &sum);
}

// "%017lld" of a tax sum into out; false when the sum overflowed or needs more digits.
bool TaxSumText(bool fits, int64_t sum, std::string& out) {
    std::string text;
    if (!fits || !AppendMoney(text, std::to_string(sum), kTaxTotalWidth)) return false;
    out = text;
    return true;
}

// A rate row of the second set's tables (number, type, rate as "18.00", ...) from field i: the
// type and the position's letter ("Ta"), and the rate in four digits. false when a row wider than
// its column would shift every row after it, or the position is not a letter's.
bool DkrEcfRateRow(const std::vector<std::string>& fields, size_t i, std::string& code,
                   std::string& rate) {
    std::string digits = fields[i + 2];
    std::erase(digits, '.');
    const long number = DecimalValue(fields[i]);
    const long rateValue = DecimalValue(digits);
    if (fields[i + 1].size() != 1 || number < 1 || number > 26 || rateValue < 0 ||
        rateValue >= kRateScale)
        return false;
    code = fields[i + 1] + static_cast<char>(96 + number);
    rate = Format("%04ld", rateValue);
    return true;
}

}  // namespace

int TableQueries::ReadTaxRates(int kind, std::vector<core::TaxTotalEntry>& rows) {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfBranchMissing(session_, "ReadTaxRates");
    CommandParams params;
    params.variant = kind;
    CommandReply reply;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTaxRates, params, reply);
    if (NativeOutcome(r, reply, false) != 0) return kResultFailed;
    std::vector<core::TaxTotalEntry> read;
    std::string row;
    for (size_t i = 0; i + 2 < reply.slots.size() && !reply.slots[i].empty(); i += 3) {
        read.push_back({reply.slots[i], reply.slots[i + 1], reply.slots[i + 2]});
        if (read.size() > kMaxRateRows || !AppendTaxRow(row, read.back()))
            return ReplyOutOfShape(session_, "ReadTaxRates");
    }
    rows = std::move(read);
    return 0;
}

int TableQueries::ReadRatesAndSummary(int kind, std::string& text) {
    text.clear();
    std::vector<core::TaxTotalEntry> entries;
    if (ReadTaxRates(kind, entries) != 0) return kResultFailed;
    std::string rows;
    for (const core::TaxTotalEntry& entry : entries) AppendTaxRow(rows, entry);
    CommandParams params;
    params.variant = kind;
    CommandReply totals;
    const int r =
        RunNativeCommand(session_, cat::kNativeQueryGroup, cat::kNativeTotals, params, totals);
    if (NativeOutcome(r, totals, false) != 0) {
        text = rows;  // the rate rows stand when only the totals failed
        return kResultFailed;
    }
    for (size_t i = 0; i < std::size(kSummaryLabels); ++i) {
        rows += LeftAligned(kSummaryLabels[i], kSummaryLabelWidth);
        if (!AppendMoney(rows, Slot(totals, kFirstSummarySlot + i), kTaxTotalWidth))
            return ReplyOutOfShape(session_, "ReadRatesAndSummary");
    }
    text = rows;
    return 0;
}

int TableQueries::GetVatTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfReadVatTable(*table);
    std::string text;
    const int r = ReadRatesAndSummary(kDayKind, text);
    // The rate rows read stand in the output even when the totals fail.
    if (r == 0 || !text.empty()) *table = text;
    return r;
}

int TableQueries::GetTicketVatTable(std::string* table, std::string* icmsTax,
                                    std::string* issqnTax) {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfReadTicketVatTable(table, icmsTax, issqnTax);
    std::string text;
    if (ReadRatesAndSummary(kOpenCouponKind, text) != 0) return kResultFailed;
    // The tax the coupon carries per tax type: each rate row's total times its rate.
    int64_t icms = 0, issqn = 0;
    bool icmsFits = true, issqnFits = true;
    for (size_t row = 0; row + kTaxRowWidth <= text.size(); row += kTaxRowWidth) {
        const char type = text[row];
        if (type != 'T' && type != 'S') continue;
        const std::string_view view(text);
        const int64_t total = DecimalValue64(view.substr(row + kTaxTotalOffset, kTaxTotalWidth));
        const int64_t rate = DecimalValue64(view.substr(row + kTaxCodeWidth, kTaxRateWidth));
        if (type == 'T')
            icmsFits = icmsFits && AddTax(icms, total, rate);
        else
            issqnFits = issqnFits && AddTax(issqn, total, rate);
    }
    // Nothing is written unless every output asked for fits.
    std::string icmsText, issqnText;
    if ((table != nullptr && text.size() > kTicketTableMax) ||
        (icmsTax != nullptr && !TaxSumText(icmsFits, icms, icmsText)) ||
        (issqnTax != nullptr && !TaxSumText(issqnFits, issqn, issqnText)))
        return ReplyOutOfShape(session_, "GetTicketVatTable");
    if (table != nullptr) *table = text;
    if (icmsTax != nullptr) *icmsTax = icmsText;
    if (issqnTax != nullptr) *issqnTax = issqnText;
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
        // A value wider than its field would shift every later row: the table is not answered.
        std::string line = Format("%02d", entry) + LeftAligned(Slot(reply, 0), kEntryNameWidth);
        if (!row(reply, line)) return ReplyOutOfShape(session_, "ReadEntryTable");
        text += line;
    }
    out = FromPrinterCodePage(text);
    return 0;
}

int TableQueries::GetPaymentTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfReadPaymentTable(*table);
    return ReadEntryTable(kPaymentKind, *table, [](const CommandReply& reply, std::string& line) {
        const std::string& flag = Slot(reply, 3);
        if (!AppendMoney(line, Slot(reply, 1), kEntryAmountWidth) ||
            !AppendMoney(line, Slot(reply, 2), kEntryAmountWidth))
            return false;
        line += !flag.empty() && flag[0] == '0' ? 'N' : 'S';
        return true;
    });
}

int TableQueries::DkrEcfReadVatTable(std::string& out) {
    constexpr size_t kFieldsPerRate = 4;  // number, type, rate, total
    constexpr size_t kSummaryRows = std::size(kSummaryLabels);
    std::string text, answer;
    // A failed rate query leaves the rate rows blank; the summary still follows.
    if (session_.connection.DkrEcfGetData(5, "0", answer) == 0) {
        const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
        if (fields.size() % kFieldsPerRate != 0) return ReplyOutOfShape(session_, "GetVatTable");
        for (size_t i = 0; i < fields.size() && text.size() < kMaxRateRows * kTaxRowWidth;
             i += kFieldsPerRate) {
            std::string code, rate;
            if (!DkrEcfRateRow(fields, i, code, rate))
                return ReplyOutOfShape(session_, "GetVatTable");
            text += code + rate +
                    Format("%017ld",
                           static_cast<long>(static_cast<int32_t>(DecimalValue(fields[i + 3]))));
        }
    }
    while (text.size() < kMaxRateRows * kTaxRowWidth) text += Format("      %017ld", 0L);
    out = text;
    if (const int r = session_.connection.DkrEcfGetData(6, "01", answer); r != 0) return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    if (fields.size() % 2 != 0) return ReplyOutOfShape(session_, "GetVatTable");
    for (size_t i = 0; i + 1 < fields.size() && i / 2 < kSummaryRows; i += 2) {
        // "F1" gives "F", "FS1" gives "FS": the label without the rate's position.
        std::string label = fields[i].substr(0, 2);
        if (fields[i].size() == 2) label[1] = ' ';
        text +=
            LeftAligned(label, kSummaryLabelWidth) +
            Format("%017ld", static_cast<long>(static_cast<int32_t>(DecimalValue(fields[i + 1]))));
    }
    out = text;
    return 0;
}

int TableQueries::DkrEcfReadPaymentTable(std::string& out) {
    constexpr size_t kFieldsPerMethod = 5;  // number, description, two amounts, flag
    std::string answer;
    if (const int r = session_.connection.DkrEcfGetData(99, "36", answer); r != 0) return r;
    const std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    // A method short of a field would move every later field into the wrong column.
    if (fields.size() % kFieldsPerMethod != 0) return ReplyOutOfShape(session_, "GetPaymentTable");
    std::string text;
    int row = 0;
    for (size_t i = 0; i < fields.size() && row < kEntries; i += kFieldsPerMethod, ++row) {
        const long number = DecimalValue(fields[i]);
        if (number < 0 || number > 99) return ReplyOutOfShape(session_, "GetPaymentTable");
        text += Format("%02ld", number) + LeftAligned(fields[i + 1], kEntryNameWidth);
        for (size_t amount : {i + 2, i + 3})
            text += Format("%013ld",
                           static_cast<long>(static_cast<int32_t>(DecimalValue(fields[amount]))));
        text += DecimalValue(fields[i + 4]) == 0 ? 'N' : 'S';
    }
    while (row < kEntries) text += Format("%02d               00000000000000000000000000N", ++row);
    out = text;
    return 0;
}

int TableQueries::DkrEcfReadManagerReportTable(std::string& out) {
    constexpr size_t kMaxReports = 30;
    std::string names, counts;
    if (const int r = session_.connection.DkrEcfGetData(13, "0", names); r != 0) return r;
    if (const int r = session_.connection.DkrEcfGetData(2, "0", counts); r != 0) return r;
    const std::vector<std::string> nameFields = core::SplitSkippingEmpty(names);
    const std::vector<std::string> countFields = core::SplitSkippingEmpty(counts);
    // A report short of a field would move every later one into the wrong column.
    if (nameFields.size() % 2 != 0 || countFields.size() % 2 != 0)
        return ReplyOutOfShape(session_, "GetManagerReportTable");
    const size_t reports = std::min(nameFields.size() / 2, kMaxReports);
    std::string text;
    int row = 0;
    for (size_t i = 0; i < reports && row < kEntries; ++i, ++row) {
        const long number = DecimalValue(nameFields[2 * i]);
        const long count =
            2 * i + 1 < countFields.size() ? DecimalValue(countFields[2 * i + 1]) : 0;
        if (number < 0 || number > 99 || count < 0 || count > 9999)
            return ReplyOutOfShape(session_, "GetManagerReportTable");
        text += Format("%02ld", number) + LeftAligned(nameFields[2 * i + 1], kEntryNameWidth) +
                Format("%04ld", count);
    }
    while (row < kEntries) text += Format("%02d               0000", ++row);
    out = text;
    return 0;
}

int TableQueries::DkrEcfReadTicketVatTable(std::string* table, std::string* icmsTotal,
                                           std::string* issqnTotal) {
    constexpr size_t kFieldsPerRate = 3;  // number, type, rate
    constexpr size_t kMaxEntries = 60;
    struct Entry {
        std::string code, rate;
        long total = 0;
        bool totalGiven = false;
    };
    std::vector<Entry> entries;
    std::string answer;
    if (const int r = session_.connection.DkrEcfGetData(11, "0", answer); r != 0) return r;
    std::vector<std::string> fields = core::SplitSkippingEmpty(answer);
    if (fields.size() % kFieldsPerRate != 0) return ReplyOutOfShape(session_, "GetTicketVatTable");
    for (size_t i = 0; i < fields.size() && entries.size() < kMaxEntries; i += kFieldsPerRate) {
        std::string code, rate;
        if (!DkrEcfRateRow(fields, i, code, rate))
            return ReplyOutOfShape(session_, "GetTicketVatTable");
        entries.push_back({code, rate});
    }

    if (const int r = session_.connection.DkrEcfGetData(99, "31", answer); r != 0) return r;
    fields = core::SplitSkippingEmpty(answer);
    // The coupon's totals by tax code: F, I and N (and their ISSQN forms FS, IS, NS) with their
    // total; a rate's code (type and position, "T01") with its rate and total.
    // Summed in 64 bits: a long is 32 bits on some systems and many 32-bit totals overflow it.
    int64_t sums[6] = {};  // F, I, N, FS, IS, NS
    int64_t icms = 0, issqn = 0;
    size_t rateCodes = 0;
    for (size_t i = 0; i < fields.size() && rateCodes < kMaxRateRows;) {
        const std::string& code = fields[i];
        const size_t untaxed = std::string_view("FIN").find(code[0]);
        const size_t width = untaxed != std::string_view::npos ? 2 : 3;
        if (code.size() > 3 || i + width > fields.size())
            return ReplyOutOfShape(session_, "GetTicketVatTable");
        const long total = static_cast<int32_t>(DecimalValue(fields[i + width - 1]));
        i += width;
        if (untaxed != std::string_view::npos) {
            sums[untaxed + (code.size() > 1 && code[1] == 'S' ? 3 : 0)] += total;
            continue;
        }
        ++rateCodes;
        if (code[0] == 'T') icms += total;
        if (code[0] == 'S') issqn += total;
        const long position = DecimalValue(std::string_view(code).substr(1));
        if (position < 1 || position > 26) return ReplyOutOfShape(session_, "GetTicketVatTable");
        const std::string wanted = code.substr(0, 1) + static_cast<char>(96 + position);
        for (Entry& e : entries) {
            if (e.code != wanted || e.totalGiven) continue;
            e.total = total;
            e.totalGiven = true;
            break;
        }
    }
    std::string text;
    for (size_t i = 0; i < entries.size() && i < kMaxRateRows; ++i)
        text += entries[i].code + entries[i].rate + Format("%017ld", entries[i].total);
    for (size_t i = 0; i < std::size(kSummaryLabels); ++i)
        text += LeftAligned(kSummaryLabels[i], kSummaryLabelWidth) +
                Format("%017lld", static_cast<long long>(sums[i]));
    if (table != nullptr) *table = text;
    if (icmsTotal != nullptr) *icmsTotal = Format("%017lld", static_cast<long long>(icms));
    if (issqnTotal != nullptr) *issqnTotal = Format("%017lld", static_cast<long long>(issqn));
    return 0;
}

int TableQueries::DkrEcfReadNonFiscalTable(std::string& out) {
    constexpr size_t kMaxTotalizers = 30;
    struct Entry {
        long number = 0;
        std::string name;
        long count = 0, total = 0;
    };
    std::string names, values;
    if (const int r = session_.connection.DkrEcfGetData(12, "0", names); r != 0) return r;
    if (const int r = session_.connection.DkrEcfGetData(3, "0", values); r != 0) return r;
    const std::vector<std::string> nameFields = core::SplitSkippingEmpty(names);
    const std::vector<std::string> valueFields = core::SplitSkippingEmpty(values);
    // A totaliser short of a field would move every later one into the wrong column.
    if (nameFields.size() % 2 != 0 || valueFields.size() % 3 != 0)
        return ReplyOutOfShape(session_, "GetNonFiscalTotalizerTable");
    std::vector<Entry> entries;
    for (size_t i = 0; i + 1 < nameFields.size() && entries.size() < kMaxTotalizers; i += 2)
        entries.push_back({DecimalValue(nameFields[i]), LeftAligned(nameFields[i + 1], 15)});
    for (size_t i = 0, n = 0; i + 2 < valueFields.size() && n < kMaxTotalizers; i += 3, ++n) {
        if (n >= entries.size()) entries.push_back({0, std::string(15, ' ')});
        entries[n].number = DecimalValue(valueFields[i]);
        entries[n].count = DecimalValue(valueFields[i + 1]);
        entries[n].total = DecimalValue(valueFields[i + 2]);
    }
    // The printer lists its two fixed totalisers the other way round from the first set's table.
    if (entries.size() >= 2) std::swap(entries[0], entries[1]);
    std::string text;
    int row = 0;
    for (size_t i = 0; i < entries.size() && row < kEntries; ++i) {
        const Entry& e = entries[i];
        ++row;
        const long number = i < 2 ? row : e.number;
        // A value wider than its column would shift every row after it.
        if (number < 0 || number > 99 || e.count < 0 || e.count > 9999)
            return ReplyOutOfShape(session_, "GetNonFiscalTotalizerTable");
        text += Format("%02ld", number) + e.name + Format("%013ld%04ld", e.total, e.count);
    }
    while (row < kEntries) text += Format("%02d               00000000000000000", ++row);
    out = text;
    return 0;
}

int TableQueries::GetNonFiscalTotalizerTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfReadNonFiscalTable(*table);
    return ReadEntryTable(kNonFiscalKind, *table, [](const CommandReply& reply, std::string& line) {
        return AppendMoney(line, Slot(reply, 1), kEntryAmountWidth) &&
               AppendMoney(line, Slot(reply, 2), kEntryCountWidth);
    });
}

int TableQueries::GetManagerReportTable(std::string* table) {
    if (RequireOutputs(session_, {table}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol()) return DkrEcfReadManagerReportTable(*table);
    return ReadEntryTable(kManagerReportKind, *table,
                          [](const CommandReply& reply, std::string& line) {
                              return AppendMoney(line, Slot(reply, 1), kEntryCountWidth);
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
