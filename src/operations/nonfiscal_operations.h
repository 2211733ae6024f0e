#pragma once
// The non-fiscal documents: the receipt with its items, adjustments, payments and cancellations
// (nonfiscal_receipt.cpp); card vouchers, management reports, free lines, the cash withdrawal and
// the change fund (nonfiscal_documents.cpp). One class over the session; the printer facts it
// reads around its own commands come through CouponLookups (shared with the coupon) and
// NonFiscalLookups. State between calls is the session's NonFiscalState.
//
// Native outcome of every printer step as the coupon's: 28 (printing error) passes as 28, any
// other failed run or a printer refusal gives 1. On a DKR/ECF printer each operation ends in the
// second set's command (DkrEcfDocuments); bar codes, which that set has no command for, and a
// payment named in full fail clearly.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "link/printer_command.h"
#include "operations/coupon_lookups.h"
#include "operations/coupon_operations.h"
#include "operations/document_steps.h"
#include "session/interface_core.h"

namespace operations {

// Return codes the non-fiscal documents store themselves when the printer's last document does
// not allow a card-voucher follow-up, or the clock forbids a management report.
inline constexpr int kReturnCodeNoInstallment = 0x0E0E;
inline constexpr int kReturnCodeNoCopy = 0x0E0C;
inline constexpr int kReturnCodeNoReprint = 0x0E0D;
inline constexpr int kReturnCodeInvalidForState = 0x0101;
// A value of a withdrawal or change fund too long for the printer's field.
inline constexpr int kReturnCodeValueTooLong = 0x0210;

// The printer facts only the non-fiscal documents read.
class NonFiscalLookups {
public:
    virtual ~NonFiscalLookups() = default;
    // The decimal places read from the printer again (each receipt opening refreshes them).
    virtual int RefreshDecimalPlaces() = 0;
    virtual int LastItemNumber(std::string& number) = 0;
    // "%14s%08d%3s%012d%2s%012d%012d%012d" of one item of the open document.
    virtual int ItemInformation(const std::string& number, std::string& info) = 0;
    // Rows of 34 characters: the 2-digit totaliser number, then its name.
    virtual int TotalizerTable(std::string& table) = 0;
    // DDMMYYYYHHMMSS.
    virtual int RealTimeClock(std::string& dateTime) = 0;
    // YYYYMMDD and HHMMSS of the last document.
    virtual int LastDocumentDateTime(std::string& date, std::string& time) = 0;
};

class SessionNonFiscalLookups : public NonFiscalLookups {
public:
    explicit SessionNonFiscalLookups(session::InterfaceCore& session) : session_(session) {}
    int RefreshDecimalPlaces() override;
    int LastItemNumber(std::string& number) override;
    int ItemInformation(const std::string& number, std::string& info) override;
    int TotalizerTable(std::string& table) override;
    int RealTimeClock(std::string& dateTime) override;
    int LastDocumentDateTime(std::string& date, std::string& time) override;

private:
    session::InterfaceCore& session_;
};

class NonFiscalOperations : private DocumentSteps {
public:
    static constexpr std::size_t kBatchLines = 15;
    static constexpr std::size_t kLineChars = 56;  // one printed line of a long text
    static constexpr std::size_t kSingleLineChars = 150;
    using FifteenLines = std::array<const char*, kBatchLines>;

    NonFiscalOperations(session::InterfaceCore& session, CouponLookups& lookups,
                        NonFiscalLookups& facts)
        : DocumentSteps(session, lookups), facts_(facts), coupon_(session, lookups) {
        journalsNonFiscal_ = true;
    }

    // ---- the receipt
    int OpenNonFiscalReceipt(const char* id, const char* name, const char* address1,
                             const char* address2, int mode, const char* sixth,
                             const char* seventh);
    int SellNonFiscalItem(const char* totalizer, const char* value, int decimals);
    int GetNonFiscalSubtotal(std::string& out);
    int SumNonFiscalItems(std::string& out);
    int DiscountOrIncreaseNonFiscalItem(const char* value, int decimals, int isDiscount,
                                        int isPercent);
    int DiscountOrIncreaseNonFiscalItemByNumber(const char* item, const char* value, int decimals,
                                                int isDiscount, int isPercent);
    int DiscountOrIncreaseNonFiscalSubtotal(const char* value, int decimals, int isDiscount,
                                            int isPercent);
    int AddNonFiscalPayment(const char* payment, const char* value, int decimals, const char* line1,
                            const char* line2);
    int CancelNonFiscalItem(const char* item);
    int CancelNonFiscalItemDiscountOrIncrease(int isDiscount);
    int CancelNonFiscalItemDiscountOrIncreaseByNumber(const char* item, int isDiscount);
    int CancelNonFiscalSubtotalDiscountOrIncrease(int isDiscount);
    int CancelNonFiscalPayment(const char* fromPayment, const char* toPayment, const char* value,
                               int decimals);
    int CancelNonFiscalReceipt();
    int CancelNonFiscalReceiptAuto();
    // Also closes card vouchers and management reports.
    int CloseNonFiscalReceipt(int cut);

