// One business day through the multiplexer with every output on, as the sales journal hands it
// over: the five files appear under their names, and the totals agree within and across them.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/fixed_width_record.h"
#include "taxfiles/report_output_mux.h"
#include "unit/taxfiles/sample_records.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;

constexpr int kDay = 5604;  // 2015-05-06
// The day's one reduction counter, used by SetRange and by the period bounds.
constexpr int64_t kCrz = 12;

// One coupon: its COO and the totals of its items, in order.
struct DayCoupon {
    int64_t coo;
    std::vector<int64_t> itemTotals;
};

// The coupon totals are 3500, 799, 3300 and 12345: seven items summing to a gross sale of 19944.
const std::vector<DayCoupon> kCoupons = {
    {101, {1000, 2500}}, {102, {799}}, {103, {150, 150, 3000}}, {104, {12345}}};

int64_t Sum(const std::vector<int64_t>& values) {
    int64_t sum = 0;
    for (int64_t v : values) sum += v;
    return sum;
}

// The day's gross sale is the sum of every item of every coupon, 19944 for kCoupons.
int64_t GrossSale() {
    int64_t gross = 0;
    for (const auto& c : kCoupons) gross += Sum(c.itemTotals);
    return gross;
}

// Feeds the day in this order. The SINTEGRA reduction comes first. Then, for each coupon, come its
// start, its items, its payment and the flushes. After that come the closing document, the
// reduction, the period bounds and the identifications, and last the SINTEGRA day summary and
// items.
void FeedDay(ReportOutputMux& mux) {
    const RecordKey key{kDay, kCrz};
    const EcfIdentity id = testing::SampleIdentity();
    // The SINTEGRA reduction carries the same gross sale, 19944, that the SINTEGRA item totals
    // must add up to.
    mux.OnSinReductionZ({kDay, 100, 105, kCrz, 2, GrossSale(), 5000000});
    for (const auto& c : kCoupons) {
        CouponValues coupon = testing::SampleCoupon();
        coupon.coo = c.coo;
        // The counters run 1 to 4 for COO 101 to 104.
        coupon.counter = c.coo - 100;
        coupon.subtotal = coupon.netTotal = Sum(c.itemTotals);
        // With no discount or increase, each coupon's net total equals its item sum exactly, which
        // the E14 check relies on.
        coupon.discount = coupon.increase = coupon.cancelledIncrease = 0;
        mux.OnCtpCouponStart(key, id, coupon);
        mux.OnPafCouponStart(key, id, coupon);
        // Each coupon is flushed as soon as it starts, before its items are fed; its items are
        // flushed only after its payment.
        mux.FlushCtpCoupon();
        mux.FlushPafCoupon();
        int number = 0;
        for (int64_t total : c.itemTotals) {
            CouponItemValues item = testing::SampleItem(++number);
            item.coo = c.coo;
            item.ccf = coupon.counter;
            item.total = total;
            item.status = 'N';
            item.discount = item.increase = 0;
            mux.OnCtpCouponItem(key, id, item);
            mux.OnPafCouponItem(key, id, item);
            SintegraItem sin;
            sin.dayNumber = kDay;
            sin.coo = c.coo;
            sin.crz = kCrz;
            sin.position = number;
            sin.code = item.code;
            sin.quantity = 1000;
            sin.total = total;
            sin.taxLabel = "1800";
            // Integer division truncates: for 799 it gives 1438200 / 10000 = 143.
            sin.taxAmount = total * 1800 / 10000;
            // Every SINTEGRA item must be accepted with a result of 0.
            EXPECT_EQ(mux.OnSinCouponItem(sin), 0);
        }
        PaymentValues payment = testing::SamplePayment();
        payment.coo = c.coo;
        // Paying each coupon's net total makes the E21 amounts sum to the same 19944 as the
        // coupons.
        payment.amount = coupon.netTotal;
        payment.reversed = 'N';
        payment.reversedAmount = 0;
        mux.OnCtpPayment(key, id, payment);
        mux.FlushCtpPayments();
        mux.OnPafPayment(key, id, payment);
        mux.FlushPafPayments();
        mux.FlushCtpCouponItems();
        mux.FlushPafCouponItems();
    }
    OtherDocumentValues z = testing::SampleOtherDocument();
    // COO 105 ends the 100 to 105 range given to the SINTEGRA reduction, and it is also the COO of
    // the full reduction.
    z.coo = 105;
    mux.OnCtpOtherDocument(key, id, z);
    mux.OnPafOtherDocument(key, id, z);
    // At first the reduction is known only by its CRZ text and date; the full values fed below
    // take its place.
    mux.OnCtpReductionSeen(key, "000012", "20150506");
    mux.OnPafReductionSeen(key, "000012", "20150506");
    ReductionValues full;
    full.userNumber = 1;
    full.crz = kCrz;
    full.coo = 105;
    full.movementDate = "20150506";
    full.grossSale = GrossSale();
    mux.OnCtpReduction(key, id, full);
    // The first and last CRZ are both 12 and the day is kDay, so the header field holds
    // 000012000012 followed by 20150506 twice.
    mux.OnCtpPeriodBounds(kDay, "20150506", kCrz);
    mux.OnCtpEcfIdentification(testing::SampleIdentification("TDM"));
    mux.OnPafEcfIdentification(testing::SampleIdentification("TDM"));
    mux.OnSinDaySummary();
    mux.OnSinDayItems();
}

