/*
 * Tests ReportOutputMux, which takes the sales journal's events and routes them to its outputs:
 * the COTEPE and PAF-ECF files, an XML export, SPED, SINTEGRA and a mirror sink. Each output is
 * named from one base by a static name function and stays off until its setter enables it. Setters
 * come before Open; OnCtp and OnPaf events pend documents, Flush calls emit them, and Close(base,
 * first, last) returns 0 or 1. The tests check the range filter, the COTEPE modes, identities at
 * flush time, whole coupon blocks against calls one by one, and failed runs.
 */
#include "taxfiles/report_output_mux.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "unit/taxfiles/sample_records.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;
using testing::TypesOf;

class MuxTest : public ::testing::Test {
protected:
    // The names of all outputs are derived from this one base.
    std::string Base() const { return dir.File("run"); }
    std::vector<std::string> Cotepe() const {
        return ReadRecords(ReportOutputMux::CotepeName(Base()));
    }
    std::vector<std::string> Paf() const { return ReadRecords(ReportOutputMux::PafName(Base())); }
    // Feeds one day as the sales journal does: coupon, item, payment, other document, reduction.
    static void FeedDocuments(ReportOutputMux& mux, const RecordKey& key) {
        const EcfIdentity id = testing::SampleIdentity();
        mux.OnCtpCouponStart(key, id, testing::SampleCoupon());
        mux.OnPafCouponStart(key, id, testing::SampleCoupon());
        // Each file's coupon is flushed before the items are posted, as in the journal's order.
        mux.FlushCtpCoupon();
        mux.FlushPafCoupon();
        mux.OnCtpCouponItem(key, id, testing::SampleItem());
        mux.OnPafCouponItem(key, id, testing::SampleItem());
        mux.OnCtpPayment(key, id, testing::SamplePayment());
        mux.FlushCtpPayments();
        mux.OnPafPayment(key, id, testing::SamplePayment());
        mux.FlushPafPayments();
        mux.OnCtpOtherDocument(key, id, testing::SampleOtherDocument());
        mux.OnPafOtherDocument(key, id, testing::SampleOtherDocument());
        mux.FlushCtpCouponItems();
        mux.FlushPafCouponItems();
        ReductionValues z;  // the fiscal memory of the run holds the reduction the tape meets
        z.crz = 12;
        z.movementDate = "20150506";
        // The fiscal memory notes CRZ 12 before the tape reports reduction "000012", so the
        // reduction seen is one the run holds; the tests expect one E12 and one R02 from it.
        mux.NoteFiscalMemoryReduction(id, z, 0);
        mux.OnCtpReductionSeen(key, "000012", "20150506");
        mux.OnPafReductionSeen(key, "000012", "20150506");
    }

    testsupport::TempDir dir;
};

TEST(ReportOutputMuxConstruction, TheGenerationCodeGivesTheCapacityAndTheFilter) {
    struct Case {
        int code;
        int capacity;
        bool filterOff;
    };
    // Generations 0, 1, 2 and 5 give a capacity of 3000 reductions, generation 3 gives 3500 and
    // generation 4 gives 3650.
    const Case cases[] = {{0, 3000, false}, {1, 3000, false}, {2, 3000, false},
                          {3, 3500, false}, {4, 3650, true},  {5, 3000, false}};
    for (const Case& c : cases) {
        ReportOutputMux mux(c.code);
        EXPECT_EQ(mux.ReductionCapacity(), c.capacity) << c.code;
    }
}

TEST_F(MuxTest, EveryOutputStartsDisabled) {
    // No COTEPE mode and no PAF switch: every event is accepted, Open and Close return 0, and the
    // folder stays empty.
    ReportOutputMux mux(2);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    FeedDocuments(mux, {0, 0});
    EXPECT_EQ(mux.Close(Base(), "", ""), 0);
    EXPECT_TRUE(platform::FolderEntries(dir.Path()).empty());
}

TEST_F(MuxTest, TheCotepeModeDecidesWhichRecordsReachTheFile) {
    struct Case {
        int mode;
        bool documents;                         // E14-E21 from the detail tape
        bool counters;                          // E11
        std::vector<std::string> identifiedBy;  // source kinds whose E01 data are taken
    };
    // Mode 1 and mode 5 write counters but no documents and take E01 from MF; mode 2 writes
    // documents but no counters from MFD; mode 3 writes both from any kind; mode 4 writes both
    // from RZ only.
    const Case cases[] = {
        {1, false, true, {"MF"}},
        {2, true, false, {"MFD"}},
        {3, true, true, {"MF", "MFD", "RZ ", "TDM"}},
        {4, true, true, {"RZ "}},
        {5, false, true, {"MF"}},
    };
    for (const Case& c : cases) {
        // The kind "RZ " keeps its trailing space so that every kind is three characters long.
        for (const char* kind : {"MF", "MFD", "RZ ", "TDM"}) {
            ReportOutputMux mux(2);
            EXPECT_EQ(mux.SetCotepeMode(c.mode), 0);
            mux.SetCtpSkipFillers(true);
            ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
            FeedDocuments(mux, {0, 0});
            mux.OnCtpCurrentCounters(
                {"1", "1", "1", "1", "1", "0", "0", "1", "0", "1", "100", "20150506", "120000"});
            mux.OnCtpEcfIdentification(testing::SampleIdentification(kind));
            ASSERT_EQ(mux.Close(Base(), "", ""), 0);
            const auto lines = Cotepe();
            const std::string at = "mode " + std::to_string(c.mode) + ", kind " + kind;
            EXPECT_EQ(RecordsOfType(lines, "E14").size(), c.documents ? 1u : 0u) << at;
            EXPECT_EQ(RecordsOfType(lines, "E21").size(), c.documents ? 1u : 0u) << at;
            EXPECT_EQ(RecordsOfType(lines, "E11").size(), c.counters ? 1u : 0u) << at;
            // E12 does not depend on the mode, so every mode writes the one reduction of
            // FeedDocuments.
            EXPECT_EQ(RecordsOfType(lines, "E12").size(), 1u) << at << ": reductions in any mode";
            bool taken = false;
            for (const auto& k : c.identifiedBy) taken = taken || k == kind;
            // Columns 32 to 36 of E01 hold "MARCA" only when the mode takes this kind's
            // identification; otherwise they are blank.
            EXPECT_EQ(Field(lines.at(0), 32, 36), taken ? "MARCA" : "     ") << at;
        }
    }
}

