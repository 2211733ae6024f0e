// The generation-1/2 path end to end: the emulator writes a saved journal of business days, the
// journal rebuilds a range of it as the detail-tape stream, and the decoder reads that stream
// back: every document whole, each coupon's items making its total and each reduction's day
// total the sum of the day's coupons.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "detailtape/mfd_image_decoder.h"
#include "journal/ej_interface_12.h"
#include "platform/clock.h"
#include "support/emulator_days.h"
#include "support/temp_dir.h"
#include "unit/journal/stream_parser.h"

namespace {

// Accumulates, per coupon number, the sum of its item totals and its printed total. It also pairs
// each reduction Z's gross sale with the sum of totals seen since the previous Z, so the test can
// check both equalities after decoding.
struct Sums : detailtape::DocumentSink {
    std::map<uint32_t, int64_t> itemsOf, totalOf;
    std::vector<std::pair<int64_t, int64_t>> reductions;  // day total, coupons of the day
    // Running sum of every document total since the last reduction Z. OnReductionFigures records
    // it and resets it to zero, so each pair covers one day only.
    int64_t dayCoupons = 0;
    std::vector<uint16_t> types;
    size_t lines = 0;
    std::vector<std::string> failures;

    void OnDocumentStart(const detailtape::DocumentHead& d) override { types.push_back(d.type); }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        // Items add up under the coupon's COO. A coupon with items of 250 and 750 ends at 1000
        // here, to be compared with its total record.
        itemsOf[d.coo] += i.total;
    }
    void OnTotal(const detailtape::DocumentHead& d, const detailtape::DocumentTotal& t) override {
        // A later total for the same COO replaces the earlier one here, while dayCoupons still
        // adds every total it sees.
        totalOf[d.coo] = t.total;
        dayCoupons += t.total;
    }
    void OnReductionFigures(const detailtape::DocumentHead& d,
                            const detailtape::ReductionFigures& f) override {
        // Figures from documents other than a reduction Z neither add a pair nor reset the running
        // sum.
        if (d.type != detailtape::kReductionZ) return;
        // Example: a day whose coupons total 300, 500 and 200 records (grossSale, 1000) and starts
        // the next day at zero.
        reductions.emplace_back(f.grossSale, dayCoupons);
        dayCoupons = 0;
    }
    void OnPrintedLine(const detailtape::DocumentHead&, std::string_view) override { ++lines; }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

TEST(MfdEmulatorJournal, ARebuiltRangeOfTheEmulatorsJournalDecodesAndAddsUp) {
    const std::string emulator = testsupport::EmulatorPath();
    // Without a built emulator the test is skipped rather than failed.
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    testsupport::TempDir dir("tavro-mfd12-emulator");
    // A fake clock fixed at one local time is installed for the test's scope, so every run sees
    // the same moment.
    platform::FakeClock clock;
    clock.now = platform::LocalTime{2026, 6, 1, 12, 0, 0, 0, 1};
    platform::ScopedClock scoped(clock);
    const std::string dump = dir.File("journal.bin");
    // Paths are single-quoted for the shell so spaces in the temporary directory survive, and the
    // emulator's console output goes to out.txt; how many days, coupons and items it plays comes
    // from the command line.
    const std::string command =
        "'" + emulator + "' journal-dump --out '" + dump +
        "' --date 05012026 --days 3 --coupons 5 --items 3 --long-items 40 > '" +
        dir.File("out.txt") + "'";
    // std::system returns 0 only when the shell ran the emulator and it exited with status 0.
    ASSERT_EQ(std::system(command.c_str()), 0);

    // The dump is opened and generation 2 chosen before any query; the journal number must then
    // read as 1.
    journal::EJInterface_12 ej;
    ej.OpenGen2Dump(dump);
    ej.SelectGeneration(2);
    ASSERT_EQ(ej.ReadJournalNumber(), 1) << ej.LastError();
    // The range asks for keys 1 to 999999 by number in journal 1. firstPage set to 1 marks the
    // opening query of the reading.
    journal::EJRangeRequest r;
    r.first = 1;
    r.last = 999999;
    r.journal = 1;
    r.keyKind = journal::kKeyNumbers;
    r.newPage = 1;
    r.firstPage = 1;
    std::vector<std::vector<uint8_t>> pages;
    // Each reply's page is kept, including the one whose status is 0, which ends the loop. The
    // 100000 bound stops a reading that never reports status 0 from running forever.
    for (int i = 0; i < 100000; ++i) {
        journal::EJPageReply reply;
        ASSERT_EQ(ej.QueryRange(r, reply), 0) << ej.LastError();
        pages.emplace_back(reply.page, reply.page + reply.length);
        if (reply.status == 0) break;
        // Later queries continue the same reading instead of opening it again.
        r.firstPage = 0;
    }
    // The decoder takes a file path, so the joined pages are written to mfd12.bin.
    const std::vector<uint8_t> stream = journal::testing::JoinPages(pages);
    const std::string image = dir.File("mfd12.bin");
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.data()),
               static_cast<std::streamsize>(stream.size()));

    Sums sums;
    // The second argument 1 keys documents by COO. On failure the first reported reason is
    // printed.
    ASSERT_EQ(detailtape::MfdImageDecoder(sums).Decode(image, 1), 0)
        << (sums.failures.empty() ? "" : sums.failures[0]);
    EXPECT_GT(sums.lines, 0u);
    // At least 15 totals: three days of five coupons, with room for other documents that carry a
    // total.
    ASSERT_GE(sums.totalOf.size(), 15u) << "three days of five coupons";
    // itemsOf[coo] reads as 0 for a coupon with a total but no items, so such a coupon passes only
    // if its total is 0.
    for (const auto& [coo, total] : sums.totalOf) EXPECT_EQ(sums.itemsOf[coo], total) << coo;
    ASSERT_EQ(sums.reductions.size(), 3u);
    for (const auto& [dayTotal, coupons] : sums.reductions) {
        // Each day's gross sale must equal the totals of the coupons before its reduction, and
        // every day must have sold something.
        EXPECT_EQ(dayTotal, coupons);
        EXPECT_GT(coupons, 0);
    }
}

}  // namespace
