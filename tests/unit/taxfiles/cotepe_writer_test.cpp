/*
 * Checks CotepeWriter and the Cotepe layout helpers by writing records into a temporary folder,
 * reading the finished file back and comparing fields at fixed positions. The fixture gives each
 * writer a sample identity and mode 3, opens the output with the temporary folder also serving as
 * the scratch folder, and CloseAndRead closes with optional first and last texts before reading
 * the file back as records. Positions given to ExpectFields and Field are 1-based and inclusive,
 * while the Offset table and the blank-template loop use 0-based substr offsets. The tests cover
 * layouts and widths, type ordering, blank fillers by mode, the E01 period, identity and user
 * fallbacks, sorting, pending data at close and failure paths.
 */
#include "taxfiles/cotepe_writer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/cotepe_layout.h"
#include "unit/taxfiles/sample_records.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::ExpectFields;
using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;
using testing::TypesOf;

using testing::kModel;
using testing::kSerial;

// The key block every record but E01 starts with.
std::vector<testing::FieldCheck> KeyBlock(const char* type) {
    // The four fields take 3 + 20 + 1 + 20 = 44 characters, so every record-specific field below
    // starts at position 45, and the blank templates checked later are exactly what follows these
    // 44 characters.
    return {{"type", 1, 3, type},
            {"serial", 4, 23, kSerial},
            {"letter", 24, 24, "A"},
            {"model", 25, 44, kModel}};
}

// Takes the first list by value so it can be extended and returned without touching the caller's
// vector; the key block stays first and the record's own fields follow it.
std::vector<testing::FieldCheck> With(std::vector<testing::FieldCheck> a,
                                      const std::vector<testing::FieldCheck>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class CotepeWriterTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so every test gets its own dir and writer; mode 3
    // is the mode whose fillers cover both the E04–E13 and the E14–E21 groups, as the mode test
    // shows.
    void SetUp() override {
        writer.SetIdentity(testing::SampleIdentity());
        writer.SetMode(3);
    }
    // The output and the scratch folder share dir, so any scratch file left behind would show up
    // in FolderEntries next to run_CTP.txt.
    std::string Path() const { return dir.File("run_CTP.txt"); }
    // ASSERT_TRUE inside a helper only returns from the helper, so a failed Open is reported but
    // the calling test body keeps running.
    void Open() { ASSERT_TRUE(writer.Open(Path(), dir.Path())); }
    std::vector<std::string> CloseAndRead(const std::string& first = "",
                                          const std::string& last = "") {
        // EXPECT rather than ASSERT lets the file still be read when Close returns false; first
        // and last are the close texts that feed the E01 period when no bounds were noted.
        EXPECT_TRUE(writer.Close(first, last));
        return ReadRecords(Path());
    }
    // One document of every kind, each flushed as the decoders do.
    void WriteOneOfEach() {
        // Every identity passed here is the sample one, so every record's key block matches
        // KeyBlock; the values below are the ones the layout test reads back field by field.
        const EcfIdentity id = testing::SampleIdentity();
        // The "TDM" given here reappears as E01's source kind at positions 113 to 115, and at
        // 0-based offset 112 in the breaker test.
        writer.SetIdentification(testing::SampleIdentification("TDM"));
        CurrentUserValues user;
        user.cnpj = "12345678000190";
        user.ie = "ISENTO";
        user.name = "COMERCIO EXEMPLO LTDA";
        user.address = "RUA DAS FLORES, 100";
        user.date = "20130201";
        user.time = "080000";
        user.cro = "2";
        user.grandTotal = "123456789";
        user.userNumber = "3";
        // Short values are widened on output: cro "2" becomes 000002, grandTotal becomes 18 digits
        // and userNumber "3" becomes 03 in E02.
        writer.UpdateCurrentUser(user);
        // Only some positions are read back, in E11: the first three give CRZ 12, CRO 2 and COO
        // 4570, the tenth gives CFD 5, and the last three give the grand total, date and time.
        writer.SetCurrentCounters({"12", "2", "4570", "78", "321", "0", "0", "9", "0", "5",
                                   "123456789", "20150506", "221600"});
        ReductionValues z;
        z.crz = 12;
        z.coo = 4570;
        z.cro = 2;
        z.movementDate = "20150506";
        z.issueDate = "20150506";
        z.issueTime = "221530";
        z.grossSale = 3750;
        z.issDiscount = 'N';
        writer.AddReduction(id, z);
        // With -1 in the first slot, the E13 record's user field still shows 03, the current
        // user's number set above.
        writer.AddReductionTotal(id, {-1, 12, "01T1800", 3750});
        writer.AddNonFiscalTotal(id, {12, "SUPRIMENTO", 10000});
        writer.AddPaymentTotal(id, {12, "DINHEIRO", 3750});
        writer.SetPendingCoupon(id, testing::SampleCoupon());
        writer.FlushCoupon();
        writer.AddPendingItem(id, testing::SampleItem());
        writer.FlushItems();
        writer.AddOtherDocument(id, testing::SampleOtherDocument());
        // The voucher reuses the coupon sample with its own counter and COO, so E19 shows GNF
        // 000077 and COO 004568 while E14 keeps the sample's CCF 000321 and COO 004567.
        CouponValues voucher = testing::SampleCoupon();
        voucher.counter = 77;
        voucher.coo = 4568;
        writer.SetPendingNonFiscalVoucher(id, voucher);
        writer.FlushNonFiscalVoucher();
        writer.AddPendingNonFiscalItem(id, testing::SampleNonFiscalItem());
        writer.FlushNonFiscalItems();
        writer.AddPendingPayment(id, testing::SamplePayment());
        writer.FlushPayments();
    }

    testsupport::TempDir dir;
    CotepeWriter writer;
};