TEST_F(MuxTest, TheRangeFilterLetsThroughByDayOrByNumber) {
    struct Case {
        const char* what;
        int generation;
        int64_t first, last;
        int kind;
        RecordKey key;
        bool passes;
        // What the run says of the memory it feeds: -1 nothing, 0 it holds more than the range,
        // 1 the printer cut it to the range.
        int feedCut = -1;
    };
    // Kind 0 compares the key's day number and kind 1 its number, both bounds inclusive; kind 2 or
    // an unknown kind lets everything through. Trace: "day before" has first 5605 above day 5604,
    // so it is dropped. Generation 4 turns the filter off unless the run says its memory holds
    // more than the range; generation 3 filters in every case.
    const Case cases[] = {
        {"day inside", 2, 5600, 5610, 0, {5604, 99}, true},
        {"day on the first bound", 2, 5604, 5610, 0, {5604, 99}, true},
        {"day on the last bound", 2, 5600, 5604, 0, {5604, 99}, true},
        {"day before", 2, 5605, 5610, 0, {5604, 5605}, false},
        {"day after", 2, 5600, 5603, 0, {5604, 5600}, false},
        {"number inside", 2, 10, 12, 1, {1, 12}, true},
        {"number outside", 2, 10, 12, 1, {11, 13}, false},
        {"everything", 2, 10, 12, 2, {1, 1}, true},
        {"an unknown kind filters nothing", 2, 10, 12, 7, {1, 1}, true},
        {"generation 4 switches the filter off", 4, 10, 12, 1, {1, 13}, true},
        {"generation 3 keeps it", 3, 10, 12, 1, {1, 13}, false},
        {"generation 4 fed a memory that holds more", 4, 10, 12, 1, {1, 13}, false, 0},
        {"generation 4 fed more, inside", 4, 10, 12, 1, {1, 12}, true, 0},
        {"generation 4 fed more, by day", 4, 5600, 5603, 0, {5604, 11}, false, 0},
        {"generation 4 fed its printer's cut", 4, 10, 12, 1, {1, 13}, true, 1},
        {"generation 3 fed its printer's cut", 3, 10, 12, 1, {1, 13}, false, 1},
    };
    for (const Case& c : cases) {
        ReportOutputMux mux(c.generation);
        // Cases with feedCut -1 never call the setter, so the mux keeps its default.
        if (c.feedCut >= 0) mux.SetFeedCutToRange(c.feedCut == 1);
        mux.SetCotepeMode(3);
        mux.SetPafEnabled(true);
        mux.SetCtpSkipFillers(true);
        mux.SetRange(c.first, c.last, c.kind);
        ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
        FeedDocuments(mux, c.key);
        // The bounds are the key's day number, a date and the key's number, so they fall in or out
        // of the range together with the documents.
        mux.OnCtpPeriodBounds(c.key.dayNumber, "20150506", c.key.number);
        ASSERT_EQ(mux.Close(Base(), "", ""), 0);
        const std::size_t expected = c.passes ? 1 : 0;
        const auto ctp = Cotepe();
        // A key that passes gives exactly one record of each type in both files; a key that fails
        // gives none.
        for (const char* type : {"E12", "E14", "E15", "E16", "E21"}) {
            EXPECT_EQ(RecordsOfType(ctp, type).size(), expected) << c.what << ": " << type;
        }
        const auto paf = Paf();
        for (const char* type : {"R02", "R04", "R05", "R06", "R07"}) {
            EXPECT_EQ(RecordsOfType(paf, type).size(), expected) << c.what << ": " << type;
        }
        // Columns 128 to 135 of E01 hold the period's first date, which comes from the bounds only
        // when they pass the filter.
        EXPECT_EQ(Field(ctp.at(0), 128, 135) == "20150506", c.passes)
            << c.what << ": the period is the bounds' only when they pass the filter";
    }
}