TEST(FullRun, EveryEnabledOutputAppearsAndTheTotalsAgree) {
    testsupport::TempDir dir;
    // Every output is named from this base plus its own suffix, as the file list below shows.
    const std::string base = dir.File("temp_mfd_ind_docs");
    ReportOutputMux mux(2);
    mux.SetRange(kCrz, kCrz, 1);
    mux.SetCotepeMode(3);
    mux.SetPafEnabled(true);
    mux.SetEspMask(0);
    mux.SetXmlMask(0x8000);
    mux.SetSintegraSpedMask(0x017F);
    mux.SetCtpEcfIdentity(testing::kSerial, 'A', "MODELO ECF IF 7000");
    mux.SetPafEcfIdentity(testing::kSerial, 'A', "MODELO ECF IF 7000");
    ASSERT_EQ(mux.Open(base, dir.Path()), 0);
    // Unlike the COTEPE and PAF identities, the SINTEGRA identity is set after Open.
    mux.SetSinEcfIdentity(testing::kSerial, "7", "12345678000190", "111222333444");
    FeedDay(mux);
    ASSERT_EQ(mux.Close(base, "", ""), 0);

    // Sorting makes the comparison independent of the order in which the folder lists its entries.
    std::vector<std::string> files = platform::FolderEntries(dir.Path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files,
              (std::vector<std::string>{"temp_mfd_ind_docs_.xml", "temp_mfd_ind_docs_CTP.txt",
                                        "temp_mfd_ind_docs_PAF.txt", "temp_mfd_ind_docs_SIN.txt",
                                        "temp_mfd_ind_docs_SPED.txt"}))
        << "every output under its name and no scratch file left";

    // COTEPE: the items add up to their coupon, the coupons to the reduction's gross sale.
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    // Item totals are keyed by the COO text of each E15, so that each coupon can be matched with
    // its items.
    std::map<std::string, int64_t> itemsByCoo;
    for (const auto& e15 : RecordsOfType(ctp, "E15")) {
        itemsByCoo[Field(e15, 47, 52)] += NumberOfDigits(Field(e15, 210, 223));
    }
    int64_t coupons = 0;
    for (const auto& e14 : RecordsOfType(ctp, "E14")) {
        const int64_t net = NumberOfDigits(Field(e14, 109, 122));
        // Each E14 net total must equal the sum of its own items, for example 3300 for COO 103.
        EXPECT_EQ(itemsByCoo[Field(e14, 53, 58)], net) << e14;
        coupons += net;
    }
    int64_t payments = 0;
    for (const auto& e21 : RecordsOfType(ctp, "E21"))
        payments += NumberOfDigits(Field(e21, 80, 92));
    const auto e12 = RecordsOfType(ctp, "E12");
    ASSERT_EQ(e12.size(), 1u) << "the full reduction replaced the one known by its CRZ only";
    // The reduction's gross sale must equal the coupons' 19944.
    EXPECT_EQ(NumberOfDigits(Field(e12[0], 87, 100)), coupons);
    EXPECT_EQ(payments, coupons);
    EXPECT_EQ(Field(ctp[0], 116, 143), "0000120000122015050620150506");

    // PAF-ECF: the same documents.
    const auto paf = ReadRecords(ReportOutputMux::PafName(base));
    int64_t pafCoupons = 0;
    for (const auto& r04 : RecordsOfType(paf, "R04"))
        pafCoupons += NumberOfDigits(Field(r04, 109, 122));
    EXPECT_EQ(pafCoupons, coupons);
    // Both files list the same seven items.
    EXPECT_EQ(RecordsOfType(paf, "R05").size(), RecordsOfType(ctp, "E15").size());

    // SINTEGRA: the items add up to the day's gross sale.
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    int64_t sinItems = 0;
    // Sums every 60I item total to compare it with the day's 60M total.
    for (const auto& r : RecordsOfType(sin, "60I")) sinItems += NumberOfDigits(Field(r, 70, 82));
    EXPECT_EQ(sinItems, NumberOfDigits(Field(RecordsOfType(sin, "60M").at(0), 58, 73)));

    // SPED: the documents add up to the reduction's gross sale.
    std::string sped;
    ASSERT_TRUE(platform::ReadWholeFile(ReportOutputMux::SpedName(base), sped));
    int64_t spedDocs = 0;
    std::size_t at = 0;
    // Finds each C460 document line. After the 12-character prefix it skips two fields and takes
    // the third, which is the value summed.
    while ((at = sped.find("|C460|2D|00|", at)) != std::string::npos) {
        const std::size_t valueStart = sped.find('|', sped.find('|', at + 12) + 1) + 1;
        spedDocs +=
            NumberOfDigits(sped.substr(valueStart, sped.find('|', valueStart) - valueStart));
        // Restarting at the value moves the search past this match, so each line is counted once.
        at = valueStart;
    }
    EXPECT_EQ(spedDocs, coupons);

    // XML: every coupon.
    std::string xml;
    ASSERT_TRUE(platform::ReadWholeFile(ReportOutputMux::XmlName(base), xml));
    std::size_t cupons = 0;
    // ++p steps past the match just found, so the next search cannot find the same "<Cupom "
    // again.
    for (std::size_t p = 0; (p = xml.find("<Cupom ", p)) != std::string::npos; ++p) ++cupons;
    // There is one XML coupon element for each of the four coupons.
    EXPECT_EQ(cupons, kCoupons.size());
}

