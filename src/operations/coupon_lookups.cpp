#include "operations/coupon_lookups.h"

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

}  // namespace operations
