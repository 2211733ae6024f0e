/*
 * Tests SintegraWriter by writing a SINTEGRA file into a temporary directory and reading its
 * fixed-width lines back. The tests check each record layout (10, 11, the 60 subtypes, 75, 90),
 * that the day totals agree across records, which records each mask bit enables, and that days
 * stay separate. A day is fed as coupon items, then its reduction, then WriteDaySummary, then
 * WriteDayItems, and Close adds the month records, the 75s and the closing 90. The last two tests
 * drive ReportOutputMux instead, which filters by day or CRZ and passes items to the writer.
 */
#include "taxfiles/sintegra_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/report_output_mux.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::ExpectFields;
using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;

// The tests read kDay back as 20150506 and kDay + 1 as 20150507, so one unit is one day.
constexpr int kDay = 5604;  // 2015-05-06

SintegraEstablishment SampleEstablishment() {
    SintegraEstablishment e;
    e.name = "COMERCIO EXEMPLO LTDA";
    e.street = "RUA DAS FLORES";
    e.number = "100";
    e.complement = "SALA 2";
    e.district = "CENTRO";
    e.city = "SAO PAULO";
    e.state = "SP";
    e.postalCode = "01234-567";
    e.fax = "(11) 3333-4444";
    e.phone = "11 5555-6666";
    e.contact = "JOSE";
    return e;
}

// Every item has quantity 1500 and CRZ 12, so two items of one code on one day add up to quantity
// 3000 in 60D. The description "PRODUTO " + code is what record 75 shows.
SintegraItem Item(int64_t coo, int position, const char* code, int64_t total, const char* label,
                  int64_t tax, int day = kDay) {
    SintegraItem i;
    i.dayNumber = day;
    i.coo = coo;
    i.crz = 12;
    i.position = position;
    i.code = code;
    i.quantity = 1500;
    i.description = std::string("PRODUTO ") + code;
    i.unit = "UN";
    i.total = total;
    i.taxLabel = label;
    i.taxAmount = tax;
    return i;
}

// In order, the values are the day, first COO 4560, last COO 4570, CRZ 12, CRO 2, gross sale
// 123456 and grand total 99887766. They reach 60M zero-padded, for example CRZ 000012.
SintegraReduction Reduction(int day = kDay) { return {day, 4560, 4570, 12, 2, 123456, 99887766}; }

// Record types as SINTEGRA names them: two digits, and the subtype letter of a type 60.
std::vector<std::string> SinTypes(const std::vector<std::string>& lines) {
    std::vector<std::string> types;
    // rfind("60", 0) == 0 tests whether the line starts with "60". For example, "60M…" yields
    // "60M" and "75…" yields "75".
    for (const auto& line : lines)
        types.push_back(line.substr(0, line.rfind("60", 0) == 0 ? 3 : 2));
    return types;
}

// A count as record 90 writes it: eight digits.
std::string Counted(std::size_t n) {
    // The count is built with the writer's own FixedWidthRecord, so it is zero-padded the same
    // way: 4 becomes "00000004".
    FixedWidthRecord r;
    r.Number(static_cast<int64_t>(n), 8);
    return r.Body();
}

class SintegraTest : public ::testing::Test {
protected:
    // The mask test reopens this same path for every case and expects only that case's lines.
    std::string Path() const { return dir.File("run_SIN.txt"); }
    // The mask, establishment and identity are all set before Open. The period
    // "01052015".."31052015" appears in record 10 as 20150501 and 20150531.
    void Start(int mask) {
        writer.SetMask(mask);
        writer.SetEstablishment(SampleEstablishment(), "01052015", "31052015");
        // The CNPJ loses its punctuation (12345678000190), the IE becomes "111222333444  " and ECF
        // number "7" becomes "007" in 60M.
        writer.SetIdentity("BE091234567890123456", "7", "12.345.678/0001-90", "111.222.333.444");
        ASSERT_TRUE(writer.Open(Path(), dir.Path()));
    }
    // One day as the sales journal hands it over: items, the reduction, summary, items.
    void OneDay() {
        // Label 1800 totals 1000 + 3000 + 500 = 4500 and tax 180 + 540 + 90 = 810. A1 occurs
        // twice, so the day has four distinct codes, which gives four 75 records.
        writer.AddCouponItem(Item(4561, 1, "A1", 1000, "1800", 180));
        writer.AddCouponItem(Item(4561, 2, "B2", 3000, "1800", 540));
        writer.AddCouponItem(Item(4562, 1, "A1", 500, "1800", 90));
        writer.AddCouponItem(Item(4562, 2, "C3", 700, "F", 0));
        writer.AddCouponItem(Item(4563, 1, "D4", 250, "CANC", 0));
        writer.AddReductionZ(Reduction());
        writer.WriteDaySummary(true, true);
        writer.WriteDayItems();
    }
    testsupport::TempDir dir;
    SintegraWriter writer;
};

