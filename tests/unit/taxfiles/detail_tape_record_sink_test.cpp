#include "taxfiles/detail_tape_record_sink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "downloads/decoder_shims.h"
#include "support/emulator_days.h"
#include "support/tax_file_runs.h"
#include "support/temp_dir.h"
#include "taxfiles/detail_tape_mirror.h"
#include "unit/detailtape/tape_image_fixture.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

using testing::Field;
using testing::ReadRecords;
using testing::RecordsOfType;

int64_t Number(const std::string& record, size_t from, size_t to) {
    return std::atoll(Field(record, from, to).c_str());
}

// The detail tape of the emulator's business days as a dump of firmware 300; empty without the
// emulator.
std::string EmulatorImage(const testsupport::TempDir& dir) {
    const std::string emulator = testsupport::EmulatorPath();
    if (emulator.empty() || !testsupport::PlayDays(emulator, dir)) return {};
    std::ifstream in(dir.File("printer.state.mfd"), std::ios::binary);
    std::stringstream stream;
    stream << in.rdbuf();
    const std::string image = dir.File("tape.bin");
    std::ofstream(image, std::ios::binary)
        << tapefixture::Dump(tapefixture::StreamHeader(3) + stream.str(), 4224, true);
    return image;
}

struct DecodeRun {
    int decoded = -1;
    int closed = -1;
    std::string why;
};

DecodeRun DecodeInto(const std::string& image, const std::string& base, const std::string& work,
                     int keyByCoo, std::function<void(ReportOutputMux&)> configure = {},
                     int32_t layout = 3) {
    ReportOutputMux mux(3);
    mux.SetCotepeMode(2);
    mux.SetPafEnabled(true);
    mux.SetCtpSkipFillers(true);
    mux.SetSintegraSpedMask(0x0F);
    mux.SetEspMask(0xFF);
    if (configure) configure(mux);
    auto mirror = std::make_unique<DetailTapeMirror>();
    DetailTapeRecordOptions options;
    options.mirror = mirror.get();
    mux.SetMirrorSink(std::move(mirror));
    DecodeRun run;
    if (mux.Open(base, work) != 0) return run;
    DetailTapeRecordSink sink(mux, options);
    run.decoded = jobs::DecodeDetailTape(&sink, image, keyByCoo, layout, &run.why);
    run.closed = mux.Close(base, "", "");
    return run;
}

