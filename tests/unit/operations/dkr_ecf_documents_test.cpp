// The DKR/ECF coupon, non-fiscal and card-voucher operations against a scripted DKR/ECF printer:
// the parameters each sends, the bounds and texts that stop it before anything is sent, '|' in a
// parameter, the outputs, the payment-order table around openings, payments and vouchers, the new
// installment and the QR block.

#include "operations/dkr_ecf_documents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/temp_dir.h"
#include "unit/link/command_test_printer.h"

namespace operations {
namespace {

using printerlink::fakeprinter::Answer;
using printerlink::fakeprinter::FakePrinter;
using printerlink::fakeprinter::FakePrinterBench;
using printerlink::fakeprinter::FakePrinterPort;
using printerlink::fakeprinter::ReceivedCommand;
namespace fs = std::filesystem;

// Builds a whole interface core over a DKR/ECF fake printer on USB port 0 inside a temporary
// directory. The printer's answers are steered through reply and refuse.
class DkrEcfDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::TempDir::Make("tavro-dkr-documents");
        // The printer is added as a DKR/ECF one, so the operations speak the second command set to
        // it.
        printer = bench.Add(0, /*dkrEcf=*/true);
        session::Environment env;
        env.clock = &bench.clock_;
        env.hostExecutablePath = (dir_ / "host" / "pos").string();
        env.fixedFolderRoot = (dir_ / "root").string();
        env.registryFile = (dir_ / "reg.txt").string();
        // Each port opening makes a new FakePrinterPort on the same shared printer, so received
        // collects every command of the test.
        env.ports.usb = [p = printer]() { return std::make_unique<FakePrinterPort>(p, 0); };
        core_ = std::make_unique<session::InterfaceCore>(std::move(env));
        core_->link.SetProtocolVariant(1);
        printerlink::PortParams usb;
        usb.port = 0;
        // The link must be open before any operation, or nothing reaches the printer.
        ASSERT_EQ(printerlink::ToResult(core_->link.Open(usb)), 0);
        // The trailing slash matters because Table() appends the file name to this path directly.
        folder_ = (dir_ / "printer").string() + "/";
        fs::create_directories(folder_);
        core_->printerFolder = folder_;
        // Payment methods 2 and 3 are card-linked; the documents answer "123" first.
        printer->script = [this](const ReceivedCommand& c) {
            // Query 1A with first parameter 14 asks for one payment method. The answer repeats its
            // number, a name and a card flag.
            if (c.code == "1A" && !c.params.empty() && c.params[0] == "14") {
                const std::string m = c.params.size() > 1 ? c.params[1] : "";
                return Answer::Dkr({}, m + "|Forma|" + (m == "2" || m == "3" ? "1" : "0") + "|");
            }
            // When refuse is set, every document command gets a refusal status and no fields.
            if (refuse) return Answer::Dkr({2, 4, 0, 0, 0});
            // Otherwise the command gets the fields in reply, so "123" is the first reply field of
            // every document.
            return Answer::Dkr({}, reply);
        };
    }
    void TearDown() override {
        core_.reset();
        fs::remove_all(dir_);
    }

