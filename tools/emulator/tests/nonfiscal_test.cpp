// The printer's non-fiscal documents through the command table: a whole receipt, its refusals,
// the card voucher and its follow-ups by last document, the voucher still owed, management
// reports and their lines, and the counters each document moves.

#include <gtest/gtest.h>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"
#include "nonfiscal_state.h"

namespace emulator {
namespace {

// The request fields a test fills in: the command code, its extension and the parameters in order.
struct Command {
    uint16_t code;
    uint16_t extension;
    std::vector<std::string> params;
};

// Wraps a fresh command table and state, so each test, and each case of a table-driven test,
// starts from a new printer, and every request carries the same host time.
class NonFiscalPrinter {
public:
    NonFiscalPrinter() : table_(CommandTable::Standard()) {}
    NativeResult Run(const Command& c) {
        NativeRequest request;
        request.sequence = 0x82;
        request.hasCode = true;
        request.code = c.code;
        request.hasExtension = true;
        request.extension = c.extension;
        request.params = c.params;
        // The field count is the code and the extension plus one per parameter, so three
        // parameters give 5.
        request.fieldCount = 2 + c.params.size();
        CommandContext context{state_, 1768471200, 0};
        return table_.RunNative(context, request);
    }
    uint16_t Code(const Command& c) { return Run(c).returnCode; }
    PrinterState& state() { return state_; }
    // Reads the first comma-separated field of last_document as the type of the last document
    // closed or cancelled.
    int LastType() { return std::stoi(Split(state_.Get("last_document"), ',')[0]); }
    // Low four bits of fiscal_status: the tests expect 8 while a receipt is open and 0 once it is
    // closed or cancelled.
    uint16_t Nibble() const { return state_.GetHexWord("fiscal_status") & 0x0F; }

private:
    CommandTable table_;
    PrinterState state_;
};

const Command kOpenReceipt{0x0E01, 0x0000, {"01"}};
Command Item(std::string totalizer, std::string value) {
    return {0x0E15, 0x0000, {totalizer, value}};
}
Command Payment(std::string method, std::string value) {
    return {0x0E1A, 0x0000, {method, value, "", ""}};
}
const Command kClose{0x0E06, 0x0000, {}};
const Command kCancelReceipt{0x0E18, 0x0008, {"01"}};
// The extension picks the voucher variant; the default of four empty strings is what the copy,
// reprint and installment calls below send.
Command Voucher(uint16_t extension, std::vector<std::string> params = {"", "", "", ""}) {
    return {0x0E30, extension, params};
}

// Worked trace: items of 1000 and 500, the 100 discount takes the second to 400, cancelling item 1
// drops the 1000, and the 50 surcharge brings the total to 450, which comes back zero-padded to
// twelve digits.
TEST(NonFiscalPrinterTest, WholeReceiptMovesItsCountersAndEndsAsType24) {
    NonFiscalPrinter p;
    // The starting COO is read rather than assumed, so the check at the end holds whatever the
    // counter was.
    const int64_t coo = p.state().Counter(kCounterCoo);
    ASSERT_EQ(p.Code(kOpenReceipt), kRcOk);
    EXPECT_EQ(p.Nibble(), 8);
    ASSERT_EQ(p.Code(Item("01", "1000")), kRcOk);
    ASSERT_EQ(p.Code(Item("02", "500")), kRcOk);
    ASSERT_EQ(p.Code({0x0E16, 0x0004, {"100"}}), kRcOk);  // discount on the last item
    ASSERT_EQ(p.Code({0x0E18, 0x0004, {"1"}}), kRcOk);    // item 1 cancelled
    NativeResult surcharge = p.Run({0x0E16, 0x0007, {"50"}});
    ASSERT_EQ(surcharge.returnCode, kRcOk);
    EXPECT_EQ(surcharge.data, (std::vector<std::string>{"000000000450"}));
    NativeResult subtotal = p.Run({0x0E03, 0x0000, {}});
    EXPECT_EQ(subtotal.data, (std::vector<std::string>{"000000000450"}));
    ASSERT_EQ(p.Code(Payment("1", "400")), kRcOk);
    // Paid 400 against 450 due, so closing is refused with kRcPaymentIncomplete and the receipt
    // stays open; the second payment brings paid to 500, which covers the 450.
    EXPECT_EQ(p.Code(kClose), kRcPaymentIncomplete);
    ASSERT_EQ(p.Code(Payment("2", "100")), kRcOk);
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.LastType(), kDocNonFiscalReceipt);
    EXPECT_EQ(p.Nibble(), 0);
    // One closed receipt moves COO by one and GNF from zero to one.
    EXPECT_EQ(p.state().Counter(kCounterCoo), coo + 1);
    EXPECT_EQ(p.state().Counter(kCounterGnf), 1);
}

TEST(NonFiscalPrinterTest, OnlyWithdrawalsAndChangeFundsCloseWithoutPayment) {
    NonFiscalPrinter cash;
    for (const Command& c : {kOpenReceipt, Item("01", "1000"), Item("02", "50")})
        ASSERT_EQ(cash.Code(c), kRcOk);
    // With the default table, items on totalizers 01 and 02 let the receipt close with no payment
    // at all.
    EXPECT_EQ(cash.Code(kClose), kRcOk);
    EXPECT_EQ(cash.LastType(), kDocNonFiscalReceipt);

    NonFiscalPrinter sale;
    // The table set here puts a third name at totalizer 03, and an item on it makes closing refuse
    // with kRcBeforePayments until a payment is made.
    sale.state().Set("nonfiscal_table", "Sangria,Suprimento,Conta");
    for (const Command& c : {kOpenReceipt, Item("03", "1000")}) ASSERT_EQ(sale.Code(c), kRcOk);
    EXPECT_EQ(sale.Code(kClose), kRcBeforePayments);
}

TEST(NonFiscalPrinterTest, RefusalsOfTheReceipt) {
    struct Case {
        const char* name;
        std::vector<Command> before;
        Command command;
        uint16_t code;
    };
    // ShortFifteenLines sends one line where the 0x0E32 block takes fifteen, as the management
    // report test below shows.
    const Case cases[] = {
        {"ItemWithoutReceipt", {}, Item("01", "100"), kRcWrongState},
        {"UnknownTotalizer", {kOpenReceipt}, Item("07", "100"), kRcUnknownTotalizer},
        {"ValueNotDigits", {kOpenReceipt}, Item("01", "1,00"), kRcNumericField},
        {"PaymentBeforeItems", {kOpenReceipt}, Payment("1", "100"), kRcBeforeItems},
        {"UnknownPayment",
         {kOpenReceipt, Item("01", "100")},
         Payment("9", "100"),
         kRcPaymentNotFound},
        {"ItemAfterPayment",
         {kOpenReceipt, Item("01", "100"), Payment("1", "50")},
         Item("01", "100"),
         kRcAfterPayments},
        {"SecondOpen", {kOpenReceipt}, kOpenReceipt, kRcWrongState},
        {"CancelWithNoReceipt", {}, kCancelReceipt, kRcWrongState},
        {"ShortFifteenLines", {{0x0E01, 0x0004, {"1"}}}, {0x0E32, 0x0000, {"a"}}, kRcMissingFields},
        {"LineWithoutDocument", {}, {0x0E02, 0x0000, {"x"}}, kRcWrongState},
        {"UnknownReport", {}, {0x0E01, 0x0004, {"9"}}, kRcUnknownReport},
    };
    // Each case runs on a new printer and its before commands must all succeed, so the code
    // checked is the refusal of that one command in that state.
    for (const Case& c : cases) {
        NonFiscalPrinter p;
        for (const Command& b : c.before) ASSERT_EQ(p.Code(b), kRcOk) << c.name;
        EXPECT_EQ(p.Code(c.command), c.code) << c.name;
    }
}

TEST(NonFiscalPrinterTest, CancellingTheReceiptOpenOrClosed) {
    NonFiscalPrinter open;
    ASSERT_EQ(open.Code(kOpenReceipt), kRcOk);
    ASSERT_EQ(open.Code(kCancelReceipt), kRcOk);
    EXPECT_EQ(open.LastType(), kDocCancelledReceipt);
    // Cancelling an open receipt leaves it as kDocCancelledReceipt and clears the open-document
    // nibble.
    EXPECT_EQ(open.Nibble(), 0);

    NonFiscalPrinter closed;
    for (const Command& c : {kOpenReceipt, Item("01", "100"), Payment("1", "100"), kClose})
        ASSERT_EQ(closed.Code(c), kRcOk);
    // Cancelling a receipt that is already closed moves COO once more, and a second cancel finds
    // nothing left to cancel.
    const int64_t coo = closed.state().Counter(kCounterCoo);
    ASSERT_EQ(closed.Code(kCancelReceipt), kRcOk);
    EXPECT_EQ(closed.state().Counter(kCounterCoo), coo + 1);
    EXPECT_EQ(closed.Code(kCancelReceipt), kRcWrongState);
}

TEST(NonFiscalPrinterTest, VoucherOwedBlocksTheCancellationUntilItIsGivenUp) {
    NonFiscalPrinter p;
    // Payment 3 is card-linked in the default table.
    for (const Command& c : {kOpenReceipt, Item("01", "1000"), Payment("3", "1000"), kClose})
        ASSERT_EQ(p.Code(c), kRcOk);
    // A close after a card-linked payment leaves a voucher owed, which blocks the cancel; the
    // voucher with extension 0x0001, once closed, clears it and the cancel then succeeds.
    EXPECT_EQ(p.Code(kCancelReceipt), kRcVoucherOwed);
    ASSERT_EQ(p.Code(Voucher(0x0001, {"", "", "", "000001"})), kRcOk);
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.Code(kCancelReceipt), kRcOk);
}