TEST(DetailTapeRecordSink, TheEmulatorsDayBecomesTaxFilesThatAddUp) {
    testsupport::TempDir dir("tavro-tape-files");
    const std::string image = EmulatorImage(dir);
    if (image.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    const std::string base = dir.File("day");
    const DecodeRun run = DecodeInto(image, base, dir.Path(), 1);
    ASSERT_EQ(run.decoded, 0) << run.why;
    ASSERT_EQ(run.closed, 0);

    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    const auto coupons = RecordsOfType(ctp, "E14");
    const auto items = RecordsOfType(ctp, "E15");
    const auto payments = RecordsOfType(ctp, "E21");
    ASSERT_FALSE(coupons.empty());
    ASSERT_FALSE(items.empty());

    // Each coupon's items, less what was cancelled of them, make its subtotal; its subtotal with
    // its adjustments makes its net total; what was paid covers it.
    std::map<int64_t, int64_t> itemsOf, paidOf, netOfCoo;
    for (const std::string& e15 : items) {
        ASSERT_EQ(e15.size(), 267u) << e15;
        // An item cancelled whole puts nothing into its coupon's subtotal.
        if (Field(e15, 231, 231) != "S")
            itemsOf[Number(e15, 47, 52)] += Number(e15, 210, 223) - Number(e15, 239, 251);
    }
    for (const std::string& e21 : payments) paidOf[Number(e21, 47, 52)] += Number(e21, 80, 92);
    int64_t netOfDay = 0;
    for (const std::string& e14 : coupons) {
        const int64_t coo = Number(e14, 53, 58);
        const int64_t subtotal = Number(e14, 67, 80);
        const int64_t net = Number(e14, 109, 122);
        EXPECT_EQ(itemsOf[coo], subtotal) << e14;
        EXPECT_EQ(subtotal - Number(e14, 81, 93) + Number(e14, 95, 107), net) << e14;
        if (Field(e14, 123, 123) == "N") {
            EXPECT_GE(paidOf[coo], net) << e14;
            netOfDay += net;
            netOfCoo[Number(e14, 53, 58)] = net;
        }
    }
    EXPECT_GT(netOfDay, 0);

    // Without a fiscal memory in the run the tape lists no reduction (the detail-tape file's
    // record set has no E12), and the PAF-ECF file carries the same coupons.
    EXPECT_TRUE(RecordsOfType(ctp, "E12").empty());
    const auto paf = ReadRecords(ReportOutputMux::PafName(base));
    EXPECT_EQ(RecordsOfType(paf, "R04").size(), coupons.size());
    EXPECT_EQ(RecordsOfType(paf, "R05").size(), items.size());
    // Each day's 60M: its coupons, first to last COO, sold its gross sale.
    const auto sin = ReadRecords(ReportOutputMux::SintegraName(base));
    const auto days = RecordsOfType(sin, "60M");
    ASSERT_FALSE(days.empty());
    int64_t soldInDays = 0;
    for (const std::string& m : days) {
        int64_t sold = 0;
        for (const auto& [coo, net] : netOfCoo) {
            if (coo >= Number(m, 37, 42) && coo <= Number(m, 43, 48)) sold += net;
        }
        EXPECT_EQ(sold, Number(m, 58, 73)) << m;
        soldInDays += sold;
    }
    EXPECT_GT(soldInDays, 0);

    // The 60I lines of a coupon sold on a closed day make its net total, subtotal adjustments
    // shared out.
    std::map<int64_t, int64_t> itemLinesOf;
    for (const std::string& i : RecordsOfType(sin, "60I"))
        if (Field(i, 95, 98) != "CANC") itemLinesOf[Number(i, 34, 39)] += Number(i, 70, 82);
    for (const std::string& m : days) {
        for (const auto& [coo, net] : netOfCoo) {
            if (coo >= Number(m, 37, 42) && coo <= Number(m, 43, 48)) {
                EXPECT_EQ(itemLinesOf[coo], net) << "COO " << coo;
            }
        }
    }
}

// Two items at 18 % and one exempt, a subtotal discount of 4.00: each tax group takes its share
// (the cent the truncation leaves goes to the largest), each item its part of its group's, the
// tax follows the shared value, and the 60I lines make the coupon's total.
TEST(DetailTapeRecordSink, SintegraItemsShareTheSubtotalDiscount) {
    testsupport::TempDir dir("tavro-tape-share");
    using namespace tapefixture;
    Document coupon;
    coupon.coo = 7;
    coupon.crz = 1;
    coupon.Add(0x0101, ItemBody(1, "CAFE", 1000, 1000, "01T1800", 1000));
    coupon.Add(0x0101, ItemBody(2, "PAO", 1000, 3000, "01T1800", 3000));
    coupon.Add(0x0101, ItemBody(3, "LEITE", 1000, 500, "F1", 500));
    coupon.Add(0x0110, SubtotalAdjustmentBody('D', 400));
    coupon.Add(0x0130, TotalBody(4100, 4500));
    Document z;
    z.type = 3;
    z.coo = 8;
    z.crz = 1;
    std::string figures;
    U16(figures, 1), I64(figures, 4100), I64(figures, 4100);
    z.Add(0x0180, figures);
    const std::string image = dir.File("tape.bin");
    std::ofstream(image, std::ios::binary) << StreamHeader(3) + Encode(coupon, 3) + Encode(z, 3);
    const std::string base = dir.File("share");
    const DecodeRun run = DecodeInto(image, base, dir.Path(), 1);
    ASSERT_EQ(run.decoded, 0) << run.why;
    ASSERT_EQ(run.closed, 0);

    const auto lines = RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60I");
    ASSERT_EQ(lines.size(), 3u);
    const struct {
        int64_t net, base, tax;
        const char* label;
    } expected[] = {{911, 911, 163, "1800"}, {2733, 2733, 491, "1800"}, {456, 0, 0, "F   "}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i]);
        EXPECT_EQ(Number(lines[i], 70, 82), expected[i].net);
        EXPECT_EQ(Number(lines[i], 83, 94), expected[i].base);
        EXPECT_EQ(Field(lines[i], 95, 98), expected[i].label);
        EXPECT_EQ(Number(lines[i], 99, 110), expected[i].tax);
    }
}