// Every line must be 126 characters long. Field positions are 1-based and inclusive. The
// expectations show the writer keeping only digits of fax and postal code, zero-padding phone and
// number ("100" becomes "00100") and left-aligning text with blanks.
TEST_F(SintegraTest, EveryRecordFollowsItsPublicLayout) {
    Start(0x7F);
    OneDay();
    ASSERT_TRUE(writer.Close());
    const auto lines = ReadRecords(Path());
    for (const auto& line : lines) EXPECT_EQ(line.size(), 126u) << line;

    ExpectFields(RecordsOfType(lines, "10").at(0), 126,
                 {{"CNPJ", 3, 16, "12345678000190"},
                  {"IE", 17, 30, "111222333444  "},
                  {"name", 31, 65, "COMERCIO EXEMPLO LTDA" + std::string(14, ' ')},
                  {"city", 66, 95, "SAO PAULO" + std::string(21, ' ')},
                  {"state", 96, 97, "SP"},
                  {"fax", 98, 107, "1133334444"},
                  {"first date", 108, 115, "20150501"},
                  {"last date", 116, 123, "20150531"},
                  {"structure", 124, 124, "3"},
                  {"nature", 125, 125, "3"},
                  {"purpose", 126, 126, "1"}});
    ExpectFields(RecordsOfType(lines, "11").at(0), 126,
                 {{"street", 3, 36, "RUA DAS FLORES" + std::string(20, ' ')},
                  {"number", 37, 41, "00100"},
                  {"complement", 42, 63, "SALA 2" + std::string(16, ' ')},
                  {"district", 64, 78, "CENTRO         "},
                  {"postal code", 79, 86, "01234567"},
                  {"contact", 87, 114, "JOSE" + std::string(24, ' ')},
                  {"phone", 115, 126, "001155556666"}});
    ExpectFields(RecordsOfType(lines, "60M").at(0), 126,
                 {{"date", 4, 11, "20150506"},
                  {"serial", 12, 31, "BE091234567890123456"},
                  {"ECF number", 32, 34, "007"},
                  {"model", 35, 36, "2D"},
                  {"first COO", 37, 42, "004560"},
                  {"last COO", 43, 48, "004570"},
                  {"CRZ", 49, 54, "000012"},
                  {"CRO", 55, 57, "002"},
                  {"gross sale", 58, 73, "0000000000123456"},
                  {"grand total", 74, 89, "0000000099887766"},
                  {"blanks", 90, 126, std::string(37, ' ')}});
    ExpectFields(RecordsOfType(lines, "60I").at(0), 126,
                 {{"date", 4, 11, "20150506"},
                  {"serial", 12, 31, "BE091234567890123456"},
                  {"model", 32, 33, "2D"},
                  {"COO", 34, 39, "004561"},
                  {"item", 40, 42, "001"},
                  {"code", 43, 56, "A1            "},
                  {"quantity", 57, 69, "0000000001500"},
                  {"value", 70, 82, "0000000001000"},
                  {"base", 83, 94, "000000001000"},
                  {"label", 95, 98, "1800"},
                  {"tax", 99, 110, "000000000180"},
                  {"blanks", 111, 126, std::string(16, ' ')}});
    // The A1 line of 60D merges coupons 4561 and 4562: quantity 1500 + 1500 = 3000, value 1000 +
    // 500 = 1500 and tax 180 + 90 = 270.
    ExpectFields(RecordsOfType(lines, "60D").at(0), 126,
                 {{"date", 4, 11, "20150506"},
                  {"code", 32, 45, "A1            "},
                  {"quantity", 46, 58, "0000000003000"},
                  {"value", 59, 74, "0000000000001500"},
                  {"base", 75, 90, "0000000000001500"},
                  {"label", 91, 94, "1800"},
                  {"tax", 95, 107, "0000000000270"},
                  {"blanks", 108, 126, std::string(19, ' ')}});
    // The 60A value for 1800 is the label's sum over the whole day, 4500.
    ExpectFields(RecordsOfType(lines, "60A").at(0), 126,
                 {{"date", 4, 11, "20150506"},
                  {"label", 32, 35, "1800"},
                  {"value", 36, 47, "000000004500"},
                  {"blanks", 48, 126, std::string(79, ' ')}});
    // The month "052015" comes from the day. With only one day, the A1 totals equal those in its
    // 60D.
    ExpectFields(RecordsOfType(lines, "60R").at(0), 126,
                 {{"month", 4, 9, "052015"},
                  {"code", 10, 23, "A1            "},
                  {"quantity", 24, 36, "0000000003000"},
                  {"value", 37, 52, "0000000000001500"},
                  {"base", 53, 68, "0000000000001500"},
                  {"label", 69, 72, "1800"}});
    // The ICMS rate "1800" comes from the item's tax label. NCM stays blank because items carry
    // none.
    ExpectFields(RecordsOfType(lines, "75").at(0), 126,
                 {{"first date", 3, 10, "20150501"},
                  {"last date", 11, 18, "20150531"},
                  {"code", 19, 32, "A1            "},
                  {"NCM", 33, 40, "        "},
                  {"description", 41, 50, "PRODUTO A1"},
                  {"unit", 94, 99, "UN    "},
                  {"IPI", 100, 104, "00000"},
                  {"ICMS rate", 105, 108, "1800"},
                  {"base reduction", 109, 113, "00000"},
                  {"ST base", 114, 126, std::string(13, '0')}});
}