TEST(NonFiscalPrinterTest, CardVoucherFollowUpsByLastDocument) {
    NonFiscalPrinter p;
    for (const Command& c : {kOpenReceipt, Item("01", "1000"), Payment("3", "1000"), kClose})
        ASSERT_EQ(p.Code(c), kRcOk);
    // Nothing follows a receipt but the voucher itself.
    EXPECT_EQ(p.Code(Voucher(0x0002)), kRcNoCopy);
    EXPECT_EQ(p.Code(Voucher(0x0004)), kRcNoReprint);
    EXPECT_EQ(p.Code(Voucher(0x0008)), kRcNoInstallment);
    EXPECT_EQ(p.Code(Voucher(0x0000, {"1", "1000", "1", "0"})), kRcPaidValue);  // not card-linked
    // The voucher proper needs the card-linked method and its value; it then takes free lines
    // through 0x0E02 before it closes as kDocCardVoucher.
    ASSERT_EQ(p.Code(Voucher(0x0010, {"3", "1000", "1", "0"})), kRcOk);
    EXPECT_EQ(p.Code({0x0E02, 0x0000, {"linha"}}), kRcOk);
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.LastType(), kDocCardVoucher);
    // Whether an installment, copy or reprint is allowed depends on the last document: an
    // installment follows the voucher, but not the copy, which leaves kDocCardVoucherCopy as the
    // last type.
    ASSERT_EQ(p.Code(Voucher(0x0008)), kRcOk);  // installment after the voucher
    ASSERT_EQ(p.Code(kClose), kRcOk);
    ASSERT_EQ(p.Code(Voucher(0x0002)), kRcOk);  // copy
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.LastType(), kDocCardVoucherCopy);
    EXPECT_EQ(p.Code(Voucher(0x0008)), kRcNoInstallment);
    // Extension 0x0014 is the reprint bit 0x0004, refused after the receipt, together with 0x0010.
    ASSERT_EQ(p.Code(Voucher(0x0014)), kRcOk);  // reprint, paper control
    ASSERT_EQ(p.Code(kClose), kRcOk);
    // Four voucher documents were closed after the receipt, one for each Voucher call that
    // succeeded, and the counter is expected to stand at 4.
    EXPECT_EQ(p.state().Counter(kCounterCdc), 4);
}

