// The fiscal-coupon operations on a session whose port reaches the fake printer, with the
// printer facts they read answered by a scripted set of lookups.

#include "operations/coupon_operations.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <functional>
#include <map>

#include "unit/operations/document_fixture.h"

namespace operations {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

class CouponTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        // The operations object is built only after DocumentTest::SetUp has run, so whatever the
        // base prepares in Core() and lookups is in place when they are handed over. A fresh
        // object per test keeps armed barcodes, pending consumer data and configured lines from
        // carrying over between tests.
        coupon_ = std::make_unique<CouponOperations>(Core(), lookups);
    }
    void TearDown() override {
        // The operations object is reset before the base TearDown, so it is gone before the
        // session it was handed is torn down.
        coupon_.reset();
        DocumentTest::TearDown();
    }
    CouponOperations& Coupon() { return *coupon_; }

private:
    std::unique_ptr<CouponOperations> coupon_;
};

// ---- argument checks --------------------------------------------------------------------

struct ArgumentCase {
    // Name of the case, used both by PrintTo and as the gtest parameter name, so it must stay a
    // valid identifier.
    const char* name;
    std::function<int(CouponOperations&)> call;
    // Expected parameterError word. In the cases below the low digits give the argument's
    // position: the quantity, third argument of SellItem, gives 0x603 when empty and 0x903 when
    // not a number.
    int word;
};
// gtest prints only the case name; without this it would dump the raw bytes of the struct, since
// std::function has no printer.
void PrintTo(const ArgumentCase& c, std::ostream* os) { *os << c.name; }

class CouponArgumentTest : public CouponTest, public ::testing::WithParamInterface<ArgumentCase> {};

// Argument checks must run before any send: a bad argument returns 1, records its word and leaves
// the fake printer's received list empty.
TEST_P(CouponArgumentTest, BadArgumentGivesItsWordAndSendsNothing) {
    EXPECT_EQ(GetParam().call(Coupon()), 1);
    EXPECT_EQ(Core().lastError.parameterError, GetParam().word);
    EXPECT_TRUE(printer->received.empty());
}

using C = CouponOperations;
// Eight empty lines are a valid message, so each LinesWithNull case breaks exactly one entry.
const CouponOperations::MessageLines kLines{"", "", "", "", "", "", "", ""};
// The index is 0 based and must be below eight. LinesWithNull(7) nulls the eighth line, which is
// expected to be refused as 0x108.
CouponOperations::MessageLines LinesWithNull(std::size_t at) {
    CouponOperations::MessageLines l = kLines;
    l[at] = nullptr;
    return l;
}