TEST_F(MuxTest, TheRangeReachesTheWritersAsDates) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    mux.SetCtpSkipFillers(true);
    // The range is given in day numbers but reaches both writers as dates: 5600 becomes 20150502
    // and 5604 becomes 20150506.
    mux.SetRange(5600, 5604, 0);  // 2015-05-02 to 2015-05-06
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    EXPECT_EQ(Field(Cotepe().at(0), 128, 143), "2015050220150506");
    EXPECT_EQ(Field(Paf().at(0), 291, 306), "2015050220150506");
}

TEST_F(MuxTest, DocumentsWaitForTheirFlushes) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    mux.SetCtpSkipFillers(true);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    const EcfIdentity id = testing::SampleIdentity();
    CouponValues first = testing::SampleCoupon();
    mux.OnCtpCouponStart({}, id, first);
    CouponValues second = first;
    second.coo = 4600;
    // A second start before any flush replaces the pending coupon, so only COO 4600 reaches E14.
    mux.OnCtpCouponStart({}, id, second);  // replaces the unflushed first
    mux.FlushCtpCoupon();
    mux.FlushCtpCoupon();  // nothing pending any more
    // Three items pended before one flush come out in posting order, numbered 001 to 003 at
    // columns 59 to 61.
    for (int item = 1; item <= 3; ++item) mux.OnCtpCouponItem({}, id, testing::SampleItem(item));
    mux.FlushCtpCouponItems();
    mux.FlushCtpCouponItems();
    mux.OnCtpNonFiscalVoucherStart({}, id, first);
    mux.FlushCtpNonFiscalVoucher();
    mux.OnCtpNonFiscalItem({}, id, testing::SampleNonFiscalItem());
    mux.FlushCtpNonFiscalItems();
    // These two reduction totals and the non-fiscal voucher and item before them end the list as
    // E17 to E20.
    mux.OnCtpReductionNonFiscalTotal({}, id, {12, "SUPRIMENTO", 100});
    mux.OnCtpReductionPaymentTotal({}, id, {12, "DINHEIRO", 100});
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    const auto lines = Cotepe();
    // E01 and E02 are written even though no event set them.
    EXPECT_EQ(TypesOf(lines), (std::vector<std::string>{"E01", "E02", "E14", "E15", "E15", "E15",
                                                        "E17", "E18", "E19", "E20"}));
    EXPECT_EQ(Field(RecordsOfType(lines, "E14")[0], 53, 58), "004600");
    const auto items = RecordsOfType(lines, "E15");
    EXPECT_EQ(Field(items[0], 59, 61) + Field(items[1], 59, 61) + Field(items[2], 59, 61),
              "001002003");
}

// The identity reaches a worker only when it changes, while the feeds' slots are reused from
// batch to batch: each item must still name the printer it was posted with, in both files, with
// flushes (records without an identity) between them at shifting places.
TEST_F(MuxTest, EveryItemNamesThePrinterItWasPostedWithAcrossReusedSlots) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    const std::vector<EcfIdentity> printers = {
        testing::SampleIdentity(),
        {"SECOND00000000000002", 'B', "MODEL TWO"},
        {"SECOND00000000000002", 0, "MODEL TWO"},  // only the letter differs
        {"SECOND00000000000002", 0, "MODEL 2"},    // only the model differs
    };
    // Each run of items keeps one printer; runs of 1 to 13 items, over several rings of slots.
    std::vector<std::string> expected;
    int item = 0, run = 0;
    while (item < 6000) {
        // Trace: run 0 uses printer 0, run 1 uses (7/3)%4 = 2, run 2 uses 14/3%4 = 0 and run 3
        // uses 21/3%4 = 3. The runs are 1, 6, 11 and 3 items long.
        const EcfIdentity& id = printers[(run * 7 / 3) % printers.size()];
        const int length = 1 + (run * 5) % 13;
        for (int i = 0; i < length; ++i, ++item) {
            mux.OnCtpCouponItem({}, id, testing::SampleItem(1 + item % 999));
            mux.OnPafCouponItem({}, id, testing::SampleItem(1 + item % 999));
            // The key expected at columns 4 to 44 is the 20-character serial, the letter or a
            // space when it is 0, and the model padded or cut to 20.
            expected.push_back(id.serial + (id.mfLetter == 0 ? ' ' : id.mfLetter) +
                               (id.model + std::string(20, ' ')).substr(0, 20));
            // COTEPE flushes on every third step and PAF-ECF on every fourth, so the flushes fall
            // at different places in the two files.
            if ((item + run) % 3 == 0) mux.FlushCtpCouponItems();
            if ((item + run) % 4 == 0) mux.FlushPafCouponItems();
        }
        ++run;
    }
    mux.FlushCtpCouponItems();
    mux.FlushPafCouponItems();
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    // E15 in COTEPE and R05 in PAF-ECF both carry the items and must match the same expected keys.
    for (const auto& [name, items] : {std::pair{"COTEPE", RecordsOfType(Cotepe(), "E15")},
                                      std::pair{"PAF-ECF", RecordsOfType(Paf(), "R05")}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(items.size(), expected.size());
        for (std::size_t i = 0; i < items.size(); ++i)
            ASSERT_EQ(Field(items[i], 4, 44), expected[i]) << "item " << i;
    }
}