TEST_F(SintegraTest, TheDaysTotalsAddUpAndRecord90CountsEveryLine) {
    Start(0x7F);
    OneDay();
    ASSERT_TRUE(writer.Close());
    const auto lines = ReadRecords(Path());
    // The label sums from 60I, 60D and 60A must match label for label, including "F" and the
    // cancelled items under "CANC", so 60D and 60A must also carry the cancelled items.
    std::map<std::string, int64_t> itemsByLabel, summaryByLabel, analyticByLabel;
    for (const auto& r : RecordsOfType(lines, "60I")) {
        itemsByLabel[Field(r, 95, 98)] += NumberOfDigits(Field(r, 70, 82));
    }
    for (const auto& r : RecordsOfType(lines, "60D")) {
        summaryByLabel[Field(r, 91, 94)] += NumberOfDigits(Field(r, 59, 74));
    }
    for (const auto& r : RecordsOfType(lines, "60A")) {
        analyticByLabel[Field(r, 32, 35)] += NumberOfDigits(Field(r, 36, 47));
    }
    EXPECT_EQ(itemsByLabel, summaryByLabel) << "60D sums the day's 60I per label";
    EXPECT_EQ(itemsByLabel, analyticByLabel) << "60A sums the day's 60I per label";
    EXPECT_EQ(itemsByLabel["1800"], 4500);

    const std::string r90 = lines.back();
    // The 60 count covers every line starting with "60", whatever its subtype. The total count
    // covers all lines, including 10, 11 and this 90 itself.
    ExpectFields(r90, 126,
                 {{"CNPJ", 3, 16, "12345678000190"},
                  {"type 60", 31, 32, "60"},
                  {"type 60 count", 33, 40, Counted(RecordsOfType(lines, "60").size())},
                  {"type 75", 41, 42, "75"},
                  {"type 75 count", 43, 50, "00000004"},
                  {"total", 51, 52, "99"},
                  {"total count", 53, 60, Counted(lines.size())},
                  {"number of 90 lines", 126, 126, "1"}});
    // Records 10 and 11 come first, and the 90 comes last.
    EXPECT_EQ(SinTypes(lines).front(), "10");
    EXPECT_EQ(SinTypes(lines)[1], "11");
}

