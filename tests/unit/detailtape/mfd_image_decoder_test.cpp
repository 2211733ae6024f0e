// The generation-1/2 detail-tape decoder over rebuilt streams built byte by byte from the
// documented layout: range key and identity, documents with compact numbers, line records,
// counters, name lists, records passed over, end records by type.

#include "detailtape/mfd_image_decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "downloads/decoder_shims.h"
#include "platform/fs.h"
#include "support/temp_dir.h"
#include "tape_image_fixture.h"

namespace {

using namespace tapefixture;

// A 108-byte stream header: a 32-byte range key, a 20-byte serial, then fixed text and 45 spaces.
// The "ZEKTA" case shows a key of another form being refused.
std::string Header(const std::string& rangeKey) {
    return Padded(rangeKey, 32) + Padded("TV9876543210FEDCBA98", 20) + "02.13.00" + "01" + "2" +
           std::string(45, ' ');
}

// The lead byte tells the form. Below 64, one byte 0x40 + n (5 → 0x45). Below 16384, two bytes of
// n + 0x8000 (100 → 0x80 0x64). Below 1000000, three bytes of n + 0xC00000 (20000 → 0xC0 0x4E
// 0x20). Otherwise 0xF0 and three bytes (2000000 → 0xF0 0x1E 0x84 0x80).
void Compact(std::string& s, uint32_t n) {
    if (n < 64) {
        U8(s, 0x40 + n);
    } else if (n < 16384) {
        U8(s, (n + 0x8000) >> 8), U8(s, n + 0x8000);
    } else if (n < 1000000) {
        const uint32_t v = n + 0xC00000;
        U8(s, v >> 16), U8(s, v >> 8), U8(s, v);
    } else {
        U8(s, 0xF0), U8(s, n >> 16), U8(s, n >> 8), U8(s, n);
    }
}

struct Doc {
    uint16_t type;
    uint32_t number;
    std::string records;
};

// A document is its type, its compact number and a head of day 9500 and seconds 3600. Then come
// its records and an end record whose code depends on the type, carrying day 9500 and seconds
// 3700.
std::string Encode12(const Doc& d) {
    std::string s;
    U16(s, d.type);
    Compact(s, d.number);
    U16(s, 9500), U32(s, 3600);
    s += d.records;
    // Types from 0x15 up take the end code of the type 0x14 below them, so 0x16 ends like 2.
    const uint16_t base = d.type >= 0x15 ? d.type - 0x14 : d.type;
    // Types 12 and up end with 0x49D, the rest with 0x490 + type: type 2 gives 0x492, type 3 gives
    // 0x493.
    U16(s, base >= 12 ? 0x49D : 0x490 + base);
    U16(s, 9500), U32(s, 3700);
    return s;
}

// A line record has length byte 0 and a text closed by a zero byte, so its end is found by that
// zero, not by a length.
std::string LineRecord(uint16_t code, const std::string& text) {
    std::string s;
    U16(s, code), U8(s, 0);
    s += text;
    s.push_back('\0');
    return s;
}

// The body length goes in one byte, so bodies here must stay under 256 bytes.
std::string Other(uint16_t code, const std::string& body) {
    std::string s;
    U16(s, code), U8(s, static_cast<uint32_t>(body.size()));
    return s + body;
}

std::string Item12(uint16_t number, int64_t amount) {
    std::string b;
    U16(b, number), I64(b, 1000), I64(b, amount), I64(b, amount);
    Text(b, "T01", 3), Text(b, "ITEM " + std::to_string(number), 31);
    // Decoded as "item N ITEM N T01 amount"; the amount is written twice in the body.
    return Other(0x742, b);
}

std::string Total12(int64_t amount) {
    std::string b;
    I64(b, amount), U8(b, 1);
    // The sink sees total and gross equal: Total12(1000) gives "total 1000 1000".
    return Other(0x76E, b);
}

// Written without a length byte. In the day-start document it reaches the sink as "figures 1 0
// 100000".
std::string Counter12(int64_t amount) {
    std::string s;
    U16(s, 0x745), U16(s, 7), I64(s, amount);
    return s;
}

// A name list with no length byte of its own: code, a count of 2, a 20-character flag string, two
// zero-terminated names and 18 zero bytes. No event comes of it.
std::string Names12() {
    std::string s;
    U16(s, 0x6BA), U8(s, 2);
    s += "11000000000000000000";
    s += std::string("DINHEIRO\0", 9) + std::string("CARTAO\0", 7) + std::string(18, '\0');
    return s;
}

// One document for each compact-number form: 5 takes one byte, 100 two, 20000 three and 2000000
// four. Type 0x16 is reported as type 2, and types 12 and 13 give only a start and an end.
std::vector<Doc> Day12() {
    return {
        {12, 0, Other(0x75B, "TV9876543210FEDCBA98") + Other(0x766, "\x01")},
        {13, 0, Other(0x757, std::string("\x01\0", 2))},
        {8, 5, Counter12(100000) + LineRecord(0x7CA, "ABERTURA DO DIA")},
        {2, 100,
         Names12() + Item12(1, 250) + LineRecord(0x7F1, "ITEM 1          2,50") + Item12(2, 750) +
             Total12(1000) + Other(0x7D9, "gap code") + LineRecord(0x805, std::string(70, 'L'))},
        {0x16, 20000, Item12(1, 300) + Total12(300)},
        {3, 2000000, Other(0x76C, "\x01") + Total12(1300) + LineRecord(0x7C8, "REDUCAO Z")},
    };
}

// Turns each sink callback into one line of text, so a decode can be compared with an expected
// list.
struct Log : detailtape::DocumentSink {
    std::vector<std::string> events;
    std::vector<std::string> failures;
    std::string serial;
    void OnImage(const detailtape::ImageIdentity& id) override { serial = id.serial; }
    void OnDocumentStart(const detailtape::DocumentHead& d) override {
        events.push_back("start " + std::to_string(d.type) + " " + std::to_string(d.coo) + " key " +
                         std::to_string(d.key) + " day " + std::to_string(d.day));
    }
    void OnItem(const detailtape::DocumentHead& d, const detailtape::SoldItem& i) override {
        events.push_back("item " + std::to_string(i.number) + " " + i.description + " " +
                         i.taxCode + " " + std::to_string(i.total));
    }
    void OnItemCancellation(const detailtape::DocumentHead&,
                            const detailtape::ItemCancellation& c) override {
        events.push_back("item cancelled " + std::to_string(c.number) + " " +
                         std::to_string(c.amount));
    }
    void OnItemAdjustment(const detailtape::DocumentHead&,
                          const detailtape::ItemAdjustment& a) override {
        events.push_back("item adjusted " + std::to_string(a.number) + " " + a.kind + " " +
                         std::to_string(a.amount));
    }
    void OnSubtotalAdjustment(const detailtape::DocumentHead&,
                              const detailtape::SubtotalAdjustment& a) override {
        events.push_back(std::string("subtotal adjusted ") + a.kind + " " +
                         std::to_string(a.amount) +
                         (a.percentage != 0 ? " at " + std::to_string(a.percentage) : ""));
    }
    void OnPaymentMove(const detailtape::DocumentHead&, const detailtape::PaymentMove& m) override {
        events.push_back("payment moved " + std::to_string(m.coo) + " " + m.from + " " + m.to +
                         " " + std::to_string(m.amount));
    }
    void OnCancellation(const detailtape::DocumentHead&,
                        const detailtape::Cancellation& c) override {
        events.push_back("cancels " + std::to_string(c.coo) + " " + std::to_string(c.amount));
    }
    void OnTotal(const detailtape::DocumentHead&, const detailtape::DocumentTotal& t) override {
        events.push_back("total " + std::to_string(t.total) + " " + std::to_string(t.gross));
    }
    void OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) override {
        events.push_back("line " + std::string(line));
    }
    void OnReductionFigures(const detailtape::DocumentHead&,
                            const detailtape::ReductionFigures& f) override {
        events.push_back("figures " + std::to_string(f.crz) + " " + std::to_string(f.grossSale) +
                         " " + std::to_string(f.grandTotal));
    }
    void OnDocumentEnd(const detailtape::DocumentHead&, const detailtape::DocumentEnd& e) override {
        events.push_back("end " + std::to_string(e.seconds));
    }
    void OnFailure(std::string_view why) override { failures.emplace_back(why); }
};