TEST(NonFiscalPrinterTest, ManagementReportTakesLinesAndEndsAsType29) {
    NonFiscalPrinter p;
    ASSERT_EQ(p.Code({0x0E01, 0x0004, {"1"}}), kRcOk);
    // Fifteen lines of 56 characters pass; making one of them 57 fails the whole block with
    // kRcFieldSize.
    std::vector<std::string> fifteen(15, std::string(56, 'x'));
    ASSERT_EQ(p.Code({0x0E32, 0x0000, fifteen}), kRcOk);
    fifteen[3] = std::string(57, 'x');
    EXPECT_EQ(p.Code({0x0E32, 0x0000, fifteen}), kRcFieldSize);
    // An open report refuses receipt items with kRcWrongState.
    EXPECT_EQ(p.Code(Item("01", "100")), kRcWrongState);
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.LastType(), kDocManagementReport);
    EXPECT_EQ(p.state().Counter(kCounterGrg), 1);
    // Only the accepted block counts, so 15 lines printed rather than 30.
    EXPECT_EQ(p.state().GetInt("nf_lines_printed"), 15);
}

TEST(NonFiscalPrinterTest, AReceiptLeftOpenSurvivesInTheState) {
    NonFiscalPrinter p;
    ASSERT_EQ(p.Code(kOpenReceipt), kRcOk);
    ASSERT_EQ(p.Code(Item("01", "1000")), kRcOk);
    // Rebuilding NonFiscalState from the PrinterState alone recovers the open receipt and its 1000
    // due.
    NonFiscalState reread(p.state(), 1768471200);
    EXPECT_EQ(reread.kind(), NonFiscalKind::Receipt);
    EXPECT_EQ(reread.Due(), 1000);
}

