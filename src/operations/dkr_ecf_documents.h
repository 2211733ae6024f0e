#pragma once
// The coupon, non-fiscal documents and card vouchers of a printer that speaks the DKR/ECF command
// set: one command of group 1 or 2 each. The canonical document operations end here on such a
// printer, and the second set's own entry points call them directly.
//
// Shape of every operation: texts that must be present (parameter-error word 0x100 + argument
// number, 1); a number outside its bounds is refused with nothing sent (0x0A00 + argument number,
// 1), named by its place among the operation's arguments, which is its place in the second set's
// entry point; numbers go out as decimal text, a negative one as an empty field; the outcome goes
// to the last-error record and any failure gives 1 (28 is not passed through on this set); on
// success the reply's data fields are copied, in reply order, into the caller's output buffers that
// are not null. The entry points read the numbers from the caller's texts first (api::Numbers); the
// QR code's three number texts, one byte each, are read here the same way.
//
// '|' ends a parameter on this set and cannot be escaped: a printed text gets a blank in its
// place; a code or a selector holding one is refused (0x0900 + argument number, 1, nothing sent),
// since a shifted field would reach the printer as another parameter.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace operations {

// The caller's output buffers of one operation, in reply order; null entries are skipped.
using DkrEcfOutputs = std::initializer_list<char*>;

class DkrEcfDocuments {
public:
    // QR data that still fits the frame: the 8-byte head, the data and the frame's own 8 bytes
    // stay within the printer's 36,863-byte parameter area less its separator.
    static constexpr std::size_t kQrDataMax = 36847;
    static constexpr std::size_t kCouponIdChars = 20;
    // Characters of one printed line.
    static constexpr std::size_t kPrintedLineChars = 57;
    // The largest numbers this set's commands take in the fields the canonical operations fill
    // from the caller's arguments: an item's number, a quantity and a unit price in their own
    // decimals, a non-fiscal totaliser, a management report, a payment method moved between.
    static constexpr int32_t kItemNumberMax = 999;
    static constexpr int32_t kQuantityMax = 9999999;
    static constexpr int32_t kPriceMax = 99999999;
    static constexpr int32_t kTotalizerMax = 99;
    static constexpr int32_t kReportMax = 30;
    static constexpr int32_t kPaymentMovedMax = 20;

    explicit DkrEcfDocuments(session::InterfaceCore& session) : session_(session) {}

    // ---- fiscal coupon (group 1)
    int OpenFiscalCoupon(const char* id, const char* name, const char* address,
                         DkrEcfOutputs outs = {});
    int SellItem(const char* code, const char* description, const char* tax, const char* unit,
                 int quantity, int quantityDecimals, int price, int priceDecimals, const char* kind,
                 DkrEcfOutputs outs = {});
    int CancelItem(int item, DkrEcfOutputs outs = {});
    int AddPayment(int payment, int value, int third, const char* text, int fifth,
                   DkrEcfOutputs outs = {});
    int CloseFiscalCoupon(int first, int second, const char* message, DkrEcfOutputs outs = {});
    int CancelFiscalCoupon(int coo);
    int DiscountOrIncreaseItem(int surcharge, int amount, int value, int item,
                               DkrEcfOutputs outs = {});
    int CancelItemDiscountOrIncrease(int surcharge, int item, DkrEcfOutputs outs = {});
    int DiscountOrIncreaseSubtotal(int surcharge, int amount, int value, DkrEcfOutputs outs = {});
    int CancelSubtotalDiscountOrIncrease(int surcharge, DkrEcfOutputs outs = {});
    int CancelCouponOrNonFiscal();
    int CancelItemPartially(int item, int quantity, DkrEcfOutputs outs = {});
    // The ten texts of the CF-e opening, in order.
    int OpenFiscalCouponForCfe(const std::vector<const char*>& texts);
    // The 21 values of the detailed item: texts 1-4 and 9-21, numbers 5-8.
    int SellItemDetailed(const std::vector<const char*>& texts, int quantity, int quantityDecimals,
                         int price, int priceDecimals, DkrEcfOutputs outs = {});