// An increase given on an item and taken back on its own is in the day's gross sale but not in the
// item's total: the day's "CANC" holds it beside the cancelled items, and the item keeps its label.
TEST_F(SintegraTest, AnIncreaseTakenBackOnItsOwnCountsUnderCanc) {
    // Under CANC, the voided item's 300 is joined by its own taken-back increase of 10 and by the
    // standing item's 25, giving 335, while 1800 keeps exactly 1000.
    Start(0x7F);
    SintegraItem increased = Item(4561, 1, "A1", 1000, "1800", 180);
    increased.cancelledIncrease = 25;
    writer.AddCouponItem(increased);
    SintegraItem voided = Item(4561, 2, "B2", 300, "CANC", 0);
    voided.cancelledIncrease = 10;
    writer.AddCouponItem(voided);
    writer.AddReductionZ(Reduction());
    writer.WriteDaySummary(true, true);
    writer.WriteDayItems();
    ASSERT_TRUE(writer.Close());
    std::map<std::string, int64_t> analyticByLabel;
    for (const auto& r : RecordsOfType(ReadRecords(Path()), "60A"))
        analyticByLabel[Field(r, 32, 35)] += NumberOfDigits(Field(r, 36, 47));
    EXPECT_EQ(analyticByLabel,
              (std::map<std::string, int64_t>{{"1800", 1000}, {"CANC", 300 + 10 + 25}}));
}

// These writers get no establishment or identity, yet records 10, 11 and 90 appear under every
// mask. With five items over labels 1800, F and 1200 and four codes, a case yields five 60I lines,
// three 60A lines and four lines each of 60D, 60R and 75.
TEST_F(SintegraTest, TheMaskChoosesTheSixtiesAndSeventyFivesAroundRecordsTenElevenAndNinety) {
    struct Case {
        int mask;
        std::vector<std::string> types;
    };
    const Case cases[] = {
        {0x01, {"10", "11", "60M", "90"}},
        {0x08, {"10", "11", "60I", "60I", "60I", "60I", "60I", "90"}},
        {0x06, {"10", "11", "60A", "60A", "60A", "60D", "60D", "60D", "60D", "90"}},
        {0x10, {"10", "11", "90"}},  // the bit that once asked for records 10 and 11
        {0x20, {"10", "11", "75", "75", "75", "75", "90"}},
        {0x41, {"10", "11", "60M", "60R", "60R", "60R", "60R", "90"}},
    };
    for (const Case& c : cases) {
        SintegraWriter w;
        w.SetMask(c.mask);
        ASSERT_TRUE(w.Open(Path(), dir.Path()));
        for (const auto& item : {Item(1, 1, "A1", 1000, "1800", 180), Item(1, 2, "B2", 10, "F", 0),
                                 Item(2, 1, "C3", 10, "1200", 1), Item(2, 2, "D4", 5, "1200", 0),
                                 Item(3, 1, "A1", 5, "1800", 1)}) {
            w.AddCouponItem(item);
        }
        // As the multiplexer hands a day over under this mask.
        w.AddReductionZ(Reduction(), (c.mask & SintegraWriter::k60M) != 0);
        w.WriteDaySummary((c.mask & 0x02) != 0, (c.mask & 0x04) != 0);
        w.WriteDayItems((c.mask & 0x08) != 0);
        ASSERT_TRUE(w.Close());
        EXPECT_EQ(SinTypes(ReadRecords(Path())), c.types) << std::hex << c.mask;
    }
}