    // ---- card vouchers
    int OpenCardVoucher(const char* payment, const char* value, int decimals,
                        const char* installments, const char* coo);
    int CancelCardVoucher(const char* payment, const char* value, int decimals,
                          const char* installments, const char* coo);
    int AddCardVoucherInstallment();
    int PrintCardVoucherCopy();
    int ReprintCardVoucher();

    // ---- management report and lines
    int OpenManagementReport(const char* report);
    // The entry point's guard on old firmware: no report from 23:57 of a month's last day.
    int OpenManagementReportGuarded(const char* report);
    int PrintNonFiscalLine(const char* text);
    int PrintNonFiscalText(const char* text);
    int PrintNonFiscal15Lines(const FifteenLines& lines);
    int PrintNonFiscalBarcodeLine(const char* text);
    int PrintNonFiscalBarcodeCommand(const std::string& bytes);
    // BuildBarcodeCommand, then a text line or a command of counted bytes.
    int PrintNonFiscalBarcode(int type, int height, int width, int hriPosition, int font,
                              const char* data);

    // ---- withdrawal and change fund
    int CashWithdrawal(const char* value, int decimals);
    int ChangeFund(const char* value, int decimals);

    // The subtotal as TAVRO_NaoFiscal_Obter_SubTotal gives it: summed below firmware 244.
    int GetNonFiscalSubtotalByFirmware(std::string& out);

    // Whether the printer has a non-fiscal document open, from its fiscal status word (low four
    // bits 8). The status query's failure is the result.
    int NonFiscalDocumentOpen(bool& open);

private:
    // A text on the second command set, in chunks of lines.
    int PrintDkrEcfText(const char* text);
    int Run(int32_t index, const printerlink::CommandParams& params,
            printerlink::CommandReply& reply);
    // The journal event of a closed, cancelled or reprinted document, from the last document's
    // date and time and CountersText; 28 from a read passes.
    int JournalEvent(const char* code, int thirdCounter, int fourthCounter);
    // The same event, read for a receipt's closing records (left empty when a read fails).
    int ReadJournalEvent(const char* code, int thirdCounter, int fourthCounter,
                         std::optional<session::NonFiscalJournalEvent>& event);
    // A receipt's closing records with the event of its end, in one step; 28 from a read of the
    // event passes (the records are written without it).
    int JournalReceiptEnd(session::CouponJournalRecord::Closing closing, const char* code);
    // The journal records of a cancelled receipt, once the printer took the cancellation.
    int JournalCancelled(bool subtotalRead, const std::string& subtotal);
    // The subtotal the journal records: summed below firmware 244.
    int JournalSubtotal(std::string& out);
    int LastDocumentType(std::string& type);
    // A receipt item's record: the totaliser's name from the printer's table (none when the
    // table cannot be read or lacks the totaliser).
    std::optional<session::CouponJournalRecord> ItemRecord(int32_t totalizer,
                                                           const std::string& value);
    // The records a payment makes in the receipt: the subtotal read before it, then the payment
    // (none when the payment table lacks the code).
    std::vector<session::CouponJournalRecord> PaymentRecords(std::string& table,
                                                             const std::string& code,
                                                             const std::string& value,
                                                             const std::string& subtotal);
    // The card-voucher variant for the printer (shifted with paper control); the firmware
    // reading's failure is the result.
    int CardVoucherVariant(int base, int& variant);
    int CardVoucherFollowUp(int base, const char* requiredTypes, int refusal, bool installment);
    // The blank-line limit of older firmware: the 20th blank line in a row becomes ".".
    int LimitBlankLines(std::string& line);
    int PrintLinesOneByOne(const std::array<std::string, kBatchLines>& lines, bool dropTrailing);
    int WithdrawalOrChangeFund(bool withdrawal, const char* value, int decimals);
    // After a failed step of a withdrawal or change fund whose receipt the printer opened: the
    // receipt is cancelled while it is still open, and the marker goes once nothing is left.
    void AbandonWithdrawalReceipt();

    NonFiscalLookups& facts_;
    CouponOperations coupon_;
};

}  // namespace operations
