// The native non-fiscal groups: what each index sends for a variant and a block, the two-line
// and counted-byte forms of 0E02, and the blocks a builder refuses.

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
namespace cat = catalogue;

// Fixture that pins every request to the native non-fiscal group, so a test names only the index;
// the fake printer and its list of received requests come from the base fixture.
class NonFiscalCatalogueTest : public fakeprinter::NativeCatalogueTest {
protected:
    // Passes the group on to the base fixture's Run, which takes the group before the index, and
    // returns the link's result code (0 for a request the fake printer answered). The group
    // defaults to the native non-fiscal one, and the group-4 test overrides it.
    int32_t Run(int32_t index, const CommandParams* params, CommandReply* reply,
                int32_t group = cat::kNativeNonFiscalGroup) {
        return NativeCatalogueTest::Run(group, index, params, reply);
    }
};

// One table row: index, variant and texts make the request, and code, extension and params are
// what the printer must receive.
struct RequestCase {
    const char* name;
    int32_t index;
    int32_t variant;
    std::vector<std::string> texts;
    const char* code;
    const char* extension;  // "" when the request carries none
    // Expected parameters as they arrive at the printer. They can be in a different order from
    // texts: the adjustment-by-number rows send {"150","004"} and expect {"004","150"}.
    std::vector<std::string> params;
};
// Lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

class NonFiscalRequestTest : public NonFiscalCatalogueTest,
                             public ::testing::WithParamInterface<RequestCase> {};