// A run that holds a day's items but not its reduction (a COO range that cuts the day) writes no
// totals of that day: its 60I lines and their products' 75, but no 60A or 60D, and 60R, which sums
// the month's 60D lines, leaves its items out. The next day, with its reduction, is whole.
TEST_F(SintegraTest, ADaysTotalsAreWrittenOnlyWithItsReduction) {
    // The first day gets no reduction, so only its two 60I lines appear. Z9 appears only on that
    // day, yet it still gets a 75, and 60R sums A1 as 300 rather than 100 + 300.
    Start(0x7F);
    writer.AddCouponItem(Item(1, 1, "A1", 100, "1800", 18, kDay));
    writer.AddCouponItem(Item(1, 2, "Z9", 700, "F", 0, kDay));
    writer.WriteDaySummary(true, true);
    writer.WriteDayItems();
    writer.AddCouponItem(Item(2, 1, "A1", 300, "1800", 54, kDay + 1));
    writer.AddReductionZ(Reduction(kDay + 1));
    writer.WriteDaySummary(true, true);
    writer.WriteDayItems();
    ASSERT_TRUE(writer.Close());
    const auto lines = ReadRecords(Path());
    EXPECT_EQ(SinTypes(lines), (std::vector<std::string>{"10", "11", "60I", "60I", "60M", "60A",
                                                         "60D", "60I", "60R", "75", "75", "90"}));
    for (const auto& type : {"60M", "60A", "60D"}) {
        for (const auto& line : RecordsOfType(lines, type))
            EXPECT_EQ(Field(line, 4, 11), "20150507");
    }
    const auto month = RecordsOfType(lines, "60R");
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(Field(month[0], 10, 23) + Field(month[0], 37, 52), "A1            0000000000000300");
}

// 75 gives a product's ICMS rate from an item of it that was sold: the first one met may have
// been cancelled ("CANC").
TEST_F(SintegraTest, AProductsRateComesFromAnItemThatStands) {
    // Mask 0x20 writes only the 75s. A1 is cancelled on the first day but sold at 1800 on the
    // next, so its rate must come from the later item.
    Start(0x20);
    writer.AddCouponItem(Item(1, 1, "A1", 100, "CANC", 0));
    writer.AddCouponItem(Item(2, 1, "B2", 100, "CANC", 0));
    writer.AddReductionZ(Reduction(kDay), false);
    writer.WriteDaySummary(false, false);
    writer.WriteDayItems(false);
    writer.AddCouponItem(Item(3, 1, "A1", 100, "CANC", 0, kDay + 1));
    writer.AddCouponItem(Item(3, 2, "A1", 100, "1800", 18, kDay + 1));
    writer.AddReductionZ(Reduction(kDay + 1), false);
    writer.WriteDaySummary(false, false);
    writer.WriteDayItems(false);
    ASSERT_TRUE(writer.Close());
    const auto products = RecordsOfType(ReadRecords(Path()), "75");
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(Field(products[0], 19, 32) + Field(products[0], 105, 108), "A1            1800");
    EXPECT_EQ(Field(products[1], 19, 32) + Field(products[1], 105, 108), "B2            0000")
        << "a product only ever cancelled has no rate to give";
}

TEST_F(SintegraTest, ItemsOfTwoDaysStayInTheirDays) {
    // With mask 0x0F, each day writes 60M, 60A, 60D and 60I in turn. lines[4] and lines[8] are the
    // two 60D lines, holding 100 on the sixth and 300 on the seventh.
    Start(0x0F);
    writer.AddCouponItem(Item(1, 1, "A1", 100, "1800", 18, kDay));
    writer.AddReductionZ(Reduction(kDay));
    writer.WriteDaySummary(true, true);
    writer.WriteDayItems();
    writer.AddCouponItem(Item(2, 1, "A1", 300, "1800", 54, kDay + 1));
    writer.AddReductionZ(Reduction(kDay + 1));
    writer.WriteDaySummary(true, true);
    writer.WriteDayItems();
    ASSERT_TRUE(writer.Close());
    const auto lines = ReadRecords(Path());
    EXPECT_EQ(SinTypes(lines), (std::vector<std::string>{"10", "11", "60M", "60A", "60D", "60I",
                                                         "60M", "60A", "60D", "60I", "90"}));
    EXPECT_EQ(Field(lines[4], 4, 11) + Field(lines[4], 59, 74), "201505060000000000000100");
    EXPECT_EQ(Field(lines[8], 4, 11) + Field(lines[8], 59, 74), "201505070000000000000300");
}

TEST_F(SintegraTest, RecordTenTakesItsPeriodFromTheRecordsWhenTheTextsAreNoDates) {
    // Mask 0x11 leaves only 60M among the optional records, and no identity is set here.
    writer.SetMask(0x11);
    writer.SetEstablishment(SampleEstablishment(), "0003", "0005");  // a CRZ range
    ASSERT_TRUE(writer.Open(Path(), dir.Path()));
    // The reductions arrive out of order, yet the period still runs from the earliest day
    // (20150506) to the latest (20150508).
    writer.AddReductionZ(Reduction(kDay + 2));
    writer.AddReductionZ(Reduction(kDay));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(Field(ReadRecords(Path()).at(0), 108, 123), "2015050620150508");
}