// A coupon cancelled after it closed was a sale that did not happen: SINTEGRA lists each of its
// items under "CANC" at the value it was registered for (the item cancelled inside it too), and
// neither its item discount nor its subtotal discount reaches "DESC", which holds the discounts of
// the coupons that stand; the day's labels still make up its gross sale, as the reduction's
// totalisers do.
TEST(DetailTapeRecordSink, ACouponCancelledAfterItClosedIsCancelledWholeWithoutItsDiscounts) {
    testsupport::TempDir dir("tavro-tape-cancelled");
    using namespace tapefixture;
    auto adjustment = [](const char* kind, int64_t amount, int item = 0) {
        std::string body;
        if (item != 0) U16(body, item);
        Text(body, kind, 1), I64(body, amount);
        return body;
    };
    auto totalOf = [](int64_t total) {
        std::string body;
        I64(body, total), I64(body, total);
        return body;
    };
    Document cancelled;
    cancelled.coo = 7;
    cancelled.Add(0x0101, ItemBody(1, "CAFE", 1000, 1000, "01T1800", 1000));
    cancelled.Add(0x0103, adjustment("D", 50, 1));
    cancelled.Add(0x0101, ItemBody(2, "PAO", 1000, 3000, "01T1800", 3000));
    std::string voidedItem;
    U16(voidedItem, 2), I64(voidedItem, 3000);
    cancelled.Add(0x0102, voidedItem);
    cancelled.Add(0x0101, ItemBody(3, "LEITE", 1000, 500, "F1", 500));
    cancelled.Add(0x0110, adjustment("D", 400));
    cancelled.Add(0x0130, totalOf(1050));
    Document cancellation;
    cancellation.type = 4;
    cancellation.coo = 8;
    std::string names;
    U32(names, 7), I64(names, 1050);
    cancellation.Add(0x0140, names);
    Document stands;
    stands.coo = 9;
    stands.Add(0x0101, ItemBody(1, "CAFE", 1000, 200, "01T1800", 200));
    stands.Add(0x0110, adjustment("D", 10));
    stands.Add(0x0130, totalOf(190));
    Document z;
    z.type = 3;
    z.coo = 10;
    std::string figures;
    U16(figures, 1), I64(figures, 4700), I64(figures, 4700);
    z.Add(0x0180, figures);
    const std::string image = dir.File("tape.bin");
    std::ofstream(image, std::ios::binary) << StreamHeader(3) + Encode(cancelled, 3) +
                                                  Encode(cancellation, 3) + Encode(stands, 3) +
                                                  Encode(z, 3);
    const std::string base = dir.File("cancelled");
    const DecodeRun run = DecodeInto(image, base, dir.Path(), 1);
    ASSERT_EQ(run.decoded, 0) << run.why;
    ASSERT_EQ(run.closed, 0);

    std::map<std::string, int64_t> labels;
    for (const std::string& a :
         RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60A"))
        labels[Field(a, 32, 35)] = Number(a, 36, 47);
    EXPECT_EQ(labels, (std::map<std::string, int64_t>{
                          {"CANC", 1000 + 3000 + 500}, {"DESC", 10}, {"1800", 190}}));
}

// The documents of a day as the printer's memory keeps them reach the journal's lines: the day
// opened by its reading is its "LX"; a receipt takes its subtotal discount and its total from its
// records (an older tape's with its items at what they came to, a newer one's with each item at
// its value, its own adjustments and cancellation, and the percentage the subtotal's discount was
// given as); a receipt cancelled while open (a cancellation that names no earlier document, with
// the receipt's items and GNF) is the receipt, cancelled, and its "NC"; the voucher of a
// payment moved after a receipt's close is a "CN" of its own that reverses the receipt's payment
// and pays the other method, no receipt of its own.
TEST(DetailTapeRecordSink, EveryDocumentOfTheDayReachesItsLines) {
    using namespace tapefixture;
    for (int generation : {3, 4}) {
        SCOPED_TRACE("generation " + std::to_string(generation));
        testsupport::TempDir dir("tavro-tape-receipts");
        Document opening;
        opening.type = 8;
        opening.coo = 6;
        Document older;
        older.type = 5;
        older.coo = 7;
        older.counter = 3;
        older.Add(0x0150, NonFiscalItemBody(1, "SANGRIA", 2350));
        older.Add(0x0110, SubtotalAdjustmentBody('D', 100));
        older.Add(0x0130, TotalBody(2250, 2350));
        Document cancelledOpen;
        cancelledOpen.type = 9;
        cancelledOpen.coo = 8;
        cancelledOpen.counter = 4;
        cancelledOpen.Add(0x0150, NonFiscalItemBody(1, "SANGRIA", 1500));
        // 20.00 less 2.00 and plus 0.50 of its own, 5.00 cancelled, 10 % off the 18.50.
        Document receipt;
        receipt.type = 5;
        receipt.coo = 9;
        receipt.counter = 5;
        receipt.Add(0x0150, NonFiscalItemBody(3, "RECEBIMENTO", 2000));
        std::string adjust;
        U16(adjust, 1), Text(adjust, "D", 1), I64(adjust, 200);
        receipt.Add(0x0103, adjust);
        adjust.clear();
        U16(adjust, 1), Text(adjust, "A", 1), I64(adjust, 50);
        receipt.Add(0x0103, adjust);
        receipt.Add(0x0150, NonFiscalItemBody(3, "RECEBIMENTO", 500));
        std::string cancel;
        U16(cancel, 2), I64(cancel, 500);
        receipt.Add(0x0102, cancel);
        receipt.Add(0x0110, SubtotalAdjustmentBody('D', 185, 1000));
        receipt.Add(0x0130, TotalBody(1665, 2000));
        receipt.Add(0x0120, PaymentBody("Dinheiro", 1000));
        receipt.Add(0x0120, PaymentBody("Cheque", 665));
        Document moved;
        moved.type = 5;
        moved.coo = 10;
        moved.counter = 6;
        moved.Add(0x0122, PaymentMoveBody(9, "Dinheiro", "Cheque", 400));
        const std::string image = dir.File("tape.bin");
        std::ofstream(image, std::ios::binary)
            << StreamHeader(generation) + Encode(opening, generation) + Encode(older, generation) +
                   Encode(cancelledOpen, generation) + Encode(receipt, generation) +
                   Encode(moved, generation);
        const std::string base = dir.File("day");
        const DecodeRun run = DecodeInto(image, base, dir.Path(), 1, {}, generation);
        ASSERT_EQ(run.decoded, 0) << run.why;
        ASSERT_EQ(run.closed, 0);

        const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
        std::vector<std::string> others;
        for (const std::string& e16 : RecordsOfType(ctp, "E16"))
            others.push_back(Field(e16, 47, 52) + " " + Field(e16, 75, 76) + " " +
                             Field(e16, 53, 58));
        EXPECT_EQ(others, (std::vector<std::string>{"000006 LX 000000", "000007 CN 000003",
                                                    "000008 NC 000004", "000009 CN 000005",
                                                    "000010 CN 000006"}));
        std::map<int64_t, std::string> receipts;
        for (const std::string& e19 : RecordsOfType(ctp, "E19"))
            receipts[Number(e19, 47, 52)] = Field(e19, 67, 123) + Field(e19, 137, 137);
        EXPECT_EQ(receipts, (std::map<int64_t, std::string>{{7,
                                                             "00000000002350"
                                                             "0000000000100V"
                                                             "0000000000000V"
                                                             "00000000002250"
                                                             "N"
                                                             "D"},
                                                            {8,
                                                             "00000000001500"
                                                             "0000000000000V"
                                                             "0000000000000V"
                                                             "00000000001500"
                                                             "S"
                                                             " "},
                                                            {9,
                                                             "00000000001850"
                                                             "0000000001000P"
                                                             "0000000000000V"
                                                             "00000000001665"
                                                             "N"
                                                             "D"}}));
        std::map<int64_t, std::vector<std::string>> items;
        for (const std::string& e20 : RecordsOfType(ctp, "E20"))
            items[Number(e20, 47, 52)].push_back(Field(e20, 59, 61) + Field(e20, 77, 129));
        EXPECT_EQ(items, (std::map<int64_t, std::vector<std::string>>{
                             {7, {"0010000000002350000000000000000000000000000000000002350N"}},
                             // The receipt is cancelled, not its items.
                             {8, {"0010000000001500000000000000000000000000000000000001500N"}},
                             {9,
                              {"001"
                               "0000000002000"
                               "0000000000200"
                               "0000000000050"
                               "0000000001850"
                               "N",
                               "0020000000000500000000000000000000000000000000000000500S"}}}));
        std::vector<std::string> payments;
        for (const std::string& e21 : RecordsOfType(ctp, "E21"))
            payments.push_back(Field(e21, 47, 52) + Field(e21, 59, 106));
        EXPECT_EQ(payments, (std::vector<std::string>{
                                "000009000005Dinheiro       0000000001000P0000000000400",
                                "000009000005Cheque         0000000000665N0000000000000",
                                "000009000005Cheque         0000000000400N0000000000000"}));
    }
}

TEST(DetailTapeRecordSink, TheMirrorHoldsTheDocumentsOfItsMask) {
    testsupport::TempDir dir("tavro-tape-files");
    const std::string image = EmulatorImage(dir);
    if (image.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    const std::string all = dir.File("all");
    ASSERT_EQ(DecodeInto(image, all, dir.Path(), 1).decoded, 0);
    const std::string coupons = dir.File("coupons");
    ASSERT_EQ(DecodeInto(image, coupons, dir.Path(), 1,
                         [](ReportOutputMux& mux) { mux.SetEspMask(0x01); })
                  .decoded,
              0);

    const auto everyCoo = testsupport::taxruns::MirrorCooList(ReportOutputMux::MirrorName(all));
    ASSERT_FALSE(everyCoo.empty());
    for (size_t i = 1; i < everyCoo.size(); ++i) EXPECT_GT(everyCoo[i], everyCoo[i - 1]);
    const auto couponCoos =
        testsupport::taxruns::MirrorCooList(ReportOutputMux::MirrorName(coupons));
    std::vector<int64_t> e14Coos;
    for (const std::string& e14 :
         RecordsOfType(ReadRecords(ReportOutputMux::CotepeName(coupons)), "E14"))
        e14Coos.push_back(Number(e14, 53, 58));
    EXPECT_EQ(couponCoos, e14Coos) << "the coupons' mirror holds the coupons and nothing else";
    EXPECT_LT(couponCoos.size(), everyCoo.size());
}

TEST(DetailTapeRecordSink, ACooRangeKeepsOnlyItsDocuments) {
    testsupport::TempDir dir("tavro-tape-files");
    const std::string image = EmulatorImage(dir);
    if (image.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    const std::string base = dir.File("range");
    const DecodeRun run =
        DecodeInto(image, base, dir.Path(), 1, [](ReportOutputMux& mux) { mux.SetRange(5, 9, 1); });
    ASSERT_EQ(run.decoded, 0) << run.why;
    ASSERT_EQ(run.closed, 0);
    const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
    const auto coupons = RecordsOfType(ctp, "E14");
    ASSERT_FALSE(coupons.empty());
    for (const std::string& e14 : coupons) {
        EXPECT_GE(Number(e14, 53, 58), 5);
        EXPECT_LE(Number(e14, 53, 58), 9);
    }
    for (const std::string& e15 : RecordsOfType(ctp, "E15")) {
        EXPECT_GE(Number(e15, 47, 52), 5);
        EXPECT_LE(Number(e15, 47, 52), 9);
    }
}

TEST(DetailTapeRecordSink, AFailedDecodeLeavesNoFiles) {
    testsupport::TempDir dir("tavro-tape-files");
    tapefixture::Document coupon;
    coupon.Add(0x0101, tapefixture::ItemBody(1, "CAFE", 1000, 100, "F1", 100));
    const std::string whole = tapefixture::StreamHeader(3) + tapefixture::Encode(coupon, 3);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut inside the coupon", whole.substr(0, whole.size() - 3)},
        {"not a detail-tape image", std::string(300, 'x')},
    };
    for (const auto& c : cases) {
        const std::string image = dir.File("broken.bin");
        std::ofstream(image, std::ios::binary) << c.bytes;
        const std::string base = dir.File("broken");
        const DecodeRun run = DecodeInto(image, base, dir.Path(), 1);
        EXPECT_EQ(run.decoded, 1) << c.name;
        EXPECT_FALSE(run.why.empty()) << c.name;
        // The reason stays beside the image, for whoever has to look at its bytes.
        const std::string diagnostic = testing::FileContent(dir.File("dump_mfd.txt"));
        EXPECT_NE(diagnostic.find("image: " + image), std::string::npos) << diagnostic;
        EXPECT_NE(diagnostic.find("failure: " + run.why), std::string::npos) << diagnostic;
        std::filesystem::remove(dir.File("dump_mfd.txt"));
        for (const std::string& name :
             {ReportOutputMux::CotepeName(base), ReportOutputMux::PafName(base),
              ReportOutputMux::SintegraName(base), ReportOutputMux::MirrorName(base)}) {
            EXPECT_FALSE(std::filesystem::exists(name)) << c.name << ": " << name;
        }
    }
}

TEST(DetailTapeRecordSink, TheTaxLabelOfSintegraFollowsTheTaxCode) {
    const struct {
        const char* code;
        int64_t total;
        const char* label;
        int64_t amount;
    } cases[] = {
        {"01T1800", 1000, "1800", 180},
        {"02T0700", 333, "0700", 23},
        {"01S0500", 1000, "ISS", 0},
        {"", 1000, "ISS ", 0},
        {"F1", 1000, "F", 0},
        {"I1", 1000, "I", 0},
        {"N1", 1000, "N", 0},
        {"XX", 1000, "", 0},
        {"FS1", 1000, "ISS", 0},
        {"IS1", 700, "ISS", 0},
        {"NS1", 300, "ISS", 0},
        {"FS1 ", 300, "ISS", 0},
        {"F", 1000, "", 0},
    };
    for (const auto& c : cases) {
        std::string label;
        int64_t amount = -1;
        SintegraTaxOf(c.code, c.total, label, amount);
        EXPECT_EQ(label, c.label) << c.code;
        EXPECT_EQ(amount, c.amount) << c.code;
    }
}

}  // namespace
}  // namespace taxfiles

