#include "taxfiles/sped_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/fixed_width_record.h"
#include "unit/taxfiles/sample_records.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

constexpr int kDay = 5604;  // 2015-05-06

std::string Register(const std::string& line) { return line.substr(1, 4); }

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find('|', start + 1);
        if (end == std::string::npos) break;
        fields.push_back(line.substr(start + 1, end - start - 1));
        start = end;
    }
    return fields;
}

int64_t Cents(const std::string& amount) { return NumberOfDigits(amount); }

CouponValues Coupon(int64_t coo, int64_t total, char cancelled = 'N') {
    CouponValues c = testing::SampleCoupon();
    c.coo = coo;
    c.netTotal = total;
    c.cancelled = cancelled;
    c.discount = c.increase = c.cancelledIncrease = 0;
    c.discountKind = c.increaseKind = 'V';
    return c;
}

CouponItemValues Item(int64_t coo, int number, const char* code, const char* totaliser,
                      int64_t total, char status = 'N') {
    CouponItemValues i = testing::SampleItem(number);
    i.coo = coo;
    i.code = code;
    i.totalizer = totaliser;
    i.total = total;
    i.status = status;
    i.quantity = 2;
    i.quantityDecimals = 0;
    i.cancelledQuantity = 0;
    i.cancelledValue = 0;
    i.cancelledIncrease = 0;
    i.discount = i.increase = 0;
    return i;
}

SintegraReduction Reduction(int day, int64_t firstCoo, int64_t coo, int64_t crz) {
    return {day, firstCoo, coo, crz, 2, 900000, 12345600};
}

class SpedTest : public ::testing::Test {
protected:
    std::string Path() const { return dir.File("run_SPED.txt"); }
    void Start() {
        writer.SetParameters({3, 0, 5102, 0, ""});
        writer.SetEquipment("MODELO ECF", "BE091234567890123456", "7");
        ASSERT_TRUE(writer.Open(Path(), dir.Path()));
    }
    void Documents() {
        writer.AddDocument(Coupon(101, 4000));
        writer.AddItem(Item(101, 1, "A1", "01T1800", 1000));
        writer.AddItem(Item(101, 2, "B2", "01T1800", 3000));
        writer.AddDocument(Coupon(102, 700));
        writer.AddItem(Item(102, 1, "C3", "F1", 500));
        writer.AddItem(Item(102, 2, "A1", "01T1800", 200));
        writer.AddItem(Item(102, 3, "D4", "01T1800", 99, 'S'));
        writer.AddDocument(Coupon(103, 0, 'S'));
        writer.AddItem(Item(103, 1, "A1", "01T1800", 100));
        writer.AddDocument(Coupon(201, 50));  // the next day, closed by no reduction
        writer.AddItem(Item(201, 1, "A1", "01T1800", 50));
    }
    testsupport::TempDir dir;
    SpedWriter writer;
};

