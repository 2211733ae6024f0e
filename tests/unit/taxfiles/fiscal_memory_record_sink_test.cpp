/*
 * Feeds a fixed fiscal-memory sequence through FiscalMemoryRecordSink into a ReportOutputMux, then
 * reads back the COTEPE, PAF, SINTEGRA and SPED files and checks field positions traced from the
 * fed values. FeedMemory gives the identification, the user and the software version once. It then
 * gives two reductions, CRZ 11 and 12, each followed by its partial, non-fiscal and payment
 * totals, and ends with the period bounds. A second test shows that a failure reported to the sink
 * makes Close return 1 and leaves the folder empty.
 */
#include "taxfiles/fiscal_memory_record_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;

constexpr uint32_t kDay = 5604;  // 2015-05-06

// What a fiscal-memory report builder hands over for two reductions of one user.
void FeedMemory(fiscalmemory::MfReportSink& sink) {
    fiscalmemory::MfIdentification id;
    id.when = {4000, 3600};
    id.serial = "BE091234567890123456";
    id.model = "MODELO ECF IF 7000";
    id.brand = "MARCA";
    id.ecfType = "ECF-IF";
    id.additionalMemory = ' ';
    sink.OnIdentification(id);
    fiscalmemory::MfUser user;
    user.when = {4100, 8 * 3600};
    user.number = 2;
    user.cnpj = "12345678000190";
    user.ie = "111222333444";
    user.cro = 3;
    user.grandTotal = 500000;
    sink.OnCurrentUser(user);
    sink.OnSoftwareVersion({{4200, 10 * 3600 + 11 * 60 + 12}, "01.02.03"});
    for (uint16_t crz : {11, 12}) {
        fiscalmemory::MfReductionZ z;
        // CRZ 11 falls on kDay - 1 (2015-05-05) and CRZ 12 on kDay, so the two reductions span two
        // days.
        z.when = {kDay + crz - 12, 22 * 3600 + 15 * 60 + 30};
        z.crz = crz;
        // COO is CRZ times 100, giving 1100 and 1200, the values the SINTEGRA and SPED checks
        // expect.
        z.coo = crz * 100u;
        z.cro = 3;
        z.user = 2;
        z.movementDay = static_cast<uint16_t>(kDay + crz - 12);
        z.grossSale = crz * 1000;
        z.grandTotal = 500000 + crz * 1000;
        z.issDiscount = 'N';
        sink.OnReductionZ(z);
        sink.OnPartialTotal({crz, "01T1800", crz * 1000});
        sink.OnNonFiscalTotal({crz, "SUPRIMENTO", 700, 1});
        sink.OnPaymentTotal({crz, "DINHEIRO", crz * 1000});
    }
    // These bounds become header field 116-143: CRZ 000011 to 000012, then days 20150505 to
    // 20150506.
    sink.OnPeriodBounds({kDay - 1, kDay, 1100, 1200, 11, 12});
}

TEST(FiscalMemoryRecordSink, TheMemoryBecomesTheHeaderAndReductionRecords) {
    testsupport::TempDir dir;
    const std::string base = dir.File("run");
    ReportOutputMux mux(2);
    mux.SetCotepeMode(3);
    mux.SetPafEnabled(true);
    mux.SetCtpSkipFillers(true);
    mux.SetSintegraSpedMask(0x0101);
    ASSERT_EQ(mux.Open(base, dir.Path()), 0);
    FiscalMemoryRecordSink sink(mux, "TDM");
    FeedMemory(sink);
    ASSERT_EQ(mux.Close(base, "", ""), 0);

    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    EXPECT_EQ(Field(ctp.at(0), 4, 23), "BE091234567890123456");
    EXPECT_EQ(Field(ctp.at(0), 24, 24), " ") << "a blank additional memory is no letter";
    EXPECT_EQ(Field(ctp.at(0), 32, 36), "MARCA");
    // The version is blank-filled to ten characters, then followed by day 4200 and 10:11:12, the
    // time fed above.
    EXPECT_EQ(Field(ctp.at(0), 72, 95), "01.02.03  20110702101112");
    EXPECT_EQ(Field(ctp.at(0), 99, 115), "12345678000190TDM");
    EXPECT_EQ(Field(ctp.at(0), 116, 143), "0000110000122015050520150506");
    const std::string e02 = ctp.at(1);
    EXPECT_EQ(Field(e02, 233, 272),
              std::string("20110324") + "080000" + "000003" + "000000000000500000" + "02");
    const auto e12 = RecordsOfType(ctp, "E12");
    ASSERT_EQ(e12.size(), 2u);
    // The record for CRZ 12 holds user 02, the CRZ, COO 1200, CRO 3, the movement and Z dates,
    // 22:15:30, gross 12 * 1000 and the discount flag N.
    EXPECT_EQ(Field(e12[1], 45, 101), "02000012001200000003201505062015050622153000000000012000N");
    EXPECT_EQ(RecordsOfType(ctp, "E13").size(), 2u);
    // The first E13 belongs to CRZ 11: user 02, CRZ 000011, label 01T1800 and 11 * 1000
    // zero-filled to thirteen digits.
    EXPECT_EQ(Field(RecordsOfType(ctp, "E13")[0], 45, 72), "0200001101T18000000000011000");
    EXPECT_EQ(RecordsOfType(ctp, "E17").size(), 2u);
    EXPECT_EQ(RecordsOfType(ctp, "E18").size(), 2u);

    const auto paf = ReadRecords(ReportOutputMux::PafName(base));
    EXPECT_EQ(RecordsOfType(paf, "R02").size(), 2u);
    EXPECT_EQ(RecordsOfType(paf, "R03").size(), 2u);
    EXPECT_EQ(Field(paf.at(0), 113, 126), "111222333444  ");

    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    const auto m = RecordsOfType(sin, "60M");
    ASSERT_EQ(m.size(), 2u);
    // For CRZ 12 the first COO is 1101, one past the previous reduction's 1100, followed by 1200
    // and CRZ 12.
    EXPECT_EQ(Field(m[1], 37, 54), "001101001200000012") << "the day starts after the last Z";

    const auto sped = ReadRecords(ReportOutputMux::SpedName(base));
    // For CRZ 11, grand total 500000 + 11000 is written as 5110,00 and gross 11000 as 110,00, with
    // the date in day-month-year order.
    EXPECT_EQ(sped.at(1), "|C405|05052015|3|11|1100|5110,00|110,00|");
}

TEST(FiscalMemoryRecordSink, ABuilderThatCannotReadItsFilesFailsTheRun) {
    testsupport::TempDir dir;
    const std::string base = dir.File("run");
    ReportOutputMux mux(2);
    mux.SetCotepeMode(1);
    ASSERT_EQ(mux.Open(base, dir.Path()), 0);
    FiscalMemoryRecordSink sink(mux, "MF");
    FeedMemory(sink);
    // The failure is reported only after every record was fed, yet it still makes Close give 1 and
    // remove every output.
    sink.OnFailure("mf03.tmp is cut short");
    EXPECT_EQ(mux.Close(base, "", ""), 1);
    EXPECT_TRUE(platform::FolderEntries(dir.Path()).empty());
}

}  // namespace
}  // namespace taxfiles