TEST_F(CotepeWriterTest, EveryRecordFollowsItsPublicLayout) {
    Open();
    WriteOneOfEach();
    const auto lines = CloseAndRead();

    // The number after each record is its expected width, the same widths CotepeRecordWidth must
    // return in the layout test; text fields are padded with trailing spaces, such as the brand
    // padded to 20, and numbers with leading zeros.
    ExpectFields(RecordsOfType(lines, "E01").at(0), 166,
                 {{"type", 1, 3, "E01"},
                  {"serial", 4, 23, kSerial},
                  {"letter", 24, 24, "A"},
                  {"ECF type", 25, 31, "ECF-IF "},
                  {"brand", 32, 51, "MARCA               "},
                  {"model", 52, 71, kModel},
                  {"software version", 72, 81, "01.02.03  "},
                  {"software date", 82, 89, "20140102"},
                  {"software time", 90, 95, "101112"},
                  {"ECF number", 96, 98, "007"},
                  {"CNPJ", 99, 112, "12345678000190"},
                  {"source kind", 113, 115, "TDM"},
                  {"first CRZ", 116, 121, "000000"},
                  {"last CRZ", 122, 127, "000000"},
                  {"layout version", 152, 166, "AC1704 01.00.00"}});
    // Long text fields are checked only at their first and last positions: the address runs from
    // 113 to 232 (120 characters), and its last position must be a space because the sample
    // address has only 19 characters.
    ExpectFields(
        RecordsOfType(lines, "E02").at(0), 272,
        With(KeyBlock("E02"),
             {{"CNPJ", 45, 58, "12345678000190"},
              {"IE", 59, 72, "ISENTO        "},
              {"name", 73, 112, std::string("COMERCIO EXEMPLO LTDA") + std::string(19, ' ')},
              {"address start", 113, 132, "RUA DAS FLORES, 100 "},
              {"address end", 232, 232, " "},
              {"date", 233, 240, "20130201"},
              {"time", 241, 246, "080000"},
              {"CRO", 247, 252, "000002"},
              {"grand total", 253, 270, "000000000123456789"},
              {"user number", 271, 272, "03"}}));
    ExpectFields(RecordsOfType(lines, "E11").at(0), 136,
                 With(KeyBlock("E11"), {{"CRZ", 45, 50, "000012"},
                                        {"CRO", 51, 56, "000002"},
                                        {"COO", 57, 62, "004570"},
                                        {"CFD", 99, 104, "000005"},
                                        {"grand total", 105, 122, "000000000123456789"},
                                        {"date", 123, 130, "20150506"},
                                        {"time", 131, 136, "221600"}}));
    // E12 carries the ReductionValues set in WriteOneOfEach, while its user field shows the
    // current user's 03.
    ExpectFields(RecordsOfType(lines, "E12").at(0), 101,
                 With(KeyBlock("E12"), {{"user", 45, 46, "03"},
                                        {"CRZ", 47, 52, "000012"},
                                        {"COO", 53, 58, "004570"},
                                        {"CRO", 59, 64, "000002"},
                                        {"movement date", 65, 72, "20150506"},
                                        {"issue date", 73, 80, "20150506"},
                                        {"issue time", 81, 86, "221530"},
                                        {"gross sale", 87, 100, "00000000003750"},
                                        {"ISS discount", 101, 101, "N"}}));
    ExpectFields(RecordsOfType(lines, "E13").at(0), 72,
                 With(KeyBlock("E13"), {{"user", 45, 46, "03"},
                                        {"CRZ", 47, 52, "000012"},
                                        {"totaliser", 53, 59, "01T1800"},
                                        {"amount", 60, 72, "0000000003750"}}));
    ExpectFields(RecordsOfType(lines, "E14").at(0), 191,
                 With(KeyBlock("E14"), {{"user", 45, 46, "03"},
                                        {"CCF", 47, 52, "000321"},
                                        {"COO", 53, 58, "004567"},
                                        {"date", 59, 66, "20150506"},
                                        {"subtotal", 67, 80, "00000000004000"},
                                        {"discount", 81, 93, "0000000000400"},
                                        {"discount kind", 94, 94, "V"},
                                        {"increase", 95, 107, "0000000000150"},
                                        {"increase kind", 108, 108, "P"},
                                        {"net total", 109, 122, "00000000003750"},
                                        {"cancelled", 123, 123, "N"},
                                        {"cancelled increase", 124, 136, "0000000000012"},
                                        {"order", 137, 137, "D"},
                                        {"name", 138, 177, "MARIA DA SILVA" + std::string(26, ' ')},
                                        {"CPF/CNPJ", 178, 191, "00012345678909"}}));
    // The description, like the address in E02, spans positions 76 to 175 and is checked at both
    // ends only.
    ExpectFields(RecordsOfType(lines, "E15").at(0), 267,
                 With(KeyBlock("E15"), {{"user", 45, 46, "03"},
                                        {"COO", 47, 52, "004567"},
                                        {"CCF", 53, 58, "000321"},
                                        {"item", 59, 61, "001"},
                                        {"code", 62, 75, "7891234567895 "},
                                        {"description", 76, 91, "ARROZ TIPO 1 5KG"},
                                        {"description end", 175, 175, " "},
                                        {"quantity", 176, 182, "0002500"},
                                        {"unit", 183, 185, "KG "},
                                        {"unit price", 186, 193, "00001599"},
                                        {"discount", 194, 201, "00000037"},
                                        {"increase", 202, 209, "00000005"},
                                        {"total", 210, 223, "00000000003965"},
                                        {"totaliser", 224, 230, "01T1800"},
                                        {"cancelled", 231, 231, "P"},
                                        {"cancelled quantity", 232, 238, "0000500"},
                                        {"cancelled value", 239, 251, "0000000000800"},
                                        {"cancelled increase", 252, 264, "0000000000001"},
                                        {"rounding", 265, 265, "A"},
                                        {"quantity decimals", 266, 266, "3"},
                                        {"price decimals", 267, 267, "2"}}));
    ExpectFields(RecordsOfType(lines, "E16").at(0), 90,
                 With(KeyBlock("E16"), {{"user", 45, 46, "03"},
                                        {"COO", 47, 52, "004570"},
                                        {"GNF", 53, 58, "000078"},
                                        {"GRG", 59, 64, "000009"},
                                        {"CDC", 65, 68, "0003"},
                                        {"CRZ", 69, 74, "000012"},
                                        {"denomination", 75, 76, "RZ"},
                                        {"date", 77, 84, "20150506"},
                                        {"time", 85, 90, "221530"}}));
    ExpectFields(RecordsOfType(lines, "E17").at(0), 80,
                 With(KeyBlock("E17"), {{"user", 45, 46, "03"},
                                        {"CRZ", 47, 52, "000012"},
                                        {"name", 53, 67, "SUPRIMENTO     "},
                                        {"amount", 68, 80, "0000000010000"}}));
    ExpectFields(RecordsOfType(lines, "E18").at(0), 80,
                 With(KeyBlock("E18"), {{"user", 45, 46, "03"},
                                        {"CRZ", 47, 52, "000012"},
                                        {"name", 53, 67, "DINHEIRO       "},
                                        {"amount", 68, 80, "0000000003750"}}));
    // E19 has E14's width and blank template, as the layout test checks; its first two counters
    // hold the COO and GNF, while the net total, cancelled flag and CPF/CNPJ sit at the same
    // positions as in E14.
    ExpectFields(RecordsOfType(lines, "E19").at(0), 191,
                 With(KeyBlock("E19"), {{"user", 45, 46, "03"},
                                        {"COO", 47, 52, "004568"},
                                        {"GNF", 53, 58, "000077"},
                                        {"date", 59, 66, "20150506"},
                                        {"net total", 109, 122, "00000000003750"},
                                        {"cancelled", 123, 123, "N"},
                                        {"CPF/CNPJ", 178, 191, "00012345678909"}}));
    // Here 10000 - 100 + 50 = 9950 matches the net field, and the totaliser name is padded to 15
    // characters like the E17 name.
    ExpectFields(RecordsOfType(lines, "E20").at(0), 142,
                 With(KeyBlock("E20"), {{"user", 45, 46, "03"},
                                        {"COO", 47, 52, "004568"},
                                        {"GNF", 53, 58, "000077"},
                                        {"item", 59, 61, "002"},
                                        {"totaliser", 62, 76, "SUPRIMENTO     "},
                                        {"value", 77, 89, "0000000010000"},
                                        {"discount", 90, 102, "0000000000100"},
                                        {"increase", 103, 115, "0000000000050"},
                                        {"net", 116, 128, "0000000009950"},
                                        {"cancelled", 129, 129, "N"},
                                        {"cancelled increase", 130, 142, "0000000000003"}}));
    // The GNF is zero here, while the COO and CCF match those of the E14 coupon.
    ExpectFields(RecordsOfType(lines, "E21").at(0), 106,
                 With(KeyBlock("E21"), {{"user", 45, 46, "03"},
                                        {"COO", 47, 52, "004567"},
                                        {"CCF", 53, 58, "000321"},
                                        {"GNF", 59, 64, "000000"},
                                        {"payment", 65, 79, "CARTAO CREDITO "},
                                        {"amount", 80, 92, "0000000003750"},
                                        {"reversed", 93, 93, "P"},
                                        {"reversed amount", 94, 106, "0000000000250"}}));
}