// Separators and signs are not numbers here: "1,5", "1.00", "10,00", "-100" and "1e3" are all
// refused, because decimals travel in their own argument. Code "12345" for CancelItem and item
// "1a" are refused as not a number too.
INSTANTIATE_TEST_SUITE_P(
    Words, CouponArgumentTest,
    ::testing::Values(
        ArgumentCase{"ConsumerIdMissing",
                     [](C& c) { return c.SendConsumerData(nullptr, "", "", "", 1); }, 0x101},
        ArgumentCase{"ConsumerAddress2Missing",
                     [](C& c) { return c.SendConsumerData("", "", "", nullptr, 1); }, 0x104},
        ArgumentCase{"OpenWithDataChecksThem",
                     [](C& c) { return c.OpenFiscalCoupon("", nullptr, "", "", 1); }, 0x102},
        ArgumentCase{"SellCodeMissing",
                     [](C& c) { return c.SellItem(nullptr, "d", "1", 0, "UN", "100", 2, "F", 1); },
                     0x101},
        ArgumentCase{"SellDescriptionMissing",
                     [](C& c) { return c.SellItem("1", nullptr, "1", 0, "UN", "100", 2, "F", 1); },
                     0x102},
        ArgumentCase{"SellQuantityEmpty",
                     [](C& c) { return c.SellItem("1", "d", "", 0, "UN", "100", 2, "F", 1); },
                     0x603},
        ArgumentCase{"SellUnitMissing",
                     [](C& c) { return c.SellItem("1", "d", "1", 0, nullptr, "100", 2, "F", 1); },
                     0x105},
        ArgumentCase{"SellPriceEmpty",
                     [](C& c) { return c.SellItem("1", "d", "1", 0, "UN", "", 2, "F", 1); }, 0x606},
        ArgumentCase{"SellTaxMissing",
                     [](C& c) { return c.SellItem("1", "d", "1", 0, "UN", "100", 2, nullptr, 1); },
                     0x108},
        ArgumentCase{"SellQuantityNotANumber",
                     [](C& c) { return c.SellItem("1", "d", "1,5", 1, "UN", "100", 2, "F", 1); },
                     0x903},
        ArgumentCase{"SellPriceNotANumber",
                     [](C& c) { return c.SellItem("1", "d", "1", 0, "UN", "-100", 2, "F", 1); },
                     0x906},
        ArgumentCase{"SellPriceTooLong",
                     [](C& c) {
                         // Nineteen digits are refused under the same word as "-100" (0x906), so a
                         // price that is too long counts as not a number.
                         return c.SellItem("1", "d", "1", 0, "UN", "1234567890123456789", 2, "F",
                                           1);
                     },
                     0x906},
        ArgumentCase{"SellQuantityDecimalsOutOfRange",
                     [](C& c) { return c.SellItem("1", "d", "1", -1, "UN", "100", 2, "F", 1); },
                     0x904},
        ArgumentCase{
            "MarkedDescriptionMissing",
            [](C& c) { return c.SellItemMarked("1", nullptr, "1", 0, "UN", "100", 2, "F", 1, 1); },
            0x102},
        ArgumentCase{"AddedQuantityDecimalsOutOfRange",
                     [](C& c) {
                         // A quantity-decimals value of 12 is refused like -1 (0x904). A value of
                         // 3 is accepted elsewhere in this file, so the allowed range includes 0
                         // through 3.
                         return c.SellItemWithAddedFields("1", "d", "1", 12, "UN", "100", 2, "F", 1,
                                                          1, 1);
                     },
                     0x904},
        ArgumentCase{"AddedPriceNotANumber",
                     [](C& c) {
                         return c.SellItemWithAddedFields("1", "d", "1", 0, "UN", "1e3", 2, "F", 1,
                                                          1, 1);
                     },
                     0x906},
        ArgumentCase{"ItemAdjustmentEmpty",
                     [](C& c) { return c.DiscountOrIncreaseItem("", 2, 1, 0); }, 0x601},
        ArgumentCase{"ItemAdjustmentNotANumber",
                     [](C& c) { return c.DiscountOrIncreaseItem("1.00", 2, 1, 0); }, 0x901},
        ArgumentCase{"ByNumberItemEmpty",
                     [](C& c) { return c.DiscountOrIncreaseItemByNumber("", "100", 2, 1, 0); },
                     0x601},
        ArgumentCase{"ByNumberValueEmpty",
                     [](C& c) { return c.DiscountOrIncreaseItemByNumber("1", "", 2, 1, 0); },
                     0x602},
        ArgumentCase{"ByNumberItemNotANumber",
                     [](C& c) { return c.DiscountOrIncreaseItemByNumber("1a", "100", 2, 1, 0); },
                     0x901},
        ArgumentCase{"SubtotalAdjustmentEmpty",
                     [](C& c) { return c.DiscountOrIncreaseSubtotal(nullptr, 2, 1, 0); }, 0x601},
        ArgumentCase{"CancelItemMissing", [](C& c) { return c.CancelItem(nullptr); }, 0x101},
        ArgumentCase{"CancelItemNotANumber", [](C& c) { return c.CancelItem("12345"); }, 0x901},
        ArgumentCase{"CancelAdjustmentItemMissing",
                     [](C& c) { return c.CancelItemDiscountOrIncreaseByNumber(nullptr, 1); },
                     0x101},
        ArgumentCase{"PartialItemMissing",
                     [](C& c) { return c.CancelItemPartially(nullptr, "1", 0); }, 0x101},
        ArgumentCase{"PartialQuantityEmpty", [](C& c) { return c.CancelItemPartially("1", "", 0); },
                     0x602},
        ArgumentCase{"PartialQuantityNotANumber",
                     [](C& c) { return c.CancelItemPartially("1", "x", 0); }, 0x902},
        ArgumentCase{"PaymentMissing", [](C& c) { return c.AddPayment(nullptr, "100", 2, "", ""); },
                     0x101},
        ArgumentCase{"PaymentValueEmpty", [](C& c) { return c.AddPayment("01", "", 2, "", ""); },
                     0x602},
        ArgumentCase{"PaymentLine1Missing",
                     [](C& c) { return c.AddPayment("01", "100", 2, nullptr, ""); }, 0x104},
        ArgumentCase{"PaymentLine2Missing",
                     [](C& c) { return c.AddPayment("01", "100", 2, "", nullptr); }, 0x105},
        ArgumentCase{"PaymentValueNotANumber",
                     [](C& c) { return c.AddPayment("01", "10,00", 2, "", ""); }, 0x902},
        ArgumentCase{"MessageLine1Missing",
                     [](C& c) { return c.PrintSaleMessage(LinesWithNull(0)); }, 0x101},
        ArgumentCase{"MessageLine8Missing",
                     [](C& c) { return c.PrintSaleMessage(LinesWithNull(7)); }, 0x108},
        ArgumentCase{"MessageTextMissing", [](C& c) { return c.PrintSaleMessageText(nullptr); },
                     0x101},
        ArgumentCase{"ApplicationLine2Missing",
                     [](C& c) { return c.SendApplicationMessages("", nullptr); }, 0x102},
        ArgumentCase{"AutoApplicationLine1Missing",
                     [](C& c) { return c.ConfigureAutomaticApplicationMessages(nullptr, ""); },
                     0x101}),
    [](const auto& info) { return std::string(info.param.name); });