namespace taxfiles {
namespace {

// A reduction the tape meets takes from the fiscal memory of the run what the tape does not keep:
// the reduction is found by its COO (the generation-1/2 journal counts reductions from the start
// of its range), its E12 and R02 are the fiscal memory's, its 60M and C405 carry its CRO; without
// a fiscal memory there is no E12 or R02 and the CRO is zeros.
TEST(DetailTapeRecordSink, AReductionTakesItsCountersFromTheFiscalMemoryOfTheRun) {
    for (const bool withMemory : {true, false}) {
        SCOPED_TRACE(withMemory ? "with the fiscal memory" : "the tape alone");
        testsupport::TempDir dir;
        const std::string base = dir.File("run");
        ReportOutputMux mux(2);
        mux.SetCotepeMode(withMemory ? 3 : 2);
        mux.SetPafEnabled(true);
        mux.SetCtpSkipFillers(true);
        mux.SetSintegraSpedMask(0x0101);
        ASSERT_EQ(mux.Open(base, dir.Path()), 0);
        const EcfIdentity printer{"SERIAL0001", 0, "MODELO X"};
        if (withMemory) {
            ReductionValues z;
            z.userNumber = 2;
            z.crz = 57;
            z.coo = 120;
            z.cro = 3;
            z.movementDate = "20260309";
            z.issueDate = "20260309";
            z.issueTime = "223000";
            z.grossSale = 4589;
            mux.NoteFiscalMemoryReduction(printer, z, 987654);
            mux.NoteFiscalMemoryTotal({2, 57, "01T1800", 4589});
        }
        DetailTapeRecordSink sink(mux);
        detailtape::DocumentHead head;
        head.type = detailtape::kReductionZ;
        head.coo = 120;
        head.day = 9564;
        head.crz = 1;
        head.key = 1;
        sink.OnDocumentStart(head);
        sink.OnReductionFigures(head, {1, 4589, 0});
        sink.OnDocumentEnd(head, {9564, 80000});
        sink.OnImageEnd();
        ASSERT_EQ(mux.Close(base, "", ""), 0);

        const auto ctp = ReadRecords(ReportOutputMux::CotepeName(base));
        const auto paf = ReadRecords(ReportOutputMux::PafName(base));
        const auto e12 = RecordsOfType(ctp, "E12");
        const auto m = RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60M");
        ASSERT_EQ(m.size(), 1u);
        std::string c405;
        for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base)))
            if (line.rfind("|C405|", 0) == 0) c405 = line;
        if (withMemory) {
            ASSERT_EQ(e12.size(), 1u);
            EXPECT_EQ(Field(e12[0], 4, 13), "SERIAL0001");
            EXPECT_EQ(Field(e12[0], 45, 86), "020000570001200000032026030920260309223000");
            EXPECT_EQ(Field(RecordsOfType(ctp, "E13").at(0), 47, 59), "00005701T1800");
            EXPECT_EQ(Field(RecordsOfType(paf, "R02").at(0), 45, 64), "02000057000120000003");
            EXPECT_EQ(Field(m[0], 49, 57), "000057003") << "CRZ and CRO";
            EXPECT_EQ(Number(m[0], 74, 89), 987654) << "the grand total the journal lacks";
            EXPECT_EQ(c405, "|C405|09032026|3|57|120|9876,54|45,89|");
        } else {
            EXPECT_TRUE(e12.empty());
            EXPECT_TRUE(RecordsOfType(paf, "R02").empty());
            EXPECT_EQ(Field(m[0], 49, 57), "000001000") << "CRZ and CRO";
            EXPECT_EQ(c405, "|C405|09032026|0|1|120|0,00|45,89|");
        }
    }
}

