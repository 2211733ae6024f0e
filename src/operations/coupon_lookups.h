#pragma once
// The printer facts the coupon operations read around their own commands: status, counters,
// clock, last document, coupon state, firmware number, decimal places, the cached tax and
// payment tables, the gross sale, the owner data. The queries layer answers them; the coupon
// reaches them through this one interface so that its own steps can be tested on their own.
//
// Every method returns 0 on success, 28 for a printing error, else the query's failure, with
// its outcome in the last-error record, as the query itself does.

#include <string>

#include "session/interface_core.h"

namespace operations {

class CouponLookups {
public:
    virtual ~CouponLookups() = default;

    virtual int Status(std::string& statusText) = 0;  // StatusText
    virtual int StatusBits(std::string& printerBits, std::string& fiscalBits,
                           std::string& returnCode) = 0;
    virtual int Counters(std::string& countersText) = 0;  // CountersText
    // YYYYMMDD and HHMMSS.
    virtual int PrinterDateTime(std::string& date, std::string& time) = 0;
    // "%02d%08ld%06ld%014ld": type, date, time, value of the last document.
    virtual int LastDocumentInfo(std::string& out) = 0;
    virtual int TicketStatus(std::string& out) = 0;
    // FirmwareNumber, read when it is not known yet.
    virtual int Firmware(int& number) = 0;
    // "%03d%03d": quantity and price decimals, read once per load.
    virtual int DecimalPlaces(std::string& out) = 0;
    virtual int VatTable(std::string& table) = 0;
    virtual int PaymentTable(std::string& table) = 0;
    // The coupon subtotal of the gross-sale query (its third text, 13 characters).
    virtual int GrossSaleSubtotal(std::string& subtotal) = 0;
    virtual int UserData(std::string& out) = 0;
    virtual int EcfStoreNumber(std::string& out) = 0;
    // The item-information query checks the coupon again after a payment or a message.
    virtual void ClearItemInformationFlag() = 0;
};

// The lookups answered by the session's queries.
class SessionCouponLookups : public CouponLookups {
public:
    explicit SessionCouponLookups(session::InterfaceCore& session) : session_(session) {}

    int Status(std::string& statusText) override;
    int StatusBits(std::string& printerBits, std::string& fiscalBits,
                   std::string& returnCode) override;
    int Counters(std::string& countersText) override;
    int PrinterDateTime(std::string& date, std::string& time) override;
    int LastDocumentInfo(std::string& out) override;
    int TicketStatus(std::string& out) override;
    int Firmware(int& number) override;
    int DecimalPlaces(std::string& out) override;
    int VatTable(std::string& table) override;
    int PaymentTable(std::string& table) override;
    int GrossSaleSubtotal(std::string& subtotal) override;
    int UserData(std::string& out) override;
    int EcfStoreNumber(std::string& out) override;
    void ClearItemInformationFlag() override;

private:
    session::InterfaceCore& session_;
};

// The payment table's rows: a 2-digit code, a 15-character name, then the row's totals.
inline constexpr std::size_t kPaymentRowChars = 44;
inline constexpr std::size_t kPaymentNameChars = 15;

// A payment given by its number: one or two digits.
bool IsPaymentNumber(const char* payment);
// The code a payment argument is sent with: its number as given, else the code of the cached
// payment table's row whose name matches (case aside), "21" when none does. The table is read
// (into `table`) only for a name; its failure is the result.
int PaymentCodeOf(CouponLookups& lookups, const char* payment, std::string& code,
                  std::string& table);
// The 15-character name of the payment table's row with the code ("%02d"); false when none.
bool PaymentNameOf(const std::string& table, int code, std::string& name);

}  // namespace operations
