#pragma once
// The non-fiscal side of the printer: the open non-fiscal receipt with its totaliser items,
// adjustments and payments, the management report, the card voucher with its copies, reprints
// and installments, and the voucher still owed after a card-linked payment. Like FiscalState it
// knows nothing of frames and is written back only when a command was taken (Commit).

#include <cstdint>
#include <string>
#include <vector>

#include "printer_state.h"

namespace emulator {

constexpr uint16_t kRcVoucherOwed = 0x0A15;       // a card voucher is still owed
constexpr uint16_t kRcNoCopy = 0x0E0C;            // no card voucher to copy
constexpr uint16_t kRcNoReprint = 0x0E0D;         // no card voucher to reprint
constexpr uint16_t kRcNoInstallment = 0x0E0E;     // no card voucher for a new installment
constexpr uint16_t kRcUnknownTotalizer = 0x0E15;  // non-fiscal totaliser not found
constexpr uint16_t kRcUnknownReport = 0x0E17;     // management report not found

// Last-document types of the non-fiscal documents.
constexpr int kDocNonFiscalReceipt = 24;
constexpr int kDocCancelledReceipt = 25;
constexpr int kDocCardVoucher = 27;
constexpr int kDocCardVoucherCopy = 28;
constexpr int kDocManagementReport = 29;

// Counters of the non-fiscal documents (1-based, as the counters reply orders them).
constexpr int kCounterGnf = 4;
constexpr int kCounterCdc = 5;
constexpr int kCounterGrg = 7;

// The voucher owed after a card-linked payment, shared by the fiscal coupon that takes such a
// payment and the non-fiscal side that prints or gives up the voucher.
bool CardVoucherOwed(const PrinterState& state);
// A fiscal coupon closed is the last sale: the receipt before it is no longer cancellable, and a
// card-linked payment leaves its voucher owed.
void CouponClosed(PrinterState& state, bool cardPaid);
// Whether the card vouchers printed since the last sale are a coupon's, which stays cancellable
// across them as a receipt does.
bool VouchersFollowACoupon(const PrinterState& state);

// A non-fiscal totaliser's day so far: the net of the items of the receipts closed on it and
// their number; the reduction Z starts them again.
struct NonFiscalDayTotal {
    int64_t amount = 0;
    int64_t count = 0;
};
NonFiscalDayTotal NonFiscalDayTotalOf(const PrinterState& state, int totalizer);

enum class NonFiscalKind { None = 0, Receipt = 1, Report = 2, Voucher = 3 };

struct NonFiscalItem {
    int totalizer = 0;
    int64_t amount = 0;  // cents
    int64_t discount = 0;
    int64_t surcharge = 0;
    int64_t cancelledSurcharge = 0;  // surcharges given and taken back
    bool cancelled = false;
    int64_t Net() const { return cancelled ? 0 : amount - discount + surcharge; }
};

struct NonFiscalPayment {
    int method = 0;  // a row of `payment_table`
    int64_t amount = 0;
};

// A payment of the last receipt moved to another method (0E10), as the printer printed it: the
// receipt's COO, the two methods and the amount.
struct PaymentMove {
    int64_t receiptCoo = 0;
    int from = 0, to = 0;
    int64_t amount = 0;
};
// The last move the printer printed (none: a receipt COO of 0).
PaymentMove LastPaymentMove(const PrinterState& state);

class NonFiscalState {
public:
    NonFiscalState(PrinterState& state, int64_t printerEpochSeconds);

    uint16_t OpenReceipt();
    uint16_t OpenReport(const std::string& number);
    uint16_t SellItem(const std::string& totalizer, const std::string& value);
    // onItem: the last item (itemNumber 0) or the given one; else the subtotal. *amount gets the
    // adjustment's amount, or for the subtotal the amount due after it.
    uint16_t Adjust(bool onItem, int itemNumber, bool discount, bool percent,
                    const std::string& value, int64_t* amount);
    uint16_t CancelAdjustment(bool onItem, int itemNumber, bool discount);
    uint16_t CancelItem(int itemNumber);
    uint16_t Pay(const std::string& method, const std::string& value);
    uint16_t MovePayment(const std::string& from, const std::string& to, const std::string& value);
    uint16_t Close();
    // The open receipt, or else the last receipt closed.
    uint16_t CancelReceipt();
    // base: 0 open, 1 cancel, 2 copy, 3 reprint, 4 installment.
    uint16_t CardVoucher(int base, const std::vector<std::string>& params);
    uint16_t PrintLines(const std::vector<std::string>& lines);

    int64_t Due() const;
    int64_t Paid() const;
    // The open receipt as it stands: its items (cancelled ones included), subtotal adjustment and
    // payments in their order.
    const std::vector<NonFiscalItem>& items() const { return items_; }
    int64_t subtotalDiscount() const { return subtotalDiscount_; }
    int64_t subtotalSurcharge() const { return subtotalSurcharge_; }
    // The percentage (hundredths) the subtotal adjustment was given as; 0 for an amount.
    int64_t subtotalPercent() const { return subtotalPercent_; }
    // Subtotal surcharges given and taken back.
    int64_t cancelledSubtotalSurcharge() const { return cancelledSubtotalSurcharge_; }
    const std::vector<NonFiscalPayment>& payments() const { return paymentRows_; }
    // The open receipt's items so far, cancelled ones included (the last item's number).
    size_t ItemCount() const { return items_.size(); }
    NonFiscalKind kind() const { return kind_; }
    // The open document's status, as 0E0B answers it: COO "%06d", amount due and amount paid
    // "%013d", items, cancelled items and payments "%04d", then subtotal adjustment (0 none,
    // 1 discount, 2 surcharge), the document (1 receipt, 2 management report, 3 card voucher)
    // and the stage (1 items, 3 paying, 4 paid in full), each "%02d".
    std::vector<std::string> StatusFields() const;
    void Commit();

private:
    uint16_t CheckReceiptSelling() const;
    bool CouponOpen() const;
    uint16_t OpenDocument(NonFiscalKind kind, int counter);
    void EndDocument(int type, int64_t value);
    std::string Date() const;
    std::string Time() const;
    int LastDocumentType() const;

    PrinterState& state_;
    int64_t epoch_;
    NonFiscalKind kind_ = NonFiscalKind::None;
    int documentType_ = 0;  // the last-document type the open document ends as
    std::vector<NonFiscalItem> items_;
    int64_t subtotalDiscount_ = 0;
    int64_t subtotalSurcharge_ = 0;
    int64_t subtotalPercent_ = 0;
    int64_t cancelledSubtotalSurcharge_ = 0;
    std::vector<NonFiscalPayment> paymentRows_;
    bool voucherOwed_ = false;
    int64_t linesPrinted_ = 0;
};

}  // namespace emulator
