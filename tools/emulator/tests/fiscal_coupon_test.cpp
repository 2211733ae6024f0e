// The printer's fiscal coupon: a whole coupon through the command table, the cancellations, each
// refusal a printer gives, and what survives in the state file.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "bytes.h"
#include "commands.h"
#include "fiscal_state.h"

namespace emulator {
namespace {

struct Command {
    uint16_t code;
    uint16_t extension;
    std::vector<std::string> params;
};

// The printer's fiscal side, driven by parsed requests.
class FiscalPrinter {
public:
    // Each FiscalPrinter builds its own standard command table and starts from an empty
    // PrinterState. A test or loop case that makes a new printer therefore shares no counters,
    // coupon or totals with any other.
    FiscalPrinter() : table_(CommandTable::Standard()) {}

    // Builds the request the way a parsed frame would arrive: the sequence byte is fixed at 0x82
    // and both code and extension are marked present. fieldCount counts the code and extension as
    // two fields plus one per parameter, so Sell's six parameters give 8. Every run passes the
    // same fixed host moment, so the results do not depend on the clock.
    NativeResult Run(const Command& c) {
        NativeRequest request;
        request.sequence = 0x82;
        request.hasCode = true;
        request.code = c.code;
        request.hasExtension = true;
        request.extension = c.extension;
        request.params = c.params;
        request.fieldCount = 2 + c.params.size();
        CommandContext context{state_, 1768471200, 0};
        return table_.RunNative(context, request);
    }
    // Only the return code. Tests use it where a refusal is expected or where the answer's data do
    // not matter.
    uint16_t Code(const Command& c) { return Run(c).returnCode; }
    // A code other than kRcOk fails the test without stopping it, naming both codes through
    // CodeText. The data are still returned, so the caller's own comparison also shows what came
    // back.
    std::vector<std::string> Data(const Command& c) {
        NativeResult r = Run(c);
        EXPECT_EQ(r.returnCode, kRcOk)
            << CodeText(c.code) << " answered " << CodeText(r.returnCode);
        return r.data;
    }
    // Mutable access lets tests preset state keys before a request (as Refusal.state does), read
    // counters, and save the state file.
    PrinterState& state() { return state_; }
    // Tests compare this word with 0xC001 while a fiscal coupon is open and with 0xC000 once it
    // has closed or been cancelled.
    uint16_t fiscalStatus() const { return state_.GetHexWord("fiscal_status"); }

private:
    CommandTable table_;
    PrinterState state_;
};

// Requests as the library builds them.
Command Open() { return {0x0A01, 0x0000, {"", ""}}; }
// The request's parameters are code, description, quantity, unit, price and tax, so the unit sits
// between quantity and price even though it is the helper's last argument. Quantity is in
// thousandths and price in cents, so "2000" and "550" mean 2 × 5.50.
Command Sell(std::string code, std::string description, std::string quantity, std::string price,
             std::string tax, uint16_t extension = 0x0000, std::string unit = "UN") {
    return {0x0A02, extension, {code, description, quantity, unit, price, tax}};
}
// One unit ("1000" is 1.000) at 10.00, under tax Ta unless another code is given.
Command Sell10(std::string tax = "Ta") { return Sell("1", "ITEM", "1000", "1000", tax); }
// The extension chooses discount or surcharge, amount or percentage, and item or subtotal, as the
// constants below name them. The second parameter is always "01".
Command Adjust(uint16_t extension, std::string value) { return {0x0A04, extension, {value, "01"}}; }
// Targets a numbered item instead of the last one sold. With a percentage extension the value
// carries two decimals, so "1000" is 10 %.
Command AdjustItem(uint16_t extension, std::string item, std::string value) {
    return {0x0A07, extension, {item, value}};
}
// The extension chooses what is cancelled: an item by number, the coupon, or an item or subtotal
// adjustment.
Command Cancel(uint16_t extension, std::string item) { return {0x0A18, extension, {item}}; }
// The method goes by its number and the value in cents. The two trailing parameters are left
// empty.
Command Pay(std::string method, std::string value) {
    return {0x0A05, 0x0000, {method, value, "", ""}};
}
// Closes with extension 0x0001. A close with 0x0002 is refused as kRcInvalidExtension.
Command Close() { return {0x0A06, 0x0001, {}}; }
Command Subtotal() { return {0x0A03, 0x0000, {}}; }
Command Status() { return {0x0A0A, 0x0000, {}}; }
// The extension says when the consumer data come. 0x0000 is accepted before any item and 0x0002 is
// refused before payment; once the data are on the coupon, 0x0001 is refused.
Command Consumer(uint16_t extension) {
    return {0x0A20, extension, {"12345678909", "FULANO DE TAL", "RUA A, 1", "CENTRO"}};
}
// The promotional message takes eight line parameters. Seven are refused as kRcMissingFields.
Command Promo() { return {0x0A22, 0x0000, {"VOLTE SEMPRE", "", "", "", "", "", "", ""}}; }

constexpr uint16_t kItemDiscountAmount = 0x0004, kItemSurchargePercent = 0x0001;
constexpr uint16_t kSubtotalDiscountAmount = 0x0006, kSubtotalSurchargePercent = 0x0003;
constexpr uint16_t kCancelItem = 0x0004, kCancelCoupon = 0x0008;

TEST(FiscalCoupon, AWholeCouponAdvancesTheCountersAndEndsClosed) {
    FiscalPrinter p;
    ASSERT_EQ(p.Code(Open()), kRcOk);
    EXPECT_EQ(p.fiscalStatus(), 0xC001);  // a fiscal coupon is open
    EXPECT_EQ(p.state().Counter(kCounterCoo), 1);
    EXPECT_EQ(p.state().Counter(kCounterCcf), 1);

    // Quantities carry three decimals, prices two.
    EXPECT_EQ(p.Data(Sell("001", "ARROZ 5KG", "2000", "550", "Ta", 0, "KG")),
              (std::vector<std::string>{"001"}));
    EXPECT_EQ(p.Data(Sell("002", "SABAO", "1000", "399", "F")), (std::vector<std::string>{"002"}));
    EXPECT_EQ(p.Data(Sell("003", "LIVRO", "1000", "4990", "i")), (std::vector<std::string>{"003"}));
    EXPECT_EQ(p.Data(Sell("004", "INSTALACAO", "1000", "1000", "Sa")),
              (std::vector<std::string>{"004"}));
    // 1.5 × 3.33 = 4.995: extension 0001 truncates to 4.99 (0000 would round to 5.00).
    EXPECT_EQ(p.Data(Sell("005", "AGUA", "1500", "333", "NS", 0x0001)),
              (std::vector<std::string>{"005"}));

    // Adjust with no item number acts on the last item sold, here item 5 at 4.99, and the answer
    // echoes the 0.50.
    EXPECT_EQ(p.Data(Adjust(kItemDiscountAmount, "50")),
              (std::vector<std::string>{"50"}));  // item 5
    // Item 1 is 2.000 × 5.50 = 11.00, so 10 % is 1.10. The answer is the surcharge's value.
    EXPECT_EQ(p.Data(AdjustItem(kItemSurchargePercent, "1", "1000")),
              (std::vector<std::string>{"110"}));  // 10 % of 11.00
    // SABAO's 3.99 leaves the coupon; the status below counts four live items and one cancelled
    // item.
    EXPECT_EQ(p.Data(Cancel(kCancelItem, "2")), (std::vector<std::string>{"2"}));
    // 11.00 + 1.10 + 49.90 + 10.00 + 4.99 - 0.50 = 76.49
    EXPECT_EQ(p.Data(Subtotal()), (std::vector<std::string>{"7649"}));
    // The subtotal discount of 1.49 brings 76.49 down to exactly 75.00.
    EXPECT_EQ(p.Data(Adjust(kSubtotalDiscountAmount, "149")), (std::vector<std::string>{"149"}));
    EXPECT_EQ(p.Data(Subtotal()), (std::vector<std::string>{"7500"}));

    // 30.00 on a card against 75.00 due leaves 45.00, so the coupon stays in the paying phase
    // (status[10] "03").
    EXPECT_EQ(p.Code(Pay("3", "3000")), kRcOk);  // a card: never beyond what is due
    auto status = p.Data(Status());
    ASSERT_EQ(status.size(), 11u);
    EXPECT_EQ(status[0], "000001");
    EXPECT_EQ(status[1], "0000000007500");
    EXPECT_EQ(status[2], "0000000003000");
    EXPECT_EQ(status[3], "0004");                 // live items
    EXPECT_EQ(status[4], "0001");                 // cancelled items
    EXPECT_EQ(status[6], "01");                   // subtotal discount
    EXPECT_EQ(status[10], "03");                  // paying
    // 50.00 in cash against the remaining 45.00 makes 80.00 paid and 5.00 of change. The phase
    // moves to "04", where a close is taken.
    EXPECT_EQ(p.Code(Pay("01", "5000")), kRcOk);  // cash: 5.00 of change
    EXPECT_EQ(p.Data(Status())[10], "04");

    // The close answers the COO, the coupon's total and the change.
    EXPECT_EQ(p.Data(Close()), (std::vector<std::string>{"000001", "7500", "500"}));
    EXPECT_EQ(p.fiscalStatus(), 0xC000);
    // Status is a query on the open coupon, so once it has closed the printer refuses it.
    EXPECT_EQ(p.Code(Status()), kRcWrongState);
    EXPECT_EQ(p.Data({0x0908, 0, {}})[0], "01");
    EXPECT_EQ(p.Data({0x0908, 0, {}})[3], "00000000007500");

    // The day's totals by tax code: the subtotal discount is shared out by the items' nets.
    FiscalState f(p.state(), 0);
    // Summing every tax code's total gives 75.00: the 1.49 subtotal discount has been taken off
    // the codes, not kept aside.
    auto taxes = f.DayTaxTotals();
    int64_t sum = 0;
    for (const auto& [code, value] : taxes) sum += value;
    EXPECT_EQ(sum, 7500);
    EXPECT_EQ(taxes.count("F"), 0u);  // its only item was cancelled
    // The items as sold with the surcharge on item 1; the cancellation and the discounts stay in.
    EXPECT_EQ(f.DayTotal("gross"), 1100 + 110 + 399 + 4990 + 1000 + 499);
    EXPECT_EQ(f.DayTotal("voids_icms"), 399);
    EXPECT_EQ(f.DayTotal("change"), 500);
    // The grand total grows by the gross sale, not by what was paid.
    EXPECT_EQ(f.GrandTotal(), f.DayTotal("gross"));
    // Method 1 took 50.00 but paid back 5.00 in change, so the drawer holds 45.00.
    EXPECT_EQ(f.PaymentDayTotal(1), 4500);  // the change left the drawer
    EXPECT_EQ(f.PaymentDayTotal(3), 3000);

    // The next coupon takes the next numbers.
    ASSERT_EQ(p.Code(Open()), kRcOk);
    EXPECT_EQ(p.state().Counter(kCounterCoo), 2);
    EXPECT_EQ(p.state().Counter(kCounterCcf), 2);
}

// The total is compared with the coupon's subtotal, so each case's rounding or truncation of the
// item total shows directly.
TEST(FiscalCoupon, RoundingFollowsTheExtensionAndTheAddedFields) {
    struct Case {
        Command sell;
        int64_t total;
    };
    // For 0x0A12 the parameters after the tax are the quantity's decimals, the price's decimals
    // and two S/N flags. In the second pair of cases only the first flag differs, and it alone
    // decides between 5.00 and 4.99. The last case is 2 × 1.50 = 3.00 with no fraction to round.
    const Case cases[] = {
        {Sell("1", "A", "1500", "333", "N", 0x0000), 500},
        {Sell("1", "A", "1500", "333", "N", 0x0001), 499},
        // Decimals given with the item: 1.5 (one decimal) × 3.333 (three) = 4.9995.
        {{0x0A12, 0x0000, {"1", "A", "15", "UN", "3333", "N", "1", "3", "S", "N"}}, 500},
        {{0x0A12, 0x0000, {"1", "A", "15", "UN", "3333", "N", "1", "3", "N", "N"}}, 499},
        {{0x0A12, 0x0001, {"7", "B", "2", "UN", "150", "F", "0", "2", "N", "S"}}, 300},
    };
    // A fresh printer per case, so each subtotal holds that case's single item alone.
    for (const auto& c : cases) {
        FiscalPrinter p;
        ASSERT_EQ(p.Code(Open()), kRcOk);
        ASSERT_EQ(p.Code(c.sell), kRcOk);
        EXPECT_EQ(p.Data(Subtotal())[0], std::to_string(c.total))
            << c.sell.params[2] << " x " << c.sell.params[4];
    }
}

TEST(FiscalCoupon, CancelWhileOpenKeepsTheCooAndCancelAfterCloseIssuesADocument) {
    FiscalPrinter p;
    ASSERT_EQ(p.Code(Open()), kRcOk);
    ASSERT_EQ(p.Code(Sell10()), kRcOk);
    // Cancelling an open coupon issues no new document: the COO stays 1 and only the
    // cancelled-coupon counter moves.
    ASSERT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcOk);
    EXPECT_EQ(p.fiscalStatus(), 0xC000);
    EXPECT_EQ(p.state().Counter(kCounterCoo), 1);
    EXPECT_EQ(p.state().Counter(kCounterCancelledCoupons), 1);
    EXPECT_EQ(p.Data({0x0908, 0, {}})[0], "02");
    // The cancelled coupon cannot be cancelled again.
    EXPECT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcCannotCancelLast);

