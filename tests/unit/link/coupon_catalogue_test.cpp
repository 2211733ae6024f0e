// The native fiscal-coupon group: what each index sends for a variant and a block, and where the
// reply's data fields land.

#include <gtest/gtest.h>

#include "command_test_printer.h"
#include "link/command_catalogue.h"
#include "link/printer_command.h"
#include "link/printer_link.h"

namespace printerlink {
namespace {

using fakeprinter::Answer;
using fakeprinter::FakePrinterBench;
using fakeprinter::ReceivedCommand;
using fakeprinter::RequestCase;

// Fixture that pins every run to the native fiscal-coupon group, so each test names only the index
// inside that group.
class CouponCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    // Forwards to the shared native runner with the coupon group filled in. The result is 0 when
    // the exchange with the fake printer completed, whatever the printer itself answered.
    int32_t Run(int32_t index, const CommandParams* params, CommandReply* reply) {
        return NativeCatalogueTest::Run(catalogue::kNativeFiscalCouponGroup, index, params, reply);
    }
};

class CouponRequestTest : public CouponCatalogueTest,
                          public ::testing::WithParamInterface<RequestCase> {};

// For each case, checks the one command the index sent: its code, its extension and its
// parameters. The case's variant and texts reach the command only when the case says a block is
// given.
TEST_P(CouponRequestTest, SendsCodeExtensionAndParametersAsTheVariantSays) {
    const RequestCase& c = GetParam();
    CommandParams params{c.variant, c.texts};
    CommandReply reply;
    // Passing nullptr runs the index without a parameter block, and the case's expected values
    // then record the defaults. For example, CloseWithoutBlock expects extension "0001", the same
    // one CloseVariant3IsTheDefault sends.
    EXPECT_EQ(Run(c.index, c.withBlock ? &params : nullptr, &reply), 0);
    const ReceivedCommand& sent = Sent();
    EXPECT_EQ(sent.code, c.code);
    // An empty expected extension marks a command sent with no extension field at all, which
    // changes how the fake's parse must be read below.
    if (*c.extension != '\0') {
        EXPECT_EQ(sent.extension, c.extension);
        EXPECT_EQ(sent.params, c.params);
        return;
    }
    // Without an extension the field after the code is already the first parameter (the fake
    // printer reads that field as an extension, in hexadecimal).
    if (c.params.empty()) {
        // Only the two cases without an extension and without parameters reach this point:
        // AdjustmentWithoutBlockIsTheCodeAlone and OpenDrawerWithoutBlock. Their whole payload
        // must be just two bytes.
        EXPECT_EQ(sent.payload.size(), 2u);
        return;
    }
    const std::string& first = c.params[0];
    // The fake decodes the first field after the code as if it were an extension and shows it as
    // hex. The expected value is therefore HexOf over the first parameter's raw bytes; for "500"
    // that is its three characters.
    EXPECT_EQ(sent.extension,
              fakeprinter::HexOf(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
    // Whatever the fake parsed as parameters is then everything from the second expected parameter
    // on.
    EXPECT_EQ(sent.params, std::vector<std::string>(c.params.begin() + 1, c.params.end()));
}

// Six texts for the sell cases. Variants 1 and 2 send them unchanged and differ only in the
// extension ("0000" or "0001").
const std::vector<std::string> kSix = {"7891", "Cafe", "1000", "UN", "250", "T1"};
// Ten texts for the sell-added index 22, sent unchanged under variant 2.
const std::vector<std::string> kTen = {"1", "d", "2", "UN", "3", "F", "3", "2", "N", "S"};

// Each RequestCase reads: name, index, whether a block is given, variant, texts, code, extension,
// parameters. Open (index 1) ignores its block and always sends two empty parameters. Without a
// block, sell sends six empty parameters, payment four and sell-added ten. The variant, not the
// index, picks the extension: close variant 12 gives "000C", adjustment variant 8 gives "0007",
// and index 7 with variant 3 gives "0002". Some variants (adjustment 9, cancel 7, consumer mode 4)
// send no extension. Index 21 swaps its two texts, so the item goes first. The lambda turns each
// case name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, CouponRequestTest,
    ::testing::Values(
        RequestCase{"OpenIgnoresItsBlock", 1, true, 7, {"x", "y"}, "0A01", "0000", {"", ""}},
        RequestCase{"OpenWithoutBlock", 1, false, 0, {}, "0A01", "0000", {"", ""}},
        RequestCase{"SellVariant2", 2, true, 2, kSix, "0A02", "0001", kSix},
        RequestCase{"SellVariant1", 2, true, 1, kSix, "0A02", "0000", kSix},
        RequestCase{
            "SellWithoutBlock", 2, false, 0, {}, "0A02", "0000", std::vector<std::string>(6)},
        RequestCase{"PaymentVariant2",
                    3,
                    true,
                    2,
                    {"01", "500", "a", "b"},
                    "0A05",
                    "0001",
                    {"01", "500", "a", "b"}},
        RequestCase{"PaymentVariant1",
                    3,
                    true,
                    1,
                    {"01", "500", "a", "b"},
                    "0A05",
                    "0000",
                    {"01", "500", "a", "b"}},
        RequestCase{
            "PaymentWithoutBlock", 3, false, 0, {}, "0A05", "0000", std::vector<std::string>(4)},
        RequestCase{"CloseVariant0", 4, true, 0, {}, "0A06", "0000", {}},
        RequestCase{"CloseVariant3IsTheDefault", 4, true, 3, {}, "0A06", "0001", {}},
        RequestCase{"CloseVariant12", 4, true, 12, {}, "0A06", "000C", {}},
        RequestCase{"CloseVariant13", 4, true, 13, {}, "0A06", "000D", {}},
        RequestCase{"CloseVariant5", 4, true, 5, {}, "0A06", "0005", {}},
        RequestCase{"CloseWithoutBlock", 4, false, 0, {}, "0A06", "0001", {}},
        RequestCase{"ItemAdjustmentVariant1", 5, true, 1, {"500"}, "0A04", "0000", {"500"}},
        RequestCase{"SubtotalAdjustmentVariant8", 6, true, 8, {"500"}, "0A04", "0007", {"500"}},
        RequestCase{"AdjustmentVariant9HasNoExtension", 5, true, 9, {"500"}, "0A04", "", {"500"}},
        RequestCase{"AdjustmentWithoutBlockIsTheCodeAlone", 6, false, 0, {}, "0A04", "", {}},
        RequestCase{"CancelItemVariant5", 10, true, 5, {"003"}, "0A18", "0004", {"003"}},
        RequestCase{"CancelCouponVariant6", 10, true, 6, {"01"}, "0A18", "0008", {"01"}},
        RequestCase{
            "CancelIndex7UsesTheVariantNotTheIndex", 7, true, 3, {"01"}, "0A18", "0002", {"01"}},
        RequestCase{"CancelVariant7HasNoExtension", 14, true, 7, {"01"}, "0A18", "", {"01"}},
        RequestCase{"CouponStateVariant2", 11, true, 2, {}, "0A0C", "0000", {}},
        RequestCase{"CouponStateOtherVariant", 11, true, 1, {}, "0A0C", "0002", {}},
        RequestCase{"CouponStateWithoutBlock", 11, false, 0, {}, "0A0C", "0002", {}},
        RequestCase{"Subtotal", 12, true, 0, {}, "0A03", "0000", {}},
        RequestCase{"ConsumerDataMode3",
                    13,
                    true,
                    3,
                    {"id", "nm", "a1", "a2"},
                    "0A20",
                    "0002",
                    {"id", "nm", "a1", "a2"}},
        RequestCase{"ConsumerDataMode4HasNoExtension",
                    13,
                    true,
                    4,
                    {"id", "nm", "a1", "a2"},
                    "0A20",
                    "",
                    {"id", "nm", "a1", "a2"}},
        RequestCase{"OpenDrawerVariant1", 15, true, 1, {}, "0707", "0000", {}},
        RequestCase{"OpenDrawerOtherVariant", 15, true, 0, {}, "0707", "0001", {}},
        RequestCase{"OpenDrawerWithoutBlock", 15, false, 0, {}, "0707", "", {}},
        RequestCase{"PartialCancel", 17, true, 0, {"002", "500"}, "0A15", "0000", {"002", "500"}},
        RequestCase{"DrawerState", 18, true, 0, {}, "0708", "0000", {}},
        RequestCase{"CouponStatus", 19, true, 0, {}, "0A0A", "0000", {}},
        RequestCase{"ApplicationMessages", 20, true, 0, {"l1", "l2"}, "0A23", "0000", {"l1", "l2"}},
        RequestCase{"AdjustmentByNumberSendsTheItemFirst",
                    21,
                    true,
                    3,
                    {"150", "004"},
                    "0A07",
                    "0010",
                    {"004", "150"}},
        RequestCase{"AdjustmentByNumberVariant4",
                    21,
                    true,
                    4,
                    {"150", "004"},
                    "0A07",
                    "0011",
                    {"004", "150"}},
        RequestCase{"AdjustmentByNumberVariant5HasNoExtension",
                    21,
                    true,
                    5,
                    {"150", "004"},
                    "0A07",
                    "",
                    {"004", "150"}},
        RequestCase{"SellAddedVariant2", 22, true, 2, kTen, "0A12", "0001", kTen},
        RequestCase{"SellAddedWithoutBlock",
                    22,
                    false,
                    0,
                    {},
                    "0A12",
                    "0000",
                    std::vector<std::string>(10)}),
    [](const auto& info) { return std::string(info.param.name); });

// Eight message lines always go out, empty ones included. The 160-character first line must arrive
// cut to 150 characters.
TEST_F(CouponCatalogueTest, SaleMessageSendsEightLinesCutTo150Characters) {
    CommandParams params;
    params.text = {std::string(160, 'a'), "b", "", "", "", "", "", "h"};
    CommandReply reply;
    // No script is set here, so only the request is checked and not any reply data.
    EXPECT_EQ(Run(catalogue::kCouponSaleMessage, &params, &reply), 0);
    const ReceivedCommand& sent = Sent();
    EXPECT_EQ(sent.code, "0A22");
    EXPECT_EQ(sent.extension, "0000");
    ASSERT_EQ(sent.params.size(), 8u);
    EXPECT_EQ(sent.params[0], std::string(150, 'a'));
    EXPECT_EQ(sent.params[1], "b");
    EXPECT_EQ(sent.params[7], "h");
}

TEST_F(CouponCatalogueTest, SellItemReadsTheItemNumberIntoTheFirstSlot) {
    // Every command gets native code 0 with a single data field, "007".
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0, {"007"}); };
    CommandParams params{2, kSix};
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kCouponSellItem, &params, &reply), 0);
    // Exactly one slot must come back, holding the item number as text.
    ASSERT_EQ(reply.slots.size(), 1u);
    EXPECT_EQ(reply.slots[0], "007");
}