    session::InterfaceCore& Core() { return *core_; }
    DkrEcfDocuments Ops() { return DkrEcfDocuments(*core_); }
    // The documents' commands, without the payment-method queries.
    std::vector<ReceivedCommand> Sent() const {
        std::vector<ReceivedCommand> out;
        for (const auto& c : printer->received)
            if (c.code != "1A") out.push_back(c);
        return out;
    }
    static std::string ParamsOf(const ReceivedCommand& c) {
        // Returns the raw payload, so the bars between and after parameters are compared exactly
        // as sent.
        return {c.payload.begin(), c.payload.end()};
    }
    std::string Table() const {
        std::ifstream in(folder_ + "ptable.bin", std::ios::binary);
        // Empty when the table file does not exist.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    FakePrinterBench bench;
    std::shared_ptr<FakePrinter> printer;
    // Default reply; its first field, "123", is what the payment table stores after an opening.
    std::string reply = "123|0001|";
    // A test sets this to make the next document commands refused.
    bool refuse = false;
    std::string folder_;

private:
    fs::path dir_;
    std::unique_ptr<session::InterfaceCore> core_;
};

TEST_F(DkrEcfDocumentsTest, EachOperationSendsItsParametersInOrder) {
    // With the payment table switched off, payment numbers go out unchanged and no table file is
    // written.
    Core().config.TrocaTabelaPgto = 0;
    struct Case {
        const char* code;
        std::function<int(DkrEcfDocuments&)> call;
        const char* params;
    };
    const std::vector<const char*> cfe = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    const std::vector<const char*> detailed = {"c",  "d",  "T1", "UN", "9",  "10", "11", "12", "13",
                                               "14", "15", "16", "17", "18", "19", "20", "21"};
    // Traced: OpenFiscalCoupon strips "12.345.678/0001-90" to its digits, 12345678000190, and
    // AddPayment with -1 as its last argument sends that field empty.
    const Case cases[] = {
        {"01", [](auto& o) { return o.OpenFiscalCoupon("12.345.678/0001-90", "Ana", "Rua"); },
         "12345678000190|Ana|Rua|"},
        {"02", [](auto& o) { return o.SellItem("7", "Pao", "T01", "UN", 1500, 3, 250, 2, "T"); },
         "7|Pao|T01|UN|1500|3|250|2|T|"},
        {"03", [](auto& o) { return o.CancelItem(4); }, "4|"},
        {"04", [](auto& o) { return o.AddPayment(1, 1000, 1, "msg", -1); }, "1|1000|1|msg||"},
        {"05", [](auto& o) { return o.CloseFiscalCoupon(0, 1, "obrigado"); }, "0|1|obrigado|"},
        {"07", [](auto& o) { return o.CancelFiscalCoupon(77); }, "77|"},
        {"1B", [](auto& o) { return o.DiscountOrIncreaseItem(1, 0, 500, 2); }, "1|0|500|2|"},
        {"1C", [](auto& o) { return o.CancelItemDiscountOrIncrease(0, 2); }, "0|2|"},
        {"1D", [](auto& o) { return o.DiscountOrIncreaseSubtotal(0, 1, 99); }, "0|1|99|"},
        {"1E", [](auto& o) { return o.CancelSubtotalDiscountOrIncrease(1); }, "1|"},
        {"1F", [](auto& o) { return o.CancelCouponOrNonFiscal(); }, ""},
        {"97", [](auto& o) { return o.CancelItemPartially(3, 500); }, "3|500|"},
        {"9C", [&](auto& o) { return o.OpenFiscalCouponForCfe(cfe); }, "1|2|3|4|5|6|7|8|9|10|"},
        {"9D", [&](auto& o) { return o.SellItemDetailed(detailed, 1, 0, 100, 2); },
         "c|d|T1|UN|1|0|100|2|9|10|11|12|13|14|15|16|17|18|19|20|21|"},
        {"08", [](auto& o) { return o.OpenCardVoucher(2, 1, 3, 1, "id", "n", "a"); },
         "2|1|3|1|id|n|a|"},
        {"09", [](auto& o) { return o.PrintNonFiscalLine("linha"); }, "linha|"},
        {"0A", [](auto& o) { return o.CloseCardVoucherOrReport(1); }, "1|"},
        {"0C", [](auto& o) { return o.OpenManagementReport(30); }, "30|"},
        {"0D", [](auto& o) { return o.CancelCardVoucher(12, "i", "n", "a"); }, "12|i|n|a|"},
        {"0E", [](auto& o) { return o.PrintCardVoucherCopy(); }, ""},
        {"0F", [](auto& o) { return o.ReprintCardVoucher(); }, ""},
        {"10", [](auto& o) { return o.OpenNonFiscalReceipt("i", "n", "a"); }, "i|n|a|"},
        {"11", [](auto& o) { return o.SellNonFiscalItem(5, 1000); }, "5|1000|"},
        {"12", [](auto& o) { return o.CloseNonFiscalReceipt(0, "m"); }, "0|m|"},
        {"13", [](auto& o) { return o.CancelNonFiscalPayment(1, 20, 300, 2, "t"); },
         "1|20|300|2|t|"},
        {"17", [](auto& o) { return o.WithdrawalOrChangeFund(2, 5000, "x"); }, "2|5000|x|"},
    };
    // Each operation sends exactly one document command, with its code and its parameters in
    // argument order.
    for (const Case& c : cases) {
        printer->received.clear();
        // A fresh operations object per case.
        DkrEcfDocuments ops = Ops();
        ASSERT_EQ(c.call(ops), 0) << c.code;
        ASSERT_EQ(Sent().size(), 1u) << c.code;
        EXPECT_EQ(Sent()[0].code, c.code);
        EXPECT_EQ(ParamsOf(Sent()[0]), c.params) << c.code;
    }
}

// A number past its field is refused with nothing sent, under the word of its argument as the
// second set's entry point numbers it (0x0A00 + its place).
TEST_F(DkrEcfDocumentsTest, OutOfBoundsNumbersSendNothingAndNameTheirArgument) {
    struct Case {
        const char* what;
        std::function<int(DkrEcfDocuments&)> call;
        int word;
    };
    // Traced: a quantity of 10000000 and a negative one both name the fifth argument (0xA05), as
    // does AddPayment's fifth. A bar in the code or the kind gets 0x901 or 0x909 instead of a
    // bounds word.
    const Case cases[] = {
        {"quantity", [](auto& o) { return o.SellItem("1", "d", "T", "U", 10000000, 0, 1, 2, "T"); },
         0xA05},
        {"qty decimals", [](auto& o) { return o.SellItem("1", "d", "T", "U", 1, 8, 1, 2, "T"); },
         0xA06},
        {"price", [](auto& o) { return o.SellItem("1", "d", "T", "U", 1, 0, 100000000, 2, "T"); },
         0xA07},
        {"price decimals", [](auto& o) { return o.SellItem("1", "d", "T", "U", 1, 0, 1, 9, "T"); },
         0xA08},
        {"negative qty", [](auto& o) { return o.SellItem("1", "d", "T", "U", -1, 0, 1, 2, "T"); },
         0xA05},
        {"item", [](auto& o) { return o.CancelItem(1000); }, 0xA01},
        {"payment", [](auto& o) { return o.AddPayment(100, 1, 1, "", 1); }, 0xA01},
        {"third", [](auto& o) { return o.AddPayment(1, 1, 100, "", 1); }, 0xA03},
        {"fifth", [](auto& o) { return o.AddPayment(1, 1, 1, "", 100); }, 0xA05},
        {"close flag", [](auto& o) { return o.CloseFiscalCoupon(3, 0, ""); }, 0xA01},
        {"close second flag", [](auto& o) { return o.CloseFiscalCoupon(0, 3, ""); }, 0xA02},
        {"coo", [](auto& o) { return o.CancelFiscalCoupon(1000000000); }, 0xA01},
        {"surcharge", [](auto& o) { return o.DiscountOrIncreaseItem(2, 0, 1, 1); }, 0xA01},
        {"adjusted item", [](auto& o) { return o.DiscountOrIncreaseItem(0, 0, 1, 1000); }, 0xA04},
        {"subtotal amount flag", [](auto& o) { return o.DiscountOrIncreaseSubtotal(0, 2, 1); },
         0xA02},
        {"cancelled adjustment's item",
         [](auto& o) { return o.CancelItemDiscountOrIncrease(0, 1000); }, 0xA02},
        {"partial qty", [](auto& o) { return o.CancelItemPartially(1, 10000000); }, 0xA02},
        {"report", [](auto& o) { return o.OpenManagementReport(31); }, 0xA01},
        {"voucher number", [](auto& o) { return o.OpenCardVoucher(1, 1, 1, 100, "", "", ""); },
         0xA04},
        {"totalizer", [](auto& o) { return o.SellNonFiscalItem(100, 1); }, 0xA01},
        {"cancel to", [](auto& o) { return o.CancelNonFiscalPayment(1, 21, 1, 1, ""); }, 0xA02},
        {"mode", [](auto& o) { return o.WithdrawalOrChangeFund(3, 1, ""); }, 0xA01},
        {"cut", [](auto& o) { return o.CloseCardVoucherOrReport(2); }, 0xA01},
        {"code with a bar",
         [](auto& o) { return o.SellItem("1|", "d", "T", "U", 1, 0, 1, 2, "T"); }, 0x901},
        {"kind with a bar", [](auto& o) { return o.SellItem("1", "d", "T", "U", 1, 0, 1, 2, "|"); },
         0x909},
    };
    for (const Case& c : cases) {
        // A stale word of 0x0123 is set before each case, so the check sees a word written by this
        // call.
        Core().SetLastResult(0, 0, 0, 0x0123);
        DkrEcfDocuments ops = Ops();
        EXPECT_EQ(c.call(ops), 1) << c.what;
        EXPECT_EQ(Core().lastError.parameterError, c.word) << c.what;
    }
    // Nothing reached the printer in any case, not even a payment-method query.
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(DkrEcfDocumentsTest, ParameterErrorsNameTheirArgument) {
    struct Case {
        std::function<int(DkrEcfDocuments&)> call;
        int word;
    };
    // A null text gets 0x100 plus its argument's place: the name is second (0x102) and SellItem's
    // kind ninth (0x109).
    const Case cases[] = {
        {[](auto& o) { return o.OpenFiscalCoupon("1", nullptr, "a"); }, 0x102},
        {[](auto& o) { return o.SellItem("1", "d", "T", "U", 1, 0, 1, 2, nullptr); }, 0x109},
        {[](auto& o) { return o.AddPayment(1, 1, 1, nullptr, 1); }, 0x104},
        {[](auto& o) { return o.OpenCardVoucher(1, 1, 1, 1, "i", "n", nullptr); }, 0x107},
        {[](auto& o) { return o.CloseNonFiscalReceipt(0, nullptr); }, 0x102},
        {[](auto& o) { return o.PrintQrCode("1", "2", "3", nullptr); }, 0x104},
        // A QR number is one byte: one past it, or none at all, is a bad number (kind 10).
        {[](auto& o) { return o.PrintQrCode("1", "256", "3", "d"); }, 0xA02},
        {[](auto& o) { return o.PrintQrCode("1", "2", "-1", "d"); }, 0xA03},
        {[](auto& o) { return o.PrintQrCode("q", "2", "3", "d"); }, 0xA01},
    };
    for (const Case& c : cases) {
        DkrEcfDocuments ops = Ops();
        EXPECT_EQ(c.call(ops), 1);
        EXPECT_EQ(Core().lastError.parameterError, c.word);
    }
    // The null-text and QR-number checks also run before any traffic.
    EXPECT_TRUE(printer->received.empty());
}

// '|' would end the parameter early and shift every later one.
TEST_F(DkrEcfDocumentsTest, BarInAPrintedTextBecomesABlankAndInACodeRefuses) {
    Core().config.TrocaTabelaPgto = 0;
    // Blanks replace the bars in place, so "A|B" stays three characters and no later parameter is
    // shifted.
    ASSERT_EQ(Ops().OpenFiscalCoupon("1", "A|B", "R|ua"), 0);
    EXPECT_EQ(ParamsOf(Sent().back()), "1|A B|R ua|");
    ASSERT_EQ(Ops().PrintNonFiscalLine("x|y"), 0);
    EXPECT_EQ(ParamsOf(Sent().back()), "x y|");
    // Counted from here, so the four refusals below are shown to send nothing, queries included.
    const size_t before = printer->received.size();
    // A bar in the id, the code, the tax text or the kind refuses the whole call instead of being
    // blanked.
    EXPECT_EQ(Ops().OpenFiscalCoupon("1|2", "A", "R"), 1);
    EXPECT_EQ(Ops().SellItem("7|", "d", "T", "U", 1, 0, 1, 2, "T"), 1);
    EXPECT_EQ(Ops().SellItem("7", "d", "T|1", "U", 1, 0, 1, 2, "T"), 1);
    EXPECT_EQ(Ops().SellItem("7", "d", "T", "U", 1, 0, 1, 2, "|"), 1);
    EXPECT_EQ(printer->received.size(), before);
}

TEST_F(DkrEcfDocumentsTest, ReplyFieldsGoIntoTheOutputsThatAreGiven) {
    Core().config.TrocaTabelaPgto = 0;
    // The reply has four fields, so each of the four output slots below has one to take.
    reply = "000123|COO456|CCF|rest|";
    char a[16] = "old", c[16] = "old", d[16] = "old";
    // Outputs map to reply fields by place, and the null second slot skips "COO456" without
    // shifting the rest.
    ASSERT_EQ(Ops().OpenFiscalCoupon("1", "n", "a", {a, nullptr, c, d}), 0);
    EXPECT_STREQ(a, "000123");
    EXPECT_STREQ(c, "CCF");
    EXPECT_STREQ(d, "rest");
    refuse = true;
    char e[16] = "old";
    EXPECT_EQ(Ops().OpenFiscalCoupon("1", "n", "a", {e}), 1);
    EXPECT_STREQ(e, "old") << "a refused command writes no output";
    // The refusal still records its return code.
    EXPECT_NE(Core().lastError.returnCode, 0);
}

TEST_F(DkrEcfDocumentsTest, CardVoucherNamesItsPaymentInTheCardOrder) {
    // The switch is left at its default here, which writes the table on opening.
    ASSERT_EQ(Ops().OpenFiscalCoupon("1", "n", "a"), 0);
    // After an opening the table is 266 bytes, all zero except the reply's first field "123" at
    // offset 0x100.
    std::string expected(266, '\0');
    expected.replace(0x100, 3, "123");
    EXPECT_EQ(Table(), expected);
    // The script makes payments 2 and 3 card-linked and 1 not.
    ASSERT_EQ(Ops().AddPayment(1, 100, 1, "", 1), 0);  // cash
    ASSERT_EQ(Ops().AddPayment(2, 100, 1, "", 1), 0);  // card
    ASSERT_EQ(Ops().AddPayment(3, 100, 1, "", 1), 0);  // card
    struct Case {
        int payment;
        const char* sent;
    };
    // Traced: with the table in use, payments 3, 2 and 1 go out as 2, 1 and 0, cash and card
    // alike.
    for (const Case& c : {Case{3, "2|"}, Case{2, "1|"}, Case{1, "0|"}}) {
        ASSERT_EQ(Ops().OpenCardVoucher(c.payment, 1, 1, 1, "i", "n", "a"), 0);
        EXPECT_EQ(ParamsOf(Sent().back()).substr(0, 2), c.sent) << c.payment;
    }
}

TEST_F(DkrEcfDocumentsTest, WithoutTheSwitchNoTableIsTouched) {
    Core().config.TrocaTabelaPgto = 0;
    ASSERT_EQ(Ops().OpenFiscalCoupon("1", "n", "a"), 0);
    ASSERT_EQ(Ops().AddPayment(2, 100, 1, "", 1), 0);
    ASSERT_EQ(Ops().OpenNonFiscalReceipt("1", "n", "a"), 0);
    // Neither the opening, the payment nor the receipt creates the table file.
    EXPECT_FALSE(fs::exists(folder_ + "ptable.bin"));
    ASSERT_EQ(Ops().OpenCardVoucher(7, 1, 1, 1, "i", "n", "a"), 0);
    // The voucher sends its payment number 7 as given.
    EXPECT_EQ(ParamsOf(Sent().back()).substr(0, 2), "7|");
}

// A new installment repeats what the opening sent (the translated payment), fourth number + 1.
TEST_F(DkrEcfDocumentsTest, NewInstallmentsRepeatTheOpeningWithTheNextNumber) {
    ASSERT_EQ(Ops().OpenFiscalCoupon("1", "n", "a"), 0);
    ASSERT_EQ(Ops().AddPayment(1, 100, 1, "", 1), 0);
    ASSERT_EQ(Ops().AddPayment(3, 100, 1, "", 1), 0);
    // Payment 2 goes out as 1, and the fourth number starts at 1.
    ASSERT_EQ(Ops().OpenCardVoucher(2, 1, 3, 1, "id", "nome", "rua"), 0);
    EXPECT_EQ(ParamsOf(Sent().back()), "1|1|3|1|id|nome|rua|");
    // Each reopen sends the last opening again with its fourth number one higher: 1, then 2, then
    // 3.
    ASSERT_EQ(Ops().ReopenCardVoucher(), 0);
    EXPECT_EQ(ParamsOf(Sent().back()), "1|1|3|2|id|nome|rua|");
    ASSERT_EQ(Ops().ReopenCardVoucher(), 0);
    EXPECT_EQ(ParamsOf(Sent().back()), "1|1|3|3|id|nome|rua|");
}

TEST_F(DkrEcfDocumentsTest, QrCodeBlockHeadAndLimits) {
    const std::string data(300, 'q');
    ASSERT_EQ(Ops().PrintQrCode("4", "2", "1", data.c_str()), 0);
    const std::string sent = ParamsOf(Sent().back());
    // The 309 bytes are an eight-byte head, the 300 data bytes and the closing bar.
    ASSERT_EQ(sent.size(), 309u);
    // The head is compared byte for byte, and the data follows it unchanged.
    EXPECT_EQ(sent.substr(0, 8), std::string("\x1B\x40\xB1\x2C\x01\x04\x02\x01", 8));
    EXPECT_EQ(sent.substr(8, 300), data);
    EXPECT_EQ(sent.back(), '|');

    const size_t before = printer->received.size();
    // Seeds a stale result so the checks below see values written by these calls.
    Core().SetLastResult(0, 0, 0, 0x0123);
    struct Case {
        std::string data;
        const char* a;
        const char* what;
    };
    // Each refusal hits one limit: one byte past kQrDataMax, a data length of 124, a number of
    // 124, or a bar in the data.
    const Case refused[] = {
        {std::string(DkrEcfDocuments::kQrDataMax + 1, 'q'), "1", "one byte over the frame"},
        {std::string(124, 'q'), "1", "a length byte of 124"},
        {std::string(10, 'q'), "124", "a number byte of 124"},
        {"ab|cd", "1", "a bar in the data"},
    };
    for (const Case& c : refused) {
        // Only the first number argument varies; the other two stay 1.
        EXPECT_EQ(Ops().PrintQrCode(c.a, "1", "1", c.data.c_str()), 1) << c.what;
        // The byte's number, or else the data.
        EXPECT_EQ(Core().lastError.parameterError, std::string(c.a) == "124" ? 0x901 : 0x904)
            << c.what;
    }
    EXPECT_EQ(printer->received.size(), before);
    // libraryResult stays 0, so the too-long data is refused by the parameter check, not by the
    // link.
    EXPECT_EQ(Core().lastError.libraryResult, 0) << "refused before the link, not as too long";
    const std::string longest(DkrEcfDocuments::kQrDataMax, 'q');
    // Exactly kQrDataMax bytes are accepted.
    EXPECT_EQ(Ops().PrintQrCode("1", "1", "1", longest.c_str()), 0) << "36,847 bytes fit";
}

}  // namespace
}  // namespace operations

