#pragma once
// Money totals of the fiscal day and of the open coupon, as fixed-width texts of digits (amounts
// in cents, 64-bit throughout). Outputs as in status_queries.h; a value that does not fit its
// width is a reply out of shape, never a cut number.

#include <string>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace queries {

// The firmware from which the printer answers the day's gross sale itself (090C).
inline constexpr int kDailyGrossSaleFirmware = 244;

class TotalsQueries {
public:
    explicit TotalsQueries(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::GetGrandTotal: field 1 of the day's totals right-aligned in 18 '0'-filled
    // characters.
    int GetGrandTotal(std::string* grandTotal);
    // InterfaceCore::GetGrossAmount: field 2, "%017lld".
    int GetGrossAmount(std::string* gross);
    // InterfaceCore::GetVoidTotals / GetDiscountTotals / GetIncreaseTotals: three "%017lld" each
    // (ICMS, ISSQN, non-fiscal).
    int GetVoidTotals(std::string* totals);
    int GetDiscountTotals(std::string* totals);
    int GetIncreaseTotals(std::string* totals);
    // InterfaceCore::GetVatTotals: the ICMS, ISSQN and F/I/N net sales, "%017lld" each.
    int GetVatTotals(std::string* totals);
    // InterfaceCore::GetIcmsNetSale / GetIssqnNetSale: "%013lld".
    int GetIcmsNetSale(std::string* total);
    int GetIssqnNetSale(std::string* total);
    // InterfaceCore::GetIcmsTotal / GetIssqnTotal: the day's totals of the rates of the type,
    // summed, "%013lld".
    int GetIcmsTotal(std::string* total);
    int GetIssqnTotal(std::string* total);
    // InterfaceCore::GetTicketValues: the open coupon's 21 totals, "%018lld", "%014lld", then
    // "%013lld" nineteen times (279 characters).
    int GetTicketValues(std::string* values);
    // InterfaceCore::GetTotalChange: the first 13 characters of field 15.
    int GetTotalChange(std::string* total);
    // InterfaceCore::GetGrossSaleTotal: field 2 whole.
    int GetGrossSaleTotal(std::string* total);
    // InterfaceCore::GetGrossSaleFromReport: the gross sale of the last reduction ("%ld" of its
    // cents), read from the fiscal-memory reading of that reduction alone (the session's
    // readFiscalMemoryReportByCrz seam). A reading without that reduction writes nothing and
    // gives 0; a reduction whose gross sale is not there in its form is a failure.
    int GetGrossSaleFromReport(std::string* total);
    // InterfaceCore::GetDailyGrossSale: the three fields of 090C, at most 14, 14 and 13
    // characters. 28 passes.
    int GetDailyGrossSale(std::string* first, std::string* second, std::string* third);
    // The gross sale as the firmware gives it: from 244 the printer's own (first two outputs of
    // GetDailyGrossSale), below that the day's gross total and the amount of the last reduction's
    // report. Any failure to read the firmware stops it.
    int GetGrossSale(std::string* first, std::string* second);
    // InterfaceCore::GetGrandTotalCode: the first 10 characters of 0561's field.
    int GetGrandTotalCode(std::string* code);

private:
    // The 0906 reply of the kind (1 the day, 2 the open coupon), after the output checks; it must
    // carry the first fieldsRead fields. On the second set the data query (99, "07&0"/"07&1")
    // answers the same fields, which stand in the reply's slots.
    int ReadTotals(const char* operation, const std::string* output, int kind, size_t fieldsRead,
                   printerlink::CommandReply& reply);
    // The fields (counted from 1) of the day's totals, each "%0<width>lld", into output.
    int MoneyFields(const char* operation, std::string* output,
                    std::initializer_list<size_t> fields, size_t width);
    // The day's rates of the type ('T' ICMS, 'S' ISSQN), summed, "%013lld".
    int TaxTypeTotal(const char* operation, std::string* total, char type);
    // The second set's amount answered after a prefix of `prefix` characters, "%0<width>ld"
    // (wide: read as 64 bits; otherwise held to the 32-bit range).
    int DkrEcfPrefixedAmount(std::string* output, int index, const char* selector, size_t prefix,
                             size_t width, bool wide = false);

    session::InterfaceCore& session_;
};

}  // namespace queries