    ASSERT_EQ(p.Code(Open()), kRcOk);
    ASSERT_EQ(p.Code(Sell10("F")), kRcOk);
    ASSERT_EQ(p.Code(Pay("1", "1000")), kRcOk);
    ASSERT_EQ(p.Code(Close()), kRcOk);
    // The coupon cancelled while open was sold and cancelled: the grand total holds both coupons.
    EXPECT_EQ(FiscalState(p.state(), 0).GrandTotal(), 2000);
    EXPECT_EQ(p.state().Counter(kCounterCoo), 2);
    // After a close, the cancellation is its own document (COO 3). The CCF stays at 2, so the
    // cancellation does not count as a coupon.
    ASSERT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcOk);
    EXPECT_EQ(p.state().Counter(kCounterCoo), 3);  // the cancellation is a document
    EXPECT_EQ(p.state().Counter(kCounterCcf), 2);
    EXPECT_EQ(p.state().Counter(kCounterCancelledCoupons), 2);
    FiscalState f(p.state(), 0);
    EXPECT_EQ(f.GrandTotal(), 2000) << "a cancellation takes nothing off the grand total";
    EXPECT_EQ(f.DayTaxTotals()["F"], 0);
    // Both coupons' 10.00 items are counted as cancellations: one cancelled while open, one after
    // it closed.
    EXPECT_EQ(f.DayTotal("voids_icms"), 1000 + 1000);
    EXPECT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcCannotCancelLast);
}

