#pragma once
// The values the decoders and the sales journal hand to the report multiplexer, one struct per
// kind of record. Amounts are integers in hundredths (the layouts' implied decimals) unless a field
// says otherwise; dates are YYYYMMDD and times HHMMSS texts; a char 0 means "no information".

#include <array>
#include <cstdint>
#include <string>

namespace taxfiles {

// Which printer a record belongs to: the key block of every COTEPE and PAF-ECF record. A record
// given with an empty serial takes the identity the output was given (SetCtpEcfIdentity).
struct EcfIdentity {
    std::string serial;  // up to 20 characters
    char mfLetter = 0;   // letter of an additional fiscal memory; 0 when none
    std::string model;   // up to 20 characters

    bool operator==(const EcfIdentity&) const = default;
};

// Where a record stands for the range filter: its day number since 2000-01-01 and its number key
// (a CRZ or a COO, as the decoder keys the run).
struct RecordKey {
    int dayNumber = 0;
    int64_t number = 0;
};

// A fiscal coupon (journal tag 'M') or a non-fiscal voucher (tag 'S', with the GNF as counter).
struct CouponValues {
    int64_t counter = 0;  // CCF of a coupon, GNF of a non-fiscal voucher
    int64_t coo = 0;
    std::string date;  // start of issue
    int64_t subtotal = 0;
    int64_t discount = 0;  // an amount, or hundredths of a percent with kind 'P'
    char discountKind = 'V';
    int64_t increase = 0;
    char increaseKind = 'V';
    int64_t netTotal = 0;
    char cancelled = 'N';  // 'S' or 'N'
    int64_t cancelledIncrease = 0;
    char adjustmentOrder = 0;  // 'D' discount first, 'A' increase first
    std::string consumerName;
    int64_t consumerTaxId = 0;  // CPF or CNPJ
};

// An item of a fiscal coupon (journal tag 'A').
struct CouponItemValues {
    int64_t coo = 0;
    int64_t ccf = 0;
    int itemNumber = 0;
    std::string code;
    std::string description;
    int64_t quantity = 0;  // with quantityDecimals implied decimals
    std::string unit;
    int64_t unitPrice = 0;  // with priceDecimals implied decimals
    int64_t discount = 0;
    int64_t increase = 0;
    int64_t total = 0;
    std::string totalizer;  // partial totaliser code ("01T1800", "F1", ...)
    char status = 'N';      // 'S' cancelled, 'N', 'P' partly cancelled
    int64_t cancelledQuantity = 0;
    int64_t cancelledValue = 0;
    int64_t cancelledIncrease = 0;
    bool rounded = false;  // rounding ('A') rather than truncation ('T')
    int quantityDecimals = 0;
    int priceDecimals = 2;
    char production = 'T';  // PAF-ECF only: 'P' own production, 'T' third party
};

// An item of a non-fiscal voucher (journal tag 'P').
struct NonFiscalItemValues {
    int64_t coo = 0;
    int64_t gnf = 0;
    int itemNumber = 0;
    std::string description;  // the non-fiscal totaliser
    int64_t value = 0;
    int64_t discount = 0;
    int64_t increase = 0;
    int64_t total = 0;
    char status = 'N';
    int64_t cancelledIncrease = 0;
};

// A payment of a coupon or a non-fiscal voucher (journal tag 'L').
struct PaymentValues {
    int64_t coo = 0;
    int64_t ccf = 0;
    int64_t gnf = 0;
    std::string name;
    int64_t amount = 0;
    char reversed = 'N';  // 'S', 'N' or 'P' (partly)
    int64_t reversedAmount = 0;
};

// Any other document the printer issued (journal tag 'T'): readings, reports, vouchers.
struct OtherDocumentValues {
    int64_t coo = 0;
    int64_t gnf = 0;
    int64_t grg = 0;
    int64_t cdc = 0;
    int64_t crz = 0;           // not written in the PAF-ECF file
    std::string denomination;  // two characters ("RZ", "LX", "RG", "CC", ...)
    std::string date;
    std::string time;
};

// A reduction Z as the relation of reductions lists it. userNumber -1 stands for the current user
// of the file, known only at its close.
struct ReductionValues {
    int userNumber = -1;
    int64_t crz = 0;
    int64_t coo = 0;
    int64_t cro = 0;
    std::string movementDate;
    std::string issueDate;
    std::string issueTime;
    int64_t grossSale = 0;
    char issDiscount = 0;  // 'S' or 'N'
};

// One partial totaliser of a reduction Z.
struct ReductionTotalValues {
    int userNumber = -1;
    int64_t crz = 0;
    std::string totalizer;
    int64_t amount = 0;
};

// One non-fiscal or payment totaliser of a reduction Z.
struct ReductionNamedTotal {
    int64_t crz = 0;
    std::string name;  // up to 15 characters
    int64_t amount = 0;
};

// The identification of the printer as the file names it (E01, R01).
struct EcfIdentification {
    EcfIdentity identity;
    std::string ecfType;  // "ECF-IF", ...
    std::string brand;
    std::string softwareVersion;  // basic software
    std::string softwareDate;
    std::string softwareTime;
    std::string ecfNumber;  // the establishment's number of the printer
    std::string cnpj;
    std::string ie;          // PAF-ECF only
    std::string sourceKind;  // "MF", "MFD", "TDM", "RZ "
};

// The current user of the printer (E02). Empty texts leave the stored field as it was.
struct CurrentUserValues {
    std::string serial;
    int mfNumber = 0;  // a non-zero n gives the letter of code 0x40 + n
    std::string model;
    std::string cnpj;
    std::string ie;
    std::string name;
    std::string address;
    std::string date;
    std::string time;
    std::string cro;
    std::string grandTotal;
    std::string userNumber;
};

// The thirteen texts of the current-position record (E11): CRZ, CRO, COO, GNF, CCF, CVC, CBP,
// GRG, CMV, CFD, the grand total, the date YYYYMMDD and the time HHMMSS.
using CurrentCounterTexts = std::array<std::string, 13>;

}  // namespace taxfiles