// The file breaker finds the CRZ, COO and dates of each record at fixed offsets and fills a day
// with blank records: the writer's records must agree with both.
TEST_F(CotepeWriterTest, RecordsAgreeWithTheBreakersOffsetsAndBlankTemplates) {
    Open();
    WriteOneOfEach();
    const auto lines = CloseAndRead();
    // Offsets are 0-based substr positions, one less than the 1-based positions above: E12's CRZ
    // at 47 to 52 is offset 46 with length 6.
    struct Offset {
        const char* type;
        std::size_t offset;
        std::size_t length;
        std::string expected;
    };
    // For E02 the check covers serial, letter and model as one run of 41 characters (20 + 1 + 20)
    // right after the three-character type.
    const Offset offsets[] = {
        {"E01", 112, 3, "TDM"},     {"E02", 3, 41, kSerial + "A" + kModel},
        {"E12", 46, 6, "000012"},   {"E12", 52, 6, "004570"},
        {"E12", 64, 8, "20150506"}, {"E13", 46, 6, "000012"},
        {"E17", 46, 6, "000012"},   {"E18", 46, 6, "000012"},
        {"E14", 52, 6, "004567"},   {"E14", 58, 8, "20150506"},
        {"E15", 46, 6, "004567"},   {"E16", 46, 6, "004570"},
        {"E16", 74, 2, "RZ"},       {"E16", 68, 6, "000012"},
        {"E16", 76, 8, "20150506"}, {"E19", 46, 6, "004568"},
        {"E20", 46, 6, "004568"},   {"E21", 46, 6, "004567"},
    };
    for (const Offset& o : offsets) {
        const std::string record = RecordsOfType(lines, o.type).at(0);
        EXPECT_EQ(record.substr(o.offset, o.length), o.expected) << o.type << " at " << o.offset;
    }
    // Types 11 to 21 are every record WriteOneOfEach produces apart from E01 and E02; each record
    // must be the 44-character key plus exactly one blank template, and that length must equal
    // CotepeRecordWidth.
    for (int type = 11; type <= 21; ++type) {
        const std::string name = CotepeTypeName(type);
        const std::string record = RecordsOfType(lines, name).at(0);
        const std::string blank = CotepeBlankTemplate(type);
        ASSERT_EQ(record.size(), 44 + blank.size()) << name;
        EXPECT_EQ(CotepeRecordWidth(type), record.size()) << name;
        // Each '0' in a template marks a numeric position, so the writer's digit runs must line up
        // with the template's: E12's CRZ "000012" sits at template indexes 2 to 7, record offsets
        // 46 to 51.
        for (std::size_t i = 0; i < blank.size(); ++i) {
            if (blank[i] == '0') {
                // The cast keeps std::isdigit defined for bytes above 127, which would be negative
                // as a plain char.
                EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(record[44 + i])))
                    << name << ": numeric run of the blank record meets '" << record[44 + i]
                    << "' at offset " << 44 + i;
            }
        }
    }
}