// A coupon cancelled after it closed was a sale that did not happen: each of its items counts as a
// cancellation at the value it was registered for (an item cancelled inside it once, at its own),
// its surcharges with it, and no discount or surcharge stays in the day's totals, so that the day's
// taxed totals, its cancellations and its adjustments still make up its gross sale, which, like the
// grand total, keeps the coupon as it was sold.
TEST(FiscalCoupon, ACouponCancelledAfterItClosedIsCancelledWholeAndAdjustedNoMore) {
    // Each case sells 2 × 4.49 = 8.98 under Ta, 3.99 under F (then cancelled) and 8.50 under F.
    // The optional item adjustment falls on the 8.50 item, and then one subtotal adjustment
    // follows.
    struct Case {
        const char* what;
        uint16_t itemAdjustment;  // on the last item sold, 0 none
        uint16_t subtotalAdjustment;
        const char* amount;
        int64_t surcharge;  // what the coupon added to the gross sale beyond its items
    };
    // The discount's 1.37 and the item discount's 0.20 never reach the gross. Only the 0.55
    // surcharge does, and it is then cancelled with the items.
    const Case cases[] = {
        {"a subtotal discount", 0, kSubtotalDiscountAmount, "137", 0},
        {"a subtotal surcharge", 0, 0x0007, "55", 55},
        {"an item discount and a subtotal surcharge", kItemDiscountAmount, 0x0007, "55", 55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiscalPrinter p;
        ASSERT_EQ(p.Code(Open()), kRcOk);
        ASSERT_EQ(p.Code(Sell("1", "A", "2000", "449", "Ta")), kRcOk);
        ASSERT_EQ(p.Code(Sell("2", "B", "1000", "399", "F")), kRcOk);
        ASSERT_EQ(p.Code(Cancel(kCancelItem, "2")), kRcOk);
        ASSERT_EQ(p.Code(Sell("3", "C", "1000", "850", "F")), kRcOk);
        if (c.itemAdjustment != 0) {
            ASSERT_EQ(p.Code(Adjust(c.itemAdjustment, "20")), kRcOk);
        }
        ASSERT_EQ(p.Code(Adjust(c.subtotalAdjustment, c.amount)), kRcOk);
        // 999.99 in cash pays any of the cases in full, so the close is always taken.
        ASSERT_EQ(p.Code(Pay("1", "99999")), kRcOk);
        ASSERT_EQ(p.Code(Close()), kRcOk);
        // A cancellation after the close. Each tax code's total then drops to zero, and everything
        // the coupon added to the gross moves into voids_icms.
        ASSERT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcOk);
        FiscalState f(p.state(), 0);
        for (const auto& [code, value] : f.DayTaxTotals()) EXPECT_EQ(value, 0) << code;
        EXPECT_EQ(f.DayTotal("gross"), 898 + 399 + 850 + c.surcharge);
        EXPECT_EQ(f.GrandTotal(), f.DayTotal("gross"));
        EXPECT_EQ(f.DayTotal("voids_icms"), 898 + 399 + 850 + c.surcharge);
        EXPECT_EQ(f.DayTotal("discounts_icms"), 0);
        EXPECT_EQ(f.DayTotal("surcharges_icms"), 0);
    }
}