// ---- the canonical coupon operations on the second set -------------------------------------

#include "operations/coupon_operations.h"
#include "queries/identity_queries.h"
#include "queries/owner_queries.h"
#include "unit/operations/document_fixture.h"

namespace operations {
namespace {

// Runs CouponOperations and NonFiscalOperations, which turn text arguments into second-set
// commands, against a printer whose data queries are answered from the queries map.
class DkrEcfCanonicalCouponTest : public DkrEcfDocumentsTest {
protected:
    void SetUp() override {
        DkrEcfDocumentsTest::SetUp();
        Core().config.TrocaTabelaPgto = 0;
        // 1A queries are answered from queries under the key "first/second"; a missing key gets a
        // status and no fields. Every document command answers "1|".
        printer->script = [this](const ReceivedCommand& c) {
            if (c.code == "1A") {
                const std::string key = c.params.size() > 1 ? c.params[0] + "/" + c.params[1] : "";
                auto it = queries.find(key);
                if (it == queries.end()) return Answer::Dkr({1, 0, 0, 0, 0});
                return Answer::Dkr({}, it->second);
            }
            return Answer::Dkr({}, "1|");
        };
    }
    CouponOperations Coupon() { return CouponOperations(Core(), lookups); }
    std::string LastSent() const {
        const auto all = Sent();
        // Joins code and payload with a colon, or returns an empty text when nothing was sent.
        return all.empty() ? std::string() : all.back().code + ":" + ParamsOf(all.back());
    }

