/*
 * Checks the fixed-width PAF-ECF file that PafWriter writes. Identity, software house, range and
 * user number are set first, then Open; documents are set or added and reach the file only through
 * their Flush calls. Close(first, last) writes the file, which is read back, and its fields are
 * compared by one-based inclusive column ranges. Further tests check that R04 and R07 match
 * CotepeWriter's E14 and E21 after the record type, and how R01's period is chosen from the dates
 * seen, the close texts and the range.
 */
#include "taxfiles/paf_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/cotepe_writer.h"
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

// The developer's CNPJ is given punctuated but R01 expects it as digits only at columns 127 to
// 140; IE and IM are written as given and padded with spaces to 14 characters.
PafSoftwareHouse SampleHouse() {
    return {"98.765.432/0001-10", "123456789", "55555", "SOFTWARE HOUSE LTDA", "CAIXA FACIL", "2.1",
            std::string(32, 'F'), "0204"};
}

class PafWriterTest : public ::testing::Test {
protected:
    // Each test writes and reads back this one name inside its own temporary folder.
    std::string Path() const { return dir.File("run_PAF.txt"); }
    testsupport::TempDir dir;
};

TEST_F(PafWriterTest, EveryRecordFollowsItsPublicLayout) {
    PafWriter writer;
    writer.SetIdentity(testing::SampleIdentity());
    writer.SetSoftwareHouse(SampleHouse());
    // Range kind 0 with two dates, and no date is noted, so R01's period at columns 291 to 306 is
    // 20150501 to 20150531.
    writer.SetRange(0, "20150501", "20150531");
    // User 2 appears as "02" at columns 45 and 46 of R02 and R03.
    writer.SetCurrentUserNumber(2);
    ASSERT_TRUE(writer.Open(Path(), dir.Path()));
    const EcfIdentity id = testing::SampleIdentity();
    writer.SetIdentification(testing::SampleIdentification("MFD"));
    ReductionValues z;
    z.crz = 12;
    z.coo = 4570;
    z.movementDate = "20150506";
    // CRZ 12 is written as "000012" at columns 47 to 52 of R02.
    writer.AddReduction({}, z);
    // Totaliser "F1" is written left-aligned and padded to seven characters at columns 53 to 59 of
    // R03.
    writer.AddReductionTotal(id, {-1, 12, "F1", 990});
    writer.SetPendingCoupon(id, testing::SampleCoupon());
    // Each pended document reaches the file only through its Flush call.
    writer.FlushCoupon();
    writer.AddPendingItem(id, testing::SampleItem());
    writer.FlushItems();
    writer.AddOtherDocument(id, testing::SampleOtherDocument());
    writer.AddPendingPayment(id, testing::SamplePayment());
    writer.FlushPayments();
    ASSERT_TRUE(writer.Close("", ""));
    const auto lines = ReadRecords(Path());
    // Exactly one record of each type is written, in type order R01 to R07.
    EXPECT_EQ(TypesOf(lines),
              (std::vector<std::string>{"R01", "R02", "R03", "R04", "R05", "R06", "R07"}));

    // Each entry gives a field's name, its first and last column (one-based, inclusive) and the
    // expected text; the number before the list is the record's length, 310 for R01.
    ExpectFields(lines[0], 310,
                 {{"serial", 4, 23, kSerial},
                  {"letter", 24, 24, "A"},
                  {"ECF type", 25, 31, "ECF-IF "},
                  {"model", 52, 71, kModel},
                  {"software date", 82, 89, "20140102"},
                  {"ECF number", 96, 98, "007"},
                  {"CNPJ", 99, 112, "12345678000190"},
                  {"IE", 113, 126, "111.222.333.44"},
                  {"developer CNPJ", 127, 140, "98765432000110"},
                  {"developer IE", 141, 154, "123456789     "},
                  {"developer IM", 155, 168, "55555         "},
                  {"developer name", 169, 188, "SOFTWARE HOUSE LTDA "},
                  {"PAF-ECF name", 209, 219, "CAIXA FACIL"},
                  {"PAF-ECF version", 249, 258, "2.1       "},
                  {"MD5", 259, 290, std::string(32, 'F')},
                  {"first date", 291, 298, "20150501"},
                  {"last date", 299, 306, "20150531"},
                  {"requirements version", 307, 310, "0204"}});
    // The R02 key at columns 4 to 44 is the serial, the letter and the model side by side.
    ExpectFields(lines[1], 101,
                 {{"key", 4, 44, kSerial + "A" + kModel},
                  {"user", 45, 46, "02"},
                  {"CRZ", 47, 52, "000012"},
                  {"movement date", 65, 72, "20150506"}});
    ExpectFields(lines[2], 72, {{"user", 45, 46, "02"}, {"totaliser", 53, 59, "F1     "}});
    ExpectFields(lines[3], 191,
                 {{"CCF", 47, 52, "000321"},
                  {"COO", 53, 58, "004567"},
                  {"CPF", 178, 191, "00012345678909"}});
    ExpectFields(lines[4], 268,
                 {{"COO", 47, 52, "004567"},
                  {"cancelled increase", 252, 264, "0000000000001"},
                  {"rounding", 265, 265, "A"},
                  {"production", 266, 266, "P"},
                  {"quantity decimals", 267, 267, "3"},
                  {"price decimals", 268, 268, "2"}});
    ExpectFields(lines[5], 84,
                 {{"COO", 47, 52, "004570"},
                  {"GNF", 53, 58, "000078"},
                  {"GRG", 59, 64, "000009"},
                  {"CDC", 65, 68, "0003"},
                  {"denomination", 69, 70, "RZ"},
                  {"date", 71, 78, "20150506"},
                  {"time", 79, 84, "221530"}});
    ExpectFields(
        lines[6], 106,
        {{"payment", 65, 79, "CARTAO CREDITO "}, {"reversed amount", 94, 106, "0000000000250"}});
}