// A subtotal adjustment reaches the day's totals by tax code as the tax files share it over the
// items: a ratio truncated at fifteen decimals, the rest to the rate that sold most (the first of
// equals), a discount of all but one cent leaving that cent with the first rate that sold.
TEST(FiscalCoupon, TheSubtotalAdjustmentReachesEachTaxCodeAsTheTaxFilesShareIt) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> items;  // price, tax
        uint16_t extension;
        const char* amount;
        std::map<std::string, int64_t> taxes;
    };
    // First case: each rate's share of 2.00 is 200 × 1000 / 3000 = 66.67, truncated to 66. The
    // three shares give 198, and the 2 cents left go to Ta, the first of equals, so Ta keeps 1000
    // − 68 = 932.
    const Case cases[] = {
        {"a discount over three equal rates: the truncations' rest goes to the first",
         {{"1000", "Ta"}, {"1000", "Tb"}, {"1000", "F"}},
         kSubtotalDiscountAmount,
         "200",
         {{"Ta", 932}, {"Tb", 934}, {"F", 934}}},
        {"a surcharge: the rest goes to the rate that sold most",
         {{"333", "Ta"}, {"667", "F"}, {"1", "Ta"}},
         0x0007,
         "101",
         {{"Ta", 367}, {"F", 735}}},
        {"all but one cent: the first rate that sold keeps it",
         {{"500", "F"}, {"500", "Ta"}},
         kSubtotalDiscountAmount,
         "999",
         {{"F", 1}, {"Ta", 0}}},
        {"all but one cent of what a discount may fall on: the exempt service takes none",
         {{"1000", "Ta"}, {"5000", "IS"}},
         kSubtotalDiscountAmount,
         "999",
         {{"Ta", 1}, {"IS", 5000}}},
    };
    // Each case opens its own printer, sells every listed item at one unit under its tax code,
    // then applies one subtotal adjustment.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiscalPrinter p;
        ASSERT_EQ(p.Code(Open()), kRcOk);
        for (const auto& [price, tax] : c.items)
            ASSERT_EQ(p.Code(Sell("1", "A", "1000", price, tax)), kRcOk);
        // Second case: Ta sold 3.34 and F 6.67 of 10.01. Ta's share of 1.01 truncates to 0.33 and
        // F's to 0.67; the missing cent goes to F, which sold most, giving 367 and 735.
        ASSERT_EQ(p.Code(Adjust(c.extension, c.amount)), kRcOk);
        ASSERT_EQ(p.Code(Pay("1", "99999")), kRcOk);
        ASSERT_EQ(p.Code(Close()), kRcOk);
        // Maps are compared whole, so a tax code missing or extra in the day's totals fails the
        // case, not just a wrong value.
        EXPECT_EQ(FiscalState(p.state(), 0).DayTaxTotals(), c.taxes);
    }
}

