// The non-fiscal documents on a session whose port reaches the fake printer: what each operation
// sends, what it refuses before any traffic, the batches of long texts, the withdrawal guarded by
// the process marker, and the settling of that marker by the next process's first call.

#include "operations/nonfiscal_operations.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "link/command_catalogue.h"
#include "operations/wiring.h"
#include "unit/operations/document_fixture.h"

namespace operations {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Scripted NonFiscalLookups answers that each test adjusts: the last item number, the item records
// in 1-based order, and the clock string.
struct ScriptedFacts : NonFiscalLookups {
    std::string lastItem = "000";
    std::vector<std::string> items;  // item answers, item 1 first
    std::string clock = "15032026120000";
    int RefreshDecimalPlaces() override { return 0; }
    int LastItemNumber(std::string& n) override {
        n = lastItem;
        return 0;
    }
    int ItemInformation(const std::string& n, std::string& info) override {
        // "002" maps to index 1. "000" gives 0 - 1, which wraps to the largest size_t, so it fails
        // the size check and returns 1.
        const std::size_t i = static_cast<std::size_t>(std::stoi(n)) - 1;
        if (i >= items.size()) return 1;
        info = items[i];
        return 0;
    }
    int TotalizerTable(std::string& table) override {
        // Totalizer 01 is listed first and 02 second. The withdrawal test expects these two
        // numbers for withdrawal and change fund.
        table = "01Sangria                         02Suprimento                      ";
        return 0;
    }
    int RealTimeClock(std::string& out) override {
        out = clock;
        return 0;
    }
    int LastDocumentDateTime(std::string& date, std::string& time) override {
        date = "20260315";
        time = "120000";
        return 0;
    }
};

class NonFiscalTest : public DocumentTest {
protected:
    // facts is a member, so it already exists when the operations object is built from Core(),
    // lookups and facts.
    void SetUp() override {
        DocumentTest::SetUp();
        ops_ = std::make_unique<NonFiscalOperations>(Core(), lookups, facts);
        // The printer's own folder, where "process.txt" and "ptable.bin" live.
        folder_ = (Dir() / "printer").string() + "/";
        fs::create_directories(folder_);
        Core().printerFolder = folder_;
    }
    void TearDown() override {
        // Released before the base fixture's own TearDown, the reverse of SetUp's order.
        ops_.reset();
        DocumentTest::TearDown();
    }
    NonFiscalOperations& Ops() { return *ops_; }
    bool MarkerExists() const { return fs::exists(folder_ + "process.txt"); }
    // Answers every command, refusing those with the given code with the return code.
    void Refuse(const std::string& code, uint16_t returnCode) {
        printer->script = [code, returnCode](const ReceivedCommand& c) {
            return c.code == code ? Answer::Native(returnCode) : Answer::Ok();
        };
    }
    // The status the lookups answer: a non-fiscal document open or not.
    void DocumentOpen(bool open) {
        // Twenty characters: twelve zeros, then "0008" when a document is open or "0000" when not,
        // then four more zeros.
        lookups.status = std::string(12, '0') + (open ? "0008" : "0000") + "0000";
    }
    // The fake printer's status reply (0001) with the given fiscal status; every other command
    // is taken.
    void PrinterFiscalStatus(uint16_t fiscalStatus) {
        // This replaces any earlier script. A later assignment to printer->script, as in the
        // silent case, overrides it.
        printer->script = [fiscalStatus](const ReceivedCommand& c) {
            Answer a = Answer::Ok();
            if (c.code == "0001") a.fiscalStatus = fiscalStatus;
            return a;
        };
    }
    // Returns pointers into printer->received. They stay valid only until that vector is cleared
    // or grows.
    std::vector<const ReceivedCommand*> Sent(const std::string& code) const {
        std::vector<const ReceivedCommand*> out;
        for (const ReceivedCommand& c : printer->received)
            if (c.code == code) out.push_back(&c);
        return out;
    }