struct Result {
    int code = -1;
    Log log;
};

// Every decode rewrites mfd12.bin in dir.
Result Decode(const testsupport::TempDir& dir, const std::string& bytes, int keyByCoo = 1) {
    const std::string path = dir.File("mfd12.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    Result r;
    r.code = detailtape::MfdImageDecoder(r.log).Decode(path, keyByCoo);
    return r;
}

std::string Stream12(const std::vector<Doc>& docs) {
    std::string s;
    for (const Doc& d : docs) s += Encode12(d);
    return s;
}

TEST(MfdImageDecoder, ARebuiltDayHandsOverItsDocuments) {
    testsupport::TempDir dir("tavro-mfd12");
    // Keyed by COO, each document's key equals its number.
    const std::string image = Header("MFD001COO000000002000000") + Stream12(Day12());
    const Result r = Decode(dir, image);
    ASSERT_EQ(r.code, 0) << (r.log.failures.empty() ? "" : r.log.failures[0]);
    EXPECT_EQ(r.log.serial, "TV9876543210FEDCBA98");
    // The 70-character line arrives cut to 56. The unknown 0x7D9 record and the name list give no
    // events, and every document ends at 3700 seconds.
    const std::vector<std::string> expected = {
        "start 12 0 key 0 day 9500",
        "end 3700",
        "start 13 0 key 0 day 9500",
        "end 3700",
        "start 8 5 key 5 day 9500",
        "figures 1 0 100000",
        "line ABERTURA DO DIA",
        "end 3700",
        "start 2 100 key 100 day 9500",
        "item 1 ITEM 1 T01 250",
        "line ITEM 1          2,50",
        "item 2 ITEM 2 T01 750",
        "total 1000 1000",
        "line " + std::string(56, 'L'),
        "end 3700",
        "start 2 20000 key 20000 day 9500",
        "item 1 ITEM 1 T01 300",
        "total 300 300",
        "end 3700",
        "start 3 2000000 key 2000000 day 9500",
        "figures 1 1300 0",
        "line REDUCAO Z",
        "end 3700",
    };
    EXPECT_EQ(r.log.events, expected);

    // The reading's end mark, the zero closing and a page mark left before a document change
    // nothing.
    std::string marked = Header("MFD001COO000000002000000");
    // 0xFFFF goes before each document, then the end mark and 404 zeros after the last one.
    for (const Doc& d : Day12()) marked += "\xFF\xFF" + Encode12(d);
    marked += kEndMark + std::string(404, '\0');
    EXPECT_EQ(Decode(dir, marked).log.events, expected);
}

// What the printed document says was cancelled or adjusted reaches the sink in figures; a record
// shorter than its fields is passed over, as any record the decoder does not know.
TEST(MfdImageDecoder, CancellationsAndAdjustmentsReachTheSink) {
    // The body is an item number, an optional kind character and an amount; an empty kind gives
    // the cancellation layout.
    auto itemAmount = [](uint16_t number, const std::string& kind, int64_t amount) {
        std::string b;
        U16(b, number);
        b += kind;
        I64(b, amount);
        return b;
    };
    std::string cancels;
    U32(cancels, 99), I64(cancels, 1000);
    std::string percentage;
    U32(percentage, 1000);
    const std::string moved = PaymentMoveBody(99, "Dinheiro", "Cheque", 400);
    // Each case decodes a sale coupon with one item and the record under test. A kind of '?' is
    // reported as 'D', a subtotal body whose kind byte is 0 is also 'D', and a trailing u32 is
    // read as the percentage. The last three bodies are one byte short: they give no event, though
    // decoding still returns 0.
    const struct {
        uint16_t code;
        std::string body;
        const char* event;  // nullptr: nothing reaches the sink
    } cases[] = {
        {0x743, itemAmount(2, "", 750), "item cancelled 2 750"},
        {0x744, itemAmount(1, "D", 30), "item adjusted 1 D 30"},
        {0x744, itemAmount(1, "A", 25), "item adjusted 1 A 25"},
        {0x744, itemAmount(1, "C", 25), "item adjusted 1 C 25"},
        {0x744, itemAmount(1, "?", 5), "item adjusted 1 D 5"},
        {0x749, itemAmount(0, "", 40).substr(1), "subtotal adjusted D 40"},
        {0x749, "A" + itemAmount(0, "", 40).substr(2), "subtotal adjusted A 40"},
        {0x749, "C" + itemAmount(0, "", 40).substr(2), "subtotal adjusted C 40"},
        {0x749, "D" + itemAmount(0, "", 40).substr(2) + percentage,
         "subtotal adjusted D 40 at 1000"},
        {0x74A, cancels, "cancels 99 1000"},
        {0x74B, moved, "payment moved 99 Dinheiro Cheque 400"},
        {0x743, itemAmount(2, "", 750).substr(0, 9), nullptr},
        {0x74A, cancels.substr(0, 11), nullptr},
        {0x74B, moved.substr(0, moved.size() - 1), nullptr},
    };
    testsupport::TempDir dir("tavro-mfd12-adjust");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " " + (c.event ? c.event : "short"));
        const std::string image = Header("MFD001COO000000002000000") +
                                  Stream12({{2, 100, Item12(1, 250) + Other(c.code, c.body)}});
        const Result r = Decode(dir, image);
        ASSERT_EQ(r.code, 0);
        std::vector<std::string> expected = {"start 2 100 key 100 day 9500",
                                             "item 1 ITEM 1 T01 250"};
        if (c.event != nullptr) expected.push_back(c.event);
        expected.push_back("end 3700");
        EXPECT_EQ(r.log.events, expected);
    }
}