TEST_F(SintegraTest, TheMultiplexerFiltersByDayOrCrzAndGatesByMask) {
    struct Case {
        const char* what;
        int mask;
        int kind;
        int64_t first, last;
        std::size_t m, i;  // 60M and 60I lines expected
    };
    // Kind 1 compares against CRZ 12 and kind 0 against the day kDay. In the last two cases, kind
    // 2 with range 0..0 lets the day through, so only the mask decides.
    const Case cases[] = {
        {"CRZ inside", 0x09, 1, 12, 12, 1, 1},
        {"CRZ outside", 0x09, 1, 13, 14, 0, 0},
        {"day inside", 0x09, 0, kDay, kDay, 1, 1},
        {"day outside", 0x09, 0, kDay + 1, kDay + 9, 0, 0},
        {"no 60M bit", 0x08, 2, 0, 0, 0, 1},
        {"no 60I bit", 0x01, 2, 0, 0, 1, 0},
    };
    const std::string base = dir.File("mux");
    for (const Case& c : cases) {
        ReportOutputMux mux(2);
        mux.SetSintegraSpedMask(c.mask);
        mux.SetRange(c.first, c.last, c.kind);
        mux.SetSinEcfIdentity("SERIAL", "1", "1", "2");
        // Open and Close return 0 on success, and SintegraName maps the base path to the written
        // file.
        ASSERT_EQ(mux.Open(base, dir.Path()), 0);
        EXPECT_EQ(mux.OnSinCouponItem(Item(1, 1, "A1", 100, "1800", 18)), 0);
        mux.OnSinReductionZ(Reduction());
        mux.OnSinDaySummary();
        mux.OnSinDayItems();
        ASSERT_EQ(mux.Close(base, "", ""), 0);
        const auto lines = ReadRecords(ReportOutputMux::SintegraName(base));
        EXPECT_EQ(RecordsOfType(lines, "60M").size(), c.m) << c.what;
        EXPECT_EQ(RecordsOfType(lines, "60I").size(), c.i) << c.what;
    }
}

TEST_F(SintegraTest, ItemLinesNameThePrinterTheMultiplexerKnewWhenTheyCame) {
    // The lines go to the writer on a worker: a serial the image gives later names only the
    // lines after it, as it did when each line was written on its arrival.
    const struct {
        const char* what;
        std::function<void(ReportOutputMux&)> rename;
    } cases[] = {
        {"the image",
         [](ReportOutputMux& m) {
             m.OnImageIdentity({"LATERSERIAL", 0, ""});
         }},
        {"the setter",
         [](ReportOutputMux& m) { m.SetSinEcfIdentity("LATERSERIAL", "1", "1", "2"); }},
    };
    const std::string base = dir.File("mux");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReportOutputMux mux(2);
        mux.SetSintegraSpedMask(0x09);
        mux.SetRange(0, 0, 2);
        mux.SetSinEcfIdentity("FIRSTSERIAL", "1", "1", "2");
        ASSERT_EQ(mux.Open(base, dir.Path()), 0);
        // Coupon 1 arrives under FIRSTSERIAL and coupon 2 after the rename. Both 60I lines are
        // written only at OnSinDayItems, so each line must carry the serial that was current when
        // its item arrived.
        mux.OnSinCouponItem(Item(1, 1, "A1", 100, "1800", 18));
        c.rename(mux);
        mux.OnSinCouponItem(Item(2, 1, "A1", 100, "1800", 18));
        mux.OnSinReductionZ(Reduction());
        mux.OnSinDaySummary();
        mux.OnSinDayItems();
        ASSERT_EQ(mux.Close(base, "", ""), 0);
        const auto items = RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60I");
        ASSERT_EQ(items.size(), 2u);
        EXPECT_NE(items[0].find("FIRSTSERIAL"), std::string::npos) << items[0];
        EXPECT_NE(items[1].find("LATERSERIAL"), std::string::npos) << items[1];
    }
}

}  // namespace
}  // namespace taxfiles