    ScriptedFacts facts;
    std::string folder_;

private:
    std::unique_ptr<NonFiscalOperations> ops_;
};

// ---- the receipt ------------------------------------------------------------------------

TEST_F(NonFiscalTest, ReceiptStepsSendTheirCommandsAndVariants) {
    // Empty texts and a zero argument are accepted, and the opening still goes out with the
    // parameter "01".
    ASSERT_EQ(Ops().OpenNonFiscalReceipt("", "", "", "", 0, "", ""), 0);
    ASSERT_EQ(Ops().SellNonFiscalItem("3", "0001000", 2), 0);
    ASSERT_EQ(Ops().DiscountOrIncreaseNonFiscalItem("150", 2, 1, 0), 0);
    ASSERT_EQ(Ops().CancelNonFiscalItem("1"), 0);
    ASSERT_EQ(Ops().DiscountOrIncreaseNonFiscalSubtotal("5", 0, 0, 0), 0);
    ASSERT_EQ(Ops().AddNonFiscalPayment("01", "2000", 2, "", ""), 0);
    ASSERT_EQ(Ops().CancelNonFiscalPayment("01", "02", "100", 2), 0);
    ASSERT_EQ(Ops().CloseNonFiscalReceipt(1), 0);
    // 0E16 appears twice: once as the item adjustment (extension 0004) and once as the subtotal
    // adjustment (extension 0007).
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0E01", "0E15", "0E16", "0E18", "0E16", "0E1A",
                                                 "0E10", "0E06"}));
    const auto& r = printer->received;
    EXPECT_EQ(r[0].params, (std::vector<std::string>{"01"}));
    // "0001000" with 2 decimals goes out as "1000", with its leading zeros dropped.
    EXPECT_EQ(r[1].params, (std::vector<std::string>{"3", "1000"}));
    EXPECT_EQ(r[2].extension, "0004");  // amount discount on the item
    EXPECT_EQ(r[3].extension, "0004");  // item cancellation
    EXPECT_EQ(r[4].extension, "0007");  // amount surcharge on the subtotal
    // "5" with 0 decimals is scaled to two decimals and goes out as "500".
    EXPECT_EQ(r[4].params, (std::vector<std::string>{"500"}));
    EXPECT_EQ(r[5].params, (std::vector<std::string>{"01", "2000", "", ""}));
    EXPECT_EQ(r[6].extension, "0001");
    EXPECT_EQ(r[6].params, (std::vector<std::string>{"01", "02", "100"}));
    EXPECT_EQ(r[7].extension, "0001");  // with the cut
}

TEST_F(NonFiscalTest, NumbersGoAsTheApplicationWroteThem) {
    struct Case {
        const char* name;
        std::function<int(NonFiscalOperations&)> call;
        const char* code;
        std::vector<std::string> params;
    };
    // Report and totalizer numbers keep their zeros: "001" and "002" are sent unchanged. An amount
    // by item number is scaled: "10" with 0 decimals becomes "1000".
    const Case cases[] = {
        {"ReportOfThreeDigits",
         [](auto& n) { return n.OpenManagementReport("001"); },
         "0E01",
         {"001"}},
        {"TotalizerOfThreeDigits",
         [](auto& n) { return n.SellNonFiscalItem("002", "500", 2); },
         "0E15",
         {"002", "500"}},
        // A percentage by item number already has two decimals, whatever the decimals say.
        {"PercentByNumber",
         [](auto& n) { return n.DiscountOrIncreaseNonFiscalItemByNumber("1", "10", 0, 1, 1); },
         "0E17",
         {"1", "10"}},
        {"AmountByNumber",
         [](auto& n) { return n.DiscountOrIncreaseNonFiscalItemByNumber("2", "10", 0, 0, 0); },
         "0E17",
         {"2", "1000"}},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        EXPECT_EQ(c.call(Ops()), 0) << c.name;
        // Exactly one command per call: no status or lookup traffic is sent along with it.
        ASSERT_EQ(printer->received.size(), 1u) << c.name;
        EXPECT_EQ(Last().code, c.code) << c.name;
        EXPECT_EQ(Last().params, c.params) << c.name;
    }
}

TEST_F(NonFiscalTest, CancellationsOfAdjustmentsNeverSendAnAdjustment) {
    struct Case {
        const char* name;
        std::function<int(NonFiscalOperations&)> call;
        const char* extension;
        std::vector<std::string> params;
    };
    // Each cancellation goes out as 0E18. Only its extension and parameters tell the item,
    // by-number, subtotal and whole-receipt forms apart.
    const Case cases[] = {
        {"ItemDiscount",
         [](auto& n) { return n.CancelNonFiscalItemDiscountOrIncrease(1); },
         "0000",
         {""}},
        {"ItemSurchargeByNumber",
         [](auto& n) { return n.CancelNonFiscalItemDiscountOrIncreaseByNumber("2", 0); },
         "0001",
         {"2"}},
        {"SubtotalDiscount",
         [](auto& n) { return n.CancelNonFiscalSubtotalDiscountOrIncrease(1); },
         "0002",
         {"01"}},
        {"Receipt", [](auto& n) { return n.CancelNonFiscalReceipt(); }, "0008", {"01"}},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        EXPECT_EQ(c.call(Ops()), 0) << c.name;
        ASSERT_EQ(printer->received.size(), 1u) << c.name;
        EXPECT_EQ(Last().code, "0E18") << c.name;
        EXPECT_EQ(Last().extension, c.extension) << c.name;
        EXPECT_EQ(Last().params, c.params) << c.name;
    }
}

