// The detail tape the emulator writes, read by the library: after the emulator has played business
// days, its detail-tape stream behind a stream header decodes whole, and the figures agree with
// each other: each coupon's items, adjustments and cancellations make its total, its payments less
// the change pay it, and the grand total of each reduction grows by its day's gross sale.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "detailtape/mfd_image_decoder_gen34.h"
#include "support/emulator_days.h"
#include "support/temp_dir.h"
#include "tape_image_fixture.h"

namespace {

// Sums gathered for one coupon. Discounts ('D') are stored negative and increases positive, so the
// total equation later is a plain sum.
struct CouponSums {
    int64_t items = 0, itemAdjustments = 0, cancelled = 0, subtotal = 0, payments = 0, change = 0;
    int64_t total = 0, gross = 0;
    bool hasTotal = false, cancelledWhole = false;
};

// Collects per-COO sums, each document's reduction counter, the COOs in arrival order and the
// figures of each reduction Z.
struct Checker : detailtape::DocumentSink {
    std::map<uint32_t, CouponSums> coupons;
    std::map<uint32_t, uint16_t> crzOf;
    std::vector<detailtape::ReductionFigures> reductions;
    std::vector<uint32_t> coos;
    std::vector<std::string> failures;
    size_t lines = 0;

    void OnDocumentStart(const detailtape::DocumentHead& d) override {
        // crzOf ties each document to its reduction counter, which is later used to group coupon
        // totals by day.
        coos.push_back(d.coo);
        crzOf[d.coo] = d.crz;
    }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        coupons[d.coo].items += i.total;
    }
    void OnItemCancellation(const detailtape::DocumentHead& d,
                            const detailtape::ItemCancellation& c) override {
        coupons[d.coo].cancelled += c.amount;
    }
    void OnItemAdjustment(const detailtape::DocumentHead& d,
                          const detailtape::ItemAdjustment& a) override {
        // Kind 'D' subtracts; any other kind adds.
        coupons[d.coo].itemAdjustments += a.kind == 'D' ? -a.amount : a.amount;
    }
    void OnSubtotalAdjustment(const detailtape::DocumentHead& d,
                              const detailtape::SubtotalAdjustment& a) override {
        coupons[d.coo].subtotal += a.kind == 'D' ? -a.amount : a.amount;
    }
    void OnPayment(const detailtape::DocumentHead& d, const detailtape::Payment& p) override {
        coupons[d.coo].payments += p.amount;
    }
    void OnChange(const detailtape::DocumentHead& d, int64_t amount) override {
        coupons[d.coo].change += amount;
    }
    void OnTotal(const detailtape::DocumentHead& d, const detailtape::DocumentTotal& t) override {
        auto& c = coupons[d.coo];
        // hasTotal marks coupons that reached a total record; only those are checked below.
        c.total = t.total, c.gross = t.gross, c.hasTotal = true;
    }
    void OnCancellation(const detailtape::DocumentHead& d,
                        const detailtape::Cancellation& c) override {
        // Only a cancellation inside a fiscal coupon marks it cancelled whole, which exempts it
        // from the payment check.
        if (d.type == detailtape::kFiscalCoupon) coupons[d.coo].cancelledWhole = true;
    }
    void OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) override {
        ++lines;
        // A printed line over 56 characters is recorded as a failure.
        if (line.size() > 56) failures.push_back("line over 56");
    }
    void OnReductionFigures(const detailtape::DocumentHead& d,
                            const detailtape::ReductionFigures& f) override {
        // Figures of other document types are dropped.
        if (d.type == detailtape::kReductionZ) reductions.push_back(f);
    }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

TEST(MfdEmulatorTape, TheEmulatorsDetailTapeDecodesAndAddsUp) {
    const std::string emulator = testsupport::EmulatorPath();
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    testsupport::TempDir dir("tavro-tape-emulator");
    // The emulator plays its business days into dir, and the test then reads printer.state.mfd
    // from there.
    ASSERT_TRUE(testsupport::PlayDays(emulator, dir));
    std::ifstream in(dir.File("printer.state.mfd"), std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    // The tape must hold more than 98,304 bytes, so the dump below spans many blocks.
    ASSERT_GT(stream.str().size(), 96u * 1024);

    // The memory as a whole-memory dump of firmware 300 would hand it out.
    const std::string image = dir.File("tape.bin");
    // A generation-3 stream header goes in front, and the whole is cut into numbered 4,224-byte
    // blocks, one of the dump forms the decoder reads.
    std::ofstream(image, std::ios::binary)
        << tapefixture::Dump(tapefixture::StreamHeader(3) + stream.str(), 4224, true);
    Checker sink;
    ASSERT_EQ(detailtape::MfdImageDecoderGen3(sink).Decode(image, 1), 0)
        << (sink.failures.empty() ? "" : sink.failures[0]);
    EXPECT_TRUE(sink.failures.empty());
    EXPECT_GT(sink.lines, 0u);

    // Strictly increasing COOs mean no document was delivered twice or out of order across block
    // joins.
    for (size_t i = 1; i < sink.coos.size(); ++i) EXPECT_GT(sink.coos[i], sink.coos[i - 1]);
    size_t withTotal = 0;
    for (const auto& [coo, c] : sink.coupons) {
        if (!c.hasTotal) continue;
        ++withTotal;
        // Gross is what the items sold before any adjustment or cancellation.
        EXPECT_EQ(c.gross, c.items) << coo;
        // Example: items 800, an item discount of 50, an item cancellation of 100 and a subtotal
        // increase of 10 give 800 - 50 - 100 + 10 = 660.
        EXPECT_EQ(c.total, c.items + c.itemAdjustments - c.cancelled + c.subtotal) << coo;
        if (!c.cancelledWhole) {
            // A coupon cancelled whole is exempt. Otherwise, paying 1000 with 340 change leaves
            // the 660 total.
            EXPECT_EQ(c.payments - c.change, c.total) << coo;
        }
    }
    EXPECT_GT(withTotal, 0u);
    // Each reduction's gross sale is what the day's coupons sold.
    std::map<uint16_t, int64_t> grossOf;
    // Totals are summed per reduction counter; a coupon with no total record adds zero.
    for (const auto& [coo, c] : sink.coupons) grossOf[sink.crzOf[coo]] += c.total;
    for (const auto& z : sink.reductions) EXPECT_EQ(grossOf[z.crz], z.grossSale) << z.crz;
    ASSERT_FALSE(sink.reductions.empty());
    for (size_t i = 1; i < sink.reductions.size(); ++i) {
        // Counters follow each other without gaps. The grand total grows by each day's gross sale:
        // 500000 becomes 508860 after a day of 8860.
        EXPECT_EQ(sink.reductions[i].crz, sink.reductions[i - 1].crz + 1);
        EXPECT_EQ(sink.reductions[i].grandTotal,
                  sink.reductions[i - 1].grandTotal + sink.reductions[i].grossSale);
    }
}

}  // namespace