    // ---- non-fiscal documents and card vouchers (group 2)
    int OpenCardVoucher(int payment, int second, int third, int fourth, const char* id,
                        const char* name, const char* address, DkrEcfOutputs outs = {});
    // A new installment: the last opening again with its fourth number one higher.
    int ReopenCardVoucher();
    int PrintNonFiscalLine(const char* text);
    int CloseCardVoucherOrReport(int cut, DkrEcfOutputs outs = {});
    int OpenManagementReport(int report, DkrEcfOutputs outs = {});
    int CancelCardVoucher(int coo, const char* id, const char* name, const char* address,
                          DkrEcfOutputs outs = {});
    int PrintCardVoucherCopy();
    int ReprintCardVoucher();
    int OpenNonFiscalReceipt(const char* id, const char* name, const char* address,
                             DkrEcfOutputs outs = {});
    int SellNonFiscalItem(int totalizer, int value, DkrEcfOutputs outs = {});
    int CloseNonFiscalReceipt(int cut, const char* message, DkrEcfOutputs outs = {});
    int CancelNonFiscalPayment(int from, int to, int value, int decimals, const char* text,
                               DkrEcfOutputs outs = {});
    // mode 1 change fund, 2 withdrawal.
    int WithdrawalOrChangeFund(int mode, int value, const char* text, DkrEcfOutputs outs = {});
    int PrintQrCode(const char* a, const char* b, const char* c, const char* data);

    // ---- what the canonical document operations share on this set
    // The open document's last item (data query 99 "03").
    int LastItem(int& item);
    // The printer's document state (data query 0x10 "05"): 10..13 a coupon in progress, 20..23 a
    // non-fiscal receipt.
    int DocumentState(int& state);
    // Cancels an item; 0 names the last one.
    int CancelItemOrLast(int item);
    int CancelLastItemDiscountOrIncrease(int surcharge);
    // The open document when the printer's state is one of the four from firstOpenState on (a
    // coupon 10, a receipt 20), else the last document by the COO of the counters.
    int CancelOpenOrLast(int firstOpenState,
                         const std::function<int(std::string& counters)>& readCounters);
    // Cancels the last document by its COO; while a card voucher holds it (return code "0a12"),
    // that voucher is cancelled and closed first and the COO before it is tried.
    struct VoucherSteps {
        std::function<int(std::string& code)> returnCode;  // the last return code, "%04x"
        std::function<int(const std::string& coo)> cancelVoucher;
        std::function<int()> closeVoucher;
    };
    int CancelByCoo(long coo, const VoucherSteps& steps);
    // Opens a coupon or a receipt: with the consumer data kept for the next opening, cleared once
    // it went through; else with the call's own id, name and address lines (40 + 39 characters).
    int OpenWithConsumer(bool receipt, const char* id, const char* name, const char* address1,
                         const char* address2);

    // The first reply field of the last successful command, as the payment-order table's reset
    // reads it (empty when the reply carried none).
    const std::string& FirstReplyField() const { return firstReplyField_; }

private:
    // The parameters of one command as they will go out.
    class Request {
    public:
        // A text the printer prints: a '|' becomes a blank.
        Request& Printed(const std::string& text);
        // A code, number text or selector, the operation's argument `argument`: a '|' refuses
        // the whole request, naming that argument.
        Request& Code(const std::string& text, int argument);
        // A decimal number; negative goes out as an empty field.
        Request& Number(int64_t n);
        // The argument whose code refused the request; 0 while none did.
        int RefusedArgument() const { return refusedArgument_; }
        printerlink::DkrEcfParams params;

    private:
        int refusedArgument_ = 0;
    };

    // Checks that each text is present: 0, or the failure's word stored and 1.
    int RequirePresent(std::initializer_list<std::pair<int, const char*>> texts);
    // Each number below its limit (compared unsigned, so a negative one is as far out as a huge
    // one): 0, or the first one past it refused under its argument's number and 1.
    struct Bounded {
        int argument;
        int value;
        uint32_t limit;
    };
    int RequireBelow(std::initializer_list<Bounded> numbers);
    // Runs one command; 0 on success with the reply's slots copied into outs, else 1.
    int Run(int32_t group, int32_t index, const Request& request, DkrEcfOutputs outs,
            int32_t context = 0);
    bool PaymentTableOn() const { return session_.config.TrocaTabelaPgto != 0; }
    // The payment-order table after an opening: reset with the opening's first reply field.
    void ResetPaymentTable();

    session::InterfaceCore& session_;
    std::string firstReplyField_;
};

// 0 when the printer's payment method `method` is card-linked, else 1 (the DKR/ECF payment
// table's row, data query 14).
int IsDkrEcfCardPaymentMethod(session::InterfaceCore& session, int method);

}  // namespace operations