// The mode is the command's variant: one past 1 to 3 is refused under its own word (argument 5).
TEST_F(CouponTest, ConsumerModeOutsideOneToThreeIsRefusedNamingTheMode) {
    // The list includes 256 and INT_MIN as well as the near misses 0, 4 and -1, so a mode whose
    // low byte alone looks valid is still refused.
    for (int mode : {0, 4, -1, 256, INT_MIN}) {
        // The error is cleared on each pass so that the word checked comes from this call and not
        // from the previous mode.
        Core().lastError.Clear();
        EXPECT_EQ(Coupon().SendConsumerData("", "", "", "", mode), 1) << mode;
        EXPECT_EQ(Core().lastError.parameterError, 0x905) << mode;
    }
    // None of the five refusals may have put a byte on the port.
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(CouponTest, BarcodeSlotOutsideOneToEightStoresNothing) {
    // Slots are 1 based. 9, 0, -1 and 256 are all refused under the first argument's word, 0x901.
    for (int slot : {9, 0, -1, 256}) {
        Core().lastError.Clear();
        EXPECT_EQ(Coupon().SetSaleMessageBarcode(slot, 1, 2, 3, 4, 5), 1) << slot;
        EXPECT_EQ(Core().lastError.parameterError, 0x901) << slot;
    }
    // The font goes out as the character '0' + font: one that is no byte is refused.
    for (int font : {INT_MAX, INT_MAX - '0', 0xFF - '0' + 1, -'0' - 1, INT_MIN}) {
        Core().lastError.Clear();
        EXPECT_EQ(Coupon().SetSaleMessageBarcode(1, 1, 2, 3, 4, font), 1) << font;
        EXPECT_EQ(Core().lastError.parameterError, 0x906) << font;
    }
    // None of the refused calls above may arm any slot. Slot 8 then arms barcodes[7], so the
    // session array is 0 based while the argument is 1 based.
    for (const auto& b : Core().coupon.barcodes) EXPECT_FALSE(b.armed);
    EXPECT_EQ(Coupon().SetSaleMessageBarcode(8, 1, 2, 3, 4, 5), 0);
    EXPECT_TRUE(Core().coupon.barcodes[7].armed);
}

// ---- printer refusals -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    std::function<int(CouponOperations&)> call;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class CouponRefusalTest : public CouponTest, public ::testing::WithParamInterface<RefusalCase> {};

// The script answers every command with native code 0x0101 plus status words. The call returns 1
// and the last-error record carries the printer's three values, while libraryResult stays 0
// because the link itself worked.
TEST_P(CouponRefusalTest, RefusalReachesTheResultAndTheLastErrorRecord) {
    printer->script = [](const ReceivedCommand&) {
        Answer a = Answer::Native(0x0101);
        a.printerStatus = 0x0002;
        a.fiscalStatus = 0x0001;
        return a;
    };
    EXPECT_EQ(GetParam().call(Coupon()), 1);
    EXPECT_EQ(Core().lastError.returnCode, 0x0101);
    EXPECT_EQ(Core().lastError.printerStatus, 0x0002);
    EXPECT_EQ(Core().lastError.fiscalStatus, 0x0001);
    EXPECT_EQ(Core().lastError.libraryResult, 0);
    // At least one command was sent, which shows the failure came from the printer's reply and not
    // from argument checks.
    EXPECT_FALSE(printer->received.empty());
}

// When no answer comes back, the failure is recorded as a nonzero libraryResult instead of a
// printer return code, and the call still returns 1.
TEST_P(CouponRefusalTest, SilentPrinterIsALinkFailure) {
    printer->script = [](const ReceivedCommand&) { return Answer::Silent(); };
    EXPECT_EQ(GetParam().call(Coupon()), 1);
    EXPECT_NE(Core().lastError.libraryResult, 0);
}

// Every case here uses arguments that pass validation, so each one reaches the printer and meets
// the scripted answer.
INSTANTIATE_TEST_SUITE_P(
    Commands, CouponRefusalTest,
    ::testing::Values(
        RefusalCase{"Open", [](C& c) { return c.OpenFiscalCoupon("", "", "", "", 0); }},
        RefusalCase{"ConsumerData", [](C& c) { return c.SendConsumerData("1", "n", "a", "b", 1); }},
        RefusalCase{"SellItem",
                    [](C& c) { return c.SellItem("1", "d", "1", 0, "UN", "100", 2, "T1", 1); }},
        RefusalCase{"SellItemAdded",
                    [](C& c) {
                        return c.SellItemWithAddedFields("1", "d", "1", 0, "UN", "1", 2, "F", 1, 1,
                                                         1);
                    }},
        RefusalCase{"ItemAdjustment",
                    [](C& c) { return c.DiscountOrIncreaseItem("100", 2, 1, 0); }},
        RefusalCase{"ItemAdjustmentByNumber",
                    [](C& c) { return c.DiscountOrIncreaseItemByNumber("1", "100", 2, 1, 0); }},
        RefusalCase{"SubtotalAdjustment",
                    [](C& c) { return c.DiscountOrIncreaseSubtotal("100", 2, 0, 1); }},
        RefusalCase{"CancelItem", [](C& c) { return c.CancelItem("001"); }},
        RefusalCase{"CancelItemAdjustment", [](C& c) { return c.CancelItemDiscountOrIncrease(1); }},
        RefusalCase{"CancelSubtotalAdjustment",
                    [](C& c) { return c.CancelSubtotalDiscountOrIncrease(0); }},
        RefusalCase{"PartialCancel", [](C& c) { return c.CancelItemPartially("1", "1", 0); }},
        RefusalCase{"Payment", [](C& c) { return c.AddPayment("01", "100", 2, "", ""); }},
        RefusalCase{"SaleMessage", [](C& c) { return c.PrintSaleMessage(kLines); }},
        RefusalCase{"ApplicationMessages",
                    [](C& c) { return c.SendApplicationMessages("a", "b"); }},
        RefusalCase{"Close", [](C& c) { return c.CloseFiscalCoupon(1, 0); }},
        RefusalCase{"Cancel", [](C& c) { return c.CancelFiscalCoupon(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CouponTest, PrintingErrorPassesAs28) {
    printer->script = [](const ReceivedCommand&) { return Answer::Silent(); };
    // A silent printer is not a printing error; a reply is what carries 28 up from the link.
    EXPECT_NE(Coupon().OpenFiscalCoupon("", "", "", "", 0), 28);
    // The printer now answers Ok, but the Firmware lookup that AddPayment makes fails with 28.
    // That value is returned as the result instead of being folded into 1.
    lookups.results["Firmware"] = 28;
    printer->script = [](const ReceivedCommand&) { return Answer::Ok(); };
    EXPECT_EQ(Coupon().AddPayment("01", "100", 2, "", ""), 28);
}

// ---- what goes to the printer -------------------------------------------------------------

struct TaxCase {
    // Tax argument as the caller passes it.
    const char* tax;
    // Selects SellItemWithAddedFields instead of SellItem, which treats "Fx" and "ff" differently.
    bool addedFields;
    // Tax code expected in the sixth command parameter.
    const char* sent;
};

TEST_F(CouponTest, TaxArgumentBecomesThePrinterCode) {
    // Rows of 23 characters: code, rate, the rest.
    lookups.vatTable =
        std::string("T1") + "1800" + std::string(17, ' ') + "T2" + "0005" + std::string(17, ' ');
    // Worked cases: letters are upper-cased ("fs" becomes "FS") and trailing spaces trimmed ("T3 "
    // becomes "T3"). "Fx" becomes "F" for SellItem but stays "Fx" with added fields. Digits are
    // matched against the rate column: "5" finds T2's 0005, "1800" finds T1, and "7" has no row,
    // so "ZZ" goes out.
    const TaxCase cases[] = {{"fs", false, "FS"},   {"Fx", false, "F"},   {"Fx", true, "Fx"},
                             {"ff", true, "F"},     {"FS", true, "FS"},   {"i", false, "I"},
                             {"nS", false, "NS"},   {"T3 ", false, "T3"}, {"5", false, "T2"},
                             {"1800", false, "T1"}, {"7", false, "ZZ"},   {"5", true, "T2"}};
    for (const TaxCase& c : cases) {
        // The received list is cleared on each pass so that Last() refers to this case's command.
        printer->received.clear();
        const int r = c.addedFields ? Coupon().SellItemWithAddedFields("1", "d", "1", 0, "UN", "1",
                                                                       2, c.tax, 1, 1, 1)
                                    : Coupon().SellItem("1", "d", "1", 0, "UN", "1", 2, c.tax, 1);
        ASSERT_EQ(r, 0) << c.tax;
        // at(5) throws if fewer than six parameters went out, which fails the case instead of
        // reading past the vector.
        EXPECT_EQ(Last().params.at(5), c.sent) << c.tax << (c.addedFields ? " (added fields)" : "");
    }
}

TEST_F(CouponTest, RateLookupFailureSendsNothing) {
    // A rate such as "18" needs the VAT table. When that lookup fails with 28, the sale returns 28
    // before anything is written to the port.
    lookups.results["VatTable"] = 28;
    EXPECT_EQ(Coupon().SellItem("1", "d", "1", 0, "UN", "1", 2, "18", 1), 28);
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(CouponTest, SellItemShapesItsTextsForThePrinter) {
    // The cached decimal places decide the scale sent to the printer. Quantity "0001" with 0
    // decimals is 1, sent as "1000" at three places. Price "0150" with 1 decimal is 15.0, sent as
    // "1500" at two places.
    Core().caches.decimalPlacesQuantity = "3";
    Core().caches.decimalPlacesPrice = "2";
    // The description literal is split after \x01 because "\x01e" would otherwise parse as the
    // single byte 0x1E. The \x01 is dropped, as are the '-' and '/' in the code, and the unit is
    // trimmed to "K".
    ASSERT_EQ(Coupon().SellItem("78-91/a",
                                "Caf\x01"
                                "e",
                                "0001", 0, " K ", "0150", 1, "F", 1),
              0);
    // Command 0A02 goes out with extension 0000 here, where the last argument is 1. The second
    // sale passes 0 and gets extension 0001.
    EXPECT_EQ(Last().code, "0A02");
    EXPECT_EQ(Last().extension, "0000");
    ASSERT_EQ(Last().params.size(), 6u);
    EXPECT_EQ(Last().params[0], "7891a");
    EXPECT_EQ(Last().params[1], "Cafe");
    EXPECT_EQ(Last().params[2], "1000");
    EXPECT_EQ(Last().params[3], "K");
    EXPECT_EQ(Last().params[4], "1500");
    // Overlong fields are cut: a 30-digit code to 20 characters and a 300-character description to
    // 255. An empty unit is replaced by "UN".
    ASSERT_EQ(Coupon().SellItem(std::string(30, '9').c_str(), std::string(300, 'd').c_str(), "1", 3,
                                "", "1", 2, "F", 0),
              0);
    EXPECT_EQ(Last().extension, "0001");
    EXPECT_EQ(Last().params[0], std::string(20, '9'));
    EXPECT_EQ(Last().params[1].size(), 255u);
    EXPECT_EQ(Last().params[3], "UN");
}

TEST_F(CouponTest, MarkedDescriptionEndsInTheMark) {
    // When the last argument is 1, byte 0x7F is appended to the description.
    ASSERT_EQ(Coupon().SellItemMarked("1", "0123456789", "1", 0, "UN", "1", 2, "F", 1, 1), 0);
    EXPECT_EQ(Last().params[1], std::string("0123456789") + '\x7F');
    const std::string full(240, 'x');
    // A 240-character description is cut to 232 characters before the mark, giving 233 in all.
    // When the last argument is 0, "abc" goes out unmarked.
    ASSERT_EQ(Coupon().SellItemMarked("1", full.c_str(), "1", 0, "UN", "1", 2, "F", 1, 1), 0);
    EXPECT_EQ(Last().params[1], std::string(232, 'x') + '\x7F');
    ASSERT_EQ(Coupon().SellItemMarked("1", "abc", "1", 0, "UN", "1", 2, "F", 1, 0), 0);
    EXPECT_EQ(Last().params[1], "abc");
}

TEST_F(CouponTest, AddedFieldsGoAsGivenWithTheirDecimalsAndFlags) {
    // Unlike SellItem, this variant keeps the code "1-2" and quantity "0015" as given. It sends
    // the two decimal counts as "1" and "2" and the flags as "S"/"N", with command 0A12 and
    // extension 0001. An empty unit still becomes "UN".
    ASSERT_EQ(Coupon().SellItemWithAddedFields("1-2", "d", "0015", 1, "", "250", 2, "F", 2, 2, 1),
              0);
    EXPECT_EQ(Last().code, "0A12");
    EXPECT_EQ(Last().extension, "0001");
    EXPECT_EQ(Last().params,
              (std::vector<std::string>{"1-2", "d", "0015", "UN", "250", "F", "1", "2", "S", "N"}));
}

struct AdjustmentCase {
    const char* name;
    std::function<int(CouponOperations&)> call;
    // Expected command code.
    const char* code;
    // Expected extension, which carries the chosen variant.
    const char* extension;
    // Expected parameter list, compared in full.
    std::vector<std::string> params;
};

TEST_F(CouponTest, AdjustmentsPickTheirVariantAndScaleTheValue) {
    // For adjustments the third argument chooses discount (1) or surcharge, and the fourth chooses
    // percent (1) or amount. Values go out at two places: "5" with 0 decimals is sent as "500",
    // "1234" with 3 decimals as "123", and "1" with 0 decimals as "100". Partial cancel "15" with
    // 1 decimal is 1.5, sent as "1500".
    const AdjustmentCase cases[] = {
        {"item % discount",
         [](C& c) { return c.DiscountOrIncreaseItem("5", 0, 1, 1); },
         "0A04",
         "0000",
         {"500"}},
        {"item amount surcharge",
         [](C& c) { return c.DiscountOrIncreaseItem("1234", 3, 0, 0); },
         "0A04",
         "0005",
         {"123"}},
        {"subtotal % surcharge",
         [](C& c) { return c.DiscountOrIncreaseSubtotal("10", 2, 0, 1); },
         "0A04",
         "0003",
         {"10"}},
        {"subtotal amount discount",
         [](C& c) { return c.DiscountOrIncreaseSubtotal("1", 0, 1, 0); },
         "0A04",
         "0006",
         {"100"}},
        {"by number % takes 2 decimals",
         [](C& c) { return c.DiscountOrIncreaseItemByNumber("3", "250", 0, 1, 1); },
         "0A07",
         "0000",
         {"3", "250"}},
        {"by number amount surcharge",
         [](C& c) { return c.DiscountOrIncreaseItemByNumber("3", "2", 0, 0, 0); },
         "0A07",
         "0011",
         {"3", "200"}},
        {"cancel item", [](C& c) { return c.CancelItem("000"); }, "0A18", "0004", {"000"}},
        {"cancel last item discount",
         [](C& c) { return c.CancelItemDiscountOrIncrease(1); },
         "0A18",
         "0000",
         {""}},
        {"cancel item surcharge",
         [](C& c) { return c.CancelItemDiscountOrIncreaseByNumber("2", 0); },
         "0A18",
         "0001",
         {"2"}},
        {"cancel subtotal surcharge",
         [](C& c) { return c.CancelSubtotalDiscountOrIncrease(0); },
         "0A18",
         "0003",
         {"01"}},
        {"partial cancel scales to the printer",
         [](C& c) { return c.CancelItemPartially("2", "15", 1); },
         "0A15",
         "0000",
         {"2", "1500"}},
        {"cancel coupon", [](C& c) { return c.CancelFiscalCoupon(); }, "0A18", "0008", {"01"}},
    };
    for (const AdjustmentCase& c : cases) {
        printer->received.clear();
        ASSERT_EQ(c.call(Coupon()), 0) << c.name;
        // Exactly one command per call, so no lookup or extra step reached the printer.
        ASSERT_EQ(printer->received.size(), 1u) << c.name;
        EXPECT_EQ(Last().code, c.code) << c.name;
        EXPECT_EQ(Last().extension, c.extension) << c.name;
        EXPECT_EQ(Last().params, c.params) << c.name;
    }
}

TEST_F(CouponTest, LongCommandModeEndsAnAdjustmentWithTheCountersQuery) {
    // With longCommandMode on, an adjustment ends with a Counters read. A failing read of 28
    // becomes the result. With the mode off, the same call succeeds because no read is made.
    Core().longCommandMode = 1;
    lookups.results["Counters"] = 28;
    EXPECT_EQ(Coupon().DiscountOrIncreaseItem("5", 0, 1, 1), 28);
    Core().longCommandMode = 0;
    EXPECT_EQ(Coupon().DiscountOrIncreaseItem("5", 0, 1, 1), 0);
}

TEST_F(CouponTest, CloseVariantFollowsTheTwoFlags) {
    const struct {
        int first, second;
        const char* extension;
    } cases[] = {{0, 0, "0000"}, {1, 0, "0001"}, {0, 1, "000C"}, {1, 1, "000D"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Coupon().CloseFiscalCoupon(c.first, c.second), 0);
        EXPECT_EQ(Last().code, "0A06");
        EXPECT_EQ(Last().extension, c.extension) << c.first << c.second;
    }
}

TEST_F(CouponTest, AutomaticApplicationLinesArePrintedBeforeTheClose) {
    // The configured line is padded with spaces to 42 characters ("Volte sempre" is 12 plus 30).
    // It goes out as 0A23 just before the 0A06 close.
    ASSERT_EQ(Coupon().ConfigureAutomaticApplicationMessages("Volte sempre", ""), 0);
    ASSERT_EQ(Coupon().CloseFiscalCoupon(1, 0), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A23", "0A06"}));
    EXPECT_EQ(printer->received[0].params[0], "Volte sempre" + std::string(30, ' '));
    // Configuring two empty lines turns the extra command off, so only the close is sent.
    ASSERT_EQ(Coupon().ConfigureAutomaticApplicationMessages("", ""), 0);
    printer->received.clear();
    ASSERT_EQ(Coupon().CloseFiscalCoupon(1, 0), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A06"}));
}

TEST_F(CouponTest, PaymentCodeByNumberOrByNameFromTheTable) {
    auto row = [](const char* code, const char* name) {
        char text[64];
        // Each row is a 2-character code, a 15-character name and 27 zeros, 44 characters in all.
        std::snprintf(text, sizeof text, "%-2.2s%-15.15s%027d", code, name, 0);
        return std::string(text);
    };
    lookups.paymentTable = row("01", "Dinheiro") + row("05", "Cartao");
    const struct {
        const char* payment;
        const char* sent;
    } cases[] = {{"3", "3"},       {"12", "12"},     {"DINHEIRO", "01"},
                 {"cartao", "05"}, {"Cheque", "21"}, {"123", "21"}};
    for (const auto& c : cases) {
        ASSERT_EQ(Coupon().AddPayment(c.payment, "1050", 2, "l1", "l2"), 0) << c.payment;
        EXPECT_EQ(Last().code, "0A05");
        EXPECT_EQ(Last().extension, "0000");
        EXPECT_EQ(Last().params, (std::vector<std::string>{c.sent, "1050", "l1", "l2"}))
            << c.payment;
    }
    // The six payments clear the lookups' item flag six times, once per AddPayment call.
    EXPECT_EQ(lookups.itemFlagClears, 6);
}

TEST_F(CouponTest, QuickCloseReadsTheSubtotalPaysItAndCloses) {
    printer->script = [](const ReceivedCommand& c) {
        // Only 0A03 gets a reply with data. Its 13-digit subtotal feeds the payment, and every
        // other command is simply accepted.
        return c.code == "0A03" ? Answer::Native(0, {"0000000002500"}) : Answer::Ok();
    };
    std::string subtotal;
    ASSERT_EQ(Coupon().QuickCloseFiscalCoupon(subtotal), 0);
    EXPECT_EQ(subtotal, "0000000002500");
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A03", "0A05", "0A06"}));
    // The payment goes with code "01" and value "2500", which is the subtotal with its leading
    // zeros dropped.
    EXPECT_EQ(printer->received[1].params[0], "01");
    EXPECT_EQ(printer->received[1].params[1], "2500");
    // The close goes out with extension 0001, the variant CloseFiscalCoupon(1, 0) also chooses.
    EXPECT_EQ(printer->received[2].extension, "0001");
}

TEST_F(CouponTest, QuickCloseStopsAtARefusedPayment) {
    printer->script = [](const ReceivedCommand& c) {
        // Only the payment is refused, so the sequence stops there: it returns 1 and no 0A06 close
        // is sent.
        return c.code == "0A05" ? Answer::Native(0x0A09) : Answer::Native(0, {"100"});
    };
    std::string subtotal;
    EXPECT_EQ(Coupon().QuickCloseFiscalCoupon(subtotal), 1);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A03", "0A05"}));
}

// ---- messages -----------------------------------------------------------------------------

TEST_F(CouponTest, FourthBlankLineInARowBecomesADot) {
    // Traced: " " and "  " start a run of blank lines, the empty line is passed over without
    // ending the run, " " is third, and "   " at index 5 becomes "." as the fourth. The " " after
    // it stays as it is.
    ASSERT_EQ(Coupon().PrintSaleMessage({"a", " ", "  ", "", " ", "   ", " ", "b"}), 0);
    EXPECT_EQ(Last().code, "0A22");
    EXPECT_EQ(Last().params, (std::vector<std::string>{"a", " ", "  ", "", " ", ".", " ", "b"}));
}

TEST_F(CouponTest, MessageTextSplitsIntoLinesDroppingEmptyOnes) {
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\n\r\nB", {"A", "B", "", "", "", "", "", ""}},
        {"A\nB\rC", {"A", "B", "C", "", "", "", "", ""}},
        {std::string(60, 'x'), {std::string(56, 'x'), "xxxx", "", "", "", "", "", ""}},
        {std::string(56, 'x') + "\r\nB", {std::string(56, 'x'), "B", "", "", "", "", "", ""}},
        {"1\n2\n3\n4\n5\n6\n7\n8\n9", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Coupon().PrintSaleMessageText(c.text.c_str()), 0);
        EXPECT_EQ(Last().params, c.lines);
    }
}

// When RJ_CupomMania is on and the coupon is open, two lines are written into the slots right
// after the last line in use.
TEST_F(CouponTest, CupomManiaAddsItsTwoLinesAfterTheLastUsedLine) {
    Core().config.RJ_CupomMania = 1;
    lookups.status = "00000000000000010000";  // fiscal status low digit 1: coupon open
    lookups.counters = "000123" + std::string(78, '0');
    ASSERT_EQ(Coupon().PrintSaleMessage({"one", "", "", "", "", "", "", ""}), 0);
    const std::vector<std::string>& sent = Last().params;
    EXPECT_EQ(sent[0], "one");
    EXPECT_EQ(sent[1].substr(0, 12), "CUPOM MANIA,");
    EXPECT_EQ(sent[2].substr(0, 19), "ENVIE SMS P/ 6789: ");
    ASSERT_EQ(Coupon().PrintSaleMessage({"", "", "", "", "", "", "seven", ""}), 0);
    EXPECT_EQ(Last().params[7], "");
}

TEST_F(CouponTest, ArmedBarcodeReplacesItsLineOnce) {
    // Slot 2 maps to message line index 1. Printing replaces that line with a text starting ESC
    // 0x80 and disarms the slot, so the next print sends "12345" unchanged.
    ASSERT_EQ(Coupon().SetSaleMessageBarcode(2, 0, 50, 2, 0, 0), 0);
    ASSERT_EQ(Coupon().PrintSaleMessage({"a", "12345", "", "", "", "", "", ""}), 0);
    EXPECT_EQ(Last().params[1].substr(0, 2), "\x1B\x80");
    EXPECT_FALSE(Core().coupon.barcodes[1].armed);
    ASSERT_EQ(Coupon().PrintSaleMessage({"a", "12345", "", "", "", "", "", ""}), 0);
    EXPECT_EQ(Last().params[1], "12345");
}

TEST_F(CouponTest, OldFirmwareHelpsLongLinesWrap) {
    // "Item 12345" plus 32 'a' is exactly 42 characters. Firmware 243 puts a space after "12345"
    // so the line can wrap, while 244 sends it unchanged.
    const std::string line = "Item 12345" + std::string(32, 'a');
    lookups.firmware = 243;
    ASSERT_EQ(Coupon().SendApplicationMessages(line.c_str(), ""), 0);
    EXPECT_NE(Last().params[0].find("12345 a"), std::string::npos) << Last().params[0];
    lookups.firmware = 244;
    ASSERT_EQ(Coupon().SendApplicationMessages(line.c_str(), ""), 0);
    EXPECT_EQ(Last().params[0], line.substr(0, 42));
}

// ---- subtotal and cancellation ------------------------------------------------------------

TEST_F(CouponTest, ZeroSubtotalCountsOnlyWhileACouponIsOpenOrJustClosed) {
    // A zero gross subtotal is accepted when the status shows a coupon open, or when the last
    // document code is "01". With code "04" the call fails with kReturnCodeWrongDocument.
    lookups.grossSubtotal = "0";
    std::string out;
    lookups.status = "00000000000000010000";
    EXPECT_EQ(Coupon().GetFiscalCouponSubtotal(out), 0);
    lookups.status = "00000000000000000000";
    lookups.lastDocument = "01" + std::string(28, '0');
    EXPECT_EQ(Coupon().GetFiscalCouponSubtotal(out), 0);
    lookups.lastDocument = "04" + std::string(28, '0');
    EXPECT_EQ(Coupon().GetFiscalCouponSubtotal(out), 1);
    EXPECT_EQ(Core().lastError.returnCode, kReturnCodeWrongDocument);
}

TEST_F(CouponTest, AutomaticCancellationDecidesFromTheLastDocument) {
    // Ticket code "00" sends the decision to the last document: "04" is refused before anything is
    // sent, and "27" gets a single 0A18.
    lookups.ticket = "00" + std::string(54, '0');
    lookups.lastDocument = "04" + std::string(28, '0');
    EXPECT_EQ(Coupon().CancelFiscalCouponAuto(), 1);
    EXPECT_EQ(Core().lastError.returnCode, kReturnCodeNotCancellable);
    EXPECT_TRUE(printer->received.empty());

    lookups.lastDocument = "27" + std::string(28, '0');
    EXPECT_EQ(Coupon().CancelFiscalCouponAuto(), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A18"}));
}

TEST_F(CouponTest, AutomaticCancellationClearsAPendingCardVoucherFirst) {
    // Ticket code "01" makes the first command come back refused with CardVoucherPending, so the
    // non-fiscal steps are needed.
    lookups.ticket = "01" + std::string(54, '0');
    lookups.counters = "000042" + std::string(78, '0');
    int refusals = 1;
    printer->script = [&](const ReceivedCommand&) {
        return refusals-- > 0 ? Answer::Native(kReturnCodeCardVoucherPending) : Answer::Ok();
    };
    // Without the non-fiscal steps the path fails, and says why.
    EXPECT_EQ(Coupon().CancelFiscalCouponAuto(), 1);
    EXPECT_EQ(Core().lastError.returnCode, kReturnCodeCardVoucherPending);

    refusals = 1;
    std::vector<std::string> vouchers;
    // With both hooks set, the cancel succeeds. The voucher hook receives "000042", the first six
    // characters of the counters text.
    Core().coupon.cancelCardVoucher = [&](const std::string& coo) {
        vouchers.push_back(coo);
        return 0;
    };
    Core().coupon.closeNonFiscalReceipt = [](int) { return 0; };
    EXPECT_EQ(Coupon().CancelFiscalCouponAuto(), 0);
    EXPECT_EQ(vouchers, (std::vector<std::string>{"000042"}));
}

// ---- journal seam -------------------------------------------------------------------------

TEST_F(CouponTest, JournalRecordsOnlyWhileAProgrammeIsOnAndOnlyAfterSuccess) {
    // Nothing is journalled until RecordJournal() is called, and a refused command adds no record.
    Core().coupon.journal = [this](const session::CouponJournalRecord& r) { journal.push_back(r); };
    ASSERT_EQ(Coupon().DiscountOrIncreaseItem("5", 0, 1, 1), 0);
    EXPECT_TRUE(journal.empty());  // no programme on

    RecordJournal();
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0x0A01); };
    EXPECT_EQ(Coupon().DiscountOrIncreaseItem("5", 0, 1, 1), 1);
    EXPECT_TRUE(journal.empty());

    // The sale's reply "003" becomes item number 3. Quantity "2" with 0 decimals is stored as
    // 2000, at three places.
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0, {"003"}); };
    ASSERT_EQ(Coupon().SellItem("1", "d", "2", 0, "UN", "1", 2, "F", 1), 0);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].kind, session::CouponJournalRecord::Kind::kItem);
    EXPECT_EQ(journal[0].number, 3);
    EXPECT_EQ(journal[0].quantity, 2000);
}

// ---- DKR/ECF side and pending consumer data -------------------------------------------------

TEST_F(CouponTest, PendingConsumerAddressIsBoundedToItsField) {
    // On protocol variant 1, mode 2 keeps the consumer data pending instead of sending it.
    Core().link.SetProtocolVariant(1);
    const std::string line1(50, 'a'), line2(50, 'b');
    ASSERT_EQ(Coupon().SendConsumerData(std::string(30, 'i').c_str(), std::string(40, 'n').c_str(),
                                        line1.c_str(), line2.c_str(), 2),
              0);
    const session::PendingConsumerData& p = Core().coupon.pendingConsumer;
    EXPECT_TRUE(p.pending);
    EXPECT_EQ(p.id, std::string(20, 'i'));
    EXPECT_EQ(p.name, std::string(30, 'n'));
    EXPECT_EQ(p.address, std::string(40, 'a') + " " + std::string(38, 'b'));
    EXPECT_EQ(p.address.size(), session::PendingConsumerData::kAddressChars);

    ASSERT_EQ(Coupon().SendConsumerData("1", "n", "street", "", 2), 0);
    EXPECT_EQ(Core().coupon.pendingConsumer.address, "street");
    Coupon().SendConsumerData("1", "n", "street", "", 1);  // sent at once, not kept
    EXPECT_FALSE(Core().coupon.pendingConsumer.pending);
}

TEST_F(CouponTest, OpeningWithAModeSendsTheConsumerFirst) {
    // Opening with mode 2 first sends 0A20 with extension 0001 carrying the four consumer fields,
    // then 0A01 with two empty parameters.
    ASSERT_EQ(Coupon().OpenFiscalCoupon("123", "Ana", "Rua A", "10", 2), 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0A20", "0A01"}));
    EXPECT_EQ(printer->received[0].extension, "0001");
    EXPECT_EQ(printer->received[0].params, (std::vector<std::string>{"123", "Ana", "Rua A", "10"}));
    EXPECT_EQ(printer->received[1].params, (std::vector<std::string>{"", ""}));
}

}  // namespace
}  // namespace operations