TEST_F(NonFiscalTest, BadArgumentsAreRefusedBeforeAnyTraffic) {
    struct Case {
        const char* name;
        std::function<int(NonFiscalOperations&)> call;
        int word;
    };
    // In each parameter word, the part the tests vary follows the argument's position. For
    // example, a bad value in SellNonFiscalItem's second argument gives 0x602.
    const Case cases[] = {
        {"ItemTotalizerEmpty", [](auto& n) { return n.SellNonFiscalItem("", "100", 2); }, 0x601},
        {"ItemValueMissing", [](auto& n) { return n.SellNonFiscalItem("01", nullptr, 2); }, 0x602},
        {"ItemValueNotANumber", [](auto& n) { return n.SellNonFiscalItem("01", "1,00", 2); },
         0x902},
        {"PaymentLineMissing",
         [](auto& n) { return n.AddNonFiscalPayment("01", "100", 2, nullptr, ""); }, 0x104},
        {"AdjustmentNotANumber",
         [](auto& n) { return n.DiscountOrIncreaseNonFiscalItem("-5", 2, 1, 1); }, 0x901},
        {"CancelItemNotANumber", [](auto& n) { return n.CancelNonFiscalItem("x1"); }, 0x901},
        {"OpenSeventhMissing",
         [](auto& n) { return n.OpenNonFiscalReceipt("", "", "", "", 0, "", nullptr); }, 0x107},
        {"VoucherValueEmpty", [](auto& n) { return n.OpenCardVoucher("01", "", 2, "1", "0"); },
         0x602},
        {"FifteenLinesOneMissing",
         [](auto& n) {
             // FifteenLines starts with every entry as an empty string. Only entry 9 is null, and
             // that alone makes the call fail.
             NonFiscalOperations::FifteenLines l{};
             l.fill("");
             l[9] = nullptr;
             return n.PrintNonFiscal15Lines(l);
         },
         0x101},
        {"BarcodeEmpty", [](auto& n) { return n.PrintNonFiscalBarcode(0, 50, 2, 0, 0, ""); },
         0x606},
        // The font goes out as the character '0' + font: a font past a byte is the caller's.
        {"BarcodeFontNearIntMax",
         [](auto& n) { return n.PrintNonFiscalBarcode(0, 50, 2, 0, INT_MAX - 10, "789"); }, 0x905},
        {"BarcodeFontPastAByte",
         [](auto& n) { return n.PrintNonFiscalBarcode(0, 50, 2, 0, 0xFF - '0' + 1, "789"); },
         0x905},
    };
    // received is never cleared inside this loop, so traffic from any case would also fail every
    // later case.
    for (const Case& c : cases) {
        Core().lastError.Clear();
        EXPECT_EQ(c.call(Ops()), 1) << c.name;
        EXPECT_EQ(Core().lastError.parameterError, c.word) << c.name;
        EXPECT_TRUE(printer->received.empty()) << c.name;
    }
}

TEST_F(NonFiscalTest, RunningTotalServesTheSumUntilTheReceiptEnds) {
    facts.lastItem = "002";
    // Each item record holds 25 characters, then a 12-digit value. 300 + 200 gives "500", with
    // leading zeros dropped.
    facts.items = {std::string(25, ' ') + "000000000300", std::string(25, ' ') + "000000000200"};
    std::string out;
    ASSERT_EQ(Ops().SumNonFiscalItems(out), 0);
    EXPECT_EQ(out, "500");
    printer->script = [](const ReceivedCommand& c) {
        return c.code == "0E16" ? Answer::Native(0, {"000000000550"}) : Answer::Ok();
    };
    // After a subtotal adjustment, the total comes from the 0E16 reply, "000000000550", and is
    // served as "550".
    ASSERT_EQ(Ops().DiscountOrIncreaseNonFiscalSubtotal("10", 0, 0, 1), 0);
    ASSERT_EQ(Ops().SumNonFiscalItems(out), 0);
    EXPECT_EQ(out, "550");
    // The next receipt must not show this one's total.
    ASSERT_EQ(Ops().CloseNonFiscalReceipt(0), 0);
    // Closing the receipt drops the adjusted total, so the sum is computed from the items again.
    ASSERT_EQ(Ops().SumNonFiscalItems(out), 0);
    EXPECT_EQ(out, "500");
}

TEST_F(NonFiscalTest, SubtotalByFirmware) {
    printer->script = [](const ReceivedCommand& c) {
        return c.code == "0E03" ? Answer::Native(0, {"000000001234"}) : Answer::Ok();
    };
    facts.lastItem = "001";
    facts.items = {std::string(25, ' ') + "000000000777"};
    struct Case {
        int firmware;
        const char* expected;
        std::size_t commands;
    };
    // Firmware 244 asks the printer (0E03) and returns its reply unchanged. Firmware 243 sends
    // nothing and sums the single item locally, giving "777".
    for (const Case& c : {Case{244, "000000001234", 1}, Case{243, "777", 0}}) {
        printer->received.clear();
        lookups.firmware = c.firmware;
        std::string out;
        ASSERT_EQ(Ops().GetNonFiscalSubtotalByFirmware(out), 0);
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(printer->received.size(), c.commands);
    }
}

TEST_F(NonFiscalTest, AutomaticCancellationClearsAnOwedCardVoucherFirst) {
    // The ticket begins with "05". The counters begin with "000123", which the voucher command
    // sends as its fourth parameter.
    lookups.ticket = "05" + std::string(54, '0');
    lookups.counters = "000123" + std::string(78, '0');
    int receiptCancels = 0;
    printer->script = [&](const ReceivedCommand& c) {
        // Only the first receipt cancellation is refused, with 0x0A15. The ++ runs on every 0E18
        // with extension 0008, so the retry after the voucher is taken.
        if (c.code == "0E18" && c.extension == "0008" && receiptCancels++ == 0)
            return Answer::Native(0x0A15);
        return Answer::Ok();
    };
    EXPECT_EQ(Ops().CancelNonFiscalReceiptAuto(), 0);
    // The refused cancel is followed by a voucher command (0E30, extension 0001), a close (0E06),
    // and then a second cancel.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0E18", "0E30", "0E06", "0E18"}));
    EXPECT_EQ(printer->received[1].extension, "0001");
    EXPECT_EQ(printer->received[1].params[3], "000123");
}

