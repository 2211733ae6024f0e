#pragma once
// The printer's tables (tax rates with their totals, payment methods, non-fiscal totalisers),
// each as one text of fixed-width rows, and their cached copies for the document operations.
// Outputs as in status_queries.h.

#include <string>
#include <vector>

#include "core/text_helpers.h"
#include "session/interface_core.h"

namespace queries {

class TableQueries {
public:
    explicit TableQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetVatTable: rate rows of 23 characters (code, "%04d" rate, total in 17
    // digits), then the six summary rows F, I, N, FS, IS, NS. Every row keeps its width: a value
    // that does not fit gives 1 and leaves the output alone.
    int GetVatTable(std::string* table);
    // InterfaceCore::GetTicketVatTable: the same table for the open coupon (at most 532
    // characters), and the tax the coupon carries for ICMS and for ISSQN ("%017lld" each: every
    // rate row's total times its rate). Each output is written only when given, and none when one
    // asked for does not fit (a longer table, a sum beyond 17 digits or 64 bits): then 1.
    int GetTicketVatTable(std::string* table, std::string* icmsTax, std::string* issqnTax);
    // The rows of 0542 of the kind (1 the day, 2 the open coupon): code, rate, total. A reply
    // whose rate or total does not fit its row, or with more rows than a table has, is a failure.
    int ReadTaxRates(int kind, std::vector<core::TaxTotalEntry>& rows);
    // InterfaceCore::GetPaymentTable: up to 20 rows of 44 characters. The entry tables keep their
    // widths as the tax table does.
    int GetPaymentTable(std::string* table);
    // InterfaceCore::GetNonFiscalTotalizerTable: up to 20 rows of 34 characters.
    int GetNonFiscalTotalizerTable(std::string* table);

    // InterfaceCore::GetManagerReportTable: up to 20 rows of 21 characters.
    int GetManagerReportTable(std::string* table);

    // The cached copies, read from the printer while stale. The VAT form lets 28 through.
    int GetVatTableCached(std::string* table);
    int GetPaymentTableCached(std::string* table);
    int GetNonFiscalTotalizerTableCached(std::string* table);

private:
    // The rate rows of 0542 and the six summary rows of 0906, both of the kind; the rate rows
    // stay in text when the totals command fails, and nothing does when a value does not fit.
    int ReadRatesAndSummary(int kind, std::string& text);
    // Entries 1..20 of the 0902 table of the kind; row appends an entry's values after its
    // number and name, and gives false when one does not fit its width.
    template <class Row>
    int ReadEntryTable(int kind, std::string& out, Row row);
    // The second command set's payment table: one data query answers every method; the rows are
    // those of the native table, padded to 20.
    int DkrEcfReadPaymentTable(std::string& out);
    // The second set's day tax table: 18 rate rows (blank ones after the printer's rates), then
    // the six summary rows; the rate rows stay in out when only the summary query fails.
    int DkrEcfReadVatTable(std::string& out);
    // The second set's coupon tax table: the rates (11, "0"), their totals in the coupon
    // (99, "31"); the sums are the taxed totals of ICMS and ISSQN (not their tax). The rate rows
    // are not padded to 18.
    int DkrEcfReadTicketVatTable(std::string* table, std::string* icmsTotal,
                                 std::string* issqnTotal);
    // The second set's non-fiscal totaliser table: names (12, "0") and counts and totals (3, "0"),
    // padded to 20 rows of 34 characters.
    int DkrEcfReadNonFiscalTable(std::string& out);
    // The second set's report table: names from one data query, counts from another, in order.
    int DkrEcfReadManagerReportTable(std::string& out);

    session::InterfaceCore& session_;
};

}  // namespace queries
