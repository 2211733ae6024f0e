#include "operations/coupon_lookups.h"

#include "queries/status_queries.h"

namespace operations {

namespace {
// "Comando invalido": what the last-error record says when a step cannot be run at all.
constexpr int kReturnCodeUnavailable = 0x0202;
}  // namespace

int SessionCouponLookups::NotAvailable(const char* what) {
    session_.Log(std::string("Consulta indisponivel: ") + what);
    session_.SetLastResult(1, 0, 0, 0);
    session_.SetCommandError(kReturnCodeUnavailable);
    return 1;
}

int SessionCouponLookups::Status(std::string& statusText) {
    return queries::StatusQueries(session_).GetPrinterStatus(statusText);
}

int SessionCouponLookups::StatusBits(std::string&, std::string&, std::string&) {
    return NotAvailable("GetPrinterStatusBits");
}
int SessionCouponLookups::Counters(std::string&) { return NotAvailable("GetCounters"); }
int SessionCouponLookups::PrinterDateTime(std::string&, std::string&) {
    return NotAvailable("GetPrinterDateTime");
}
int SessionCouponLookups::LastDocumentInfo(std::string&) {
    return NotAvailable("GetLastDocumentInfo");
}
int SessionCouponLookups::TicketStatus(std::string&) { return NotAvailable("GetTicketStatus"); }

int SessionCouponLookups::Firmware(int& number) {
    number = session_.connection.state.firmwareNumber;
    if (number != -1) return 0;
    return NotAvailable("ReadFirmwareNumber");
}

int SessionCouponLookups::DecimalPlaces(std::string&) {
    return NotAvailable("GetDecimalPlacesCached");
}
int SessionCouponLookups::VatTable(std::string&) { return NotAvailable("GetVatTableCached"); }
int SessionCouponLookups::PaymentTable(std::string&) {
    return NotAvailable("GetPaymentTableCached");
}
int SessionCouponLookups::GrossSaleSubtotal(std::string&) {
    return NotAvailable("GetDailyGrossSale");
}
int SessionCouponLookups::UserData(std::string&) { return NotAvailable("GetUserData"); }
int SessionCouponLookups::EcfStoreNumber(std::string&) { return NotAvailable("GetEcfStoreNumber"); }
void SessionCouponLookups::ClearItemInformationFlag() {}

}  // namespace operations