// The sales journal knows no installation date of the basic software: R01 leaves it blank, as
// the layout's "no information", while a known date is written as it is.
TEST_F(PafWriterTest, TheSoftwareDateOfR01IsBlankWhenNotGiven) {
    // Each case writes a file holding only R01, once with an empty software date and once with a
    // real one.
    const struct {
        const char* date;
        std::string field;
    } cases[] = {{"", std::string(8, ' ')}, {"20140102", "20140102"}};
    for (const auto& c : cases) {
        PafWriter writer;
        ASSERT_TRUE(writer.Open(Path(), dir.Path()));
        EcfIdentification identification = testing::SampleIdentification("TDM");
        identification.softwareDate = c.date;
        writer.SetIdentification(identification);
        // Close writes R01 even when no document was added.
        ASSERT_TRUE(writer.Close("", ""));
        const auto lines = ReadRecords(Path());
        ASSERT_FALSE(lines.empty());
        ExpectFields(lines[0], 310,
                     {{"software date", 82, 89, c.field}, {"software time", 90, 95, "101112"}});
    }
}

// R04 is E14 and R07 is E21 field for field; a change to one must not leave the other behind.
TEST_F(PafWriterTest, SharedRecordsMatchTheirCotepeTwinsAfterTheType) {
    const EcfIdentity id = testing::SampleIdentity();
    PafWriter paf;
    ASSERT_TRUE(paf.Open(Path(), dir.Path()));
    CotepeWriter ctp;
    // Mode 2 is the COTEPE mode that writes the document records E14 and E21, as the mux tests'
    // mode table shows.
    ctp.SetMode(2);
    ctp.SetSkipFillers(true);
    ASSERT_TRUE(ctp.Open(dir.File("run_CTP.txt"), dir.Path()));
    paf.SetPendingCoupon(id, testing::SampleCoupon());
    ctp.SetPendingCoupon(id, testing::SampleCoupon());
    paf.AddPendingPayment(id, testing::SamplePayment());
    ctp.AddPendingPayment(id, testing::SamplePayment());
    ASSERT_TRUE(paf.Close("", ""));
    ASSERT_TRUE(ctp.Close("", ""));
    const auto pafLines = ReadRecords(Path());
    const auto ctpLines = ReadRecords(dir.File("run_CTP.txt"));
    // substr(3) drops the three-character record type and compares everything after it.
    EXPECT_EQ(RecordsOfType(pafLines, "R04").at(0).substr(3),
              RecordsOfType(ctpLines, "E14").at(0).substr(3));
    EXPECT_EQ(RecordsOfType(pafLines, "R07").at(0).substr(3),
              RecordsOfType(ctpLines, "E21").at(0).substr(3));
}

TEST_F(PafWriterTest, ThePeriodIsTheDatesSeenElseDatedCloseTextsElseTheRangeByDate) {
    struct Case {
        const char* what;
        int kind;
        std::vector<std::string> seen;
        std::string first, last;
        std::string expected;
    };
    // Traces: the seen dates 20150507, 20150503 and 20150505 give 20150503 to 20150507, with
    // "garbage" ignored; one seen date beats a kind-0 range; with nothing seen, kind 0 uses its
    // range and kind 1 uses the close texts; close texts "0003" and "0009" are not dates, so 16
    // zeros are written.
    const Case cases[] = {
        {"the dates seen",
         1,
         {"20150507", "20150503", "garbage", "20150505"},
         "",
         "",
         "2015050320150507"},
        {"the dates seen rather than the range", 0, {"20150510"}, "", "", "2015051020150510"},
        {"the range by date", 0, {}, "", "", "2015050120150531"},
        {"dated close texts", 1, {}, "20150601", "20150630", "2015060120150630"},
        {"no date anywhere: zeros, digits only", 1, {}, "0003", "0009", std::string(16, '0')},
    };
    for (const Case& c : cases) {
        PafWriter writer;
        // Only kind 0 gets dates; the other kinds get the numbers "3" and "9", which never become
        // the period.
        writer.SetRange(c.kind, c.kind == 0 ? "20150501" : "3", c.kind == 0 ? "20150531" : "9");
        ASSERT_TRUE(writer.Open(Path(), dir.Path()));
        for (const std::string& date : c.seen) writer.NotePeriodDate(date);
        ASSERT_TRUE(writer.Close(c.first, c.last));
        // Columns 291 to 306 of R01 hold the first date followed by the last date.
        EXPECT_EQ(Field(ReadRecords(Path()).at(0), 291, 306), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace taxfiles