// The gross sale (and so the grand total and the reduction's "venda bruta") counts each coupon's
// items as sold and every surcharge given on an item or on the subtotal, also one taken back later
// and also on a coupon cancelled while open: a surcharge given is a sale made, and taking it back
// is a cancellation (Can-T). The open coupon's totals say the same before the coupon closes.
TEST(FiscalCoupon, TheGrossSaleCountsEverySurchargeGiven) {
    // Extensions for a surcharge by amount and for taking back an item's or the subtotal's
    // surcharge, beside the constants above.
    constexpr uint16_t kSubtotalSurchargeAmount = 0x0007, kItemSurchargeAmount = 0x0005;
    constexpr uint16_t kCancelItemSurcharge = 0x0001, kCancelSubtotalSurcharge = 0x0003;
    struct Case {
        const char* what;
        std::vector<Command> adjustments;  // after 10.00 in Ta and 5.00 in F
        bool cancelWhileOpen;
        int64_t gross;
        int64_t voids;  // surcharges taken back are cancellations as the items are
    };
    // Every case starts from 15.00 of items. In the fourth, both surcharges taken back (0.30 and
    // 0.55) count as cancellations, while all three given stay in the gross: 16.05. In the last,
    // cancelling the open coupon makes the whole 15.55 a cancellation.
    const Case cases[] = {
        {"a subtotal surcharge", {Adjust(kSubtotalSurchargeAmount, "55")}, false, 1555, 0},
        {"a subtotal surcharge by percentage",
         {Adjust(kSubtotalSurchargePercent, "1000")},  // 10 % of 15.00
         false,
         1650,
         0},
        {"an item surcharge and a subtotal surcharge",
         {Adjust(kItemSurchargeAmount, "30"), Adjust(kSubtotalSurchargeAmount, "55")},
         false,
         1585,
         0},
        {"surcharges taken back, then another given",
         {Adjust(kItemSurchargeAmount, "30"), Cancel(kCancelItemSurcharge, ""),
          Adjust(kSubtotalSurchargeAmount, "55"), Cancel(kCancelSubtotalSurcharge, "01"),
          Adjust(kSubtotalSurchargeAmount, "20")},
         false,
         1500 + 30 + 55 + 20,
         30 + 55},
        {"a subtotal surcharge on a coupon cancelled while open",
         {Adjust(kSubtotalSurchargeAmount, "55")},
         true,
         1555,
         1555},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FiscalPrinter p;
        ASSERT_EQ(p.Code(Open()), kRcOk);
        ASSERT_EQ(p.Code(Sell("1", "A", "1000", "1000", "Ta")), kRcOk);
        ASSERT_EQ(p.Code(Sell("2", "B", "1000", "500", "F")), kRcOk);
        for (const Command& adjustment : c.adjustments) ASSERT_EQ(p.Code(adjustment), kRcOk);
        // Query 0x0906 with extension 0x0001 answers the open coupon's gross in its second field,
        // before any close or cancellation.
        EXPECT_EQ(p.Data({0x0906, 0x0001, {}}).at(1), std::to_string(c.gross))
            << "the open coupon's gross";
        if (c.cancelWhileOpen) {
            ASSERT_EQ(p.Code(Cancel(kCancelCoupon, "01")), kRcOk);
        } else {
            ASSERT_EQ(p.Code(Pay("1", "99999")), kRcOk);
            ASSERT_EQ(p.Code(Close()), kRcOk);
        }
        FiscalState f(p.state(), 0);
        EXPECT_EQ(f.DayTotal("gross"), c.gross);
        EXPECT_EQ(f.GrandTotal(), c.gross);
        // After the coupon ends, query 0x090C and query 0x0906 with extension 0x0000 both answer
        // the same gross as the day's total.
        EXPECT_EQ(p.Data({0x090C, 0x0000, {}}).at(0), std::to_string(c.gross));
        EXPECT_EQ(p.Data({0x0906, 0x0000, {}}).at(1), std::to_string(c.gross));
        EXPECT_EQ(f.DayTotal("voids_icms"), c.voids);
        // The net by tax code, with what was cancelled or discounted, gives the gross sale back.
        int64_t net = 0;
        for (const auto& [code, value] : f.DayTaxTotals()) net += value;
        // Net by tax code plus cancellations plus discounts must equal the gross. Surcharges are
        // in both the net and the gross, so they need no term of their own.
        EXPECT_EQ(net + f.DayTotal("voids_icms") + f.DayTotal("discounts_icms"), c.gross)
            << "net, cancellations and discounts make up the gross sale";
    }
}