// A coupon may be given whole (one block every output's worker reads, SINTEGRA's making its items
// from it): the files must be those the calls one by one make, over more coupons than the
// feeds' rings of slots hold (blocks are refilled once read), with coupons without items or
// payments, cancelled coupons, coupons without a CCF (no R07), printers changing between coupons,
// a range that leaves some coupons out and an XML export of cancellations only.
TEST_F(MuxTest, ACouponGivenWholeMakesTheFilesTheCallsOneByOneMake) {
    const struct {
        const char* name;
        int rangeKind;
        int64_t first, last;
        int xmlMask;
    } cases[] = {{"every coupon", RangeFilter::kEverything, 0, 0, 0x8000},
                 {"a range of reductions", RangeFilter::kNumbers, 3, 6, 0x8000},
                 {"cancellations in the XML export", RangeFilter::kEverything, 0, 0,
                  (XmlExportWriter::kCancellation | XmlExportWriter::kReductionZ) << 8}};
    const std::vector<EcfIdentity> printers = {testing::SampleIdentity(),
                                               {"SECOND00000000000002", 'B', "MODEL TWO"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // files[0] holds the outputs of the calls one by one and files[1] those of whole blocks,
        // in the same name order.
        std::vector<std::string> files[2];
        size_t itemsInRange = 0;
        for (const bool whole : {false, true}) {
            const std::string base = dir.File(whole ? "whole" : "each");
            ReportOutputMux mux(2);
            mux.SetRange(c.first, c.last, c.rangeKind);
            mux.SetCotepeMode(2);
            mux.SetPafEnabled(true);
            mux.SetXmlMask(c.xmlMask);
            mux.SetSintegraSpedMask(0x010F);
            ASSERT_EQ(mux.Open(base, dir.Path()), 0);
            int64_t coo = 100;
            for (int64_t crz = 1; crz <= 8; ++crz) {
                // The day number is 5600 plus the CRZ and the number is the CRZ itself, so
                // kNumbers 3 to 6 keeps reductions 3 to 6.
                const RecordKey key{5600 + static_cast<int>(crz), crz};
                const int64_t firstCoo = coo;
                for (int n = 0; n < 400; ++n, ++coo) {
                    // The printer changes every 150 coupons: n 0 to 149 uses the first printer,
                    // 150 to 299 the second and 300 to 399 the first again.
                    const EcfIdentity& id = printers[(n / 150) % printers.size()];
                    CouponValues coupon = testing::SampleCoupon();
                    coupon.coo = coo;
                    coupon.counter = n % 9 == 4 ? 0 : n + 1;
                    coupon.cancelled = n % 5 == 2 ? 'S' : 'N';
                    std::vector<CouponItemValues> items;
                    // (n * 7) % 6 gives 0, 1, 2, 3, 4, 5 items for n from 0 to 5, then 0 again at
                    // n = 6; payments cycle 0, 1, 2 by n % 3.
                    for (int i = 1; i <= (n * 7) % 6; ++i) {
                        CouponItemValues& item = items.emplace_back(testing::SampleItem(i));
                        item.coo = coo;
                        item.total = 100 * n + i;
                        item.description = "ITEM " + std::to_string(n) + " OF A LONGER NAME";
                    }
                    std::vector<PaymentValues> payments;
                    for (int i = 0; i < n % 3; ++i) {
                        PaymentValues& payment = payments.emplace_back(testing::SamplePayment());
                        payment.coo = coo;
                        payment.ccf = coupon.counter;
                        payment.amount = 50 * n + i;
                    }
                    // SINTEGRA's items, as the whole coupon's block gives them to its worker.
                    ReportOutputMux::CouponBlock asGiven;
                    asGiven.coupon = coupon;
                    asGiven.items = items;
                    asGiven.dayNumber = key.dayNumber;
                    asGiven.crz = crz;
                    std::vector<SintegraItem> sintegra;
                    CouponLineScratch scratch;
                    // SINTEGRA's items are built only for the one-by-one path; with whole blocks
                    // the mux makes them itself from the block.
                    ReportOutputMux::SintegraItemsOf(asGiven, sintegra, scratch);
                    if (whole) {
                        // The block is a reused slot; it must come back emptied of an earlier
                        // coupon's items and payments.
                        ReportOutputMux::CouponBlock& block = mux.NextCouponBlock();
                        ASSERT_TRUE(block.items.empty() && block.payments.empty());
                        block.coupon = coupon;
                        block.items = items;
                        block.payments = payments;
                        block.dayNumber = key.dayNumber;
                        block.crz = crz;
                        mux.OnCoupon(key, id, block);
                        continue;
                    }
                    // Items are counted only inside the range, to check the whole-block file's E15
                    // count afterwards.
                    if (mux.InRange(key)) itemsInRange += items.size();
                    mux.OnCtpCouponStart(key, id, coupon);
                    mux.FlushCtpCoupon();
                    mux.OnPafCouponStart(key, id, coupon);
                    mux.FlushPafCoupon();
                    for (const CouponItemValues& item : items) {
                        mux.OnCtpCouponItem(key, id, item);
                        mux.OnPafCouponItem(key, id, item);
                    }
                    for (const SintegraItem& sin : sintegra) mux.OnSinCouponItem(key, sin);
                    mux.FlushCtpCouponItems();
                    mux.FlushPafCouponItems();
                    for (const PaymentValues& payment : payments) {
                        mux.OnCtpPayment(key, id, payment);
                        mux.FlushCtpPayments();
                        if (coupon.counter == 0) continue;
                        mux.OnPafPayment(key, id, payment);
                        mux.FlushPafPayments();
                    }
                }
                // The reduction closes the day for SINTEGRA, from the day's first COO to the COO
                // after its last coupon.
                mux.OnSinReductionZ(key, {key.dayNumber, firstCoo, coo, crz, 1, 0, 0});
                mux.OnSinDaySummary();
                mux.OnSinDayItems();
            }
            ASSERT_EQ(mux.Close(base, "", ""), 0);
            for (const std::string& name :
                 {ReportOutputMux::CotepeName(base), ReportOutputMux::PafName(base),
                  ReportOutputMux::XmlName(base), ReportOutputMux::SpedName(base),
                  ReportOutputMux::SintegraName(base)})
                files[whole].push_back(testing::FileContent(name));
        }
        // The range must keep some items, or the E15 count check would prove nothing.
        ASSERT_GT(itemsInRange, 0u);
        EXPECT_EQ(RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(dir.File("whole"))), "E15")
                      .size(),
                  itemsInRange);
        for (size_t i = 0; i < files[0].size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_FALSE(files[0][i].empty());
            // The two ways of feeding must give identical files, byte for byte.
            EXPECT_TRUE(files[0][i] == files[1][i]);
        }
    }
}