TEST(CotepeLayout, BlankRecordsHaveTheWidthsOfTheLayouts) {
    struct Width {
        int type;
        std::size_t width;
    };
    // Types 4 to 21 share the 44-character key checked in the loop; E01, E02 and the long E14 are
    // checked only by width below, and type 3 is left out because it has no width.
    const Width widths[] = {{4, 112}, {5, 82},   {6, 76},   {7, 62},   {8, 78},   {9, 65},
                            {10, 84}, {11, 136}, {12, 101}, {13, 72},  {14, 191}, {15, 267},
                            {16, 90}, {17, 80},  {18, 80},  {19, 191}, {20, 142}, {21, 106}};
    const EcfIdentity id = testing::SampleIdentity();
    for (const Width& w : widths) {
        EXPECT_EQ(CotepeRecordWidth(w.type), w.width) << w.type;
        const std::string blank = CotepeBlankRecord(w.type, id);
        EXPECT_EQ(blank.size(), w.width) << w.type;
        EXPECT_EQ(blank.substr(0, 44), CotepeTypeName(w.type) + kSerial + "A" + kModel);
    }
    EXPECT_EQ(CotepeRecordWidth(1), 166u);
    EXPECT_EQ(CotepeRecordWidth(2), 272u);
    // The long E14 is 197 wide, six more than 191, because its CCF and COO grow from six to nine
    // digits each, as TheLongE14HasNineDigitCounters shows by position.
    EXPECT_EQ(CotepeRecordWidth(14, true), 197u);
    // A width of 0 and an empty blank record mark types without a layout.
    EXPECT_EQ(CotepeRecordWidth(3), 0u) << "no public layout";
    EXPECT_TRUE(CotepeBlankRecord(22, id).empty());
    EXPECT_EQ(CotepeBlankTemplate(19), CotepeBlankTemplate(14));
}