TEST_F(NonFiscalTest, AutomaticCancellationRefusesOtherLastDocuments) {
    lookups.ticket = std::string(56, '0');
    lookups.lastDocument = "01" + std::string(28, '0');
    // A last document of type "01" with an all-zero ticket is refused before any command is sent.
    EXPECT_EQ(Ops().CancelNonFiscalReceiptAuto(), 1);
    EXPECT_EQ(Core().lastError.returnCode, kReturnCodeNotCancellable);
    EXPECT_TRUE(printer->received.empty());
}

// ---- card vouchers ------------------------------------------------------------------------

TEST_F(NonFiscalTest, CardVoucherFollowUpsNeedTheRightLastDocument) {
    struct Case {
        const char* name;
        std::function<int(NonFiscalOperations&)> call;
        const char* type;
        // A nonzero refusal is the return code expected in lastError, and nothing is sent. When
        // the call is allowed, one 0E30 goes out with four empty parameters.
        int refusal;  // 0: allowed
        const char* extension;
    };
    auto installment = [](NonFiscalOperations& n) { return n.AddCardVoucherInstallment(); };
    auto copy = [](NonFiscalOperations& n) { return n.PrintCardVoucherCopy(); };
    auto reprint = [](NonFiscalOperations& n) { return n.ReprintCardVoucher(); };
    const Case cases[] = {
        {"InstallmentAfterVoucher", installment, "27", 0, "0008"},
        {"InstallmentAfterCopy", installment, "28", 0x0E0E, ""},
        {"InstallmentAfterCoupon", installment, "01", 0x0E0E, ""},
        {"CopyAfterVoucher", copy, "27", 0, "0002"},
        {"CopyAfterCopy", copy, "28", 0, "0002"},
        {"CopyAfterCoupon", copy, "01", 0x0E0C, ""},
        {"ReprintAfterCopy", reprint, "28", 0, "0004"},
        {"ReprintAfterReport", reprint, "29", 0x0E0D, ""},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        Core().lastError.Clear();
        // The first two characters of lastDocument give the type that each follow-up checks.
        lookups.lastDocument = std::string(c.type) + std::string(28, '0');
        const int r = c.call(Ops());
        if (c.refusal != 0) {
            EXPECT_EQ(r, 1) << c.name;
            EXPECT_EQ(Core().lastError.returnCode, c.refusal) << c.name;
            EXPECT_TRUE(printer->received.empty()) << c.name;
        } else {
            EXPECT_EQ(r, 0) << c.name;
            ASSERT_EQ(printer->received.size(), 1u) << c.name;
            EXPECT_EQ(Last().code, "0E30") << c.name;
            EXPECT_EQ(Last().extension, c.extension) << c.name;
            EXPECT_EQ(Last().params, std::vector<std::string>(4)) << c.name;
        }
    }
}

TEST_F(NonFiscalTest, CardVoucherVariantShiftsWithPaperControl) {
    struct Case {
        int firmware;
        uint8_t longCommand;
        uint8_t paperControl;
        const char* extension;
    };
    // Extension "0010" appears only with paper control on and long-command mode off. Firmware 300
    // still gets "0000" while 301 gets "0010", so these two cases pin the boundary.
    const Case cases[] = {
        {310, 0, 1, "0010"}, {310, 0, 0, "0000"}, {310, 1, 1, "0000"},
        {300, 0, 1, "0000"}, {301, 0, 1, "0010"},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        lookups.firmware = c.firmware;
        Core().longCommandMode = c.longCommand;
        Core().paperControlFlag = c.paperControl;
        ASSERT_EQ(Ops().OpenCardVoucher("1", "1000", 2, "1", "0"), 0);
        ASSERT_EQ(printer->received.size(), 1u);
        EXPECT_EQ(Last().extension, c.extension) << c.firmware;
        EXPECT_EQ(Last().params, (std::vector<std::string>{"1", "1000", "1", "0"}));
    }
}

TEST_F(NonFiscalTest, CardVoucherWithoutTheFirmwareNumberSendsNothing) {
    // The firmware lookup fails with 28. Both calls return that 28 and send nothing.
    lookups.results["Firmware"] = 28;
    EXPECT_EQ(Ops().OpenCardVoucher("1", "1000", 2, "1", "0"), 28);
    EXPECT_EQ(Ops().CancelCardVoucher("1", "1000", 2, "1", "0"), 28);
    EXPECT_TRUE(printer->received.empty());
}