// SINTEGRA's items of a whole coupon: what was sold of each item, a cancelled item or any item of
// a cancelled coupon under "CANC" at the value it was sold for (its increase in, its discount
// out), the subtotal discount shared out over the items that stand, the subtotal increase taken
// back on its own with the first item.
TEST(CouponSintegraItems, EachItemIsWhatWasSoldOfIt) {
    struct Item {
        int64_t sold, discount, increase, cancelled;
        char status;
    };
    struct Expected {
        int64_t total;
        const char* label;
        int64_t tax, discount, cancelledIncrease, quantity;
    };
    // Traces at 18 %: 1000 sold gives tax 180. A part cancellation of 400 gives 600 and tax 108. A
    // subtotal discount of 400 over 1000 and 3000 is shared 100 and 300, giving 900 with tax 162
    // and 2700 with tax 486. A subtotal increase of 7 goes to the first item only.
    const struct {
        const char* name;
        char couponCancelled;
        int64_t subtotalDiscount, cancelledSubtotalIncrease;
        std::vector<Item> items;
        std::vector<Expected> expected;
    } cases[] = {
        {"a plain item", 'N', 0, 0, {{1000, 0, 0, 0, 'N'}}, {{1000, "1800", 180, 0, 0, 2000}}},
        {"a cancelled item with an increase",
         'N',
         0,
         0,
         {{1000, 0, 50, 1000, 'S'}},
         {{1050, "CANC", 0, 0, 0, 0}}},
        {"an item of a cancelled coupon with a discount",
         'S',
         0,
         0,
         {{1000, 100, 0, 0, 'N'}},
         {{1000, "CANC", 0, 0, 0, 2000}}},
        {"a partly cancelled item",
         'N',
         0,
         0,
         {{1000, 0, 0, 400, 'P'}},
         {{600, "1800", 108, 0, 0, 2000}}},
        {"a subtotal discount shared out",
         'N',
         400,
         0,
         {{1000, 0, 0, 0, 'N'}, {3000, 0, 0, 0, 'N'}},
         {{900, "1800", 162, 100, 0, 2000}, {2700, "1800", 486, 300, 0, 2000}}},
        {"a subtotal increase taken back",
         'N',
         0,
         7,
         {{1000, 0, 0, 0, 'N'}, {500, 0, 0, 0, 'N'}},
         {{1000, "1800", 180, 0, 7, 2000}, {500, "1800", 90, 0, 0, 2000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportOutputMux::CouponBlock block;
        block.coupon.coo = 77;
        block.coupon.cancelled = c.couponCancelled;
        block.coupon.discount = c.subtotalDiscount;
        block.coupon.cancelledIncrease = c.cancelledSubtotalIncrease;
        block.dayNumber = 5604;
        block.crz = 12;
        for (const Item& i : c.items) {
            CouponItemValues& v = block.items.emplace_back();
            v.code = "A";
            v.totalizer = "01T1800";
            v.quantity = 2000;
            v.quantityDecimals = 3;
            v.discount = i.discount;
            v.increase = i.increase;
            // The item's total already has its own discount and increase applied: 1000 with a
            // discount of 100 gives 900, yet under CANC the expected value is 1000.
            v.total = i.sold - i.discount + i.increase;
            v.status = i.status;
            v.cancelledValue = i.cancelled;
            // A fully cancelled item cancels its whole quantity, so that case expects quantity 0;
            // an item of a cancelled coupon keeps 2000.
            if (i.status == 'S') v.cancelledQuantity = v.quantity;
        }
        std::vector<SintegraItem> items(3);  // storage an earlier coupon left
        CouponLineScratch scratch;
        ReportOutputMux::SintegraItemsOf(block, items, scratch);
        ASSERT_EQ(items.size(), c.expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            const Expected& e = c.expected[i];
            EXPECT_EQ(items[i].total, e.total);
            EXPECT_EQ(items[i].taxLabel, e.label);
            EXPECT_EQ(items[i].taxAmount, e.tax);
            EXPECT_EQ(items[i].discount, e.discount);
            EXPECT_EQ(items[i].cancelledIncrease, e.cancelledIncrease);
            EXPECT_EQ(items[i].quantity, e.quantity);
            // Positions count from 1 in the order of the block's items.
            EXPECT_EQ(items[i].position, static_cast<int>(i) + 1);
            EXPECT_EQ(items[i].coo, 77);
            EXPECT_EQ(items[i].crz, 12);
            EXPECT_EQ(items[i].dayNumber, 5604);
        }
    }
}

// SPED's C420 of a reduction the run's fiscal memory holds are that reduction's own totalisers, as
// its E13 states them, whatever the documents of its day sum to; a reduction the run does not read
// keeps its documents' sums.
TEST_F(MuxTest, SpedStatesTheTotalisersTheFiscalMemoryHolds) {
    ReportOutputMux mux(2);
    mux.SetSintegraSpedMask(0x0100);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    const EcfIdentity id = testing::SampleIdentity();
    ReductionValues z;
    z.crz = 12;
    z.coo = 104;
    // The memory holds CRZ 12 with totaliser 01T1800 at 999, so its C420 reads 9,99 although the
    // day's item sold 1000.
    mux.NoteFiscalMemoryReduction(id, z, 0);
    mux.NoteFiscalMemoryTotal({1, 12, "01T1800", 999});
    for (const int64_t coo : {101, 103}) {
        const RecordKey key{5604, coo};
        CouponValues coupon = testing::SampleCoupon();
        coupon.coo = coo;
        coupon.discount = coupon.increase = coupon.cancelledIncrease = 0;
        mux.OnCtpCouponStart(key, id, coupon);
        CouponItemValues item = testing::SampleItem();
        item.coo = coo;
        item.status = 'N';
        item.discount = item.increase = item.cancelledValue = item.cancelledIncrease = 0;
        item.cancelledQuantity = 0;
        item.total = 1000;
        mux.OnCtpCouponItem(key, id, item);
    }
    // CRZ 11 is not in the memory, so its C420 is the sum of its documents: one item of 1000,
    // written as 10,00.
    mux.OnSinReductionZ({5604, 101, 102, 11, 1, 1000, 1000});
    mux.OnSinReductionZ({5604, 103, 104, 12, 1, 1000, 2000});
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    std::vector<std::string> c420;
    for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(Base())))
        if (line.rfind("|C420|", 0) == 0) c420.push_back(line);
    EXPECT_EQ(c420, (std::vector<std::string>{"|C420|01T1800|10,00|||", "|C420|01T1800|9,99|||"}));
}

TEST_F(MuxTest, PafRecordsNeedPafOn) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetCtpSkipFillers(true);
    // A PAF-ECF identity is set but PAF-ECF is never enabled, so no PAF-ECF file is written.
    mux.SetPafEcfIdentity("IGNORED", 'Z', "IGNORED");
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    FeedDocuments(mux, {});
    mux.OnPafEcfIdentification(testing::SampleIdentification("MFD"));
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    EXPECT_FALSE(platform::PathExists(ReportOutputMux::PafName(Base())));
    EXPECT_TRUE(platform::PathExists(ReportOutputMux::CotepeName(Base())));
}