TEST_F(CotepeWriterTest, RecordsComeInTypeOrderWhateverOrderTheyArriveIn) {
    Open();
    const EcfIdentity id = testing::SampleIdentity();
    // Skipping fillers keeps blank records out, so only types that received data appear after E01
    // and E02.
    writer.SetSkipFillers(true);
    // Two coupons as a decoder delivers them: coupon, its items, its payment, the next coupon.
    for (int coupon = 0; coupon < 2; ++coupon) {
        CouponValues c = testing::SampleCoupon();
        // The second coupon gets COO 4568 and its items are given the same COO, so the two item
        // groups differ by COO.
        c.coo += coupon;
        writer.SetPendingCoupon(id, c);
        writer.FlushCoupon();
        for (int item = 1; item <= 2; ++item) {
            CouponItemValues i = testing::SampleItem(item);
            i.coo = c.coo;
            writer.AddPendingItem(id, i);
        }
        writer.FlushItems();
        writer.AddPendingPayment(id, testing::SamplePayment());
        writer.FlushPayments();
        writer.AddOtherDocument(id, testing::SampleOtherDocument());
    }
    const auto lines = CloseAndRead();
    // Although each coupon's E14, E15, E21 and E16 arrived interleaved, the file groups the
    // records by type in ascending order, so E16 precedes E21 even though it arrived last.
    EXPECT_EQ(TypesOf(lines), (std::vector<std::string>{"E01", "E02", "E14", "E14", "E15", "E15",
                                                        "E15", "E15", "E16", "E16", "E21", "E21"}));
    const auto items = RecordsOfType(lines, "E15");
    // Within E15 the items follow COO and then item number: the first is COO 004567 item 001, the
    // fourth is COO 004568 item 002.
    EXPECT_EQ(Field(items[0], 47, 52) + Field(items[0], 59, 61), "004567001");
    EXPECT_EQ(Field(items[3], 47, 52) + Field(items[3], 59, 61), "004568002");
    // Close must leave only the output file, so no scratch file the writer made in dir may remain.
    EXPECT_TRUE(platform::FolderEntries(dir.Path()) == std::vector<std::string>{"run_CTP.txt"})
        << "no scratch file left behind";
}

TEST_F(CotepeWriterTest, ARunWithoutRecordsOfATypeGetsItsBlankRecordByMode) {
    struct Case {
        int mode;
        std::vector<std::string> types;
    };
    // Modes 1 and 5 fill the E04–E13 group, mode 2 the E14–E21 group, mode 3 both groups, and mode
    // 4 only E14 to E16.
    const std::vector<std::string> mf = {"E01", "E02", "E04", "E05", "E06", "E07",
                                         "E08", "E09", "E10", "E11", "E12", "E13"};
    const std::vector<std::string> mfd = {"E01", "E02", "E14", "E15", "E16",
                                          "E17", "E18", "E19", "E20", "E21"};
    std::vector<std::string> tdm = mf;
    // begin() + 2 skips E01 and E02, which mf already holds, so tdm lists each type once.
    tdm.insert(tdm.end(), mfd.begin() + 2, mfd.end());
    const Case cases[] = {
        {1, mf}, {5, mf}, {2, mfd}, {3, tdm}, {4, {"E01", "E02", "E14", "E15", "E16"}}};
    for (const Case& c : cases) {
        // Each case uses a fresh writer on the same output path, and the checks rely on each Close
        // replacing the file the previous case left.
        CotepeWriter w;
        w.SetIdentity(testing::SampleIdentity());
        w.SetMode(c.mode);
        ASSERT_TRUE(w.Open(Path(), dir.Path()));
        ASSERT_TRUE(w.Close("", ""));
        const auto lines = ReadRecords(Path());
        EXPECT_EQ(TypesOf(lines), c.types) << "mode " << c.mode;
        // Past E01 and E02 nothing was written, so each record must equal its type's blank record;
        // stoi on the two digits after 'E' gives the type, such as "E11" giving 11.
        for (std::size_t i = 2; i < lines.size(); ++i) {
            const int type = std::stoi(lines[i].substr(1, 2));
            EXPECT_EQ(lines[i], CotepeBlankRecord(type, testing::SampleIdentity()));
        }
    }
}

