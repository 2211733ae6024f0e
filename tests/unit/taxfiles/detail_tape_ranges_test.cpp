// The detail-tape record sink on small images made byte by byte: a range keeps the mirror and
// SINTEGRA to its own documents as it keeps the other files, and a coupon cancelled after it
// closed (by the next document, which names it) is reported cancelled in every file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/tax_file_runs.h"
#include "support/temp_dir.h"
#include "taxfiles/tax_dates.h"
#include "unit/detailtape/tape_image_fixture.h"

namespace taxfiles {
namespace {

namespace taxruns = testsupport::taxruns;
using taxruns::FilterRange;
using taxruns::RangeRun;
using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;

// The first day's number; the second day is kDay + 1, and both day cases compare dates through
// DateTextFromDayNumber rather than a fixed text.
constexpr uint16_t kDay = 9564;

// A coupon of one item whose amount is also both figures of its total body and its single payment,
// so items, total and payment agree; ccf is the coupon counter, set apart from the COO.
tapefixture::Document Coupon(uint32_t coo, uint16_t day, uint16_t crz, uint32_t ccf,
                             int64_t amount) {
    tapefixture::Document d;
    d.type = detailtape::kFiscalCoupon;
    d.coo = coo, d.day = d.endDay = day, d.crz = crz, d.counter = ccf;
    d.Line("CUPOM FISCAL");
    d.Add(0x0101, tapefixture::ItemBody(1, "CAFE", 1000, amount, "01T1800", amount));
    d.Add(0x0130, tapefixture::AmountBody(amount) + tapefixture::AmountBody(amount));
    // The payment body, in this order: the method name padded to 15, the amount, the 'N' flag and
    // a zero value.
    std::string payment;
    tapefixture::Text(payment, "Dinheiro", 15);
    tapefixture::I64(payment, amount);
    payment += 'N';
    tapefixture::I64(payment, 0);
    d.Add(0x0120, payment);
    return d;
}

// A cancellation numbered coo whose body names the COO it cancels; TwoDays uses document 3 naming
// coupon 2, the coupon just before it.
tapefixture::Document CancellationOf(uint32_t coo, uint32_t cancelled, uint16_t day, uint16_t crz) {
    tapefixture::Document d;
    d.type = detailtape::kCouponCancellation;
    d.coo = coo, d.day = d.endDay = day, d.crz = crz;
    d.Line("CANCELAMENTO DE CUPOM FISCAL");
    std::string body;
    tapefixture::U32(body, cancelled);
    tapefixture::I64(body, 0);
    d.Add(0x0140, body);
    return d;
}

// A reading X or reduction Z carrying its CRZ and the gross twice; the type also picks the heading
// line. On the first day the gross 1250 is coupons 1 and 2, 1000 + 250.
tapefixture::Document Report(uint16_t type, uint32_t coo, uint16_t day, uint16_t crz,
                             int64_t gross) {
    tapefixture::Document d;
    d.type = type;
    d.coo = coo, d.day = d.endDay = day, d.crz = crz;
    d.Line(type == detailtape::kReductionZ ? "REDUCAO Z" : "LEITURA X");
    std::string figures;
    tapefixture::U16(figures, crz);
    tapefixture::I64(figures, gross);
    tapefixture::I64(figures, gross);
    d.Add(0x0180, figures);
    return d;
}

// Two days: coupons 1 and 2 (2 cancelled by 3), a reading X 4 and the reduction 5 (CRZ 1); then
// coupon 6 and the reduction 7 (CRZ 2).
std::vector<tapefixture::Document> TwoDays() {
    // The COOs run 1 to 7 without a gap, and the CRZ goes from 1 to 2 at coupon 6, so COO, CRZ and
    // day ranges each cut the same image differently.
    return {Coupon(1, kDay, 1, 1, 1000),
            Coupon(2, kDay, 1, 2, 250),
            CancellationOf(3, 2, kDay, 1),
            Report(detailtape::kReadingX, 4, kDay, 1, 1250),
            Report(detailtape::kReductionZ, 5, kDay, 1, 1250),
            Coupon(6, kDay + 1, 2, 3, 700),
            Report(detailtape::kReductionZ, 7, kDay + 1, 2, 700)};
}

// The counters give each image and each run its own file name in the one temporary directory, so
// the cases of a loop never overwrite each other's output.
class TapeRuns : public ::testing::Test {
protected:
    // The image of the documents as a whole-memory dump of firmware 300.
    std::string Image(const std::vector<tapefixture::Document>& documents) {
        // The header and the documents are encoded with layout 3, the same layout Run passes to
        // the decoder.
        std::string stream = tapefixture::StreamHeader(3);
        for (const auto& d : documents) stream += tapefixture::Encode(d, 3);
        const std::string path = dir_.File("tape" + std::to_string(++images_) + ".bin");
        std::ofstream(path, std::ios::binary) << tapefixture::Dump(stream, 4224, true);
        return path;
    }