// Three data fields come back from close. The first is 20 characters and its slot keeps 15; the
// other two fit and pass unchanged.
TEST_F(CouponCatalogueTest, CloseReadsItsThreeFieldsCutToTheirSlots) {
    printer->script = [](const ReceivedCommand&) {
        return Answer::Native(0, {std::string(20, '1'), "000000001234", "tail"});
    };
    CommandParams params{1, {}};
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kCouponClose, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 3u);
    EXPECT_EQ(reply.slots[0], std::string(15, '1'));
    EXPECT_EQ(reply.slots[1], "000000001234");
    EXPECT_EQ(reply.slots[2], "tail");
}

// The first field has 11 characters and its 8-wide slot keeps 7. The second field has 14
// characters and comes back as 13, one short of its length. All three slots exist even though only
// two are checked.
TEST_F(CouponCatalogueTest, CouponStatusFillsOnlyTheSlotsTheReplyReaches) {
    printer->script = [](const ReceivedCommand&) {
        return Answer::Native(0, {"12345678901", "00000000012345", "00000000099999"});
    };
    CommandParams params;
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kNativeCouponStatus, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 3u);
    EXPECT_EQ(reply.slots[0], "1234567");  // slot of 8
    EXPECT_EQ(reply.slots[1], "0000000001234");
}