TEST_F(CotepeWriterTest, FillersStandOnlyForTypesWithoutRecordsAndCanBeSkipped) {
    Open();
    const EcfIdentity id = testing::SampleIdentity();
    // The mode is changed after Open and before any data, and it still decides which fillers Close
    // writes.
    writer.SetMode(2);
    writer.SetPendingCoupon(id, testing::SampleCoupon());
    writer.FlushCoupon();
    auto lines = CloseAndRead();
    // One coupon gives only one real E14; E15 to E21 are blanks, and E14 appears once, with no
    // blank added beside the real record.
    EXPECT_EQ(TypesOf(lines), (std::vector<std::string>{"E01", "E02", "E14", "E15", "E16", "E17",
                                                        "E18", "E19", "E20", "E21"}));
    // The real E14 differs from the blank one, so the filler did not replace it.
    EXPECT_NE(RecordsOfType(lines, "E14")[0], CotepeBlankRecord(14, id));

    CotepeWriter skipping;
    skipping.SetIdentity(id);
    skipping.SetMode(2);
    // With fillers skipped, the same input yields only E01, E02 and the one real E14.
    skipping.SetSkipFillers(true);
    ASSERT_TRUE(skipping.Open(Path(), dir.Path()));
    skipping.SetPendingCoupon(id, testing::SampleCoupon());
    skipping.FlushCoupon();
    ASSERT_TRUE(skipping.Close("", ""));
    EXPECT_EQ(TypesOf(ReadRecords(Path())), (std::vector<std::string>{"E01", "E02", "E14"}));
}

TEST_F(CotepeWriterTest, ThePeriodOfE01ComesFromTheBoundsThenTheCloseTextsThenTheRange) {
    struct Case {
        const char* what;
        std::function<void(CotepeWriter&)> feed;
        std::string first, last;
        std::string crzs, dates;  // positions 116-127 and 128-143
    };
    const std::string noDates(16, '0');  // digits only: no date is zeros
    // Date-like close texts such as 20150501 fill the dates, while 0003 and 0009 fill the CRZs;
    // one empty text gives no period; SetRange's first argument picks dates with 0 and reduction
    // counters with 1.
    const Case cases[] = {
        {"nothing known", [](CotepeWriter&) {}, "", "", "000000000000", noDates},
        {"bounds keep the first and the last given",
         [](CotepeWriter& w) {
             // The bounds keep the first call and the last call, not the smallest and largest: 11
             // on 20150505 first and 10 on 20150504 last give CRZs 000011000010, and the close
             // texts 20990101 and 20990102 are ignored.
             w.NotePeriodBounds("20150505", 11);
             w.NotePeriodBounds("20150506", 12);
             w.NotePeriodBounds("20150504", 10);
         },
         "20990101", "20990102", "000011000010", "2015050520150504"},
        {"close texts give dates when no bounds were dated",
         [](CotepeWriter& w) {
             w.NotePeriodBounds("20150505", 11);
             // ClearPeriod(true) drops the bound's date but keeps its number, so CRZ 11 stands for
             // both ends while the dates come from the close texts.
             w.ClearPeriod(true);
         },
         "20150501", "20150531", "000011000011", "2015050120150531"},
        {"cleared bounds lose their numbers too",
         [](CotepeWriter& w) {
             w.NotePeriodBounds("20150505", 11);
             // ClearPeriod(false) clears the number as well, and the empty close texts leave the
             // period empty.
             w.ClearPeriod(false);
         },
         "", "", "000000000000", noDates},
        {"close texts of reduction counters", [](CotepeWriter&) {}, "0003", "0009", "000003000009",
         noDates},
        {"one empty close text is no period", [](CotepeWriter&) {}, "20150501", "", "000000000000",
         noDates},
        {"the range's dates as the last resort",
         [](CotepeWriter& w) { w.SetRange(0, "20150401", "20150430"); }, "", "", "000000000000",
         "2015040120150430"},
        {"the range's reduction counters as the last resort",
         [](CotepeWriter& w) { w.SetRange(1, "5", "8"); }, "", "", "000005000008", noDates},
    };
    for (const Case& c : cases) {
        CotepeWriter w;
        w.SetMode(3);
        w.SetSkipFillers(true);
        ASSERT_TRUE(w.Open(Path(), dir.Path()));
        c.feed(w);
        ASSERT_TRUE(w.Close(c.first, c.last));
        // E01 is always the first record, so at(0) reads it even though fillers are skipped.
        const std::string e01 = ReadRecords(Path()).at(0);
        EXPECT_EQ(Field(e01, 116, 127), c.crzs) << c.what;
        EXPECT_EQ(Field(e01, 128, 143), c.dates) << c.what;
    }
}