    // Decodes into every output under the range; the base name of the files.
    std::string Run(const std::string& image, const RangeRun& run) {
        // Each run gets a fresh work directory; the base returned is what the ReportOutputMux name
        // functions turn into each output's path.
        const std::string work = dir_.File("run" + std::to_string(++runs_));
        std::filesystem::create_directories(work);
        const std::string base = work + "/run";
        const taxruns::Decoded decoded = taxruns::DecodeWithEveryOutput(image, 3, run, base, work);
        // EXPECT rather than ASSERT, so a failed decode still returns the base and the caller's
        // own checks fail on the files too.
        EXPECT_EQ(decoded.decoded, 0) << decoded.why;
        EXPECT_EQ(decoded.closed, 0);
        return base;
    }

    testsupport::TempDir dir_{"tavro-tape-runs"};
    int images_ = 0, runs_ = 0;
};

// In the kNumbers cases the last argument 1 reads the bounds as COOs and 0 as CRZs: "CRZ 2" keeps
// coupon 6 and reduction 7, while "COO 2 to 4" keeps coupon 2, cancellation 3 and reading 4.
TEST_F(TapeRuns, TheMirrorHoldsTheDocumentsOfTheRangeOnly) {
    const std::string image = Image(TwoDays());
    const struct {
        RangeRun run;
        std::set<int64_t> coos;
    } cases[] = {
        {FilterRange("everything", RangeFilter::kEverything, 0, 0, 1), {1, 2, 3, 4, 5, 6, 7}},
        {FilterRange("COO 2 to 4", RangeFilter::kNumbers, 2, 4, 1), {2, 3, 4}},
        {FilterRange("CRZ 2", RangeFilter::kNumbers, 2, 2, 0), {6, 7}},
        {FilterRange("the first day", RangeFilter::kDays, kDay, kDay, 1), {1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.name);
        const std::string base = Run(image, c.run);
        EXPECT_EQ(taxruns::MirrorCoos(ReportOutputMux::MirrorName(base)), c.coos);
    }
}

TEST_F(TapeRuns, SintegraUnderACooRangeKeepsTheRangesCouponsNotTheReductionsNumberedInIt) {
    // COO 1 to 2 holds no reduction, though CRZ 1 and 2 are numbers inside it.
    const std::string base =
        Run(Image(TwoDays()), FilterRange("COO 1 to 2", RangeFilter::kNumbers, 1, 2, 1));
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    // Columns 34 to 39 of a 60I hold its coupon's COO; only coupons 1 and 2 fall in the range.
    EXPECT_EQ(taxruns::NumbersAt(RecordsOfType(sin, "60I"), 34, 39), (std::set<int64_t>{1, 2}));
    // With no reduction inside COO 1 to 2 there is no 60M, and the SPED file carries no C405.
    EXPECT_TRUE(RecordsOfType(sin, "60M").empty());
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base)))
        EXPECT_NE(line.rfind("|C405|", 0), 0u) << line;

    // Keyed by CRZ, the same numbers are the two days.
    const std::string byCrz =
        Run(Image(TwoDays()), FilterRange("CRZ 1 to 2", RangeFilter::kNumbers, 1, 2, 0));
    // Columns 49 to 54 of a 60M hold its CRZ; bounds 1 to 2 read as CRZs take in both reductions.
    const auto days = RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(byCrz)), "60M");
    EXPECT_EQ(taxruns::NumbersAt(days, 49, 54), (std::set<int64_t>{1, 2}));
}