// Each row sends exactly one request. The test then checks the code, and then either the extension
// and parameters, or only the field the fake printer reads as the extension.
TEST_P(NonFiscalRequestTest, SendsCodeExtensionAndParametersAsTheVariantSays) {
    const RequestCase& c = GetParam();
    CommandParams params{c.variant, c.texts};
    CommandReply reply;
    EXPECT_EQ(Run(c.index, &params, &reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    const ReceivedCommand& sent = printer->received.back();
    EXPECT_EQ(sent.code, c.code);
    // An empty extension marks the variants that have none: open variant 5 and adjustment variant
    // 9.
    if (*c.extension != '\0') {
        EXPECT_EQ(sent.extension, c.extension);
        EXPECT_EQ(sent.params, c.params);
        return;
    }
    // Without an extension the field after the code is the first parameter, which the fake
    // printer reads as an extension in hexadecimal.
    ASSERT_FALSE(c.params.empty());
    // For OpenVariant5HasNoExtension the first parameter is "01", so the expected extension is
    // HexOf of the two bytes '0' and '1'.
    const std::string& first = c.params[0];
    EXPECT_EQ(sent.extension,
              fakeprinter::HexOf(reinterpret_cast<const uint8_t*>(first.data()), first.size()));
}

// Four texts shared by every card-voucher row. Each variant must pass them on unchanged, so only
// the extension tells the variants apart.
const std::vector<std::string> kFour = {"21", "1000", "2", "000123"};
// The texts "linha 1" to "linha 15", built twice per row: once as the input and once as the
// parameters 0E32 must send in the same order.
std::vector<std::string> Lines15() {
    std::vector<std::string> l;
    for (int i = 1; i <= 15; ++i) l.push_back("linha " + std::to_string(i));
    return l;
}

// Each row's name becomes its test name through the lambda at the end. Card-voucher variants 0 to
// 4 map to 0000, 0001, 0002, 0004 and 0008, and variants 5 to 9 set 0010 on top of those. Variant
// 10 goes back to 0000.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, NonFiscalRequestTest,
    ::testing::Values(
        RequestCase{"OpenReceipt", cat::kNonFiscalOpen, 0, {"01"}, "0E01", "0000", {"01"}},
        RequestCase{"OpenReport", cat::kNonFiscalOpen, 4, {"03"}, "0E01", "0004", {"03"}},
        RequestCase{
            "OpenVariant5HasNoExtension", cat::kNonFiscalOpen, 5, {"01"}, "0E01", "", {"01"}},
        RequestCase{"CloseWithoutCut", cat::kNonFiscalClose, 1, {}, "0E06", "0000", {}},
        RequestCase{"CloseWithCut", cat::kNonFiscalClose, 2, {}, "0E06", "0001", {}},
        RequestCase{
            "SellItem", cat::kNonFiscalSellItem, 0, {"01", "1000"}, "0E15", "0000", {"01", "1000"}},
        RequestCase{"PaymentVariant1",
                    cat::kNonFiscalPayment,
                    1,
                    {"01", "5", "a", "b"},
                    "0E1A",
                    "0000",
                    {"01", "5", "a", "b"}},
        RequestCase{"PaymentVariant2",
                    cat::kNonFiscalPayment,
                    2,
                    {"01", "5", "a", "b"},
                    "0E1A",
                    "0001",
                    {"01", "5", "a", "b"}},
        RequestCase{"ItemDiscountAmount",
                    cat::kNonFiscalItemAdjustment,
                    5,
                    {"100"},
                    "0E16",
                    "0004",
                    {"100"}},
        RequestCase{"SubtotalSurchargeAmount",
                    cat::kNonFiscalSubtotalAdjustment,
                    8,
                    {"100"},
                    "0E16",
                    "0007",
                    {"100"}},
        RequestCase{"AdjustmentVariant9HasNoExtension",
                    cat::kNonFiscalItemAdjustment,
                    9,
                    {"100"},
                    "0E16",
                    "",
                    {"100"}},
        RequestCase{
            "CancelItem", cat::kNonFiscalCancellation, 5, {"0002"}, "0E18", "0004", {"0002"}},
        RequestCase{
            "CancelReceipt", cat::kNonFiscalCancellation, 6, {"01"}, "0E18", "0008", {"01"}},
        RequestCase{"PaymentCancel",
                    cat::kNonFiscalPaymentCancel,
                    2,
                    {"01", "02", "100"},
                    "0E10",
                    "0001",
                    {"01", "02", "100"}},
        RequestCase{"CardVoucherOpen", cat::kNonFiscalCardVoucher, 0, kFour, "0E30", "0000", kFour},
        RequestCase{"CardVoucherCancel", cat::kNonFiscalCardVoucher, 1, kFour, "0E30", "0001",
                    kFour},
        RequestCase{"CardVoucherCopy", cat::kNonFiscalCardVoucher, 2, kFour, "0E30", "0002", kFour},
        RequestCase{"CardVoucherReprint", cat::kNonFiscalCardVoucher, 3, kFour, "0E30", "0004",
                    kFour},
        RequestCase{"CardVoucherInstallment", cat::kNonFiscalCardVoucher, 4, kFour, "0E30", "0008",
                    kFour},
        RequestCase{"CardVoucherOpenWithPaperControl", cat::kNonFiscalCardVoucher, 5, kFour, "0E30",
                    "0010", kFour},
        RequestCase{"CardVoucherCancelWithPaperControl", cat::kNonFiscalCardVoucher, 6, kFour,
                    "0E30", "0011", kFour},
        RequestCase{"CardVoucherCopyWithPaperControl", cat::kNonFiscalCardVoucher, 7, kFour, "0E30",
                    "0012", kFour},
        RequestCase{"CardVoucherReprintWithPaperControl", cat::kNonFiscalCardVoucher, 8, kFour,
                    "0E30", "0014", kFour},
        RequestCase{"CardVoucherInstallmentWithPaperControl", cat::kNonFiscalCardVoucher, 9, kFour,
                    "0E30", "0018", kFour},
        RequestCase{"CardVoucherVariant10IsTheOpen", cat::kNonFiscalCardVoucher, 10, kFour, "0E30",
                    "0000", kFour},
        RequestCase{"Subtotal", cat::kNonFiscalSubtotal, 0, {}, "0E03", "0000", {}},
        RequestCase{"FifteenLines", cat::kNonFiscal15Lines, 0, Lines15(), "0E32", "0000",
                    Lines15()},
        RequestCase{"DocumentStatus", cat::kNativeNonFiscalStatus, 0, {}, "0E0B", "0000", {}},
        RequestCase{"AdjustmentByNumberSendsTheItemFirst",
                    cat::kNonFiscalItemAdjustmentByNumber,
                    3,
                    {"150", "004"},
                    "0E17",
                    "0010",
                    {"004", "150"}},
        RequestCase{"AdjustmentByNumberVariant2",
                    cat::kNonFiscalItemAdjustmentByNumber,
                    2,
                    {"150", "004"},
                    "0E17",
                    "0001",
                    {"004", "150"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fake printer either answers every request or stays silent. The second text must go out as
// its own 0E02 request only after the first was answered.
TEST_F(NonFiscalCatalogueTest, PrintLineSendsTheSecondTextOnlyWhenTheFirstWentThrough) {
    struct Case {
        std::vector<std::string> texts;
        bool firstAnswered;
        std::vector<std::vector<std::string>> sent;
    };
    // The row with an empty second text shows that an empty text sends nothing. The last row shows
    // that silence stops the command after the first text.
    const Case cases[] = {
        {{"um", "dois"}, true, {{"um"}, {"dois"}}},
        {{"um", ""}, true, {{"um"}}},
        {{"um"}, true, {{"um"}}},
        {{"um", "dois"}, false, {{"um"}}},
    };
    for (const Case& c : cases) {
        // The fixture's printer lives across the loop, so each case starts from an empty record.
        printer->received.clear();
        const bool answer = c.firstAnswered;
        // The answer is captured by value and applies to every request of the case, retries
        // included.
        printer->script = [answer](const ReceivedCommand&) {
            return answer ? Answer::Ok() : Answer::Silent();
        };
        CommandParams params{0, c.texts};
        CommandReply reply;
        const int32_t r = Run(cat::kNonFiscalPrintLine, &params, &reply);
        // The result is 0 exactly when the first line was answered.
        EXPECT_EQ(r == 0, c.firstAnswered);
        // Every request recorded here, however many retries, must carry only the first text.
        if (!c.firstAnswered) {
            // The link may send the unanswered request again; never the second text.
            for (const ReceivedCommand& sent : printer->received) EXPECT_EQ(sent.params, c.sent[0]);
            continue;
        }
        // Answered cases must send exactly one request per non-empty text, each as 0E02 with
        // extension 0000.
        ASSERT_EQ(printer->received.size(), c.sent.size());
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(printer->received[i].code, "0E02");
            EXPECT_EQ(printer->received[i].extension, "0000");
            EXPECT_EQ(printer->received[i].params, c.sent[i]);
        }
    }
}

TEST_F(NonFiscalCatalogueTest, CountedBytesGoOutWholeWithTheirNulBytes) {
    // The literal is split so that the escape \x05 does not swallow the hex digits that follow it.
    // The explicit length of 10 keeps the NUL at position 3, where the C string would otherwise
    // end.
    const std::string bytes(
        "\x1D\x6B\x02\x00\x05"
        "12345",
        10);
    CommandParams params{0, {bytes}};
    CommandReply reply;
    EXPECT_EQ(Run(cat::kNonFiscalPrintBytes, &params, &reply), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "0E02");
    ASSERT_EQ(printer->received[0].params.size(), 1u);
    // The comparison covers all 10 bytes, so a parameter cut short at the NUL would fail here.
    EXPECT_EQ(printer->received[0].params[0], bytes);
}

// A null parameter block is refused, with nothing sent, by the commands that need texts. Commands
// that need none still send their code.
TEST_F(NonFiscalCatalogueTest, NullBlocksAsEachCommandTreatsThem) {
    struct Case {
        int32_t index;
        int32_t result;
        const char* code;  // nullptr: nothing sent
    };
    const Case cases[] = {
        {cat::kNonFiscalSellItem, 14, nullptr},      {cat::kNonFiscalPayment, 1, nullptr},
        {cat::kNonFiscalPaymentCancel, 14, nullptr}, {cat::kNonFiscalCardVoucher, 1, nullptr},
        {cat::kNonFiscalClose, 0, "0E06"},           {cat::kNonFiscalOpen, 0, "0E01"},
        {cat::kNonFiscalSubtotal, 0, "0E03"},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        CommandReply reply;
        // Streaming the index names the failing row, because the rows have no names of their own.
        EXPECT_EQ(Run(c.index, nullptr, &reply), c.result) << c.index;
        if (c.code == nullptr) {
            EXPECT_TRUE(printer->received.empty()) << c.index;
        } else {
            ASSERT_EQ(printer->received.size(), 1u);
            EXPECT_EQ(printer->received[0].code, c.code);
        }
    }
    // An index without a command sends nothing and succeeds.
    printer->received.clear();
    CommandReply reply;
    // Index 13 has no command in this group. The catalogue returns 0 without touching the printer.
    EXPECT_EQ(Run(13, nullptr, &reply), 0);
    EXPECT_TRUE(printer->received.empty());
}

// The script gives 0E03 one reply field and 0E1A two. Other codes get a plain OK.
TEST_F(NonFiscalCatalogueTest, RepliesLandInTheirSlots) {
    printer->script = [](const ReceivedCommand& c) {
        if (c.code == "0E03") return Answer::Native(0, {"000000012345"});
        if (c.code == "0E1A") return Answer::Native(0, {"000000000500", "troco"});
        return Answer::Ok();
    };
    CommandParams none;
    CommandReply subtotal;
    EXPECT_EQ(Run(cat::kNonFiscalSubtotal, &none, &subtotal), 0);
    // The subtotal's single reply field must land in the first slot.
    ASSERT_FALSE(subtotal.slots.empty());
    EXPECT_EQ(subtotal.slots[0], "000000012345");
    // The payment goes out even with empty third and fourth texts. Its two reply fields fill slots
    // 0 and 1 in order, so the change text lands in slot 1.
    CommandParams pay{1, {"01", "500", "", ""}};
    CommandReply payment;
    EXPECT_EQ(Run(cat::kNonFiscalPayment, &pay, &payment), 0);
    ASSERT_EQ(payment.slots.size(), 2u);
    EXPECT_EQ(payment.slots[1], "troco");
}

// Group 4 maps to the same commands. Open with variant 4 yields 0E01 with extension 0004, as
// OpenReport does in the native group.
TEST_F(NonFiscalCatalogueTest, Group4ReachesTheSameCommands) {
    CommandParams params{4, {"05"}};
    CommandReply reply;
    EXPECT_EQ(Run(cat::kNonFiscalOpen, &params, &reply, 4), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(printer->received[0].code, "0E01");
    EXPECT_EQ(printer->received[0].extension, "0004");
}

}  // namespace
}  // namespace printerlink