TEST_F(NonFiscalTest, VoucherAndReportOpeningsDiscardAPendingMarker) {
    struct Case {
        const char* name;
        std::function<int(NonFiscalOperations&)> call;
    };
    const Case cases[] = {
        {"CardVoucher", [](auto& n) { return n.OpenCardVoucher("1", "1000", 2, "1", "0"); }},
        {"ManagementReport", [](auto& n) { return n.OpenManagementReport("1"); }},
    };
    for (const Case& c : cases) {
        // Kind 2 is written to process.txt before each opening. Each opening deletes the file and
        // clears the pending kind.
        Core().WriteProcessMarker(2, "");
        ASSERT_TRUE(MarkerExists()) << c.name;
        EXPECT_EQ(c.call(Ops()), 0) << c.name;
        EXPECT_FALSE(MarkerExists()) << c.name;
        EXPECT_EQ(Core().PendingProcessKind(), 0) << c.name;
    }
}

// ---- management report and lines ----------------------------------------------------------

TEST_F(NonFiscalTest, ManagementReportIsRefusedInTheMonthsLastMinutesOnOldFirmware) {
    struct Case {
        int firmware;
        const char* clock;
        bool opens;
    };
    // The clock reads DDMMYYYYhhmmss. On a month's last day, 23:57 and later is refused and 23:56
    // opens. The day before the last day opens even at 23:59. Firmware 244 opens at any minute.
    const Case cases[] = {
        {243, "31012026235800", false}, {243, "31012026235600", true},
        {243, "30012026235900", true},  {243, "28022026235700", false},
        {244, "31012026235900", true},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        Core().lastError.Clear();
        lookups.firmware = c.firmware;
        facts.clock = c.clock;
        EXPECT_EQ(Ops().OpenManagementReportGuarded("03"), c.opens ? 0 : 1) << c.clock;
        if (c.opens) {
            ASSERT_EQ(printer->received.size(), 1u);
            EXPECT_EQ(Last().code, "0E01");
            // The guarded opening of report "03" uses extension 0004.
            EXPECT_EQ(Last().extension, "0004");
        } else {
            EXPECT_TRUE(printer->received.empty());
            EXPECT_EQ(Core().lastError.returnCode, kReturnCodeInvalidForState);
        }
    }
}

std::string Lines(int n) {
    std::string text;
    // Each line ends in "\r\n" and reads "linha " followed by its 1-based number.
    for (int i = 1; i <= n; ++i) text += "linha " + std::to_string(i) + "\r\n";
    return text;
}

TEST_F(NonFiscalTest, LongTextGoesInBatchesOfFifteenLines) {
    ASSERT_EQ(Ops().PrintNonFiscalText(Lines(40).c_str()), 0);
    const auto batches = Sent("0E32");
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(batches[0]->params.front(), "linha 1");
    EXPECT_EQ(batches[1]->params.front(), "linha 16");
    EXPECT_EQ(batches[2]->params[9], "linha 40");
    EXPECT_EQ(batches[2]->params[10], "");
    EXPECT_EQ(batches[2]->params.size(), 15u);
}

TEST_F(NonFiscalTest, LongTextCutsLinesAt56Characters) {
    const std::string text = std::string(56, 'a') + "\n" + std::string(60, 'b');
    ASSERT_EQ(Ops().PrintNonFiscalText(text.c_str()), 0);
    const auto batches = Sent("0E32");
    ASSERT_EQ(batches.size(), 1u);
    // The break right after a full line belongs to it.
    EXPECT_EQ(batches[0]->params[0], std::string(56, 'a'));
    // A 60-character line is cut into 56 characters and a 4-character remainder on the next line.
    EXPECT_EQ(batches[0]->params[1], std::string(56, 'b'));
    EXPECT_EQ(batches[0]->params[2], "bbbb");
}

TEST_F(NonFiscalTest, LongTextTakesASecondBreakCharacterAsPartOfTheBreak) {
    const std::string full(56, 'a');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    // A break takes its first break character plus at most one more. So "\n\n" and "\r\r" are one
    // break, while "\r\n\r\n" and "\n\n\n" are two, which leaves an empty line.
    const Case cases[] = {
        {"A\n\nB\r\rC\r\n\r\nD", {"A", "B", "C", "", "D"}},
        {"A\n\rB\n\n\nC", {"A", "B", "", "C"}},
        {full + "\n\nB", {full, "B"}},
        {full + "\r\n\r\nB", {full, "", "B"}},
    };
    for (const Case& c : cases) {
        printer->received.clear();
        ASSERT_EQ(Ops().PrintNonFiscalText(c.text.c_str()), 0);
        const auto batches = Sent("0E32");
        ASSERT_EQ(batches.size(), 1u);
        std::vector<std::string> expected = c.lines;
        // The one batch is padded with empty strings up to kBatchLines entries.
        expected.resize(NonFiscalOperations::kBatchLines);
        EXPECT_EQ(batches[0]->params, expected) << c.text;
    }
}

TEST_F(NonFiscalTest, ShortTextIsOneLine) {
    ASSERT_EQ(Ops().PrintNonFiscalText("so uma"), 0);
    // Text with no break goes out as one 0E02 line instead of a 0E32 batch.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0E02"}));
    EXPECT_EQ(Last().params, (std::vector<std::string>{"so uma"}));
}