    // 99/03 gives the last item number 4 and 99/22 the subtotal 640, which the cancel and close
    // cases use.
    std::map<std::string, std::string> queries{{"99/03", "4|"}, {"99/22", "640|"}};
    testing_support::ScriptedLookups lookups;
};

TEST_F(DkrEcfCanonicalCouponTest, EachOperationEndsInItsSecondSetCommand) {
    struct Case {
        const char* what;
        std::function<int(CouponOperations&)> call;
        const char* sent;
    };
    // Traced: "7" is padded to "007", and tax "Ta" with index 1 becomes "T1". Quantity 15000 at
    // four places becomes 1500 at three, and the byte \x01 is dropped from the name. "900000" at
    // five places becomes 900 at two. The amount "10" is sent in hundredths as 1000, while a
    // percentage by item number, "5", goes out unscaled. Item "0" means the last item, 4 from
    // 99/03. The payment's "a|" and "b" join as "a b".
    const Case cases[] = {
        {"open, address lines joined",
         [](auto& c) { return c.OpenFiscalCoupon("1", "Ana", "Rua A", " 10", 0); },
         "01:1|Ana|Rua A 10|"},
        {"item, short code padded, tax by index",
         [](auto& c) { return c.SellItem("7", "Pao", "1500", 3, "UN", "150", 2, "Ta", 1); },
         "02:007|Pao|T1|UN|1500|3|150|2|T|"},
        {"item, four quantity decimals brought to three",
         [](auto& c) { return c.SellItem("77", "P\x01o", "15000", 4, "UN", "1500", 3, "F", 1); },
         "02:077|Po|F1|UN|1500|3|1500|3|T|"},
        {"item with added fields, kind A",
         [](auto& c) {
             return c.SellItemWithAddedFields("123", "d", "1", 2, "KG", "900000", 5, "Tb", 1, 2, 1);
         },
         "02:123|d|T2|KG|1|2|900|2|A|"},
        {"item discount by amount", [](auto& c) { return c.DiscountOrIncreaseItem("10", 0, 1, 0); },
         "1B:0|1|1000|0|"},
        {"item surcharge by percentage on item 2, the value already in hundredths",
         [](auto& c) { return c.DiscountOrIncreaseItemByNumber("2", "5", 0, 0, 1); },
         "1B:1|0|5|2|"},
        {"subtotal surcharge by percentage",
         [](auto& c) { return c.DiscountOrIncreaseSubtotal("5", 0, 0, 1); }, "1D:1|0|500|"},
        {"cancel the last item", [](auto& c) { return c.CancelItem("0"); }, "03:4|"},
        {"cancel item 2", [](auto& c) { return c.CancelItem("2"); }, "03:2|"},
        {"cancel the last item's discount",
         [](auto& c) { return c.CancelItemDiscountOrIncrease(1); }, "1C:0|4|"},
        {"cancel item 3's surcharge",
         [](auto& c) { return c.CancelItemDiscountOrIncreaseByNumber("3", 0); }, "1C:1|3|"},
        {"cancel the subtotal surcharge",
         [](auto& c) { return c.CancelSubtotalDiscountOrIncrease(0); }, "1E:1|"},
        {"payment by number, the two lines as one message",
         [](auto& c) { return c.AddPayment("2", "10", 0, "a|", "b"); }, "04:2|1000|1|a b|1|"},
    };
    for (const Case& k : cases) {
        // A fresh CouponOperations per case.
        CouponOperations coupon = Coupon();
        ASSERT_EQ(k.call(coupon), 0) << k.what;
        EXPECT_EQ(LastSent(), k.sent) << k.what;
    }
}

TEST_F(DkrEcfCanonicalCouponTest, PendingConsumerOpensTheCouponOnce) {
    // Mode 2 only stores the consumer, and nothing is sent until the next opening.
    ASSERT_EQ(Coupon().SendConsumerData("123", "Bia", "Rua B", "5", 2), 0);
    EXPECT_TRUE(Sent().empty());
    // The stored consumer replaces the opening's own arguments and is then cleared, so the second
    // opening sends its own arguments.
    ASSERT_EQ(Coupon().OpenFiscalCoupon("9", "Outro", "x", "", 0), 0);
    EXPECT_EQ(LastSent(), "01:123|Bia|Rua B 5|");
    ASSERT_EQ(Coupon().OpenFiscalCoupon("9", "Outro", "x", "", 0), 0);
    EXPECT_EQ(LastSent(), "01:9|Outro|x|");
}

TEST_F(DkrEcfCanonicalCouponTest, SaleMessageGoesWithTheCloseAndOnlyOnce) {
    // The message is only stored, and its bar becomes a blank when it is sent.
    ASSERT_EQ(Coupon().PrintSaleMessageText("Volte|sempre"), 0);
    EXPECT_TRUE(Sent().empty());
    // Traced: CloseFiscalCoupon(1, 0) sends 0 then 1, and (0, 2) sends 1 then 0, each followed by
    // the stored message or an empty field.
    ASSERT_EQ(Coupon().CloseFiscalCoupon(1, 0), 0);
    EXPECT_EQ(LastSent(), "05:0|1|Volte sempre|");
    // The first close used up the message, so this one sends an empty field.
    ASSERT_EQ(Coupon().CloseFiscalCoupon(0, 2), 0);
    EXPECT_EQ(LastSent(), "05:1|0||");
}

TEST_F(DkrEcfCanonicalCouponTest, EightMessageLinesAreJoinedForTheClose) {
    const CouponOperations::MessageLines lines{"um", "dois", "", "", "", "", "", "oito"};
    ASSERT_EQ(Coupon().PrintSaleMessage(lines), 0);
    EXPECT_TRUE(Sent().empty());
    ASSERT_EQ(Coupon().CloseFiscalCoupon(0, 0), 0);
    // The eight lines are joined with seven line breaks, and empty lines are kept.
    EXPECT_EQ(LastSent(), "05:0|0|um\ndois\n\n\n\n\n\noito|");
}

// The state programmes' line follows the caller's lines (Cupom Mania before Minas Legal),
// translated as they are; a closing without a message of its own gets the line alone, and one
// with a message keeps it.
TEST_F(DkrEcfCanonicalCouponTest, ProgrammeLineFollowsTheSaleMessage) {
    // Traced for Cupom Mania: 12345678 comes from 15/09, and 151226 is the clock's day, month and
    // two-digit year. 000042 is the last six digits of 1/01, and 007 comes from 15/05.
    queries["15/09"] = "12345678|";
    queries["9/0"] = "15122026103000|";
    queries["1/01"] = "00001000042|";
    queries["15/05"] = "007|";
    queries["15/08"] = "12.345.678/0001-90|";
    std::string title = "CUPOM MANIA, CONCORRA A PR\xCAMIOS";
    // The title goes through the session's code page, so the expected text matches the translated
    // bytes.
    Core().codePage.Translate(title);
    const std::string mania = title + "\nENVIE SMS P/ 6789: 12345678151226000042007";
    const std::string legal = "MINAS LEGAL: 12345678151220266";
    const std::string empty7(7, '\n');
    struct Case {
        const char* what;
        bool mania, legal, callerLines;
        std::string sent;
    };
    // "um" and seven breaks are the caller's eight lines, and one more break puts the programme
    // line after them.
    const Case cases[] = {
        {"Cupom Mania after the lines", true, false, true,
         "05:0|0|um" + empty7 + "\n" + mania + "|"},
        {"Cupom Mania wins over Minas Legal", true, true, true,
         "05:0|0|um" + empty7 + "\n" + mania + "|"},
        {"Minas Legal after the lines", false, true, true,
         "05:0|0|um" + empty7 + "\n" + legal + "|"},
        {"the line alone at a closing without lines", false, true, false,
         "05:0|0|" + empty7 + "\n" + legal + "|"},
        {"no programme", false, false, false, "05:0|0||"},
    };
    for (const Case& k : cases) {
        // Both switches are set in every case, so no earlier case leaves one on.
        Core().config.RJ_CupomMania = k.mania;
        Core().config.MG_MinasLegal = k.legal;
        if (k.callerLines) {
            const CouponOperations::MessageLines lines{"um", "", "", "", "", "", "", ""};
            ASSERT_EQ(Coupon().PrintSaleMessage(lines), 0) << k.what;
        }
        ASSERT_EQ(Coupon().CloseFiscalCoupon(0, 0), 0) << k.what;
        EXPECT_EQ(LastSent(), k.sent) << k.what;
    }
}

// What the printer's own tables and footing commands answer: a rate given as a number, a
// payment named in full, consumer data sent at once, the application message.
TEST_F(DkrEcfCanonicalCouponTest, PrinterTablesAndConfigurationServeTheCoupon) {
    // Rows have four fields. The rate "1200" matches 12.00 in row 2 and goes out as T2, while
    // "0500" matches the S row 3 and goes out as S3.
    queries["5/0"] = "1|T|18.00|0|2|T|12.00|0|3|S|05.00|0|";
    // A payment name is matched in this table and sent as its number.
    queries["14/0"] = "1|Dinheiro|0|2|Cheque|0|3|Cartao credito|1|";
    std::string jose = "Jos\xE9";
    Core().codePage.Translate(jose);
    const std::string filled = "Volte" + std::string(52, ' ');
    const std::string line42(42, 'x');
    struct Case {
        const char* what;
        std::function<int(CouponOperations&)> call;
        const char* sent;  // nullptr: nothing but data queries
    };
    // Traced: "Cheque         xyz" is 18 characters. Cut to 15 and with trailing blanks dropped it
    // is "Cheque", which is number 2, and the amount "1" goes out as 100.
    const Case cases[] = {
        {"rate by number",
         [](auto& c) { return c.SellItem("1", "d", "1", 2, "UN", "1", 2, "1200", 1); },
         "02:001|d|T2|UN|1|2|1|2|T|"},
        {"rate by number, the service rate",
         [](auto& c) { return c.SellItem("1", "d", "1", 2, "UN", "1", 2, "0500", 1); },
         "02:001|d|S3|UN|1|2|1|2|T|"},
        {"payment named in full, name cut to 15 and blanks dropped",
         [](auto& c) { return c.AddPayment("Cheque         xyz", "1", 0, "", ""); },
         "04:2|100|1||1|"},
        {"payment named in full, card",
         [](auto& c) { return c.AddPayment("Cartao credito", "1", 0, "", ""); }, "04:3|100|1||1|"},
        {"consumer data mode 1: id digits, address lines run together",
         [](auto& c) { return c.SendConsumerData("12.345.678/0001-90", "Ana", "Rua A", " 10", 1); },
         "95:12345678000190|Ana|Rua A 10|"},
        {"consumer data mode 3", [](auto& c) { return c.SendConsumerData("1", "Bia", "R", "", 3); },
         "95:1|Bia|R|"},
        {"application message: line 1 filled to the printed line before line 2",
         [](auto& c) { return c.SendApplicationMessages("Volte", "Sempre"); }, nullptr},
        {"application message: a full line 1 is not filled",
         [&](auto& c) { return c.SendApplicationMessages(line42.c_str(), "y"); }, nullptr},
        {"automatic application message: line 1 alone",
         [](auto& c) { return c.ConfigureAutomaticApplicationMessages("Volte", ""); }, nullptr},
    };
    // The three expected messages, used in order by the three cases that give no sent text.
    const std::string messages[] = {"18:" + filled + "Sempre|", "18:" + line42 + "y|", "18:Volte|"};
    std::size_t message = 0;
    for (const Case& k : cases) {
        printer->received.clear();
        CouponOperations coupon = Coupon();
        ASSERT_EQ(k.call(coupon), 0) << k.what;
        EXPECT_EQ(LastSent(), k.sent ? std::string(k.sent) : messages[message++]) << k.what;
    }
    // The consumer's name is translated once, by the footing command.
    ASSERT_EQ(Coupon().SendConsumerData("1", "Jos\xE9", "R", "", 1), 0);
    EXPECT_EQ(LastSent(), "95:1|" + jose + "|R|");
    // Mode 1 sends the data at once and leaves no pending consumer.
    EXPECT_FALSE(Core().coupon.pendingConsumer.pending);
}

// The facts the item names' frame and the printer folder need: the serial number as the printer
// answers it, the decimal places as quantity then price (kept for the rescaling), and a failed
// query leaves the kept decimals as they were.
TEST_F(DkrEcfCanonicalCouponTest, SerialNumberAndDecimalPlacesComeFromDataQueries) {
    queries["15/04"] = "BE091234567890123456|";
    queries["15/13"] = "2|";
    queries["15/12"] = "3|";
    std::string serial, decimals;
    ASSERT_EQ(queries::IdentityQueries(Core()).GetSerialNumber(&serial), 0);
    EXPECT_EQ(serial, "BE091234567890123456");
    ASSERT_EQ(queries::OwnerQueries(Core()).GetDecimalPlaces(&decimals), 0);
    EXPECT_EQ(decimals, "002003");
    EXPECT_EQ(Core().caches.decimalPlacesQuantity, "2");
    EXPECT_EQ(Core().caches.decimalPlacesPrice, "3");
    queries["15/13"] = "4|";
    queries.erase("15/12");
    // 15/12 is gone, so the query fails, and the cached quantity places stay 2 despite the new
    // answer of 4.
    EXPECT_EQ(queries::OwnerQueries(Core()).GetDecimalPlaces(&decimals), 1);
    EXPECT_EQ(Core().caches.decimalPlacesQuantity, "2") << "nothing kept from a failed reading";
    // Only data queries went out.
    EXPECT_TRUE(Sent().empty());
}

// A rate or name the printer does not have, and an empty message, send no document command.
TEST_F(DkrEcfCanonicalCouponTest, MissingTableRowsSendNothing) {
    queries["5/0"] = "1|T|18.00|0|";
    queries["14/0"] = "1|Dinheiro|0|";
    struct Case {
        const char* what;
        std::function<int(CouponOperations&)> call;
        int result;
    };
    const Case cases[] = {
        {"rate not in the table",
         [](auto& c) { return c.SellItem("1", "d", "1", 2, "UN", "1", 2, "1700", 1); }, 1},
        {"payment name not in the table",
         [](auto& c) { return c.AddPayment("Vale", "1", 0, "", ""); }, 1},
        {"empty application message", [](auto& c) { return c.SendApplicationMessages("", ""); }, 0},
    };
    for (const Case& k : cases) {
        printer->received.clear();
        CouponOperations coupon = Coupon();
        // An empty message returns 0 but, like the two failures, sends no document command.
        EXPECT_EQ(k.call(coupon), k.result) << k.what;
        EXPECT_TRUE(Sent().empty()) << k.what;
    }
}

TEST_F(DkrEcfCanonicalCouponTest, QuickClosePaysTheSubtotalAndClosesIt) {
    std::string out;
    // Pays with payment 1 for the whole subtotal, 640 from 99/22, then closes; out gets the
    // subtotal.
    ASSERT_EQ(Coupon().QuickCloseFiscalCoupon(out), 0);
    ASSERT_GE(Sent().size(), 2u);
    EXPECT_EQ(Sent()[Sent().size() - 2].code + ":" + ParamsOf(Sent()[Sent().size() - 2]),
              "04:1|640|1||1|");
    EXPECT_EQ(LastSent(), "05:0|1||");
    EXPECT_EQ(out, "640");
}

TEST_F(DkrEcfCanonicalCouponTest, SubtotalFallsBackToTheTotalsQuery) {
    std::string out;
    ASSERT_EQ(Coupon().GetFiscalCouponSubtotal(out), 0);
    EXPECT_EQ(out, "640");
    // Without 99/22, which now gets a status, the subtotal comes from the third field of 99/13.
    queries.erase("99/22");
    queries["99/13"] = "a|b|777|";
    ASSERT_EQ(Coupon().GetFiscalCouponSubtotal(out), 0);
    EXPECT_EQ(out, "777");
}

TEST_F(DkrEcfCanonicalCouponTest, CancellationPicksTheOpenDocumentOrTheLastCoo) {
    struct Case {
        const char* state;
        const char* sent;
    };
    // The counters start with the COO, 000123, which a cancellation by COO sends as 123.
    lookups.counters = "000123" + std::string(78, '0');
    // States 11 and 13 cancel the open document with 1F, while 00 and 20 cancel the last COO with
    // 07.
    for (const Case& c :
         {Case{"11|", "1F:"}, Case{"13|", "1F:"}, Case{"00|", "07:123|"}, Case{"20|", "07:123|"}}) {
        queries["16/05"] = c.state;
        ASSERT_EQ(Coupon().CancelFiscalCoupon(), 0) << c.state;
        EXPECT_EQ(LastSent(), c.sent) << c.state;
    }
}

}  // namespace
}  // namespace operations

