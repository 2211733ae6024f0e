/*
 * Implements the coupon lookups by forwarding each one to a query object built over the session
 * for that single call, and adds the payment-argument helpers. PaymentCodeOf and PaymentNameOf
 * walk the payment table text in fixed rows of kPaymentRowChars characters, each starting with a
 * 2-character code and a kPaymentNameChars name. PaymentCodeOf reads that table through the
 * lookups interface and hands it back, so a caller can pass the same text to PaymentNameOf.
 */
#include "operations/coupon_lookups.h"

#include <cstdio>

#include "core/text_helpers.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "queries/status_queries.h"
#include "queries/table_queries.h"
#include "queries/totals_queries.h"

namespace operations {

int SessionCouponLookups::Status(std::string& statusText) {
    return queries::StatusQueries(session_).GetPrinterStatus(&statusText);
}

int SessionCouponLookups::StatusBits(std::string& printerBits, std::string& fiscalBits,
                                     std::string& returnCode) {
    return queries::StatusQueries(session_).GetPrinterStatusBits(&printerBits, &fiscalBits,
                                                                 &returnCode);
}

int SessionCouponLookups::Counters(std::string& countersText) {
    return queries::StatusQueries(session_).GetCounters(&countersText);
}

int SessionCouponLookups::PrinterDateTime(std::string& date, std::string& time) {
    return queries::StatusQueries(session_).GetPrinterDateTime(&date, &time);
}

int SessionCouponLookups::LastDocumentInfo(std::string& out) {
    return queries::StatusQueries(session_).GetLastDocumentInfo(&out);
}

int SessionCouponLookups::TicketStatus(std::string& out) {
    return queries::StatusQueries(session_).GetTicketStatus(&out);
}

// A firmware number of -1 means it has not been read yet; only then is the identity query run. The
// result always comes from the session state, so no later call repeats the read.
int SessionCouponLookups::Firmware(int& number) {
    if (session_.connection.state.firmwareNumber == -1) {
        if (int r = queries::IdentityQueries(session_).ReadFirmwareNumber(); r != 0) return r;
    }
    number = session_.connection.state.firmwareNumber;
    return 0;
}

int SessionCouponLookups::DecimalPlaces(std::string& out) {
    return queries::StatusQueries(session_).GetDecimalPlacesCached(&out);
}

int SessionCouponLookups::VatTable(std::string& table) {
    return queries::TableQueries(session_).GetVatTableCached(&table);
}

int SessionCouponLookups::PaymentTable(std::string& table) {
    return queries::TableQueries(session_).GetPaymentTableCached(&table);
}

// Only the third text of the gross-sale query is kept; the first two are read into locals and
// dropped.
int SessionCouponLookups::GrossSaleSubtotal(std::string& subtotal) {
    std::string first, second;
    return queries::TotalsQueries(session_).GetDailyGrossSale(&first, &second, &subtotal);
}

int SessionCouponLookups::UserData(std::string& out) {
    return queries::OwnerQueries(session_).GetUserData(&out);
}

int SessionCouponLookups::EcfStoreNumber(std::string& out) {
    return queries::OwnerQueries(session_).GetEcfStoreNumber(&out);
}

void SessionCouponLookups::ClearItemInformationFlag() {
    session_.caches.itemQueryOfDocumentDone = 0;
}

// A null argument counts as empty. "7" and "12" pass; "", "1a" and "123" do not.
bool IsPaymentNumber(const char* payment) {
    const std::string_view method(payment == nullptr ? "" : payment);
    return (method.size() == 1 || method.size() == 2) &&
           core::IsDigitChar(static_cast<unsigned char>(method[0])) &&
           core::IsDigitChar(static_cast<unsigned char>(method.back()));
}

int PaymentCodeOf(CouponLookups& lookups, const char* payment, std::string& code,
                  std::string& table) {
    if (IsPaymentNumber(payment)) {
        code = payment;
        return 0;
    }
    // The default is set before the table read, so a failed read returns its error with code
    // already "21".
    code = "21";
    if (int r = lookups.PaymentTable(table); r != 0) return r;
    char wanted[kPaymentNameChars + 1];
    // The name is blank-padded or cut to exactly 15 characters, so it lines up with the table's
    // fixed name field: "Card" becomes "Card" plus 11 blanks.
    std::snprintf(wanted, sizeof wanted, "%-15.15s", payment == nullptr ? "" : payment);
    // The walk stops at a row starting with NUL or at a row too short to hold a code and a full
    // name. The first matching row wins.
    for (std::size_t row = 0; row + 2 + kPaymentNameChars <= table.size() && table[row] != '\0';
         row += kPaymentRowChars) {
        bool same = true;
        for (std::size_t i = 0; i < kPaymentNameChars && same; ++i) {
            same = core::ToUpperAscii(static_cast<unsigned char>(table[row + 2 + i])) ==
                   core::ToUpperAscii(static_cast<unsigned char>(wanted[i]));
        }
        if (same) {
            code = table.substr(row, 2);
            break;
        }
    }
    // No matching name is not an error; the code stays "21".
    return 0;
}

bool PaymentNameOf(const std::string& table, int code, std::string& name) {
    char key[8];
    // Only the last two digits are used, zero-padded: a code of 105 or 5 looks up "05".
    std::snprintf(key, sizeof key, "%.2d", code % 100);
    for (std::size_t row = 0; row + 2 + kPaymentNameChars <= table.size();
         row += kPaymentRowChars) {
        if (table.compare(row, 2, key) != 0) continue;
        name = table.substr(row + 2, kPaymentNameChars);
        return true;
    }
    return false;
}

}  // namespace operations