TEST_F(MuxTest, IdentitiesAreCutAndGoToTheirOwnFile) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    mux.SetCtpSkipFillers(true);
    // The 25-character serial is cut to 20 and the long model to "MODELO COM NOME BEM " (20
    // characters).
    mux.SetCtpEcfIdentity("CTP0123456789012345678999", 'B', "MODELO COM NOME BEM LONGO");
    mux.SetPafEcfIdentity("PAF01234567890123456", 0, "PAFMODEL");
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    // The events carry an empty identity, so the identities from the setters are the ones written.
    mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
    mux.OnPafCouponStart({}, {}, testing::SampleCoupon());
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    EXPECT_EQ(Field(RecordsOfType(Cotepe(), "E14").at(0), 4, 44),
              "CTP01234567890123456BMODELO COM NOME BEM ");
    EXPECT_EQ(Field(RecordsOfType(Paf(), "R04").at(0), 4, 44),
              "PAF01234567890123456 PAFMODEL            ");
}

TEST_F(MuxTest, TheXmlExportNamesThePrinterItKnewAtItsFirstDocument) {
    // Its header is written with the first document: an identity the image gives after that
    // reaches the other outputs, not the export's header (its documents go to it on a worker).
    ReportOutputMux mux(2);
    mux.SetXmlMask(0x8000);
    mux.SetCtpEcfIdentity("FIRST000000000000001", 'A', "MODEL ONE");
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
    // This identity arrives after the first document has started the XML export, so its header
    // keeps FIRST and LATER appears nowhere.
    mux.OnImageIdentity({"LATER000000000000002", 'B', "MODEL TWO"});
    mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    const std::string xml = testing::FileContent(ReportOutputMux::XmlName(Base()));
    EXPECT_NE(xml.find("numeroFabricacao=\"FIRST000000000000001\""), std::string::npos) << xml;
    EXPECT_EQ(xml.find("LATER"), std::string::npos);
}