namespace taxfiles {

// The establishment of the SINTEGRA file (records 10 and 11), as the application configures it.
struct SintegraEstablishment {
    std::string name;        // 35
    std::string street;      // 34
    std::string number;      // 5
    std::string complement;  // 22
    std::string district;    // 15
    std::string city;        // 30
    std::string state;       // 2
    std::string postalCode;  // 8
    std::string fax;         // 10
    std::string phone;       // 12
    std::string contact;     // 28
};

// One item of a coupon as SINTEGRA lists it (60I) and sums it per day (60D, 60A).
struct SintegraItem {
    int dayNumber = 0;
    int64_t coo = 0;
    int64_t crz = 0;
    int position = 0;  // the item's position in its coupon
    std::string code;
    int64_t quantity = 0;  // thousandths, the cancelled quantity taken off
    std::string description;
    std::string unit;
    int64_t total = 0;     // net of discounts
    std::string taxLabel;  // "1800" (a rate), "F", "I", "N", "ISS", "CANC", or empty
    int64_t taxAmount = 0;
    int64_t discount = 0;
    int64_t cancelledValue = 0;
    // An increase given on the item and taken back on its own: counted under "CANC".
    int64_t cancelledIncrease = 0;
};

// A reduction Z named by its COO, with the grand total at it.
struct ReductionGrandTotal {
    int64_t coo = 0;
    int64_t grandTotal = 0;
};

// One reduction Z as SINTEGRA's 60M (and SPED's C405) give it.
struct SintegraReduction {
    int dayNumber = 0;
    int64_t firstCoo = 0;
    int64_t coo = 0;
    int64_t crz = 0;
    int64_t cro = 0;
    int64_t grossSale = 0;
    int64_t grandTotal = 0;
};

}  // namespace taxfiles