// What a receipt has paid is the sum of its payments as they were kept: a stale sum beside them
// counts for nothing, and a state file from before they were kept one by one (its sum only) still
// reads as paid.
TEST(NonFiscalPrinterTest, WhatAReceiptHasPaidIsItsPaymentsSum) {
    // Both passes pay 1200 against 1000 due: the first keeps nf_payment_rows and plants a stale
    // nf_paid of 999, the second drops the rows and keeps only nf_paid of 1200, and both must read
    // 1200 paid and close.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "the sum only" : "the payments");
        NonFiscalPrinter p;
        ASSERT_EQ(p.Code(kOpenReceipt), kRcOk);
        ASSERT_EQ(p.Code(Item("02", "1000")), kRcOk);
        ASSERT_EQ(p.Code(Payment("01", "1200")), kRcOk);
        // The running sum is not written; what has been paid comes from the kept payments.
        EXPECT_EQ(p.state().values().count("nf_paid"), 0u);
        PrinterState kept;
        for (const auto& [key, value] : p.state().values())
            if (!older || key != "nf_payment_rows") kept.Set(key, value);
        kept.SetInt("nf_paid", older ? 1200 : 999);
        kept.SetInt("nf_payments", 1);
        // Assigning the rebuilt state replaces every key the printer had, as reading it back from
        // a file would.
        p.state() = kept;
        EXPECT_EQ(NonFiscalState(p.state(), 1768471200).Paid(), 1200);
        EXPECT_EQ(p.Code(kClose), kRcOk);
    }
}