// The field "0042" is parsed as a decimal number and written back without leading zeros, giving
// "42".
TEST_F(CouponCatalogueTest, CancellationReadsItsDecimalNumber) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0, {"0042"}); };
    CommandParams params{5, {"003"}};
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kCouponCancellation, &params, &reply), 0);
    ASSERT_EQ(reply.slots.size(), 1u);
    EXPECT_EQ(reply.slots[0], "42");
}

// "4A" is not decimal, so the field is rejected and Run returns non-zero rather than writing a
// slot.
TEST_F(CouponCatalogueTest, CancellationWithANonDecimalNumberIsABadField) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0, {"4A"}); };
    CommandParams params{5, {"003"}};
    CommandReply reply;
    EXPECT_NE(Run(catalogue::kCouponCancellation, &params, &reply), 0);
}

// The drawer field "S" maps to 1 and "N" maps to 0. Presetting the flag to 7 proves that both
// values are actually written, not left over.
TEST_F(CouponCatalogueTest, DrawerStateIsOneOnlyForS) {
    for (const auto& [field, expected] :
         std::vector<std::pair<std::string, int32_t>>{{"S", 1}, {"N", 0}}) {
        // The init-capture copies the field into the script, so the script owns its string beyond
        // this iteration's structured binding.
        printer->script = [f = field](const ReceivedCommand&) { return Answer::Native(0, {f}); };
        CommandParams params;
        CommandReply reply;
        reply.flag = 7;
        EXPECT_EQ(Run(catalogue::kCouponDrawerState, &params, &reply), 0);
        EXPECT_EQ(reply.flag, expected) << field;
    }
}

