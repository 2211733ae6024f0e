#pragma once
// The last-reduction record gathered from the printer: its counters, tax table, non-fiscal
// totalisers, cancellation, discount and increase totals and the fiscal day's data just before
// the reduction Z, then the reduction's own date, time and grand total right after it.

#include <string>

#include "session/interface_core.h"
#include "session/last_reduction_record.h"

namespace queries {

class LastReductionCollector {
public:
    explicit LastReductionCollector(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::CollectLastReductionData: fills the record (emptied first); the first query
    // that fails ends the collection with its result, the fields filled so far staying. With a
    // fiscal-file programme on, the filled record goes to the sales journal's seam.
    int CollectLastReductionData(session::LastReductionRecord& record);
    // InterfaceCore::CompleteLastReductionData: with flag 0 the reduction's date (DDMMYYYY of the
    // last document), time and grand total; any other flag leaves the record as it is. A failed
    // query returns its result.
    int CompleteLastReductionData(session::LastReductionRecord& record, int flag);

    // The record's tax rows from the tax-table text (rows of 23 characters: two-character code,
    // four rate digits, 17-digit total; the six fixed rows F, I, N, FS, IS, NS last).
    static void TakeTaxTable(const std::string& table, session::LastReductionRecord& record);
    // The record's non-fiscal rows from the totaliser table (rows of 34 characters: number,
    // name 15, total 13, count 4).
    static void TakeNonFiscalTable(const std::string& table, session::LastReductionRecord& record);

private:
    session::InterfaceCore& session_;
};

}  // namespace queries
