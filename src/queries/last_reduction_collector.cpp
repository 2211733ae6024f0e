#include "queries/last_reduction_collector.h"

#include <algorithm>

#include "queries/query_support.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"

namespace queries {

namespace {

using Record = session::LastReductionRecord;

constexpr size_t kCounterWidth = Record::kCounterWidth;
// Tax table rows.
constexpr size_t kTaxRowWidth = 23;
constexpr size_t kTaxRateAt = 2;
constexpr size_t kTaxTotalAt = 6;
constexpr int kFixedTaxRows = 6;
// Non-fiscal totaliser rows.
constexpr size_t kNonFiscalRowWidth = 34;
constexpr size_t kNonFiscalNameAt = 2;
constexpr size_t kNonFiscalTotalAt = 17;
constexpr size_t kNonFiscalCountAt = 30;
// Fiscal-day data: the first date, then its first six-digit counter after two dates and times.
constexpr size_t kJournalFirstCounterAt = 28;

std::string Cut(const std::string& text, size_t at, size_t width) {
    return at < text.size() ? text.substr(at, width) : std::string();
}

// Counter n (from 1) of the counters text.
std::string Counter(const std::string& counters, size_t n) {
    return Cut(counters, (n - 1) * kCounterWidth, kCounterWidth);
}

// A six-digit counter after 999999 starts again from 0.
std::string NextCounter(const std::string& counters, size_t n) {
    return Format("%06ld", (DecimalValue(Counter(counters, n)) + 1) % 1000000);
}

// Three "%017d" totals into the record's group.
void TakeThree(const std::string& text, std::array<std::string, 3>& group) {
    for (size_t i = 0; i < group.size(); ++i)
        group[i] = Cut(text, i * Record::kTotalWidth, Record::kTotalWidth);
}

}  // namespace

void LastReductionCollector::TakeTaxTable(const std::string& table, Record& record) {
    size_t rows = 0;
    for (size_t at = 0; at + kTaxRowWidth <= table.size() && rows < Record::kTaxRows;
         at += kTaxRowWidth) {
        // The code field is two characters; its kind letter is the first that is not a blank.
        const size_t letterAt = table[at] == ' ' ? at + 1 : at;
        const char kind = table[letterAt];
        Record::TaxRow& row = record.taxRows[rows];
        if (kind == 'T' || kind == 'S') {
            row.code = kind + table.substr(at + kTaxRateAt, 4);
        } else if (kind == 'F' || kind == 'I' || kind == 'N') {
            row.code = LeftAligned(table.substr(letterAt, 2), Record::kTaxCodeWidth);
            if (row.code[1] != 'S') row.code[1] = ' ';
        } else {
            continue;
        }
        row.total = table.substr(at + kTaxTotalAt, Record::kTotalWidth);
        ++rows;
    }
    record.rateRows = std::max(0, static_cast<int>(rows) - kFixedTaxRows);
}

void LastReductionCollector::TakeNonFiscalTable(const std::string& table, Record& record) {
    for (size_t n = 0; n < Record::kNonFiscalRows; ++n) {
        Record::NonFiscalRow& row = record.nonFiscalRows[n];
        row = {};
        const size_t at = n * kNonFiscalRowWidth;
        if (at + kNonFiscalRowWidth > table.size() || table[at + kNonFiscalNameAt] == ' ') continue;
        row.present = true;
        row.name = table.substr(at + kNonFiscalNameAt, Record::kNameWidth);
        row.total = table.substr(at + kNonFiscalTotalAt, Record::kAmountWidth);
        row.count = table.substr(at + kNonFiscalCountAt, Record::kCountWidth);
    }
}

int LastReductionCollector::CollectLastReductionData(Record& record) {
    record = {};
    if (!session_.ResolvePrinterFolder()) {
        session_.Log("CollectLastReductionData: pasta da impressora indisponivel");
        return kResultFailed;
    }
    StatusQueries status(session_);
    std::string counters;
    if (int r = status.GetCounters(&counters); r != 0) return r;
    record.cro = Counter(counters, 3);
    record.gnf = Counter(counters, 4);
    record.cdc = Counter(counters, 5);
    record.cancelledNonFiscal = Counter(counters, 6);
    record.grg = Counter(counters, 7);
    record.ccf = Counter(counters, 8);
    record.cancelledCoupons = Counter(counters, 9);
    record.cfd = Counter(counters, 10);
    record.notIssued = Counter(counters, 13);
    // The reduction about to run takes the next COO and the next CRZ.
    record.coo = NextCounter(counters, 1);
    record.crz = NextCounter(counters, 2);

    TableQueries tables(session_);
    std::string table;
    if (int r = tables.GetVatTable(&table); r != 0) return r;
    TakeTaxTable(table, record);
    if (int r = tables.GetNonFiscalTotalizerTable(&table); r != 0) return r;
    TakeNonFiscalTable(table, record);

    TotalsQueries totals(session_);
    std::string three;
    if (int r = totals.GetVoidTotals(&three); r != 0) return r;
    TakeThree(three, record.cancellations);
    if (int r = totals.GetDiscountTotals(&three); r != 0) return r;
    TakeThree(three, record.discounts);
    if (int r = totals.GetIncreaseTotals(&three); r != 0) return r;
    TakeThree(three, record.increases);

    std::string journal;
    if (int r = status.GetJournalData(&journal); r != 0) return r;
    record.movementDate = Cut(journal, 0, Record::kDateWidth);
    record.firstCounter = Cut(journal, kJournalFirstCounterAt, kCounterWidth);

    const core::InterfaceConfig& c = session_.config;
    if ((c.CAT52 || c.PAFECF || c.SINTEGRA || c.RJ_SSER_16) && session_.reports.journalReduction)
        session_.reports.journalReduction(record);
    return 0;
}

int LastReductionCollector::CompleteLastReductionData(Record& record, int flag) {
    if (flag != 0) return 0;
    std::string date, time, grandTotal;
    if (int r = StatusQueries(session_).GetLastDocumentDateTime(&date, &time); r != 0) return r;
    if (int r = TotalsQueries(session_).GetGrandTotal(&grandTotal); r != 0) return r;
    // YYYYMMDD into DDMMYYYY.
    record.date = Cut(date, 6, 2) + Cut(date, 4, 2) + Cut(date, 0, 4);
    record.time = Cut(time, 0, Record::kTimeWidth);
    record.grandTotal = Cut(grandTotal, 0, Record::kGrandTotalWidth);
    return 0;
}

}  // namespace queries