// With keyByCoo 0, every document up to and including the first reduction (type 3) is keyed 7, and
// those after it 8.
TEST(MfdImageDecoder, AReductionRangeKeysDocumentsByTheirDaysReduction) {
    testsupport::TempDir dir("tavro-mfd12");
    std::vector<Doc> days = {{8, 1, ""}, {2, 2, ""}, {3, 3, ""}, {8, 4, ""}, {2, 5, ""}};
    const Result r = Decode(dir, Header("MFD001RZ00070009") + Stream12(days), 0);
    ASSERT_EQ(r.code, 0);
    std::vector<std::string> keys;
    for (const std::string& e : r.log.events)
        if (e.rfind("start", 0) == 0) keys.push_back(e.substr(e.find("key")));
    EXPECT_EQ(keys, (std::vector<std::string>{"key 7 day 9500", "key 7 day 9500", "key 7 day 9500",
                                              "key 8 day 9500", "key 8 day 9500"}));
}

// Each case returns 1 with one failure naming its reason, and the decoder leaves dump_mfd.txt in
// dir containing that reason.
TEST(MfdImageDecoder, BrokenStreamsFailWithTheirReason) {
    testsupport::TempDir dir("tavro-mfd12");
    const std::string header = Header("MFD001COO000001000002");
    std::string wrongEnd = Encode12({2, 1, ""});
    // The end record is the last eight bytes (u16 code, u16 day, u32 seconds), so size() - 8 is
    // the first byte of its code.
    wrongEnd[wrongEnd.size() - 8] = static_cast<char>(0x93);  // 0x493: a reduction's end
    std::string endless;
    // No end record follows: the document opens, then a line record of 1,100 characters runs to
    // the end.
    U16(endless, 2), Compact(endless, 1), U16(endless, 1), U32(endless, 1);
    endless += LineRecord(0x7CA, std::string(1100, 'x'));
    std::string badNumber;
    // Lead byte 0x10 is below 0x40, the smallest compact form.
    U16(badNumber, 2), U8(badNumber, 0x10);
    // INT64_MAX plus 1 and INT64_MIN plus -1 push the coupon's item sum past 64 bits.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"no header", "MFD00", "shorter than its stream header"},
        {"not a rebuilt stream", Header("ZEKTA"), "not a generation-1/2"},
        {"type not known", header + Encode12({0x40, 1, ""}), "type 64"},
        {"end record of another type", header + wrongEnd, "does not fit"},
        {"line without its end", header + endless, "no end"},
        {"number below the compact forms", header + badNumber, "number"},
        {"items past 64 bits", header + Encode12({2, 1, Item12(1, INT64_MAX) + Item12(2, 1)}),
         "overflow"},
        {"items below 64 bits", header + Encode12({2, 1, Item12(1, INT64_MIN) + Item12(2, -1)}),
         "overflow"},
    };
    for (const auto& c : cases) {
        const Result r = Decode(dir, c.bytes);
        EXPECT_EQ(r.code, 1) << c.name;
        ASSERT_EQ(r.log.failures.size(), 1u) << c.name;
        EXPECT_NE(r.log.failures[0].find(c.reason), std::string::npos)
            << c.name << ": " << r.log.failures[0];
        std::string diagnostic;
        ASSERT_TRUE(platform::ReadWholeFile(dir.File("dump_mfd.txt"), diagnostic)) << c.name;
        EXPECT_NE(diagnostic.find(r.log.failures[0]), std::string::npos) << diagnostic;
    }

    // Cut anywhere inside a document, the stream fails; at a document's end it is whole.
    const auto day = Day12();
    const std::string stream = Stream12(day);
    std::vector<size_t> ends{0};
    for (const Doc& d : day) ends.push_back(ends.back() + Encode12(d).size());
    // Every offset is tried, not every seventh.
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        const bool whole = std::find(ends.begin(), ends.end(), cut) != ends.end();
        const Result r = Decode(dir, header + stream.substr(0, cut));
        EXPECT_EQ(r.code, whole ? 0 : 1) << cut;
    }
}

TEST(MfdImageDecoder, TheShimsReachTheDecoderAndTheSerialScan) {
    testsupport::TempDir dir("tavro-mfd12");
    const std::string path = dir.File("mfd12.bin");
    std::ofstream(path, std::ios::binary) << Header("MFD001COO000001000002") + Stream12(Day12());
    std::string serial;
    // The serial scan finds the serial the stream header carries.
    EXPECT_EQ(detailtape::MfdImageDecoder::ScanSerialNumber(path, serial), 0);
    EXPECT_EQ(serial, "TV9876543210FEDCBA98");
    // Through the shim, layouts 0, 1 and 2 all give the 23 events of the rebuilt day for this
    // image.
    for (int layout : {0, 1, 2}) {
        Log log;
        std::string why;
        EXPECT_EQ(jobs::DecodeDetailTape(&log, path, 1, layout, &why), 0) << layout << why;
        EXPECT_EQ(log.events.size(), 23u) << layout;
    }
}

}  // namespace