TEST(FiscalCoupon, AdjustmentCancellationsAndPartialCancellation) {
    FiscalPrinter p;
    ASSERT_EQ(p.Code(Open()), kRcOk);
    // Three units at 2.00 give an item total of 6.00.
    ASSERT_EQ(p.Code(Sell("1", "A", "3000", "200", "Ta")), kRcOk);  // 3 × 2.00
    ASSERT_EQ(p.Code(Adjust(kItemDiscountAmount, "100")), kRcOk);
    // Extension 0x0000 with an empty item takes back the last item's discount. A second try finds
    // no adjustment left.
    ASSERT_EQ(p.Code(Cancel(0x0000, "")), kRcOk);  // the last item's discount
    EXPECT_EQ(p.Code(Cancel(0x0000, "")), kRcNoAdjustment);
    // Partial cancellation of item 1: "1000" is one unit, leaving 2 × 2.00 = 4.00.
    ASSERT_EQ(p.Code({0x0A15, 0x0000, {"1", "1000"}}), kRcOk);  // one of the three
    EXPECT_EQ(p.Data(Subtotal())[0], "400");
    // Five units cannot come off an item that now has two, so the quantity is refused.
    EXPECT_EQ(p.Code({0x0A15, 0x0000, {"1", "5000"}}), kRcQuantityInvalid);
    ASSERT_EQ(p.Code(Adjust(kSubtotalSurchargePercent, "1000")), kRcOk);  // 10 %
    // The 10 % subtotal surcharge on 4.00 adds 0.40.
    EXPECT_EQ(p.Data(Subtotal())[0], "440");
    // Extension 0x0003 takes back the subtotal surcharge, bringing the subtotal back to 4.00.
    ASSERT_EQ(p.Code(Cancel(0x0003, "01")), kRcOk);
    EXPECT_EQ(p.Data(Subtotal())[0], "400");
    // Query 0x0904 shows the item after the partial cancellation: quantity 2000 and total 400, at
    // the unit price of 2.00.
    auto info = p.Data({0x0904, 0x0000, {"1"}});
    EXPECT_EQ(info,
              (std::vector<std::string>{"1", "2000", "UN", "200", "Ta", "400", "0", "0", "N"}));
}

// Consumer data given before the coupon waits for it.
TEST(FiscalCoupon, ConsumerDataBeforeTheOpeningGoesToTheNextCoupon) {
    FiscalPrinter p;
    // Accepted with no coupon open; the data are held and attached when the next coupon opens.
    ASSERT_EQ(p.Code(Consumer(0x0000)), kRcOk);
    ASSERT_EQ(p.Code(Open()), kRcOk);
    // The eighth status field shows "01" once the coupon has taken the waiting consumer data.
    EXPECT_EQ(p.Data(Status())[7], "01");
    // The consumer data are already on the coupon, so a second attempt with 0x0001 is refused.
    EXPECT_EQ(p.Code(Consumer(0x0001)), kRcConsumerPrinted);
    FiscalState f(p.state(), 0);
    // Address and district are joined with no separator between them.
    EXPECT_EQ(f.coupon().consumerAddress, "RUA A, 1CENTRO");
}

// One refusal case. Every command in before must be taken, after the state keys are preset. The
// request must then answer code with no data and no change to the state.
struct Refusal {
    const char* name;
    std::vector<Command> before;  // each taken
    Command request;
    uint16_t code;
    std::map<std::string, std::string> state = {};
};

// googletest calls this to name a failing parameter by its name instead of dumping the struct's
// bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

// Return codes are compared through CodeText, so a mismatch prints both names. The whole state map
// is snapshotted just before the request, so any key written by a refused request fails the test.
TEST_P(RefusalTest, ThePrinterRefusesWithItsCodeAndChangesNothing) {
    const Refusal& c = GetParam();
    FiscalPrinter p;
    for (const auto& [key, value] : c.state) p.state().Set(key, value);
    for (const auto& b : c.before) ASSERT_EQ(p.Code(b), kRcOk) << CodeText(b.code);
    const auto before = p.state().values();
    NativeResult r = p.Run(c.request);
    EXPECT_EQ(CodeText(r.returnCode), CodeText(c.code));
    EXPECT_TRUE(r.data.empty());
    EXPECT_EQ(p.state().values(), before);
}

const Command kPromo = Promo();