// A fiscal coupon of 10.00 paid by the given payments, closed.
std::vector<Command> CouponPaidBy(std::vector<Command> payments) {
    // Opens a fiscal coupon and sells one item of 1000; the caller's payments follow, then 0x0A06
    // with extension 0x0001 closes it.
    std::vector<Command> c{{0x0A01, 0x0000, {"", ""}},
                           {0x0A02, 0x0000, {"1", "ITEM", "1000", "UN", "1000", "Ta"}}};
    c.insert(c.end(), payments.begin(), payments.end());
    c.push_back({0x0A06, 0x0001, {}});
    return c;
}
Command CouponPayment(std::string method, std::string value) {
    return {0x0A05, 0x0000, {method, value, "", ""}};
}
const Command kCancelCoupon{0x0A18, 0x0008, {"01"}};

TEST(NonFiscalPrinterTest, ACouponPaidByCardOwesItsVoucherBeforeItMayBeCancelled) {
    NonFiscalPrinter p;
    for (const Command& c : CouponPaidBy({CouponPayment("1", "400"), CouponPayment("3", "600")}))
        ASSERT_EQ(p.Code(c), kRcOk);
    // Of the 1000 paid, 600 went to card-linked method 3, so one voucher is owed and both the
    // coupon cancel and the receipt cancel are refused.
    EXPECT_EQ(p.state().GetInt("voucher_owed"), 1);
    EXPECT_EQ(p.Code(kCancelCoupon), kRcVoucherOwed);
    EXPECT_EQ(p.Code(kCancelReceipt), kRcVoucherOwed);
    // The voucher names that card payment: method 3 for 600.
    ASSERT_EQ(p.Code(Voucher(0x0000, {"3", "600", "1", "0"})), kRcOk);
    ASSERT_EQ(p.Code(kClose), kRcOk);
    EXPECT_EQ(p.LastType(), kDocCardVoucher);
    EXPECT_EQ(p.state().GetInt("voucher_owed"), 0);
    // The coupon stays cancellable across its own vouchers; the receipt before it does not.
    EXPECT_EQ(p.Code(kCancelReceipt), kRcWrongState);
    ASSERT_EQ(p.Code(kCancelCoupon), kRcOk);
    EXPECT_EQ(p.LastType(), kDocCancelledCoupon);
}

TEST(NonFiscalPrinterTest, ACouponPaidInCashOwesNoVoucher) {
    NonFiscalPrinter p;
    for (const Command& c : CouponPaidBy({CouponPayment("1", "1000")})) ASSERT_EQ(p.Code(c), kRcOk);
    EXPECT_EQ(p.state().GetInt("voucher_owed"), 0);
    // With no card-linked payment, a voucher is refused with kRcPaidValue and the coupon cancels
    // at once.
    EXPECT_EQ(p.Code(Voucher(0x0000, {"1", "1000", "1", "0"})), kRcPaidValue);
    ASSERT_EQ(p.Code(kCancelCoupon), kRcOk);
}

TEST(NonFiscalPrinterTest, TheVouchersOfAReceiptDoNotReopenTheCouponBeforeIt) {
    NonFiscalPrinter p;
    for (const Command& c : CouponPaidBy({CouponPayment("1", "1000")})) ASSERT_EQ(p.Code(c), kRcOk);
    for (const Command& c : {kOpenReceipt, Item("01", "1000"), Payment("3", "1000"), kClose,
                             Voucher(0x0000, {"3", "1000", "1", "0"}), kClose})
        ASSERT_EQ(p.Code(c), kRcOk);
    // After a receipt and its voucher the coupon is no longer the last document, so
    // kRcCannotCancelLast, while the receipt still cancels across its own voucher.
    EXPECT_EQ(p.Code(kCancelCoupon), kRcCannotCancelLast);
    ASSERT_EQ(p.Code(kCancelReceipt), kRcOk);
}

}  // namespace
}  // namespace emulator