TEST_F(CotepeWriterTest, RecordsWithoutIdentityTakeTheFilesAtTheirFlush) {
    Open();
    writer.SetSkipFillers(true);
    // The coupon has an empty identity, so it takes the identity current at FlushCoupon; letter 0
    // becomes a space at position 24, giving 9 + 11 serial, 1 letter and 8 + 12 model, 41
    // characters.
    writer.SetPendingCoupon({}, testing::SampleCoupon());
    writer.SetIdentity({"NEWSERIAL", 0, "NEWMODEL"});  // arrives while the coupon is pending
    writer.FlushCoupon();
    writer.AddPendingPayment({"OTHERSERIAL", 'B', "OTHER"}, testing::SamplePayment());
    writer.FlushPayments();
    ReductionValues z;
    z.crz = 4;
    // The reduction is added with an empty identity after SetIdentity, so it also takes NEWSERIAL.
    writer.AddReduction({}, z);
    const auto lines = CloseAndRead();
    EXPECT_EQ(Field(RecordsOfType(lines, "E14").at(0), 4, 44),
              "NEWSERIAL" + std::string(12, ' ') + "NEWMODEL" + std::string(12, ' '));
    EXPECT_EQ(Field(RecordsOfType(lines, "E12").at(0), 4, 23), "NEWSERIAL" + std::string(11, ' '));
    EXPECT_EQ(Field(RecordsOfType(lines, "E21").at(0), 4, 44),
              "OTHERSERIAL" + std::string(9, ' ') + "BOTHER" + std::string(15, ' '))
        << "a record's own identity stays";
}

TEST_F(CotepeWriterTest, TheCurrentUserReplacesOnlyTheFieldsGiven) {
    Open();
    writer.SetSkipFillers(true);
    CurrentUserValues first;
    first.name = "PRIMEIRO NOME";
    first.grandTotal = "100";
    first.userNumber = "2";
    writer.UpdateCurrentUser(first);
    CurrentUserValues second;
    second.grandTotal = "555";  // the data-file job gives only the grand total
    // mfNumber 1 sets the letter at position 24, as the message below states.
    second.mfNumber = 1;
    writer.UpdateCurrentUser(second);
    // E02 is the second record, after E01.
    const std::string e02 = CloseAndRead().at(1);
    EXPECT_EQ(Field(e02, 24, 24), "A") << "additional memory 1 is the letter A";
    // Fields the second update leaves unset keep the first update's values: the name and user 02
    // stay, while grand total 555 replaces 100 and is padded with zeros to 18 digits.
    EXPECT_EQ(Field(e02, 73, 85), "PRIMEIRO NOME");
    EXPECT_EQ(Field(e02, 253, 270), "000000000000000555");
    EXPECT_EQ(Field(e02, 271, 272), "02");
}

TEST_F(CotepeWriterTest, DocumentsCarryTheUserNumberLearntAtTheEnd) {
    Open();
    writer.SetSkipFillers(true);
    writer.SetPendingCoupon({}, testing::SampleCoupon());
    writer.FlushCoupon();
    ReductionValues z;
    z.crz = 7;
    writer.AddReduction({}, z);
    CurrentUserValues user;
    user.userNumber = "04";
    writer.UpdateCurrentUser(user);  // the sales journal gives its user after the documents
    const auto lines = CloseAndRead();
    // The coupon and reduction were flushed before the user arrived, yet both carry 04, so the
    // user field is not fixed when a record is flushed.
    EXPECT_EQ(Field(RecordsOfType(lines, "E14").at(0), 45, 46), "04");
    EXPECT_EQ(Field(RecordsOfType(lines, "E12").at(0), 45, 46), "04");

    CotepeWriter noUser;
    noUser.SetMode(2);
    noUser.SetSkipFillers(true);
    ASSERT_TRUE(noUser.Open(Path(), dir.Path()));
    noUser.SetPendingCoupon({}, testing::SampleCoupon());
    noUser.FlushCoupon();
    ASSERT_TRUE(noUser.Close("", ""));
    // When no user is ever given, the user field is 01.
    EXPECT_EQ(Field(RecordsOfType(ReadRecords(Path()), "E14").at(0), 45, 46), "01");
}