TEST_F(MuxTest, PafRecordsNameThePrinterKnownWhenTheyWereFlushed) {
    // PAF-ECF's records go to its writer on a worker: an identity the image gives later names
    // only the records flushed after it.
    ReportOutputMux mux(2);
    mux.SetPafEnabled(true);
    mux.SetPafEcfIdentity("FIRST000000000000001", 0, "MODEL ONE");
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    mux.OnPafCouponStart({}, {}, testing::SampleCoupon());
    mux.FlushPafCoupon();
    // Only the coupon flushed after this call names LATER.
    mux.OnImageIdentity({"LATER000000000000002", 'B', "MODEL TWO"});
    mux.OnPafCouponStart({}, {}, testing::SampleCoupon());
    mux.FlushPafCoupon();
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    const auto r04 = RecordsOfType(Paf(), "R04");
    ASSERT_EQ(r04.size(), 2u);
    EXPECT_EQ(Field(r04[0], 4, 23), "FIRST000000000000001");
    EXPECT_EQ(Field(r04[1], 4, 23), "LATER000000000000002");
}

TEST_F(MuxTest, CotepeRecordsNameThePrinterKnownWhenTheyWereFlushed) {
    // COTEPE's records go to its writer on a worker: an identity given later, by the image or by
    // the setter, names only the records flushed after it.
    const struct {
        const char* name;
        std::function<void(ReportOutputMux&)> rename;
    } cases[] = {
        {"the image",
         [](ReportOutputMux& m) {
             // The image's identity renames the serial even with an empty model.
             m.OnImageIdentity({"LATER000000000000002", 'B', ""});
         }},
        {"the setter",
         [](ReportOutputMux& m) { m.SetCtpEcfIdentity("LATER000000000000002", 'B', "MODEL TWO"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportOutputMux mux(2);
        mux.SetCotepeMode(2);
        mux.SetCtpEcfIdentity("FIRST000000000000001", 0, "MODEL ONE");
        ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
        mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
        mux.FlushCtpCoupon();
        mux.OnCtpCouponItem({}, {}, testing::SampleItem());
        mux.FlushCtpCouponItems();
        c.rename(mux);
        mux.OnCtpCouponStart({}, {}, testing::SampleCoupon());
        mux.FlushCtpCoupon();
        mux.OnCtpCouponItem({}, {}, testing::SampleItem());
        mux.FlushCtpCouponItems();
        ASSERT_EQ(mux.Close(Base(), "", ""), 0);
        const std::vector<std::string> lines = Cotepe();
        for (const char* type : {"E14", "E15"}) {
            const auto records = RecordsOfType(lines, type);
            ASSERT_EQ(records.size(), 2u) << type;
            EXPECT_EQ(Field(records[0], 4, 23), "FIRST000000000000001") << type;
            EXPECT_EQ(Field(records[1], 4, 23), "LATER000000000000002") << type;
        }
    }
}

TEST_F(MuxTest, ThePafFileTakesTheUserNumberOfTheCotepeUser) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    mux.OnPafCouponStart({}, {}, testing::SampleCoupon());
    CurrentUserValues user;
    user.userNumber = "5";
    // There is no FlushPafCoupon: the pending coupon still reaches R04 at Close, with the user
    // given after it, "5" written as "05".
    mux.OnCtpCurrentUser(user);
    ASSERT_EQ(mux.Close(Base(), "", ""), 0);
    EXPECT_EQ(Field(RecordsOfType(Paf(), "R04").at(0), 45, 46), "05");
}

TEST_F(MuxTest, AFailedRunLeavesNoOutputAndKeepsWhatWasThereBefore) {
    const std::string earlier = ReportOutputMux::PafName(Base());
    ASSERT_TRUE(platform::WriteFileAtomically(earlier, "an earlier run\r\n"));
    ReportOutputMux mux(2);
    mux.SetCotepeMode(3);
    mux.SetPafEnabled(true);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    FeedDocuments(mux, {});
    // Events after MarkRunFailed are still accepted; Close then returns 1, writes no COTEPE file
    // and leaves the earlier PAF-ECF file untouched.
    mux.MarkRunFailed();
    FeedDocuments(mux, {});
    EXPECT_EQ(mux.Close(Base(), "", ""), 1);
    EXPECT_EQ(platform::FolderEntries(dir.Path()), std::vector<std::string>{"run_PAF.txt"});
    std::string content;
    platform::ReadWholeFile(earlier, content);
    EXPECT_EQ(content, "an earlier run\r\n");
}

TEST_F(MuxTest, AnOutputThatCannotBeWrittenFailsTheOpenAndTheClose) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(2);
    // A base in a folder that does not exist makes Open return 1, and Close returns 1 as well.
    EXPECT_EQ(mux.Open(dir.File("missing/run"), dir.Path()), 1);
    FeedDocuments(mux, {});
    EXPECT_EQ(mux.Close(dir.File("missing/run"), "", ""), 1);
}

// A MirrorSink that only logs each call, the file name and the mask, so the test can compare the
// sequence.
class RecordingMirror : public MirrorSink {
public:
    explicit RecordingMirror(std::vector<std::string>& log) : log_(log) {}
    bool Open(const std::string& path, const std::string&, int kindMask) override {
        log_.push_back("open " + platform::FileName(path) + " " + std::to_string(kindMask));
        return true;
    }
    bool Close() override {
        log_.push_back("close");
        return true;
    }
    void Discard() override { log_.push_back("discard"); }

private:
    std::vector<std::string>& log_;
};

TEST_F(MuxTest, TheMirrorOpensWithItsMaskAndFollowsTheRun) {
    struct Case {
        int mask;
        bool failed;
        std::vector<std::string> log;
    };
    // Mask 0 never opens the mirror. Otherwise the expected log shows run_ESP.txt opened with only
    // the low eight bits of the mask: 0xFFFF becomes 255 and 0x41 becomes 65. The mirror is closed
    // after a good run and discarded after MarkRunFailed.
    const Case cases[] = {
        {0, false, {}},
        {0xFFFF, false, {"open run_ESP.txt 255", "close"}},
        {0x41, true, {"open run_ESP.txt 65", "discard"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        ReportOutputMux mux(2);
        mux.SetMirrorSink(std::make_unique<RecordingMirror>(log));
        mux.SetEspMask(c.mask);
        ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
        if (c.failed) mux.MarkRunFailed();
        mux.Close(Base(), "", "");
        EXPECT_EQ(log, c.log) << c.mask;
    }
}

TEST_F(MuxTest, TheCloseTextsGiveTheCotepePeriodOnlyWithoutDatedBounds) {
    ReportOutputMux mux(2);
    mux.SetCotepeMode(4);
    mux.SetCtpSkipFillers(true);
    ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
    mux.OnCtpPeriodBounds(5604, "20150506", 12);
    mux.OnCtpClearPeriod(1);  // mode 4 keeps its numbers
    ASSERT_EQ(mux.Close(Base(), "20150501", "20150531"), 0);
    // Columns 116 to 143 of E01 hold the first and last CRZ in six digits each, then the first and
    // last date. Mode 4 keeps 000012 twice, and the dates come from the close texts.
    EXPECT_EQ(Field(Cotepe().at(0), 116, 143), "0000120000122015050120150531");

    ReportOutputMux other(2);
    other.SetCotepeMode(3);
    other.SetCtpSkipFillers(true);
    ASSERT_EQ(other.Open(Base(), dir.Path()), 0);
    other.OnCtpPeriodBounds(5604, "20150506", 12);
    other.OnCtpClearPeriod(1);  // any other mode forgets the numbers too
    ASSERT_EQ(other.Close(Base(), "", ""), 0);
    // Mode 3 drops the numbers on the clear, and with empty close texts all 28 characters are
    // zeros.
    EXPECT_EQ(Field(Cotepe().at(0), 116, 143), std::string(28, '0'));
}

// The writers hear of a document's period bounds only when they differ from the bounds last given
// (most documents of a day repeat them): bounds given again after the period was cleared or in the
// next run, or again after other bounds, must still reach both files.
TEST_F(MuxTest, PeriodBoundsGivenAgainReachTheFilesAfterAClearANewRunOrOtherBounds) {
    const struct {
        const char* name;
        // between gets the mux and a callback that closes and reopens it, standing for a new run.
        std::function<void(ReportOutputMux&, const std::function<void()>&)> between;
        const char* e01;  // first and last CRZ, first and last date
        const char* r01;  // first and last date
    } cases[] = {
        {"a clear", [](ReportOutputMux& m, auto) { m.OnCtpClearPeriod(0); },
         "0000120000122015050620150506", "2015050620150506"},
        {"a new run", [](ReportOutputMux&, const std::function<void()>& rerun) { rerun(); },
         "0000120000122015050620150506", "2015050620150506"},
        {"other bounds",
         [](ReportOutputMux& m, auto) { m.OnCtpPeriodBounds(5605, "20150507", 13); },
         "0000120000122015050620150506", "2015050620150507"},
        {"another date of the reduction",
         [](ReportOutputMux& m, auto) { m.OnCtpPeriodBounds(5605, "20150507", 12); },
         "0000120000122015050620150506", "2015050620150507"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportOutputMux mux(2);
        mux.SetCotepeMode(3);
        mux.SetCtpSkipFillers(true);
        mux.SetPafEnabled(true);
        ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
        mux.OnCtpPeriodBounds(5604, "20150506", 12);
        c.between(mux, [&] {
            ASSERT_EQ(mux.Close(Base(), "", ""), 0);
            ASSERT_EQ(mux.Open(Base(), dir.Path()), 0);
        });
        // The same bounds as before: after the case's step in between, they must be written again
        // rather than skipped as unchanged.
        mux.OnCtpPeriodBounds(5604, "20150506", 12);
        ASSERT_EQ(mux.Close(Base(), "", ""), 0);
        EXPECT_EQ(Field(Cotepe().at(0), 116, 143), c.e01);
        const std::string r01 = Paf().at(0);
        // R01 ends with its four-character requirements version, so the 16 characters before it
        // are the period's first and last date.
        EXPECT_EQ(r01.substr(r01.size() - 20, 16), c.r01) << r01;
    }
}

}  // namespace
}  // namespace taxfiles