// The journal of generations 1 and 2 keeps the grand total only where a day opens (its 0x745
// record) and gives a reduction its gross sale alone: a reduction's grand total (60M, C405) is
// the day's opening one plus the gross sale, a day without an opening record starts from the
// reduction before it, and the printer's own last reduction gives it when the tape has neither;
// with no source it stays zeros.
TEST(DetailTapeRecordSink, AGeneration12ReductionGetsTheGrandTotalAtIt) {
    struct Day {
        int64_t openingGrandTotal;  // -1: the day has no opening record
        uint32_t zCoo;
        int64_t grossSale;
    };
    const struct Case {
        const char* name;
        std::vector<Day> days;
        ReductionGrandTotal printer;
        std::vector<int64_t> grandTotals;  // each reduction's, as 60M and C405 give it
    } cases[] = {
        {"the day's opening", {{100000, 120, 4589}}, {}, {104589}},
        {"the reduction before", {{100000, 120, 1000}, {-1, 130, 2000}}, {}, {101000, 103000}},
        {"an opening record after the reduction before",
         {{100000, 120, 1000}, {500000, 130, 2000}},
         {},
         {101000, 502000}},
        {"the printer's last reduction", {{-1, 120, 4589}}, {120, 987654}, {987654}},
        {"the printer's last reduction, of another day", {{-1, 120, 4589}}, {119, 987654}, {0}},
        {"the tape's opening before the printer's", {{100000, 120, 4589}}, {120, 1}, {104589}},
        {"no source", {{-1, 120, 4589}}, {}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string base = dir.File("run");
        ReportOutputMux mux(2);
        mux.SetCotepeMode(2);
        mux.SetCtpSkipFillers(true);
        mux.SetSintegraSpedMask(0x0101);
        ASSERT_EQ(mux.Open(base, dir.Path()), 0);
        DetailTapeRecordOptions options;
        options.printerLastReduction = c.printer;
        DetailTapeRecordSink sink(mux, options);
        uint16_t day = 9564, crz = 1;
        for (const Day& d : c.days) {
            detailtape::DocumentHead head;
            head.day = day;
            head.crz = crz;
            head.key = crz;
            if (d.openingGrandTotal >= 0) {
                head.type = detailtape::kDayStart;
                head.coo = d.zCoo - 9;
                sink.OnDocumentStart(head);
                sink.OnReductionFigures(head, {crz, 0, d.openingGrandTotal});
                sink.OnDocumentEnd(head, {day, 30000});
            }
            head.type = detailtape::kReductionZ;
            head.coo = d.zCoo;
            sink.OnDocumentStart(head);
            sink.OnReductionFigures(head, {crz, d.grossSale, 0});
            sink.OnDocumentEnd(head, {day, 80000});
            ++day;
            ++crz;
        }
        sink.OnImageEnd();
        ASSERT_EQ(mux.Close(base, "", ""), 0);

        std::vector<int64_t> sintegra, sped;
        for (const std::string& m :
             RecordsOfType(ReadRecords(ReportOutputMux::SintegraName(base)), "60M"))
            sintegra.push_back(Number(m, 74, 89));
        for (const std::string& line : ReadRecords(ReportOutputMux::SpedName(base))) {
            const std::vector<std::string> f = testsupport::taxruns::SpedFields(line);
            if (f.at(0) == "C405") sped.push_back(testsupport::taxruns::SpedAmount(f.at(5)));
        }
        EXPECT_EQ(sintegra, c.grandTotals) << "60M";
        EXPECT_EQ(sped, c.grandTotals) << "C405";
    }
}

// The mirror is made on a worker of its own: whatever the number of documents and lines (none,
// one, about a ring of batches, many batches and drains), the file holds every document of the
// mask in the order it came, its lines whole, and none of the others' lines.
TEST(DetailTapeMirror, HoldsTheDocumentsOfItsMaskInTheirOrderAcrossBatches) {
    testsupport::TempDir dir("tavro-tape-mirror");
    constexpr size_t kRing = RecordFeed<int>::kBatch * RecordFeed<int>::kDepth;
    const struct {
        const char* name;
        int documents;
        int lines;
    } cases[] = {
        {"no document", 0, 0},
        {"one coupon", 1, 3},
        {"one coupon of about a ring", 1, static_cast<int>(kRing) - 2},
        {"one coupon past a ring", 1, static_cast<int>(kRing) + 1},
        {"many documents and drains", 3000, 9},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File("mirror.txt");
        DetailTapeMirror mirror;
        ASSERT_TRUE(
            mirror.Open(path, dir.Path(), mirror::kMirrorCoupon | mirror::kMirrorReductionZ))
            << c.name;
        std::string expected;
        for (int d = 0; d < c.documents; ++d) {
            // Coupons, readings X (left out by the mask) and reductions in turn.
            const uint16_t types[] = {detailtape::kFiscalCoupon, detailtape::kReadingX,
                                      detailtape::kReductionZ};
            detailtape::DocumentHead head;
            head.type = types[d % 3];
            head.coo = static_cast<uint32_t>(d + 1);
            head.day = 0;
            head.seconds = 3600 + 60 + 1;
            mirror.OnDocumentStart(head);
            const bool taken = head.type != detailtape::kReadingX;
            if (taken) {
                char heading[64];
                std::snprintf(heading, sizeof heading, "%-46sCOO:%06d\n", "01/01/2000 01:01:01",
                              d + 1);
                expected += heading;
            }
            for (int l = 0; l < c.lines; ++l) {
                const std::string line = "DOC " + std::to_string(d) + " LINE " + std::to_string(l);
                mirror.OnPrintedLine(head, line);
                if (taken) expected += line + "\n";
            }
            mirror.OnDocumentEnd(head, {});
            if (taken) expected += std::string(mirror::kMirrorLineWidth, '=') + "\n";
        }
        ASSERT_TRUE(mirror.Close()) << c.name;
        const std::string written = testing::FileContent(path);
        EXPECT_EQ(written.size(), expected.size()) << c.name;
        EXPECT_TRUE(written == expected) << c.name;
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace taxfiles