TEST_F(NonFiscalTest, TwentyBlankLinesInARowEndWithADotBelowFirmware298) {
    struct Case {
        int firmware;
        const char* twentieth;
    };
    for (const Case& c : {Case{297, "."}, Case{298, " "}}) {
        printer->received.clear();
        // The blank-line count lives in Core().nonFiscal and persists across calls, so it is reset
        // before each firmware case.
        Core().nonFiscal.blankLines = 0;
        lookups.firmware = c.firmware;
        std::string blanks;
        for (int i = 0; i < 20; ++i) blanks += " \r\n";
        ASSERT_EQ(Ops().PrintNonFiscalText(blanks.c_str()), 0);
        std::vector<std::string> printed;
        for (const ReceivedCommand* b : Sent("0E32"))
            printed.insert(printed.end(), b->params.begin(), b->params.end());
        ASSERT_GE(printed.size(), 20u);
        // The first nineteen blank lines are sent as blanks on both firmwares. Only the twentieth
        // differs: "." below 298 and " " on 298.
        for (int i = 0; i < 19; ++i) EXPECT_NE(printed[static_cast<std::size_t>(i)], ".");
        EXPECT_EQ(printed[19].substr(0, 1), c.twentieth) << c.firmware;
    }
}

TEST_F(NonFiscalTest, FifteenLinesGoOneByOneOnOldFirmware) {
    lookups.firmware = 243;
    NonFiscalOperations::FifteenLines l{};
    l.fill("");
    l[0] = "a";
    l[2] = "c";
    ASSERT_EQ(Ops().PrintNonFiscal15Lines(l), 0);
    // Trailing empty lines are not printed.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0E02", "0E02", "0E02"}));
}

TEST_F(NonFiscalTest, BarcodeGoesAsCountedBytesOrAsALine) {
    ASSERT_EQ(Ops().PrintNonFiscalBarcode('I', 50, 2, 0, 0, "[C123456"), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    EXPECT_EQ(Last().code, "0E02");
    ASSERT_EQ(Last().params.size(), 1u);
    // Bar code type 'I' with this data goes out as a single 0E02 line whose first two bytes are
    // 0x1B 0x80.
    EXPECT_EQ(Last().params[0].substr(0, 2), "\x1B\x80");
    printer->received.clear();
    ASSERT_EQ(Ops().PrintNonFiscalBarcode(0, 50, 2, 0, 0, std::string(300, '7').c_str()), 0);
    ASSERT_EQ(printer->received.size(), 1u);
    // 300 digits with type 0 still go out as one line, no longer than kSingleLineChars.
    EXPECT_LE(Last().params[0].size(), NonFiscalOperations::kSingleLineChars);
}

// ---- withdrawal and change fund -----------------------------------------------------------

TEST_F(NonFiscalTest, WithdrawalAndChangeFundAreWholeReceiptsOnTheirTotalizers) {
    struct Case {
        bool withdrawal;
        const char* totalizer;
    };
    for (const Case& c : {Case{true, "01"}, Case{false, "02"}}) {
        printer->received.clear();
        const int r = c.withdrawal ? Ops().CashWithdrawal("1500", 2) : Ops().ChangeFund("1500", 2);
        ASSERT_EQ(r, 0);
        // Each call runs a full receipt: consumer data, opening, one item on the totalizer, and
        // closing. The marker is gone after success.
        EXPECT_EQ(Codes(), (std::vector<std::string>{"0A20", "0E01", "0E15", "0E06"}));
        EXPECT_EQ(printer->received[2].params, (std::vector<std::string>{c.totalizer, "1500"}));
        EXPECT_FALSE(MarkerExists());
        EXPECT_EQ(Core().PendingProcessKind(), 0);
    }
}

TEST_F(NonFiscalTest, WithdrawalValueOfTwelveCharactersIsRefusedBeforeAnyTraffic) {
    EXPECT_EQ(Ops().CashWithdrawal("123456789012", 2), 1);
    EXPECT_EQ(Core().lastError.returnCode, kReturnCodeValueTooLong);
    EXPECT_EQ(Core().lastError.parameterError, 0x901) << "the amount, argument 1";
    EXPECT_TRUE(printer->received.empty());
    EXPECT_EQ(Ops().ChangeFund("12345678901", 2), 0);
}

TEST_F(NonFiscalTest, WithdrawalValueInTheWrongFormSendsNothing) {
    struct Case {
        const char* value;
        int decimals;
        int word;
    };
    // The amount is the caller's argument 1, its decimals argument 2.
    for (const Case& c : {Case{nullptr, 2, 0x601}, Case{"", 2, 0x601}, Case{"12,50", 2, 0x901},
                          Case{"100", 12, 0x902}, Case{"100", -1, 0x902}}) {
        Core().lastError.Clear();
        EXPECT_EQ(Ops().CashWithdrawal(c.value, c.decimals), 1);
        EXPECT_EQ(Core().lastError.parameterError, c.word);
    }
    // Checked once after all cases, so a send in any case fails it.
    EXPECT_TRUE(printer->received.empty());
    EXPECT_FALSE(MarkerExists());
}

// A failed item or close cancels the receipt only while it is open: a close whose answer was
// lost may have finished it, and the cancellation would then void the finished receipt.
TEST_F(NonFiscalTest, FailedWithdrawalStepCancelsTheReceiptOnlyWhileItIsOpen) {
    struct Case {
        const char* failing;
        bool open;
        int statusResult;
        bool cancelled;
        bool markerStays;
    };
    // statusResult 1 makes the status lookup fail. The withdrawal then cannot tell whether the
    // receipt is open, so it neither cancels nor deletes the marker, leaving kind 2.
    const Case cases[] = {
        {"0E15", true, 0, true, false},
        {"0E06", true, 0, true, false},
        {"0E06", false, 0, false, false},  // the printer had closed it
        {"0E06", true, 1, false, true},    // the status is unknown: the next call looks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + (c.open ? " open" : " closed") +
                     (c.statusResult != 0 ? " unknown" : ""));
        // Cleared per case, because the marker left by the unknown-status case would carry into
        // the next one.
        Core().DeleteProcessMarker();
        printer->received.clear();
        Refuse(c.failing, 0x0E05);
        DocumentOpen(c.open);
        // The failing command is refused with 0x0E05, and that code is what lastError holds
        // afterwards, even when a cancellation follows.
        lookups.results["Status"] = c.statusResult;
        EXPECT_EQ(Ops().CashWithdrawal("1500", 2), 1);
        EXPECT_EQ(Sent("0E18").size(), c.cancelled ? 1u : 0u);
        if (c.cancelled) {
            EXPECT_EQ(Sent("0E18")[0]->extension, "0008");
        }
        EXPECT_EQ(Core().lastError.returnCode, 0x0E05);
        EXPECT_EQ(MarkerExists(), c.markerStays);
        EXPECT_EQ(Core().PendingProcessKind(), c.markerStays ? 2 : 0);
    }
}