// The name lambda turns each Refusal's name into the test's name. Names must therefore stay unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusalTest,
    ::testing::Values(
        Refusal{"CouponAlreadyOpen", {Open()}, Open(), kRcWrongState},
        Refusal{"CouponWhileAReceiptIsOpen", {{0x0E01, 0x0000, {"01"}}}, Open(), kRcWrongState},
        Refusal{"SellWithNoCouponOpen", {}, Sell10(), kRcWrongState},
        Refusal{"PayWithNoCouponOpen", {}, Pay("1", "100"), kRcWrongState},
        Refusal{"CloseWithNoCouponOpen", {}, Close(), kRcWrongState},
        Refusal{
            "DayMustBeClosedFirst", {}, Open(), kRcDayMustClose, {{"reduction_z_pending", "1"}}},
        Refusal{"UnknownTaxCode", {Open()}, Sell10("Tz"), kRcTaxNotFound},
        Refusal{"UnknownIssCode", {Open()}, Sell10("Sk"), kRcTaxNotFound},
        Refusal{"MalformedTaxCode", {Open()}, Sell10("X"), kRcTaxInvalid},
        Refusal{"TaxCodeTooLong", {Open()}, Sell10("Tab"), kRcTaxInvalid},
        Refusal{"BlankDescription",
                {Open()},
                Sell("1", "   ", "1000", "100", "F"),
                kRcBlankDescription},
        Refusal{"DescriptionTooLong",
                {Open()},
                Sell("1", std::string(256, 'D'), "1000", "100", "F"),
                kRcFieldSize},
        Refusal{"EmptyItemCode", {Open()}, Sell("", "A", "1000", "100", "F"), kRcItemCode},
        Refusal{"ZeroQuantity", {Open()}, Sell("1", "A", "0", "100", "F"), kRcQuantitySmall},
        Refusal{"QuantityWithAComma", {Open()}, Sell("1", "A", "1,5", "100", "F"), kRcNumericField},
        Refusal{"ZeroPrice", {Open()}, Sell("1", "A", "1000", "0", "F"), kRcUnitPrice},
        Refusal{
            "UnitTooLong", {Open()}, Sell("1", "A", "1000", "100", "F", 0, "UNID"), kRcFieldSize},
        Refusal{"ItemTotalTooHigh",
                {Open()},
                Sell("1", "A", "999999999", "99999999999", "F"),
                kRcItemTotalHigh},
        Refusal{"SellWithAnUnknownExtension",
                {Open()},
                Sell("1", "A", "1000", "100", "F", 0x0002),
                kRcInvalidExtension},
        Refusal{"SellWithAFieldMissing",
                {Open()},
                {0x0A02, 0, {"1", "A", "1000", "UN", "100"}},
                kRcMissingFields},
        Refusal{"SellWithAFieldTooMany",
                {Open()},
                {0x0A02, 0, {"1", "A", "1000", "UN", "100", "F", "X"}},
                kRcTooManyFields},
        Refusal{"AddedFieldsBadFlag",
                {Open()},
                {0x0A12, 0, {"1", "A", "1", "UN", "1", "F", "0", "0", "Y", "N"}},
                kRcBooleanField},
        Refusal{"AddedFieldsQuantityDigits",
                {Open()},
                {0x0A12, 0, {"1", "A", "1", "UN", "1", "F", "4", "2", "S", "N"}},
                kRcQuantityDigits},
        Refusal{"AddedFieldsPriceDigits",
                {Open()},
                {0x0A12, 0, {"1", "A", "1", "UN", "1", "F", "2", "x", "S", "N"}},
                kRcPriceDigits},
        Refusal{"SellAfterSubtotalAdjustment",
                {Open(), Sell10(), Adjust(kSubtotalDiscountAmount, "10")},
                Sell10(),
                kRcAfterAdjustment},
        Refusal{
            "SellAfterPayment", {Open(), Sell10(), Pay("1", "500")}, Sell10(), kRcAfterPayments},
        Refusal{"ItemDiscountBeforeAnyItem",
                {Open()},
                Adjust(kItemDiscountAmount, "10"),
                kRcBeforeItems},
        Refusal{"ItemDiscountTwice",
                {Open(), Sell10(), Adjust(kItemDiscountAmount, "10")},
                Adjust(kItemDiscountAmount, "10"),
                kRcAdjustmentDone},
        Refusal{"DiscountAsLargeAsTheItem",
                {Open(), Sell10()},
                Adjust(kItemDiscountAmount, "1000"),
                kRcAdjustValue},
        Refusal{"ZeroDiscount",
                {Open(), Sell10()},
                Adjust(kItemDiscountAmount, "0"),
                kRcZeroAdjustment},
        Refusal{"DiscountOnACancelledItem",
                {Open(), Sell10(), Sell10(), Cancel(kCancelItem, "1")},
                AdjustItem(0x0010, "1", "10"),
                kRcInvalidForItem},
        Refusal{"DiscountOnAnUnknownItem",
                {Open(), Sell10()},
                AdjustItem(0x0010, "5", "10"),
                kRcItemNumber},
        Refusal{"SubtotalDiscountWithoutItems",
                {Open()},
                Adjust(kSubtotalDiscountAmount, "10"),
                kRcBeforeItems},
        // With the ISS-discount setting off a subtotal discount falls only on the items it may
        // reach, here 10.00 under Ta beside 50.00 of a service exempt of ISS.
        Refusal{"SubtotalDiscountBeyondWhatItMayFallOn",
                {Open(), Sell10("Ta"), Sell("2", "B", "1000", "5000", "IS")},
                Adjust(kSubtotalDiscountAmount, "2000"),
                kRcAdjustValue},
        Refusal{"SubtotalDiscountAsLargeAsWhatItMayFallOn",
                {Open(), Sell10("Ta"), Sell("2", "B", "1000", "5000", "IS")},
                Adjust(kSubtotalDiscountAmount, "1000"),
                kRcAdjustValue},
        Refusal{"SubtotalPercentageBeyondWhatItMayFallOn",
                {Open(), Sell10("Ta"), Sell("2", "B", "1000", "5000", "IS")},
                Adjust(0x0002, "5000"),
                kRcAdjustValue},
        Refusal{"SubtotalDiscountOnServicesAlone",
                {Open(), Sell("1", "A", "1000", "5000", "IS"), Sell("2", "B", "1000", "100", "FS")},
                Adjust(kSubtotalDiscountAmount, "1"),
                kRcAdjustValue},
        Refusal{"SubtotalAdjustedTwice",
                {Open(), Sell10(), Adjust(kSubtotalDiscountAmount, "10")},
                Adjust(kSubtotalSurchargePercent, "10"),
                kRcAdjustmentDone},
        Refusal{"SubtotalDiscountAfterPayment",
                {Open(), Sell10(), Pay("1", "100")},
                Adjust(kSubtotalDiscountAmount, "10"),
                kRcAfterPayments},
        Refusal{"CancelACancelledItem",
                {Open(), Sell10(), Sell10(), Cancel(kCancelItem, "1")},
                Cancel(kCancelItem, "1"),
                kRcNoItemToCancel},
        Refusal{"CancelAnUnknownItem", {Open(), Sell10()}, Cancel(kCancelItem, "7"), kRcItemNumber},
        Refusal{"CancelAnItemWithNoneSold", {Open()}, Cancel(kCancelItem, "1"), kRcNoItemToCancel},
        Refusal{"CancelAnAdjustmentThatIsNone",
                {Open(), Sell10()},
                Cancel(0x0001, "1"),
                kRcNoAdjustment},
        Refusal{"CancelTheSubtotalAdjustmentThatIsNone",
                {Open(), Sell10()},
                Cancel(0x0002, "01"),
                kRcNoAdjustment},
        Refusal{"CancelTheLastCouponWhenThereIsNone",
                {},
                Cancel(kCancelCoupon, "01"),
                kRcLastCouponMissing},
        Refusal{"PartialCancelOfAnAdjustedItem",
                {Open(), Sell10(), Adjust(kItemDiscountAmount, "10")},
                {0x0A15, 0, {"1", "500"}},
                kRcItemAdjusted},
        Refusal{"PaymentBeforeAnyItem", {Open()}, Pay("1", "100"), kRcBeforeItems},
        Refusal{
            "PaymentBeyondWhatIsDueOnACard", {Open(), Sell10()}, Pay("3", "1001"), kRcPaidValue},
        Refusal{"PaymentOfZero", {Open(), Sell10()}, Pay("1", "0"), kRcPaidValue},
        Refusal{"UnknownPaymentMethod", {Open(), Sell10()}, Pay("9", "100"), kRcPaymentNotFound},
        Refusal{"PaymentMethodByName", {Open(), Sell10()}, Pay("Dinheiro", "100"), kRcNumericField},
        Refusal{"PaymentAfterPaidInFull",
                {Open(), Sell10(), Pay("1", "1000")},
                Pay("1", "100"),
                kRcPaymentFinished},
        Refusal{"PaymentLineTooLong",
                {Open(), Sell10()},
                {0x0A05, 0, {"1", "100", std::string(41, 'L'), ""}},
                kRcFieldSize},
        Refusal{"CloseBeforeAnyItem", {Open()}, Close(), kRcBeforeItems},
        Refusal{"CloseBeforePayment", {Open(), Sell10()}, Close(), kRcBeforePayments},
        Refusal{
            "CloseUnderpaid", {Open(), Sell10(), Pay("1", "500")}, Close(), kRcPaymentIncomplete},
        Refusal{"CloseWithAnUnknownForm",
                {Open(), Sell10(), Pay("1", "1000")},
                {0x0A06, 0x0002, {}},
                kRcInvalidExtension},
        Refusal{"ConsumerDataAtTheStartAfterItems",
                {Open(), Sell10()},
                Consumer(0x0000),
                kRcConsumerAtStart},
        Refusal{"ConsumerDataAtTheEndBeforePayment",
                {Open(), Sell10()},
                Consumer(0x0002),
                kRcConsumerAtEnd},
        Refusal{"ConsumerNameTooLong",
                {},
                {0x0A20, 0, {"1", std::string(31, 'N'), "", ""}},
                kRcFieldSize},
        Refusal{"PromotionalMessageTwice", {Open(), Sell10(), Promo()}, Promo(), kRcPromoPrinted},
        Refusal{"PromotionalMessageWithSevenLines",
                {Open()},
                {0x0A22, 0, {"", "", "", "", "", "", ""}},
                kRcMissingFields},
        Refusal{"ApplicationMessageTooLong",
                {Open()},
                {0x0A23, 0, {std::string(43, 'M'), ""}},
                kRcFieldSize},
        Refusal{"CouponStatusWithNoCouponOpen", {}, Status(), kRcWrongState}),
    [](const auto& info) { return std::string(info.param.name); });

