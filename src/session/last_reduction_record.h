#pragma once
// What the library keeps of the last reduction Z: gathered from the printer just before the Z
// command, completed right after it, written to "LReductionData.dat" and handed to the
// post-reduction file job; the same record is rebuilt from the reduction's text mirror when the
// file is missing. Every field is the text the file carries, at most its width; a field left
// empty (a query that failed, a label the mirror lacks) is written as blanks of its width.

#include <array>
#include <cstddef>
#include <string>

namespace session {

struct LastReductionRecord {
    // Widths in the file.
    static constexpr size_t kDateWidth = 8;     // DDMMYYYY
    static constexpr size_t kTimeWidth = 6;     // HHMMSS
    static constexpr size_t kCounterWidth = 6;  // every six-digit counter
    static constexpr size_t kGrandTotalWidth = 18;
    static constexpr size_t kTotalWidth = 17;   // cancellation, discount, increase, tax rows
    static constexpr size_t kTaxCodeWidth = 5;  // kind letter and four rate digits, or a label
    static constexpr size_t kNameWidth = 15;    // non-fiscal totaliser name
    static constexpr size_t kAmountWidth = 13;  // non-fiscal totaliser total
    static constexpr size_t kCountWidth = 4;    // non-fiscal totaliser count
    static constexpr size_t kSerialWidth = 20;
    static constexpr size_t kTaxRows = 24;
    static constexpr size_t kNonFiscalRows = 20;

    // Three totals in the order ICMS, ISSQN, non-fiscal.
    enum TotalKind : size_t { kIcms = 0, kIssqn = 1, kNonFiscal = 2 };

    struct TaxRow {
        std::string code;   // "T1800", "S0500", "F    ", ... ; empty for a blank row
        std::string total;  // 17 digits
    };
    struct NonFiscalRow {
        bool present = false;  // a named totaliser of the printer's table
        std::string count;     // "%04d"
        std::string name;      // 15 characters
        std::string total;     // "%013d"
    };

    std::string movementDate;  // the fiscal day's date, DDMMYYYY
    std::string date;          // the reduction's date, DDMMYYYY
    std::string time;          // the reduction's time, HHMMSS
    std::string firstCounter;  // first counter of the fiscal-day data ("000000" from a mirror)
    std::string coo;           // the reduction's own COO
    std::string crz;           // the reduction's own CRZ
    std::string cro;
    std::string gnf;
    std::string cdc;
    std::string cancelledNonFiscal;  // cancelled non-fiscal operations
    std::string grg;
    std::string ccf;
    std::string cancelledCoupons;
    std::string cfd;         // detail-tape counter
    std::string notIssued;   // documents not issued
    std::string grandTotal;  // 18 digits
    std::array<std::string, 3> cancellations;
    std::array<std::string, 3> discounts;
    std::array<std::string, 3> increases;
    int rateRows = 0;  // tax-rate rows, without the six fixed ones
    std::array<TaxRow, kTaxRows> taxRows;
    std::array<NonFiscalRow, kNonFiscalRows> nonFiscalRows;
    // The serial number the file carries: the mirror's, else the printer's (filled when written).
    std::string serial;
};

}  // namespace session