// No script is set, so the answer carries no data field, and the preset 7 must survive untouched.
TEST_F(CouponCatalogueTest, DrawerStateWithoutDataLeavesTheFlag) {
    CommandParams params;
    CommandReply reply;
    reply.flag = 7;
    EXPECT_EQ(Run(catalogue::kCouponDrawerState, &params, &reply), 0);
    EXPECT_EQ(reply.flag, 7);
}

// Seven fields come back, labelled f6 to f12 after their field numbers. Slot 3 holding f9 shows
// the leading short fields in order. The long texts f10 and f12 go to slots 4 and 5, and f11
// continues the short fields at slot 9.
TEST_F(CouponCatalogueTest, CouponStateKeepsShortFieldsAndLongTextsApart) {
    printer->script = [](const ReceivedCommand&) {
        std::vector<std::string> fields;
        for (int f = 6; f <= 12; ++f) fields.push_back("f" + std::to_string(f));
        return Answer::Native(0, fields);
    };
    CommandParams params{2, {}};
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kCouponState, &params, &reply), 0);
    // The slot count is fixed at 14 however many fields arrive. Field 13 never came, so its slot
    // stays empty.
    ASSERT_EQ(reply.slots.size(), 14u);
    EXPECT_EQ(reply.slots[3], "f9");
    EXPECT_EQ(reply.slots[4], "f10");  // first long text
    EXPECT_EQ(reply.slots[5], "f12");  // second long text
    EXPECT_EQ(reply.slots[9], "f11");  // first short field after the texts
    EXPECT_EQ(reply.slots[10], "");    // field 13 did not come
}

// A native answer carrying printer code 0x0A15 and no data still counts as a completed exchange.
// Run returns 0 and the printer's refusal is reported only in reply.returnCode.
TEST_F(CouponCatalogueTest, PrinterRefusalIsNotALinkFailure) {
    printer->script = [](const ReceivedCommand&) { return Answer::Native(0x0A15); };
    CommandParams params{6, {"01"}};
    CommandReply reply;
    EXPECT_EQ(Run(catalogue::kCouponCancellation, &params, &reply), 0);
    EXPECT_EQ(reply.returnCode, 0x0A15);
}

TEST_F(CouponCatalogueTest, FramingBytesInATextTravelEscaped) {
    // The literal is split after \x1C because a hex escape swallows every hex digit that follows,
    // and 'b' is one. The text is therefore the three bytes a, 0x1C, b.
    CommandParams params{1,
                         {"a\x1C"
                          "b",
                          "\x03", "c", "d"}};
    CommandReply reply;
    // The fake decodes what it received. Getting back exactly the original texts, with the 0x1C
    // and 0x03 bytes inside, shows those bytes crossed the link escaped and were restored.
    EXPECT_EQ(Run(catalogue::kCouponPayment, &params, &reply), 0);
    EXPECT_EQ(Sent().params, (std::vector<std::string>{"a\x1C"
                                                       "b",
                                                       "\x03", "c", "d"}));
}

}  // namespace
}  // namespace printerlink