// A coupon left open survives a restart, texts with the state file's separators included.
TEST(FiscalCoupon, AnOpenCouponSurvivesTheStateFile) {
    // mkdtemp fills in the Xs in place and returns null on failure, so pattern afterwards names
    // the directory it created.
    char pattern[] = "/tmp/emu-fiscal-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/printer.state";
    // Separators of several kinds, a byte above 0x7F and an ESC, all in one description, to check
    // that saving and loading give the text back unchanged.
    const std::string awkward = "A,B;C:D%E*F\x87\x1B";
    {
        FiscalPrinter p;
        ASSERT_EQ(p.Code(Open()), kRcOk);
        ASSERT_EQ(p.Code(Sell("X1", awkward, "1000", "250", "Tb")), kRcOk);
        ASSERT_EQ(p.Code(Sell10()), kRcOk);
        // 1.00 paid of 12.50 keeps the coupon open in its paying phase, so payments must survive
        // the save as well as items.
        ASSERT_EQ(p.Code(Pay("2", "100")), kRcOk);
        ASSERT_TRUE(p.state().Save(path));
    }
    // A new PrinterState reads the file; only what Save wrote can reach it.
    PrinterState again;
    ASSERT_TRUE(again.Load(path));
    FiscalState f(again, 0);
    ASSERT_TRUE(f.coupon().open);
    ASSERT_EQ(f.coupon().items.size(), 2u);
    EXPECT_EQ(f.coupon().items[0].description, awkward);
    EXPECT_EQ(f.coupon().items[0].tax, "Tb");
    // Due is 2.50 + 10.00 = 12.50, and Paid is the 1.00 of the single payment.
    EXPECT_EQ(f.coupon().Due(), 1250);
    EXPECT_EQ(f.coupon().Paid(), 100);
    EXPECT_EQ(again.GetHexWord("fiscal_status"), 0xC001);
    std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace emulator