// E01 counts the period in reductions and days, whichever number the run is keyed by.
TEST_F(TapeRuns, TheCotepePeriodIsInReductionsAndDaysWhateverTheRangesKey) {
    const std::string image = Image(TwoDays());
    const struct {
        RangeRun run;
        int64_t firstCrz, lastCrz;
        int firstDay, lastDay;
    } cases[] = {
        {FilterRange("COO 2 to 6", RangeFilter::kNumbers, 2, 6, 1), 1, 2, kDay, kDay + 1},
        {FilterRange("COO 6 to 7", RangeFilter::kNumbers, 6, 7, 1), 2, 2, kDay + 1, kDay + 1},
        {FilterRange("CRZ 1", RangeFilter::kNumbers, 1, 1, 0), 1, 1, kDay, kDay},
    };
    // "COO 2 to 6" ends before reduction 7, yet its period still runs from CRZ 1 on kDay to CRZ 2
    // on kDay + 1, because coupon 6 belongs to the second reduction's day.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.run.name);
        const auto ctp = ReadRecords(ReportOutputMux::CotepeName(Run(image, c.run)));
        ASSERT_FALSE(ctp.empty());
        const std::string& e01 = ctp[0];
        // In E01, columns 116 to 127 hold the first and last CRZ and columns 128 to 143 the first
        // and last date.
        EXPECT_EQ(taxruns::Number(e01, 116, 121), c.firstCrz) << e01;
        EXPECT_EQ(taxruns::Number(e01, 122, 127), c.lastCrz) << e01;
        EXPECT_EQ(Field(e01, 128, 135), DateTextFromDayNumber(c.firstDay)) << e01;
        EXPECT_EQ(Field(e01, 136, 143), DateTextFromDayNumber(c.lastDay)) << e01;
    }
}

TEST_F(TapeRuns, ACouponCancelledAfterItClosedIsReportedCancelledInEveryFile) {
    std::vector<tapefixture::Document> otherCancelled = TwoDays();
    otherCancelled[2] = CancellationOf(3, 1, kDay, 1);  // names a coupon that is not the last
    std::vector<tapefixture::Document> endsOnACoupon = TwoDays();
    // Keeps only coupons 1 and 2, so no later document can name either of them.
    endsOnACoupon.resize(2);
    const struct {
        const char* name;
        std::vector<tapefixture::Document> documents;
        std::set<int64_t> coupons;
        std::set<int64_t> cancelled;
    } cases[] = {
        {"the last coupon cancelled", TwoDays(), {1, 2, 6}, {2}},
        {"a cancellation naming another coupon", otherCancelled, {1, 2, 6}, {}},
        {"the image ends on a coupon", endsOnACoupon, {1, 2}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default RangeRun is expected to keep all three coupons, as the coupons sets show.
        const std::string base = Run(Image(c.documents), RangeRun{});
        // Maps a COO to each file's spelling of cancelled or standing: S or N in E14 and R04, CANC
        // or the 1800 label in 60I, 02 or 00 in C460.
        auto flag = [&](int64_t coo, const char* yes = "S", const char* no = "N") {
            return c.cancelled.count(coo) ? yes : no;
        };
        const auto e14 = RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(base)), "E14");
        // Coupon 2 is listed in every case, cancelled or not; only its flag changes.
        EXPECT_EQ(taxruns::NumbersAt(e14, 53, 58), c.coupons);
        for (const std::string& r : e14)
            EXPECT_EQ(Field(r, 123, 123), flag(taxruns::Number(r, 53, 58))) << r;
        for (const std::string& r :
             RecordsOfType(ReadRecords(ReportOutputMux::PafName(base)), "R04"))
            EXPECT_EQ(Field(r, 123, 123), flag(taxruns::Number(r, 53, 58))) << r;
        for (const std::string& r :
             RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60I"))
            EXPECT_EQ(Field(r, 95, 98), flag(taxruns::Number(r, 34, 39), "CANC", "1800")) << r;
        for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
            const auto f = taxruns::SpedFields(line);
            if (f.at(0) == "C460") {
                // In C460, field 2 holds the status and field 3 the COO.
                EXPECT_EQ(f.at(2), flag(std::atoll(f.at(3).c_str()), "02", "00")) << line;
            }
        }
        const std::string xml = testing::FileContent(ReportOutputMux::XmlName(base));
        const auto coos = taxruns::XmlAttributes(xml, "Cupom", "coo");
        const auto flags = taxruns::XmlAttributes(xml, "Cupom", "cancelado");
        // Asserted first, so indexing flags by the position of each COO stays in range.
        ASSERT_EQ(coos.size(), flags.size());
        for (size_t i = 0; i < coos.size(); ++i)
            EXPECT_EQ(flags[i], flag(std::atoll(coos[i].c_str()))) << coos[i];
    }
}

}  // namespace
}  // namespace taxfiles