TEST(SpedAmount, CommaDecimalsNoSignNoSeparators) {
    struct Case {
        int64_t value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {{0, 2, "0,00"},     {5, 2, "0,05"},    {123456, 2, "1234,56"},
                          {2500, 3, "2,500"}, {-375, 2, "3,75"}, {42, 0, "42"}};
    for (const Case& c : cases) EXPECT_EQ(SpedWriter::Amount(c.value, c.decimals), c.text);
}

TEST_F(SpedTest, TheDayIsWrittenAsItsHierarchy) {
    Start();
    Documents();
    writer.AddReduction(Reduction(kDay, 101, 104, 12));
    ASSERT_TRUE(writer.Close());
    const std::vector<std::string> expected = {
        "|C400|2D|MODELO ECF|BE091234567890123456|3|",
        "|C405|06052015|2|12|104|123456,00|9000,00|",
        "|C420|01T1800|42,00|||",
        "|C425|A1|4,000|KG|12,00|||",
        "|C425|B2|2,000|KG|30,00|||",
        "|C420|CAN-T|1,99|||",  // the cancelled item and the cancelled coupon
        "|C420|F1|5,00|||",
        "|C425|C3|2,000|KG|5,00|||",
        "|C460|2D|00|101|06052015|40,00|||12345678909|MARIA DA SILVA|",
        "|C470|A1|2,000||KG|10,00|000|5102|18,00|||",
        "|C470|B2|2,000||KG|30,00|000|5102|18,00|||",
        "|C460|2D|00|102|06052015|7,00|||12345678909|MARIA DA SILVA|",
        "|C470|C3|2,000||KG|5,00|060|5102||||",
        "|C470|A1|2,000||KG|2,00|000|5102|18,00|||",
        "|C460|2D|02|103|||||||",
        "|C490|000|5102|18,00|42,00|42,00|7,56||",
        "|C490|060|5102||5,00|0,00|0,00||",
    };
    EXPECT_EQ(testing::ReadRecords(Path()), expected);
}

TEST_F(SpedTest, TotalsAddUpAcrossTheRegisters) {
    Start();
    writer.AddReduction(Reduction(kDay, 101, 104, 12));  // the journal gives the reduction first
    Documents();
    ASSERT_TRUE(writer.Close());
    const auto lines = testing::ReadRecords(Path());
    std::map<std::string, int64_t> c420, c425ByTotaliser;
    int64_t c470 = 0, c490 = 0;
    std::string totaliser;
    for (const auto& line : lines) {
        const auto f = Fields(line);
        if (f[0] == "C420") {
            totaliser = f[1];
            c420[totaliser] = Cents(f[2]);
        }
        if (f[0] == "C425") c425ByTotaliser[totaliser] += Cents(f[4]);
        if (f[0] == "C470") c470 += Cents(f[5]);
        if (f[0] == "C490") c490 += Cents(f[4]);
    }
    EXPECT_EQ(c420["01T1800"], c425ByTotaliser["01T1800"]);
    EXPECT_EQ(c420["F1"], c425ByTotaliser["F1"]);
    EXPECT_EQ(c470, c490) << "C490 sums the day's C470 items";
    EXPECT_EQ(c470, c420["01T1800"] + c420["F1"]);
}

// The partial totalisers are the reduction Z's: the subtotal discount and increase shared out over
// the items (the truncations' rest to the rate that sold most), item discounts and the subtotal
// discount in DT, increases in AT, cancelled items and cancelled coupons in CAN-T (a cancelled
// coupon's items at what they were sold for, increases included as the gross sale holds them, its
// discounts given no more); the nets, CAN-T and DT add up to the day's gross sale, the increases
// being inside the nets. C490 holds what the coupons that stand were sold for.
TEST_F(SpedTest, TheTotalisersStateTheReductionZ) {
    Start();
    CouponValues discounted = Coupon(101, 1350);
    discounted.discount = 100;
    discounted.adjustmentOrder = 'D';
    writer.AddDocument(discounted);
    CouponItemValues rice = Item(101, 1, "A1", "01T1800", 950);
    rice.discount = 50;
    writer.AddItem(rice);
    writer.AddItem(Item(101, 2, "B2", "F1", 500));
    CouponItemValues voided = Item(101, 3, "C3", "01T1800", 300, 'S');
    voided.cancelledValue = 300;
    writer.AddItem(voided);
    // Cancelled after it closed: its items are cancellations at the values they were sold for
    // (2,00 with its 0,05 increase, and 0,40; the 0,03 discount of the first never given), its
    // 0,30 subtotal discount was never given either, and the item cancelled inside it counts once.
    CouponValues voidedCoupon = Coupon(102, 0, 'S');
    voidedCoupon.discount = 30;
    voidedCoupon.adjustmentOrder = 'D';
    writer.AddDocument(voidedCoupon);
    CouponItemValues increasedThenVoided = Item(102, 1, "A1", "01T1800", 202);
    increasedThenVoided.increase = 5;
    increasedThenVoided.discount = 3;
    writer.AddItem(increasedThenVoided);
    CouponItemValues voidedInside = Item(102, 2, "B2", "F1", 40, 'S');
    voidedInside.cancelledValue = 40;
    writer.AddItem(voidedInside);
    CouponValues increased = Coupon(103, 100);
    increased.increase = 10;
    increased.adjustmentOrder = 'A';
    writer.AddDocument(increased);
    writer.AddItem(Item(103, 1, "D4", "02T0700", 90));
    writer.AddReduction(Reduction(kDay, 101, 104, 12));
    ASSERT_TRUE(writer.Close());

    std::map<std::string, int64_t> c420;
    std::map<std::string, std::vector<std::string>> c490;
    for (const auto& line : testing::ReadRecords(Path())) {
        const auto f = Fields(line);
        if (f[0] == "C420") c420[f[1]] = Cents(f[2]);
        if (f[0] == "C490") c490[f[1] + "|" + f[3]] = {f[4], f[5], f[6]};
    }
    EXPECT_EQ(c420, (std::map<std::string, int64_t>{{"01T1800", 884},
                                                    {"F1", 466},
                                                    {"02T0700", 100},
                                                    {"CAN-T", 300 + 205 + 40},
                                                    {"DT", 50 + 100},
                                                    {"AT", 10}}));
    EXPECT_EQ(c490, (std::map<std::string, std::vector<std::string>>{
                        {"000|18,00", {"8,84", "8,84", "1,59"}},
                        {"060|", {"4,66", "0,00", "0,00"}},
                        {"000|7,00", {"1,00", "1,00", "0,07"}}}))
        << "the coupons that stand: 13,50 and 1,00";
}

// Where the run reads the reduction's own totalisers (the fiscal memory's E13), C420 states them:
// every one with an amount, in capitals, and every one the day's items were sold on with its item
// summary; the documents' sums do not replace them. A reduction the run does not read keeps the
// documents' sums.
TEST_F(SpedTest, TheTotalisersAreTheReductionsOwnWhereTheRunReadsThem) {
    Start();
    Documents();
    writer.AddReduction(Reduction(kDay, 90, 100, 11));
    writer.AddReduction(Reduction(kDay, 101, 104, 12));
    writer.SetReductionTotals(12, {{1, 12, "01T1800", 4100},
                                   {1, 12, "02T0700", 0},
                                   {1, 12, "F1", 500},
                                   {1, 12, "Can-T", 199},
                                   {1, 12, "DT", 7},
                                   {1, 12, "OPNF", 1000}});
    writer.AddReduction(Reduction(kDay + 1, 201, 202, 13));
    ASSERT_TRUE(writer.Close());
    std::vector<std::string> c420;
    for (const auto& line : testing::ReadRecords(Path()))
        if (Register(line) == "C420" || Register(line) == "C425") c420.push_back(line);
    EXPECT_EQ(c420, (std::vector<std::string>{
                        "|C420|01T1800|41,00|||",
                        "|C425|A1|4,000|KG|12,00|||",
                        "|C425|B2|2,000|KG|30,00|||",
                        "|C420|CAN-T|1,99|||",
                        "|C420|DT|0,07|||",
                        "|C420|F1|5,00|||",
                        "|C425|C3|2,000|KG|5,00|||",
                        "|C420|01T1800|0,50|||",
                        "|C425|A1|2,000|KG|0,50|||",
                    }));
}

// The C420 totalisers (code, amount) of a day of one coupon of one item.
std::map<std::string, int64_t> TotalisersOfOneCoupon(const CouponValues& coupon,
                                                     const CouponItemValues& item) {
    testsupport::TempDir dir;
    SpedWriter writer;
    writer.SetParameters({3, 0, 5102, 0, ""});
    writer.SetEquipment("MODELO ECF", "BE091234567890123456", "7");
    const std::string path = dir.File("run_SPED.txt");
    std::map<std::string, int64_t> c420;
    if (!writer.Open(path, dir.Path())) return c420;
    writer.AddDocument(coupon);
    writer.AddItem(item);
    writer.AddReduction(Reduction(kDay, 101, 102, 12));
    if (!writer.Close()) return c420;
    for (const auto& line : testing::ReadRecords(path)) {
        const auto f = Fields(line);
        if (f[0] == "C420") c420[f[1]] = Cents(f[2]);
    }
    return c420;
}

// An increase given on an item and taken back on its own stays in the gross sale (it was sold) and
// leaves the item's total: the reduction counts it as a cancellation, in a coupon that stands and
// in one cancelled later alike, next to whatever else the coupon cancels.
TEST(SpedCancelledIncrease, AnIncreaseTakenBackOnItsOwnIsInCanT) {
    const struct {
        const char* name;
        char couponCancelled;
        char itemStatus;
        int64_t canT;
    } cases[] = {
        {"a coupon that stands", 'N', 'N', 25},
        {"a cancelled coupon", 'S', 'N', 25 + 1000},
        {"a cancelled item", 'N', 'S', 25 + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CouponItemValues item = Item(101, 1, "A1", "01T1800", 1000, c.itemStatus);
        item.cancelledIncrease = 25;
        if (c.itemStatus == 'S') item.cancelledValue = 1000;
        auto c420 = TotalisersOfOneCoupon(
            Coupon(101, c.couponCancelled == 'S' ? 0 : 1000, c.couponCancelled), item);
        EXPECT_EQ(c420["CAN-T"], c.canT);
    }
}

// A subtotal increase taken back on its own is a cancellation of the coupon: under CAN-S when the
// coupon sold services alone, as the reduction counts it, else under CAN-T.
TEST(SpedCancelledIncrease, ASubtotalIncreaseTakenBackIsInTheCouponsCancellations) {
    const struct {
        const char* totaliser;
        char couponCancelled;
        int64_t canT, canS;
    } cases[] = {
        {"01T1800", 'N', 40, 0},
        {"FS1", 'N', 0, 40},
        {"01S0500", 'S', 0, 40 + 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.totaliser) + (c.couponCancelled == 'S' ? ", cancelled" : ""));
        CouponValues coupon = Coupon(101, c.couponCancelled == 'S' ? 0 : 1000, c.couponCancelled);
        coupon.cancelledIncrease = 40;
        auto c420 = TotalisersOfOneCoupon(coupon, Item(101, 1, "A1", c.totaliser, 1000));
        EXPECT_EQ(c420["CAN-T"], c.canT);
        EXPECT_EQ(c420["CAN-S"], c.canS);
    }
}

TEST_F(SpedTest, ReductionsWithoutDocumentsStillHaveTheirDay) {
    Start();
    writer.AddReduction(Reduction(kDay, 90, 100, 11));
    Documents();
    writer.AddReduction(Reduction(kDay + 1, 101, 104, 12));
    writer.AddReduction(Reduction(kDay + 2, 105, 110, 13));
    ASSERT_TRUE(writer.Close());
    std::vector<std::string> c405;
    for (const auto& line : testing::ReadRecords(Path())) {
        if (Register(line) == "C405") c405.push_back(Fields(line)[3]);
    }
    EXPECT_EQ(c405, (std::vector<std::string>{"11", "12", "13"}));
}

TEST_F(SpedTest, EachDaySumsItsOwnDocumentsWhateverOrderTheReductionsCome) {
    // Each document goes to the day whose reduction's COO range holds it when the file is
    // assembled, whatever came first: the reductions, the documents, or a reduction given again.
    // A document's sums are made when the next one starts: each day ends with a document of no
    // day and no items, so that its lines are made before the steps after it.
    const auto firstDay = [](SpedWriter& w) {
        w.AddDocument(Coupon(101, 1000));
        w.AddItem(Item(101, 1, "A1", "01T1800", 1000));
        w.AddDocument(Coupon(102, 500));
        w.AddItem(Item(102, 1, "B2", "01T1800", 500));
        w.AddDocument(Coupon(999, 0));
    };
    const auto secondDay = [](SpedWriter& w) {
        w.AddDocument(Coupon(105, 300));
        w.AddItem(Item(105, 1, "A1", "01T1800", 300));
        w.AddDocument(Coupon(998, 0));
    };
    const auto z12 = [](SpedWriter& w) { w.AddReduction(Reduction(kDay, 101, 104, 12)); };
    const auto z13 = [](SpedWriter& w) { w.AddReduction(Reduction(kDay + 1, 105, 110, 13)); };
    const std::vector<std::string> both = {"Z12", "01T1800=1500", "Z13", "01T1800=300"};
    const struct {
        const char* name;
        std::vector<std::function<void(SpedWriter&)>> steps;
        std::vector<std::string> sums;
    } cases[] = {
        {"reductions first", {z12, z13, firstDay, secondDay}, both},
        {"each day before its reduction", {firstDay, z12, secondDay, z13}, both},
        {"both days before both reductions", {firstDay, secondDay, z12, z13}, both},
        {"a day's range widened after its lines",
         {[](SpedWriter& w) { w.AddReduction(Reduction(kDay, 101, 102, 12)); }, firstDay, z12,
          secondDay, z13},
         both},
        {"a day's range narrowed under its lines",
         {z12, firstDay, [](SpedWriter& w) { w.AddReduction(Reduction(kDay, 102, 104, 12)); },
          secondDay, z13},
         {"Z12", "01T1800=500", "Z13", "01T1800=300"}},
        {"a range meeting another's",
         {z12, firstDay, [](SpedWriter& w) { w.AddReduction(Reduction(kDay + 1, 102, 110, 13)); },
          secondDay},
         {"Z12", "01T1800=1500", "Z13", "01T1800=300"}},
        {"a range meeting another's, given before it",
         {[](SpedWriter& w) { w.AddReduction(Reduction(kDay + 1, 102, 110, 13)); }, firstDay, z12},
         {"Z12", "01T1800=1500", "Z13"}},
        {"a day's range widened over a waiting line",
         {[](SpedWriter& w) { w.AddReduction(Reduction(kDay, 101, 101, 12)); }, firstDay, z12,
          secondDay, z13},
         both},
        {"a day with no reduction", {firstDay, secondDay, z13}, {"Z13", "01T1800=300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir folder;
        SpedWriter w;
        const std::string path = folder.File("run_SPED.txt");
        ASSERT_TRUE(w.Open(path, folder.Path()));
        for (const auto& step : c.steps) step(w);
        ASSERT_TRUE(w.Close());
        std::vector<std::string> sums;
        for (const std::string& line : testing::ReadRecords(path)) {
            const std::vector<std::string> f = Fields(line);
            if (f[0] == "C405") sums.push_back("Z" + f[3]);
            if (f[0] == "C420") sums.push_back(f[1] + "=" + std::to_string(Cents(f[2])));
        }
        EXPECT_EQ(sums, c.sums);
        EXPECT_TRUE(platform::FolderEntries(folder.Path()) ==
                    std::vector<std::string>{"run_SPED.txt"})
            << "no scratch file is left";
    }
}

TEST_F(SpedTest, FieldsNeverHoldTheSeparator) {
    Start();
    CouponValues c = Coupon(101, 100);
    c.consumerName = "JOAO|SILVA\r\n";
    writer.AddDocument(c);
    CouponItemValues i = Item(101, 1, "A|1", "01T1800", 100);
    writer.AddItem(i);
    writer.AddReduction(Reduction(kDay, 101, 101, 1));
    ASSERT_TRUE(writer.Close());
    for (const auto& line : testing::ReadRecords(Path())) {
        const auto f = Fields(line);
        if (f[0] == "C460") {
            EXPECT_EQ(f.size(), 10u) << line;
            EXPECT_EQ(f[9], "JOAO SILVA");
        }
        if (f[0] == "C470") {
            EXPECT_EQ(f[1], "A 1");
        }
    }
}

// Each number field the layout bounds (ECF_CX 3 digits, CST_ICMS exactly 3, CFOP exactly 4, CRO 3,
// CRZ 6, COO 9, CPF_CNPJ 14) holds its value when the value fits, and is left empty rather than
// printed wider, negative or as another number when it does not.
TEST_F(SpedTest, ANumberItsFieldCannotHoldLeavesTheFieldEmpty) {
    struct Numbers {
        // The coupon's COO, the reduction's COO, CRZ and CRO, the buyer's CPF or CNPJ.
        int64_t coo, zCoo, crz, cro, taxId;
    };
    struct Case {
        const char* what;
        SpedParameters parameters;
        const char* ecfNumber;
        Numbers n;
        // C400 ECF_CX, C470's and C490's CST and CFOP, C405 CRO CRZ COO, C460 NUM_DOC CPF_CNPJ,
        // joined by '/'.
        const char* shown;
    };
    const Case cases[] = {
        {"every field at its widest",
         {999, 999, 9999, 0, ""},
         "7",
         {999999999, 999999999, 999999, 999, 99999999999999},
         "999/999/9999/999/999999/999999999/999999999/99999999999999"},
        {"the ECF number when no cash register was given",
         {0, 20, 5102, 0, ""},
         "001",
         {5, 5, 1, 1, 0},
         "1/020/5102/1/1/5/5/"},
        {"every field past its width",
         {1000, 1000, 10000, 0, ""},
         "7",
         {5, 1000000000, 1000000, 1000, 100000000000000},
         "//////5/"},
        {"negatives", {-5, -1, -5102, 0, ""}, "7", {5, 5, 1, 1, 0}, "///1/1/5/5/"},
        {"an ECF number past the cash register's width",
         {0, 0, 5102, 0, ""},
         "1234",
         {5, 5, 1, 1, 0},
         "/000/5102/1/1/5/5/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpedWriter sped;
        sped.SetParameters(c.parameters);
        sped.SetEquipment("MODELO ECF", "BE091234567890123456", c.ecfNumber);
        ASSERT_TRUE(sped.Open(Path(), dir.Path()));
        CouponValues coupon = Coupon(c.n.coo, 1000);
        coupon.consumerTaxId = c.n.taxId;
        sped.AddDocument(coupon);
        sped.AddItem(Item(c.n.coo, 1, "A1", "01T1800", 1000));
        SintegraReduction z = Reduction(kDay, c.n.coo, c.n.zCoo, c.n.crz);
        z.cro = c.n.cro;
        sped.AddReduction(z);
        ASSERT_TRUE(sped.Close());
        std::map<std::string, std::vector<std::string>> at;
        for (const std::string& line : testing::ReadRecords(Path())) {
            std::vector<std::string> f = Fields(line);
            at[f.at(0)] = f;
        }
        ASSERT_EQ(at.size(), 7u) << "C400 C405 C420 C425 C460 C470 C490";
        EXPECT_EQ(at["C470"].at(6), at["C490"].at(1)) << "the CST";
        EXPECT_EQ(at["C470"].at(7), at["C490"].at(2)) << "the CFOP";
        const std::string shown = at["C400"].at(4) + "/" + at["C470"].at(6) + "/" +
                                  at["C470"].at(7) + "/" + at["C405"].at(2) + "/" +
                                  at["C405"].at(3) + "/" + at["C405"].at(4) + "/" +
                                  at["C460"].at(3) + "/" + at["C460"].at(8);
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
}  // namespace taxfiles