// ---- the canonical receipt operations on the second set ------------------------------------

#include "operations/nonfiscal_operations.h"

namespace operations {
namespace {

// Every fact lookup except the decimal places fails, so the receipt operations below succeed
// without them.
struct NoFacts : NonFiscalLookups {
    int RefreshDecimalPlaces() override { return 0; }
    int LastItemNumber(std::string&) override { return 1; }
    int ItemInformation(const std::string&, std::string&) override { return 1; }
    int TotalizerTable(std::string&) override { return 1; }
    int RealTimeClock(std::string&) override { return 1; }
    int LastDocumentDateTime(std::string&, std::string&) override { return 1; }
};

class DkrEcfCanonicalReceiptTest : public DkrEcfCanonicalCouponTest {
protected:
    NonFiscalOperations Receipt() { return NonFiscalOperations(Core(), lookups, facts); }
    NoFacts facts;
};

TEST_F(DkrEcfCanonicalReceiptTest, EachOperationEndsInItsSecondSetCommand) {
    // State 21 counts as an open receipt here: the cancel sends 1F and the close sends 12.
    queries["16/05"] = "21|";
    lookups.counters = "000321" + std::string(78, '0');
    struct Case {
        const char* what;
        std::function<int(NonFiscalOperations&)> call;
        const char* sent;
    };
    // Traced: "0012" goes out as 1200 and a discount of "1" as 100. By item number, "150" stays
    // 150, and a subtotal of "2" becomes 200. Payment "01" is 1, "5" is 500, and the lines "x" and
    // "y" join with no blank, unlike the coupon's. Cancel flag 0 sends 1 and flag 1 sends 0. Item
    // "0" means the last item, 4.
    const Case cases[] = {
        {"open", [](auto& n) { return n.OpenNonFiscalReceipt("1", "Ana", "Rua", " 2", 0, "", ""); },
         "10:1|Ana|Rua 2|"},
        {"item, value rescaled", [](auto& n) { return n.SellNonFiscalItem("3", "0012", 0); },
         "11:3|1200|"},
        {"item discount", [](auto& n) { return n.DiscountOrIncreaseNonFiscalItem("1", 0, 1, 0); },
         "1B:0|1|100|0|"},
        {"item surcharge on item 2",
         [](auto& n) { return n.DiscountOrIncreaseNonFiscalItemByNumber("2", "150", 2, 0, 0); },
         "1B:1|1|150|2|"},
        {"subtotal discount",
         [](auto& n) { return n.DiscountOrIncreaseNonFiscalSubtotal("2", 0, 1, 1); },
         "1D:0|0|200|"},
        {"payment", [](auto& n) { return n.AddNonFiscalPayment("01", "5", 0, "x", "y"); },
         "04:1|500|1|xy|1|"},
        {"cancel the last item", [](auto& n) { return n.CancelNonFiscalItem("0"); }, "03:4|"},
        {"cancel the last item's surcharge",
         [](auto& n) { return n.CancelNonFiscalItemDiscountOrIncrease(0); }, "1C:1|4|"},
        {"cancel item 2's discount",
         [](auto& n) { return n.CancelNonFiscalItemDiscountOrIncreaseByNumber("2", 1); },
         "1C:0|2|"},
        {"cancel the subtotal discount",
         [](auto& n) { return n.CancelNonFiscalSubtotalDiscountOrIncrease(1); }, "1E:0|"},
        {"move a payment", [](auto& n) { return n.CancelNonFiscalPayment("1", "2", "3", 0); },
         "13:1|2|300|1||"},
        {"cancel the open receipt", [](auto& n) { return n.CancelNonFiscalReceipt(); }, "1F:"},
        {"close the open receipt with the cut", [](auto& n) { return n.CloseNonFiscalReceipt(5); },
         "12:1||"},
    };
    for (const Case& k : cases) {
        NonFiscalOperations receipt = Receipt();
        ASSERT_EQ(k.call(receipt), 0) << k.what;
        EXPECT_EQ(LastSent(), k.sent) << k.what;
    }
    // Outside a receipt: the last document by its COO, and the voucher or report's close.
    queries["16/05"] = "00|";
    // From counters 000321, the COO 321.
    ASSERT_EQ(Receipt().CancelNonFiscalReceipt(), 0);
    EXPECT_EQ(LastSent(), "07:321|");
    ASSERT_EQ(Receipt().CloseNonFiscalReceipt(0), 0);
    // With no receipt open, the close sends 0A with the cut.
    EXPECT_EQ(LastSent(), "0A:0|");
    std::string subtotal;
    ASSERT_EQ(Receipt().GetNonFiscalSubtotal(subtotal), 0);
    EXPECT_EQ(subtotal, "640");
}

// Payment names of three or more characters are looked up whole in the printer's table.
TEST_F(DkrEcfCanonicalReceiptTest, PaymentNamesAreLookedUpInThePrinterTable) {
    queries["14/0"] = "1|Dinheiro|0|2|Cheque|0|3|Cartao credito|1|";
    struct Case {
        const char* what;
        std::function<int(NonFiscalOperations&)> call;
        int result;
        const char* sent;
    };
    // "Cheque         x" is 16 characters and is looked up whole, so it fails, whereas the coupon
    // cuts a name to 15.
    const Case cases[] = {
        {"payment", [](auto& n) { return n.AddNonFiscalPayment("Cheque", "5", 0, "", ""); }, 0,
         "04:2|500|1||1|"},
        {"payment moved between names",
         [](auto& n) { return n.CancelNonFiscalPayment("Dinheiro", "Cartao credito", "3", 0); }, 0,
         "13:1|3|300|1||"},
        {"payment moved from a number to a name",
         [](auto& n) { return n.CancelNonFiscalPayment("2", "Dinheiro", "3", 0); }, 0,
         "13:2|1|300|1||"},
        {"card voucher for a named payment",
         [](auto& n) { return n.OpenCardVoucher("Cartao credito", "1", 0, "2", ""); }, 0,
         "08:1|3|2|1||||"},
        {"the receipt's name is not cut",
         [](auto& n) { return n.AddNonFiscalPayment("Cheque         x", "5", 0, "", ""); }, 1, ""},
        {"a name the printer lacks",
         [](auto& n) { return n.CancelNonFiscalPayment("Dinheiro", "Vale", "3", 0); }, 1, ""},
        {"a voucher for a name the printer lacks",
         [](auto& n) { return n.OpenCardVoucher("Vale", "1", 0, "2", ""); }, 1, ""},
    };
    for (const Case& k : cases) {
        printer->received.clear();
        NonFiscalOperations receipt = Receipt();
        // A failure sends no document command, so LastSent is empty.
        EXPECT_EQ(k.call(receipt), k.result) << k.what;
        EXPECT_EQ(LastSent(), k.sent) << k.what;
    }
}

}  // namespace
}  // namespace operations