// A refused opening opened nothing (the printer may even hold another document, which is not the
// withdrawal's to cancel): no marker is left. An opening without an answer may have opened the
// receipt: the marker stays for the next call.
TEST_F(NonFiscalTest, OpeningTheWithdrawalFailedLeavesTheMarkerOnlyWithoutAnAnswer) {
    struct Case {
        const char* name;
        const char* failing;
        bool answered;
        bool markerStays;
    };
    const Case cases[] = {
        {"OpeningRefused", "0E01", true, false},
        {"ConsumerDataRefused", "0A20", true, false},
        {"OpeningUnanswered", "0E01", false, true},
    };
    for (const Case& c : cases) {
        Core().DeleteProcessMarker();
        printer->received.clear();
        // Captures c by reference. This is valid because the script is used only inside this
        // iteration's CashWithdrawal.
        printer->script = [&c](const ReceivedCommand& r) {
            if (r.code != c.failing) return Answer::Ok();
            return c.answered ? Answer::Native(0x0E01) : Answer::Silent();
        };
        EXPECT_EQ(Ops().CashWithdrawal("1500", 2), 1) << c.name;
        // When the opening or the consumer data fails, no item is ever sent.
        EXPECT_TRUE(Sent("0E15").empty()) << c.name;
        EXPECT_EQ(MarkerExists(), c.markerStays) << c.name;
        EXPECT_EQ(Core().PendingProcessKind(), c.markerStays ? 2 : 0) << c.name;
    }
}

TEST_F(NonFiscalTest, RefusedOpeningKeepsAMarkerOfAnEarlierOperation) {
    // A kind-1 marker from an earlier operation is neither replaced with kind 2 nor deleted by the
    // refused opening.
    Core().WriteProcessMarker(1, "");
    Refuse("0E01", 0x0E01);
    EXPECT_EQ(Ops().CashWithdrawal("1500", 2), 1);
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(Core().PendingProcessKind(), 1);
}

// The next process's first call settles a marker only while the printer shows a non-fiscal
// document open; with none open the marker goes and nothing is sent, since the cancellation
// would void the last receipt closed.
TEST_F(NonFiscalTest, NextProcessFirstCallSettlesTheMarkerOnlyWhileADocumentIsOpen) {
    struct Case {
        const char* name;
        const char* marker;
        uint16_t fiscalStatus;
        bool silent;
        std::vector<std::string> codes;
        bool markerStays;
    };
    // The marker's first character is its kind. Kind 3 carries the text to reprint. Status 0x0008
    // and 0xC008 lead to a cancellation or a reprint, while 0xC000, 0x0000 and 0x0001 only drop
    // the marker.
    const Case cases[] = {
        {"WithdrawalOpen", "2", 0x0008, false, {"0001", "0E18"}, false},
        {"ChangeFundOpen", "1", 0xC008, false, {"0001", "0E18"}, false},
        {"WithdrawalFinished", "2", 0xC000, false, {"0001"}, false},
        {"CouponOpen", "1", 0x0001, false, {"0001"}, false},
        {"TextOpen", "3linha um\nlinha dois", 0x0008, false, {"0001", "0E32"}, false},
        {"TextFinished", "3linha um", 0x0000, false, {"0001"}, false},
        {"StatusUnknown", "2", 0x0008, true, {"0001"}, true},
    };
    // WireOperations hooks the operations into the core, so that BeginCall's first-call detection
    // reads the marker and acts on it.
    Core().connection.state.firmwareNumber = 300;
    WireOperations(Core());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder_ + "process.txt") << c.marker;
        printer->received.clear();
        PrinterFiscalStatus(c.fiscalStatus);
        if (c.silent)
            printer->script = [](const ReceivedCommand& r) {
                return r.code == "0001" ? Answer::Silent() : Answer::Ok();
            };
        // Set in every case, so that each BeginCall behaves as a new process's first call.
        Core().firstCallDetectionPending = 1;
        ASSERT_EQ(Core().BeginCall(1), 0);
        std::vector<std::string> codes;
        for (const std::string& code : Codes())
            if (codes.empty() || codes.back() != code) codes.push_back(code);  // resends
        EXPECT_EQ(codes, c.codes);
        if (c.codes.back() == "0E18") {
            EXPECT_EQ(Last().extension, "0008");
        }
        if (c.codes.back() == "0E32") {
            // The kind-3 text is sent again as one 0E32 batch, one line per parameter.
            EXPECT_EQ(Last().params[0], "linha um");
            EXPECT_EQ(Last().params[1], "linha dois");
        }
        EXPECT_EQ(MarkerExists(), c.markerStays);
        // A silent status reply leaves both the file and the pending kind in place.
        EXPECT_EQ(Core().PendingProcessKind() != 0, c.markerStays);
        Core().DeleteProcessMarker();
    }
}