TEST(FullRun, AFailedRunLeavesNoneOfTheOutputs) {
    testsupport::TempDir dir;
    const std::string base = dir.File("run");
    ReportOutputMux mux(3);
    mux.SetCotepeMode(3);
    mux.SetPafEnabled(true);
    mux.SetXmlMask(0x8000);
    mux.SetSintegraSpedMask(0x017F);
    ASSERT_EQ(mux.Open(base, dir.Path()), 0);
    FeedDay(mux);
    // Marking the run failed after a complete feed is enough for Close to give 1 and remove every
    // output.
    mux.MarkRunFailed();
    EXPECT_EQ(mux.Close(base, "", ""), 1);
    EXPECT_TRUE(platform::FolderEntries(dir.Path()).empty());
}

TEST(FullRun, DestroyingAnUnclosedMultiplexerLeavesNothing) {
    testsupport::TempDir dir;
    {
        ReportOutputMux mux(2);
        mux.SetCotepeMode(3);
        mux.SetPafEnabled(true);
        mux.SetXmlMask(0x8000);
        mux.SetSintegraSpedMask(0x017F);
        ASSERT_EQ(mux.Open(dir.File("run"), dir.Path()), 0);
        FeedDay(mux);
    }
    EXPECT_TRUE(platform::FolderEntries(dir.Path()).empty());
}

}  // namespace
}  // namespace taxfiles