namespace operations {
namespace {

// A long text goes out as chunks of lines; each chunk is one line command.
TEST_F(DkrEcfCanonicalReceiptTest, TextIsSentInChunksOfLines) {
    const std::string line57(57, 'x');
    const std::string many(600, 'y');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> sent;
    };
    // Traced: 600 characters make ten full lines of 57 and one of 30. Five lines with four breaks
    // are 289 characters, and a sixth line would pass 300. The text therefore goes out as two
    // chunks of five lines, then the rest.
    const Case cases[] = {
        {"every kind of break", "a\r\nb\n\rc\rd\n", {"09:a\nb\nc\nd|"}},
        {"an empty line and an unterminated last one", "a\n\nb", {"09:a\n |", "09:b|"}},
        {"a full line takes the CR LF behind it", line57 + "\r\nx\n", {"09:" + line57 + "\nx|"}},
        {"chunks stay below 301 characters",
         many,
         {"09:" + std::string(57, 'y') + "\n" + std::string(57, 'y') + "\n" + std::string(57, 'y') +
              "\n" + std::string(57, 'y') + "\n" + std::string(57, 'y') + "|",
          "09:" + std::string(57, 'y') + "\n" + std::string(57, 'y') + "\n" + std::string(57, 'y') +
              "\n" + std::string(57, 'y') + "\n" + std::string(57, 'y') + "|",
          "09:" + std::string(30, 'y') + "|"}},
        {"a bar is a blank", "a|b\n", {"09:a b|"}},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        // Every break kind becomes one "\n", and an empty line becomes a blank.
        ASSERT_EQ(Receipt().PrintNonFiscalText(c.text.c_str()), 0) << c.what;
        std::vector<std::string> sent;
        for (const auto& r : Sent()) sent.push_back(r.code + ":" + ParamsOf(r));
        EXPECT_EQ(sent, c.sent) << c.what;
    }
}

TEST_F(DkrEcfCanonicalReceiptTest, FifteenLinesGoOneByOneAndStopAtTheFirstRefusal) {
    NonFiscalOperations::FifteenLines lines{"1", "2",  "3",  "4",  "5",  "6",  "7", "8",
                                            "9", "10", "11", "12", "13", "14", "15"};
    ASSERT_EQ(Receipt().PrintNonFiscal15Lines(lines), 0);
    // One line command per line.
    ASSERT_EQ(Sent().size(), 15u);
    EXPECT_EQ(LastSent(), "09:15|");
    printer->received.clear();
    refuse = true;
    // Every command is refused, so the first line fails and the other fourteen are never sent.
    printer->script = [this](const ReceivedCommand&) { return Answer::Dkr({2, 4, 0, 0, 0}); };
    EXPECT_EQ(Receipt().PrintNonFiscal15Lines(lines), 1);
    EXPECT_EQ(Sent().size(), 1u);
}

}  // namespace
}  // namespace operations