TEST_F(CotepeWriterTest, TheRelationOfReductionsIsInCrzOrderAndTheirTotalsInCodeOrder) {
    Open();
    writer.SetSkipFillers(true);
    const EcfIdentity id = testing::SampleIdentity();
    // The CRZs arrive unsorted, and the COO is crz * 100, so each E12 has a distinct CRZ and COO
    // pair to check.
    for (int crz : {9, 3, 5}) {
        ReductionValues z;
        z.userNumber = 1;
        z.crz = crz;
        z.coo = crz * 100;
        writer.AddReduction(id, z);
    }
    // The printer hands a reduction's totals in the order of its own table.
    for (int crz : {3, 5}) {
        for (const char* code : {"F1", "02T1200", "Can-T", "01T1800", "DT", "I1"})
            writer.AddReductionTotal(id, {1, crz, code, 100});
    }
    const auto lines = CloseAndRead();
    std::vector<std::string> crzCoo;
    for (const auto& r : RecordsOfType(lines, "E12")) crzCoo.push_back(Field(r, 47, 58));
    EXPECT_EQ(crzCoo, (std::vector<std::string>{"000003000300", "000005000500", "000009000900"}));
    std::vector<std::string> totals;
    // Positions 47 to 59 are the six-digit CRZ followed by the seven-character totaliser code.
    for (const auto& r : RecordsOfType(lines, "E13")) totals.push_back(Field(r, 47, 59));
    // Codes are padded to seven characters and sorted by character value; digits come before
    // uppercase letters, so 01T1800 and 02T1200 lead, then Can-T, DT, F1 and I1.
    const std::vector<std::string> inOrder = {"01T1800", "02T1200", "Can-T  ",
                                              "DT     ", "F1     ", "I1     "};
    std::vector<std::string> expected;
    for (const char* crz : {"000003", "000005"})
        for (const std::string& code : inOrder) expected.push_back(crz + code);
    EXPECT_EQ(totals, expected);
}

TEST_F(CotepeWriterTest, TheLongE14HasNineDigitCounters) {
    Open();
    writer.SetSkipFillers(true);
    // The nine-digit switch is set before the coupon is flushed, so the coupon's E14 uses the long
    // layout.
    writer.SetNineDigitCounters(true);
    CouponValues c = testing::SampleCoupon();
    c.counter = 123456789;
    c.coo = 987654321;
    writer.SetPendingCoupon({}, c);
    writer.FlushCoupon();
    const std::string e14 = RecordsOfType(CloseAndRead(), "E14").at(0);
    EXPECT_EQ(e14.size(), CotepeRecordWidth(14, true));
    // The CCF now fills 47 to 55 and the COO 56 to 64, so every later field moves by six: the date
    // goes from 59–66 to 65–72 and the CPF/CNPJ from 178–191 to 184–197.
    EXPECT_EQ(Field(e14, 47, 55), "123456789");
    EXPECT_EQ(Field(e14, 56, 64), "987654321");
    EXPECT_EQ(Field(e14, 65, 72), "20150506");
    EXPECT_EQ(Field(e14, 184, 197), "00012345678909");
}

TEST_F(CotepeWriterTest, WhatIsStillPendingAtTheCloseIsWritten) {
    Open();
    writer.SetSkipFillers(true);
    writer.SetPendingCoupon({}, testing::SampleCoupon());
    writer.AddPendingItem({}, testing::SampleItem());
    writer.AddPendingPayment({}, testing::SamplePayment());
    // Nothing was flushed, yet Close writes the pending coupon, item and payment, in type order.
    EXPECT_EQ(TypesOf(CloseAndRead()),
              (std::vector<std::string>{"E01", "E02", "E14", "E15", "E21"}));
}

TEST_F(CotepeWriterTest, AScratchFolderThatCannotBeWrittenLeavesNoFile) {
    // Open fails when the scratch folder does not exist; the calls that follow on the unopened
    // writer must not create the output, and Close reports false.
    EXPECT_FALSE(writer.Open(Path(), dir.File("no-such-folder"))) << "known from the start";
    writer.SetPendingCoupon({}, testing::SampleCoupon());
    writer.FlushCoupon();
    EXPECT_FALSE(writer.Close("", ""));
    EXPECT_FALSE(platform::PathExists(Path()));
}

TEST_F(CotepeWriterTest, ADiscardedRunLeavesNeitherFileNorScratch) {
    Open();
    WriteOneOfEach();
    // Discard after records were flushed removes both the output and the scratch files from dir,
    // and a Close after Discard returns false.
    writer.Discard();
    EXPECT_TRUE(platform::FolderEntries(dir.Path()).empty());
    EXPECT_FALSE(writer.Close("", "")) << "nothing left to close";
}

}  // namespace
}  // namespace taxfiles