TEST_F(NonFiscalTest, DkrEcfBranchesFailClearly) {
    // If the link still reports the native protocol, the test is skipped. Otherwise a bar code
    // line is refused with 0x0202 and nothing is sent.
    Core().link.SetProtocolVariant(1);
    if (Core().connection.UsesNativeProtocol()) GTEST_SKIP() << "the link still speaks native";
    // Bar codes have no command on this set.
    EXPECT_EQ(Ops().PrintNonFiscalBarcodeLine("123"), 1);
    EXPECT_EQ(Core().lastError.returnCode, 0x0202);
    EXPECT_TRUE(printer->received.empty());
}

// ---- journal seam -------------------------------------------------------------------------

TEST_F(NonFiscalTest, JournalSeamCarriesTheEventsOfEachDocument) {
    // RecordJournal collects closing records into journal. Events sent through journalEvent land
    // in events directly.
    RecordJournal();
    std::vector<session::NonFiscalJournalEvent> events;
    Core().nonFiscal.journalEvent = [&](const session::NonFiscalJournalEvent& e) {
        events.push_back(e);
    };
    // coo 10 comes from the first six-digit field. first takes 4 from the fourth field, third
    // takes 5 from the fifth, and second takes 7 from the seventh.
    lookups.counters = "000010000002000003000004000005000006000007" + std::string(42, '0');
    struct Case {
        const char* type;
        std::function<int(NonFiscalOperations&)> call;
        const char* code;
        int64_t second, third;
        // For types 24 and 01 the event rides on the one closing record. For 27 and 29 it comes
        // through journalEvent, and no record is written.
        bool withClosing;  // the event goes with the receipt's closing records, in one step
    };
    const Case cases[] = {
        {"24", [](auto& n) { return n.CloseNonFiscalReceipt(0); }, "CN", 0, 0, true},
        {"27", [](auto& n) { return n.CloseNonFiscalReceipt(0); }, "CC", 0, 5, false},
        {"29", [](auto& n) { return n.CloseNonFiscalReceipt(0); }, "RG", 7, 0, false},
        {"24", [](auto& n) { return n.CancelNonFiscalReceipt(); }, "CN", 0, 0, true},
        {"01", [](auto& n) { return n.CancelNonFiscalReceipt(); }, "NC", 0, 0, true},
        {"27", [](auto& n) { return n.AddCardVoucherInstallment(); }, "CC", 0, 5, false},
    };
    for (const Case& c : cases) {
        events.clear();
        journal.clear();
        lookups.lastDocument = std::string(c.type) + std::string(28, '0');
        ASSERT_EQ(c.call(Ops()), 0) << c.code;
        // Events attached to closing records are added to the ones from the callback, so each case
        // expects exactly one event from either route.
        for (const session::CouponJournalRecord& r : journal) {
            if (r.kind == session::CouponJournalRecord::Kind::kClosing && r.closing.event)
                events.push_back(*r.closing.event);
        }
        EXPECT_EQ(journal.size(), c.withClosing ? 1u : 0u) << c.type;
        ASSERT_EQ(events.size(), 1u) << c.type;
        EXPECT_EQ(events[0].code, c.code);
        EXPECT_EQ(events[0].coo, 10);
        EXPECT_EQ(events[0].first, 4);
        EXPECT_EQ(events[0].second, c.second);
        EXPECT_EQ(events[0].third, c.third);
        EXPECT_EQ(events[0].date, "20260315");
    }
}

TEST_F(NonFiscalTest, NoJournalTrafficWhileNoProgrammeIsOn) {
    int calls = 0;
    Core().nonFiscal.journalEvent = [&](const session::NonFiscalJournalEvent&) { ++calls; };
    // Without RecordJournal, the close sends only 0E06 and raises no event: no counter or date
    // lookups are made.
    ASSERT_EQ(Ops().CloseNonFiscalReceipt(0), 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0E06"}));
}

}  // namespace
}  // namespace operations