namespace operations {
namespace {

// Its status lookup always succeeds, with code as the third output.
struct LookupsWithCode : testing_support::ScriptedLookups {
    std::string code = "0000";
    int StatusBits(std::string&, std::string&, std::string& out) override {
        out = code;
        return 0;
    }
};

class DkrEcfAutoCancelTest : public DkrEcfCanonicalCouponTest {
protected:
    void SetUp() override {
        DkrEcfCanonicalCouponTest::SetUp();
        // COO 10 is in the counters, and the last document's type is 01.
        withCode.counters = "000010" + std::string(78, '0');
        withCode.lastDocument = "01" + std::string(28, '0');
        // The two hooks record their calls instead of sending, so tests see the order of the
        // voucher cancel and the receipt close.
        Core().coupon.cancelCardVoucher = [this](const std::string& coo) {
            seams.push_back("voucher " + coo);
            return 0;
        };
        Core().coupon.closeNonFiscalReceipt = [this](int cut) {
            seams.push_back("close " + std::to_string(cut));
            return 0;
        };
    }
    CouponOperations Auto() { return CouponOperations(Core(), withCode); }
    LookupsWithCode withCode;
    std::vector<std::string> seams;
};

TEST_F(DkrEcfAutoCancelTest, OpenCouponIsCancelledAsTheOpenDocument) {
    // State 12 cancels the open document with 1F.
    queries["16/05"] = "12|";
    ASSERT_EQ(Auto().CancelFiscalCouponAuto(), 0);
    EXPECT_EQ(LastSent(), "1F:");
}

// The coupon held by its card voucher: the voucher goes first, then the coupon one COO back.
TEST_F(DkrEcfAutoCancelTest, CardVoucherHoldingTheCouponIsCancelledFirst) {
    queries["16/05"] = "00|";
    int cancels = 0;
    // Only the first 07 is refused, and later commands go to the fixture's script.
    printer->script = [&, base = printer->script](const ReceivedCommand& c) {
        if (c.code == "07" && ++cancels == 1) return Answer::Dkr({2, 4, 0, 0, 0});
        return base(c);
    };
    // With status code 0a12, the refused cancel of COO 10 leads to cancelling voucher 000010 and
    // closing with cut 1, then cancelling COO 9.
    withCode.code = "0a12";
    ASSERT_EQ(Auto().CancelFiscalCouponAuto(), 0);
    std::vector<std::string> sent;
    for (const auto& r : Sent()) sent.push_back(r.code + ":" + ParamsOf(r));
    EXPECT_EQ(sent, (std::vector<std::string>{"07:10|", "07:9|"}));
    EXPECT_EQ(seams, (std::vector<std::string>{"voucher 000010", "close 1"}));
}

TEST_F(DkrEcfAutoCancelTest, OtherRefusalEndsTheCancellation) {
    queries["16/05"] = "00|";
    printer->script = [](const ReceivedCommand& c) {
        return c.code == "07" ? Answer::Dkr({2, 4, 0, 0, 0}) : Answer::Dkr({}, "00|");
    };
    // With 0a0b the refusal ends the cancellation: one command is sent, neither hook is called and
    // the result is 1.
    withCode.code = "0a0b";
    EXPECT_EQ(Auto().CancelFiscalCouponAuto(), 1);
    EXPECT_EQ(Sent().size(), 1u);
    EXPECT_TRUE(seams.empty());
}

}  // namespace
}  // namespace operations

namespace operations {
namespace {

TEST_F(DkrEcfAutoCancelTest, ReceiptAutoCancellationByTicketStatus) {
    NoFacts facts;
    struct Case {
        const char* ticket;
        const char* lastType;
        const char* sent;
    };
    // Traced: ticket status 01 cancels the open receipt with 1F, while 00 cancels COO 10 whether
    // the last document's type is 24 or 27.
    for (const Case& c :
         {Case{"01", "24", "1F:"}, Case{"00", "24", "07:10|"}, Case{"00", "27", "07:10|"}}) {
        withCode.ticket = std::string(c.ticket) + std::string(54, '0');
        withCode.lastDocument = std::string(c.lastType) + std::string(28, '0');
        printer->received.clear();
        ASSERT_EQ(NonFiscalOperations(Core(), withCode, facts).CancelNonFiscalReceiptAuto(), 0)
            << c.ticket << " " << c.lastType;
        EXPECT_EQ(LastSent(), c.sent) << c.ticket << " " << c.lastType;
    }
}

}  // namespace
}  // namespace operations
