// The printer's detail-tape memory through the command table: every document played lands in it,
// the whole-memory dump of 090E in the block size of each firmware band, and the range readings
// of 0940..0943 in pages.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "bytes.h"
#include "commands.h"
#include "detail_tape_memory.h"
#include "native_command_test.h"
#include "nonfiscal_state.h"
#include "profiles.h"

namespace emulator {
namespace {

constexpr int64_t kDaySeconds = 86400;

class TapePrinter : public NativeCommandTest {
protected:
    NativeResult Run(const Command& c) { return RunAt(c, epoch); }
    void Ok(const Command& c) {
        ASSERT_EQ(Run(c).returnCode, kRcOk) << CodeText(c.code) << "/" << CodeText(c.extension);
    }
    void SellCoupon(int items = 1) {
        Ok({0x0A01, 0x0000, {"", ""}});
        for (int i = 0; i < items; ++i)
            Ok({0x0A02,
                0x0000,
                {"789", "PRODUTO " + std::to_string(i), "1000", "UN", "150", "Ta"}});
        Ok({0x0A05, 0x0000, {"1", "100000", "", ""}});
        Ok({0x0A06, 0x0001, {}});
    }
    // A business day on the printer's clock: opening, coupons, a reading X, a reduction Z.
    void PlayDay(int coupons, int items = 1) {
        Ok({0x0805, 0x0000, {}});
        for (int i = 0; i < coupons; ++i) SellCoupon(items);
        Ok({0x0802, 0x0000, {}});
        Ok({0x0801, 0x0000, {}});
        epoch += kDaySeconds;
    }
    std::vector<TapeEntry> Entries() { return IndexTape(state.Attachment("mfd")); }

    int64_t epoch = kHostEpoch;
};

std::string Padded(uint64_t n, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*llu", width, static_cast<unsigned long long>(n));
    return text;
}

std::vector<uint16_t> TypesOf(const std::vector<TapeEntry>& entries) {
    std::vector<uint16_t> types;
    for (const auto& e : entries) types.push_back(e.type);
    return types;
}

// The records of one document of a rendered stream: code and body.
std::vector<std::pair<uint16_t, std::string>> RecordsOf(const std::string& stream,
                                                        const TapeEntry& e) {
    std::vector<std::pair<uint16_t, std::string>> records;
    ByteReader in(stream, e.offset + 18);
    while (in.offset() < e.offset + e.size) {
        const uint16_t code = static_cast<uint16_t>(in.U16());
        if (code == kTapeEndGen3 || code == kTapeEndGen4) {
            records.emplace_back(code, std::string(in.Raw(6)));
            break;
        }
        const uint32_t length = in.U8();
        records.emplace_back(code, std::string(in.Raw(length)));
    }
    return records;
}

TEST_F(TapePrinter, EveryDocumentPlayedIsWritten) {
    Ok({0x0805, 0x0000, {}});        // 8 day start
    SellCoupon(2);                   // 2 coupon
    Ok({0x0A18, 0x0008, {"01"}});    // 4 cancellation of the last coupon
    Ok({0x0A01, 0x0000, {"", ""}});  // 2 coupon cancelled while open
    Ok({0x0A02, 0x0000, {"1", "X", "1000", "UN", "100", "Ta"}});
    Ok({0x0A18, 0x0008, {"01"}});
    Ok({0x0E01, 0x0000, {""}});  // 5 non-fiscal receipt
    Ok({0x0E15, 0x0000, {"02", "5000"}});
    Ok({0x0E06, 0x0000, {}});
    Ok({0x0E01, 0x0004, {"01"}});  // 6 management report
    Ok({0x0E02, 0x0000, {"LINHA"}});
    Ok({0x0E06, 0x0000, {}});
    Ok({0x0802, 0x0000, {}});                  // 1 reading X
    Ok({0x0910, 0x0000, {"1", "1", "", ""}});  // 10 fiscal-memory reading
    Ok({0x0940, 0x0000, {"1", "999999"}});     // 11 detail-tape reading
    Ok({0x0801, 0x0000, {}});                  // 3 reduction Z
    const auto entries = Entries();
    EXPECT_EQ(TypesOf(entries), (std::vector<uint16_t>{8, 2, 4, 2, 5, 6, 1, 10, 11, 3}));
    // Each under its own COO, in order; the day's CRZ is the next reduction's.
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].coo, i + 1) << i;
        EXPECT_EQ(entries[i].crz, 1u) << i;
        EXPECT_EQ(entries[i].day, DayOf("15012026")) << i;
    }
}

TEST_F(TapePrinter, ACouponKeepsItsItemsPaymentsAndPrintedLines) {
    Ok({0x0A01, 0x0000, {"", ""}});
    Ok({0x0A02, 0x0000, {"789", "ARROZ", "2000", "KG", "550", "Ta"}});
    Ok({0x0A02, 0x0000, {"790", "FEIJAO", "1000", "UN", "800", "F"}});
    Ok({0x0A18, 0x0004, {"2"}});
    Ok({0x0A05, 0x0000, {"1", "2000", "", ""}});
    Ok({0x0A06, 0x0001, {}});
    const std::string& stream = state.Attachment("mfd");
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    const auto records = RecordsOf(stream, entries[0]);
    std::vector<std::string> items, lines;
    std::string total, payment, change, cancelled;
    for (const auto& [code, body] : records) {
        if (code == kTapeItem) items.push_back(body);
        if (code == kTapeLine) lines.push_back(body.substr(1));
        if (code == kTapeTotal) total = body;
        if (code == kTapePayment) payment = body;
        if (code == kTapeChange) change = body;
        if (code == kTapeItemCancelled) cancelled = body;
    }
    ASSERT_EQ(items.size(), 2u);
    ASSERT_EQ(items[0].size(), 80u);
    ByteReader item(items[0]);
    EXPECT_EQ(item.U16(), 1u);
    EXPECT_EQ(item.Text(14), "789");
    EXPECT_EQ(item.Text(29), "ARROZ");
    EXPECT_EQ(item.I64(), 2000);
    EXPECT_EQ(item.Text(2), "KG");
    EXPECT_EQ(item.I64(), 550);
    EXPECT_EQ(item.Text(7), "01T1800");
    EXPECT_EQ(item.I64(), 1100);
    EXPECT_EQ(items[1].substr(2 + 14 + 29 + 8 + 2 + 8, 7), std::string("F1\0\0\0\0\0", 7));
    EXPECT_EQ(ByteReader(cancelled).U16(), 2u);
    EXPECT_EQ(ByteReader(total).I64(), 1100);
    EXPECT_EQ(payment.substr(0, 8), "Dinheiro");
    EXPECT_EQ(ByteReader(change).I64(), 900);
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_LE(line.size(), 56u);
    EXPECT_EQ(records.back().first, kTapeEndGen3);
    EXPECT_EQ(entries[0].size, stream.size());
}

// The records of a document that carry figures, as "code body-in-hex" (its printed lines left
// out).
std::vector<std::string> FiguresOf(const std::string& stream, const TapeEntry& e) {
    std::vector<std::string> out;
    for (const auto& [code, body] : RecordsOf(stream, e))
        if (code != kTapeLine && code != kTapeEndGen3)
            out.push_back(CodeText(code) + " " + ToHex(body));
    return out;
}

std::string Hex(const std::function<void(ByteWriter&)>& write) {
    std::string body;
    ByteWriter w(body);
    write(w);
    return ToHex(body);
}

// An item given both a discount and an increase keeps both, each a record of its own.
TEST_F(TapePrinter, AnItemKeepsBothItsDiscountAndItsIncrease) {
    Ok({0x0A01, 0x0000, {"", ""}});
    Ok({0x0A02, 0x0000, {"789", "ARROZ", "1000", "UN", "2350", "Ta"}});
    Ok({0x0A04, 0x0004, {"100", "01"}});
    Ok({0x0A04, 0x0005, {"50", "01"}});
    Ok({0x0A05, 0x0000, {"1", "5000", "", ""}});
    Ok({0x0A06, 0x0001, {}});
    const std::string& stream = state.Attachment("mfd");
    std::vector<std::string> adjustments;
    for (const auto& [code, body] : RecordsOf(stream, Entries().at(0)))
        if (code == kTapeItemAdjustment) adjustments.push_back(ToHex(body));
    EXPECT_EQ(adjustments, (std::vector<std::string>{
                               Hex([](ByteWriter& w) { w.U16(1).Text("D", 1).I64(100); }),
                               Hex([](ByteWriter& w) { w.U16(1).Text("A", 1).I64(50); })}));
}

// A coupon's subtotal adjustment keeps the amount the printer applied and the percentage it was
// given as (none for an amount).
TEST_F(TapePrinter, ACouponKeepsItsSubtotalAdjustmentAndItsPercentage) {
    const struct {
        uint16_t extension;
        const char* value;
        std::string record;
    } cases[] = {
        {0x0002, "1000", Hex([](ByteWriter& w) { w.Text("D", 1).I64(235).U32(1000); })},
        {0x0007, "50", Hex([](ByteWriter& w) { w.Text("A", 1).I64(50).U32(0); })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        state = PrinterState();
        Ok({0x0A01, 0x0000, {"", ""}});
        Ok({0x0A02, 0x0000, {"789", "ARROZ", "1000", "UN", "2350", "Ta"}});
        Ok({0x0A04, c.extension, {c.value}});
        Ok({0x0A05, 0x0000, {"1", "5000", "", ""}});
        Ok({0x0A06, 0x0001, {}});
        std::vector<std::string> adjustments;
        for (const auto& [code, body] : RecordsOf(state.Attachment("mfd"), Entries().at(0)))
            if (code == kTapeSubtotalAdjustment) adjustments.push_back(ToHex(body));
        EXPECT_EQ(adjustments, std::vector<std::string>{c.record});
    }
}

// A receipt keeps what a coupon keeps: each item at its value with its own adjustment and
// cancellation (by its place), the subtotal's adjustment with the percentage it was given as, the
// total (and the items that stand before their adjustments), the payments and the change.
TEST_F(TapePrinter, AReceiptKeepsItsItemsAdjustmentsTotalAndPayments) {
    Ok({0x0E01, 0x0000, {""}});
    Ok({0x0E15, 0x0000, {"02", "2000"}});
    Ok({0x0E16, 0x0004, {"200"}});  // the item's discount
    Ok({0x0E15, 0x0000, {"02", "500"}});
    Ok({0x0E16, 0x0005, {"50"}});  // the item's increase
    Ok({0x0E15, 0x0000, {"02", "300"}});
    Ok({0x0E18, 0x0004, {"3"}});
    Ok({0x0E16, 0x0002, {"1000"}});  // 10 % off the subtotal of 23.50
    Ok({0x0E1A, 0x0000, {"1", "1000"}});
    Ok({0x0E1A, 0x0000, {"2", "1200"}});
    Ok({0x0E06, 0x0000, {}});
    const auto entries = Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].type, kTapeNonFiscal);
    auto item = [](int64_t amount) {
        return Hex([amount](ByteWriter& w) { w.U8(2).Text("Suprimento", 15).I64(amount); });
    };
    auto payment = [](const char* name, int64_t amount) {
        return Hex([=](ByteWriter& w) { w.Text(name, 15).I64(amount).Text("N", 1).I64(0); });
    };
    EXPECT_EQ(FiguresOf(state.Attachment("mfd"), entries[0]),
              (std::vector<std::string>{
                  "0150 " + item(2000),
                  "0103 " + Hex([](ByteWriter& w) { w.U16(1).Text("D", 1).I64(200); }),
                  "0150 " + item(500),
                  "0103 " + Hex([](ByteWriter& w) { w.U16(2).Text("A", 1).I64(50); }),
                  "0150 " + item(300),
                  "0102 " + Hex([](ByteWriter& w) { w.U16(3).I64(300); }),
                  "0110 " + Hex([](ByteWriter& w) { w.Text("D", 1).I64(235).U32(1000); }),
                  "0130 " + Hex([](ByteWriter& w) { w.I64(2115).I64(2500); }),
                  "0120 " + payment("Dinheiro", 1000),
                  "0120 " + payment("Cheque", 1200),
                  "0121 " + Hex([](ByteWriter& w) { w.I64(85); }),
              }));
}

// A payment moved after the receipt closed is a non-fiscal voucher of its own (its COO and GNF
// advance) that names the receipt; the receipt stays as it was printed. The second command set's
// receipt and move land there as the native ones do.
TEST_F(TapePrinter, APaymentMovedIsAVoucherOfItsOwnNamingTheReceipt) {
    const struct {
        const char* set;
        std::function<void()> receipt, move;
    } cases[] = {
        {"native",
         [&] {
             Ok({0x0E01, 0x0000, {""}});
             Ok({0x0E15, 0x0000, {"02", "1000"}});
             Ok({0x0E1A, 0x0000, {"1", "1000"}});
             Ok({0x0E06, 0x0000, {}});
         },
         [&] {
             Ok({0x0E10, 0x0000, {"1", "2", "400"}});
         }},
        {"second",
         [&] {
             ASSERT_EQ(Dkr(0x10, {"", "", ""}).status.errorClass, 0);
             ASSERT_EQ(Dkr(0x11, {"2", "1000"}).status.errorClass, 0);
             ASSERT_EQ(Dkr(0x04, {"1", "1000", "", "", ""}).status.errorClass, 0);
             ASSERT_EQ(Dkr(0x12, {"", ""}).status.errorClass, 0);
         },
         [&] {
             ASSERT_EQ(Dkr(0x13, {"1", "2", "400", "", ""}).status.errorClass, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        state = PrinterState();
        c.receipt();
        const int64_t gnf = state.Counter(kCounterGnf);
        c.move();
        EXPECT_EQ(state.Counter(kCounterGnf), gnf + 1);
        const auto entries = Entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].type, kTapeNonFiscal);
        EXPECT_EQ(entries[1].type, kTapeNonFiscal);
        EXPECT_EQ(entries[1].coo, entries[0].coo + 1);
        ByteReader head(state.Attachment("mfd"), entries[1].offset + 14);
        EXPECT_EQ(head.U32(), gnf + 1);
        EXPECT_EQ(FiguresOf(state.Attachment("mfd"), entries[1]),
                  (std::vector<std::string>{
                      "0122 " + Hex([&](ByteWriter& w) {
                          w.U32(entries[0].coo).Text("Dinheiro", 15).Text("Cheque", 15).I64(400);
                      })}));
    }
}

TEST_F(TapePrinter, GenerationFourMovesTheTemplateCodes) {
    SellCoupon();
    const std::string& kept = state.Attachment("mfd");
    const std::string gen4 = RenderTape(kept, 4);
    ASSERT_EQ(gen4.size(), kept.size());
    const auto entries = IndexTape(gen4);
    ASSERT_EQ(entries.size(), 1u);
    const auto records = RecordsOf(gen4, entries[0]);
    EXPECT_EQ(records.front().first, kTapeLine + 0x4000);
    EXPECT_EQ(records.back().first, kTapeEndGen4);
    EXPECT_EQ(RenderTape(kept, 3), kept);
}

// ---- 090E ----------------------------------------------------------------------------------

struct Block {
    uint16_t code = 0;
    std::string data;
    std::string more;
    std::string address;
};

class TapeDump : public TapePrinter {
protected:
    Block Read(uint16_t extension, std::vector<std::string> params = {""}) {
        NativeResult r = Run({0x090E, extension, params});
        Block b;
        b.code = r.returnCode;
        if (r.data.size() == 3) {
            b.data = r.data[0];
            b.more = r.data[1];
            b.address = r.data[2];
        }
        return b;
    }
    // The dump as the library reads it: restart, address 0, next blocks until 'N', closing.
    std::vector<Block> Download(std::string* closing) {
        std::vector<Block> blocks;
        EXPECT_EQ(Read(0x0002).code, kRcOk);
        blocks.push_back(Read(0x0000, {"0"}));
        while (blocks.back().code == kRcOk && blocks.back().more == "S" && blocks.size() < 5000)
            blocks.push_back(Read(0x0001));
        NativeResult end = Run({0x090E, 0x0003, {""}});
        EXPECT_EQ(end.returnCode, kRcOk);
        if (closing && end.data.size() == 2) *closing = end.data[1];
        return blocks;
    }
};

TEST_F(TapeDump, BlockSizeFollowsTheFirmwareBand) {
    struct Case {
        const char* profile;
        size_t size;
    };
    for (const Case& c :
         {Case{"k28-lm", 528}, Case{"k28-lmii@280", 1056}, Case{"k28-lmii@299", 1056},
          Case{"k28-lmiii@300", 4224}, Case{"k600g", 4224}}) {
        SCOPED_TRACE(c.profile);
        state = PrinterState();
        ASSERT_TRUE(ApplyProfile(c.profile, state, nullptr));
        PlayDay(20, 3);
        std::string closing;
        const auto blocks = Download(&closing);
        ASSERT_GT(blocks.size(), 1u);
        std::string dump;
        for (size_t i = 0; i < blocks.size(); ++i) {
            ASSERT_EQ(blocks[i].code, kRcOk);
            EXPECT_EQ(blocks[i].data.size(), c.size);
            // The older printers' journal, two units a block, goes out by unit number.
            const bool byUnit = GenerationOf(state) <= 2 && c.size == 1056;
            EXPECT_EQ(blocks[i].address, Padded(byUnit ? 2 * i : i + 1, 6));
            EXPECT_EQ(blocks[i].more, i + 1 < blocks.size() ? "S" : "N");
            dump += blocks[i].data;
        }
        const int generation = GenerationOf(state);
        size_t payload = 0;
        if (generation <= 2) {
            // The journal of the older printers: its header unit, its units, erased units.
            EXPECT_EQ(dump.substr(0, 8), generation == 1 ? "C_1.00TV" : "2.13TAVR");
            EXPECT_EQ(Trim(std::string(dump.substr(20, 20).c_str())), state.Get("serial"));
            const uint32_t units =
                1 + ByteReader(dump, 12).U32() + (ByteReader(dump, 16).U32() + 7) / 8;
            payload = units * 528;
            EXPECT_EQ(dump.find_first_not_of('\xFF', payload), std::string::npos);
            // Every document played is there: the coupons' numbers stand in their head records.
            EXPECT_NE(dump.find("CUPOM FISCAL"), std::string::npos);
        } else {
            // The stream header, then the memory's stream, then zeros.
            EXPECT_EQ(dump.substr(0, 5), generation == 4 ? "PRD-C" : "ZEKTA");
            EXPECT_EQ(dump[107], '2');
            const std::string stream = RenderTape(state.Attachment("mfd"), generation);
            EXPECT_EQ(dump.substr(108, stream.size()), stream);
            EXPECT_EQ(dump.find_first_not_of('\0', 108 + stream.size()), std::string::npos);
            EXPECT_EQ(dump.substr(69, 7), "0000001");
            payload = 108 + stream.size();
        }
        // The closing data.
        ASSERT_EQ(closing.size(), 404u);
        EXPECT_EQ(Trim(closing.substr(0, 20)), state.Get("serial"));
        EXPECT_EQ(ByteReader(closing, 20).U32(), blocks.size());
        EXPECT_EQ(ByteReader(closing, 24).U32(), payload);
        EXPECT_EQ(closing.substr(124, 9), "MFDBIN" + state.Get("firmware_build"));
    }
}

TEST_F(TapeDump, AddressesEmptyBlocksAndTheWorkAroundPair) {
    PlayDay(30, 3);
    ASSERT_EQ(Read(0x0002).code, kRcOk);
    const Block first = Read(0x0000, {"0"});
    ASSERT_EQ(first.code, kRcOk);
    EXPECT_EQ(first.address, "000001");
    const Block second = Read(0x0001);
    EXPECT_EQ(second.address, "000002");
    // A block by its address, then the next one after it.
    EXPECT_EQ(Read(0x0000, {"1"}).data, first.data);
    EXPECT_EQ(Read(0x0001).data, second.data);
    // Beyond the written memory, and blocks the state marks as empty: 0xFF07 without data.
    EXPECT_EQ(Read(0x0000, {"999"}).code, 0xFF07);
    state.Set("mfd_empty_blocks", "2");
    EXPECT_EQ(Read(0x0000, {"1"}).code, kRcOk);
    EXPECT_EQ(Read(0x0001).code, 0xFF07);
    EXPECT_EQ(Read(0x0001).address, "000003");
    // The pair the library sends after each command while its work-around is armed.
    EXPECT_EQ(Run({0x090E, 0x0002, {""}}).returnCode, kRcOk);
    EXPECT_EQ(Run({0x090E, 0x0000, {"0"}}).returnCode, kRcOk);
    // Shapes.
    EXPECT_EQ(Run({0x090E, 0x0004, {""}}).returnCode, kRcInvalidExtension);
    EXPECT_EQ(Run({0x090E, 0x0000, {"A"}}).returnCode, 0x0208);
}

// The journal units a generation-1/2 dump hands out keep the unit rules of the journal's readers:
// marker, own number, used length and check value.
TEST_F(TapeDump, OlderPrintersHandOutSoundJournalUnits) {
    auto crc = [](std::string_view data) {
        uint16_t c = 0xFFFF;
        for (unsigned char b : data) {
            c ^= static_cast<uint16_t>(b << 8);
            for (int i = 0; i < 8; ++i)
                c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        }
        return c;
    };
    ASSERT_TRUE(ApplyProfile("k28-lmii", state, nullptr));
    PlayDay(5, 4);
    std::string dump;
    for (const Block& b : Download(nullptr)) dump += b.data;
    ASSERT_GE(dump.size(), 2u * 528);
    const uint32_t recordUnits = ByteReader(dump, 12).U32();
    ASSERT_GT(recordUnits, 0u);
    EXPECT_EQ(dump[11], 2);
    for (uint32_t u = 1; u <= recordUnits; ++u) {
        SCOPED_TRACE(u);
        const std::string_view unit = std::string_view(dump).substr(u * 528, 528);
        const std::string_view spare = unit.substr(512);
        EXPECT_EQ(static_cast<unsigned char>(spare[0]), 0x5A);
        EXPECT_EQ((static_cast<unsigned char>(spare[1]) << 16) |
                      (static_cast<unsigned char>(spare[2]) << 8) |
                      static_cast<unsigned char>(spare[3]),
                  static_cast<int>(u));
        const uint16_t check = static_cast<uint16_t>(static_cast<unsigned char>(spare[13]) |
                                                     (static_cast<unsigned char>(spare[14]) << 8));
        EXPECT_EQ(check, crc(unit.substr(0, 512)));
    }
    // The documents are the ones played: the reduction's COO is the last number.
    EXPECT_NE(dump.find("REDUCAO Z"), std::string::npos);
}

// ---- 0940..0943 ----------------------------------------------------------------------------

class TapeReading : public TapePrinter {
protected:
    struct Page {
        std::string more;
        std::string bytes;
    };
    // first: the extension of the first request; the next pages with the same high nibble, 3.
    std::vector<Page> Read(uint16_t code, uint16_t first, std::vector<std::string> params,
                           uint16_t* refusal = nullptr) {
        std::vector<Page> pages;
        NativeResult r = Run({code, first, params});
        const uint16_t next = static_cast<uint16_t>((first & 0xFFF0) | 0x0003);
        while (r.returnCode == kRcOk && r.data.size() == 3 && pages.size() < 1000) {
            EXPECT_EQ(r.data[1], std::to_string(r.data[2].size()));
            pages.push_back({r.data[0], r.data[2]});
            if (r.data[0] != "S") break;
            r = Run({code, next, params});
        }
        if (refusal) *refusal = r.returnCode;
        return pages;
    }
};

std::string Joined(const std::vector<std::string>& pages) {
    std::string all;
    for (const auto& p : pages)
        all += p.size() >= 2 && p[0] == '\xFF' && p[1] == '\xFF' ? p.substr(2) : p;
    return all;
}

TEST_F(TapeReading, PagesCarryTheRangeAndNeverSplitAField) {
    const std::string endMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);
    for (const char* profile : {"k28-lmiii", "k600g"}) {
        SCOPED_TRACE(profile);
        state = PrinterState();
        epoch = kHostEpoch;
        ASSERT_TRUE(ApplyProfile(profile, state, nullptr));
        const bool gen4 = GenerationOf(state) == 4;
        PlayDay(3);
        PlayDay(2, 60);  // a coupon of 60 items spans pages
        PlayDay(3);
        const std::string stream = RenderTape(state.Attachment("mfd"), GenerationOf(state));
        const auto entries = IndexTape(stream);

        // The second day by COO: from its day start to its reduction.
        const TapeEntry* firstOfDay2 = nullptr;
        const TapeEntry* lastOfDay2 = nullptr;
        for (const auto& e : entries) {
            if (e.crz != 2) continue;
            if (!firstOfDay2) firstOfDay2 = &e;
            lastOfDay2 = &e;
        }
        ASSERT_TRUE(firstOfDay2 && lastOfDay2);
        const std::string expected = stream.substr(
            firstOfDay2->offset, lastOfDay2->offset + lastOfDay2->size - firstOfDay2->offset);

        struct Case {
            const char* name;
            uint16_t code, first;
            std::vector<std::string> params;
        };
        const Case cases[] = {
            {"by COO",
             0x0940,
             0x0001,
             {std::to_string(firstOfDay2->coo), std::to_string(lastOfDay2->coo)}},
            {"by COO, buffer set 3",
             0x0940,
             0x0011,
             {std::to_string(firstOfDay2->coo), std::to_string(lastOfDay2->coo)}},
            {"tagged",
             0x0941,
             0x0002,
             {std::to_string(firstOfDay2->coo), std::to_string(lastOfDay2->coo), "TAG"}},
            {"by date", 0x0942, 0x0031, {"16012026", "16012026"}},
            {"by CRZ", 0x0943, 0x0011, {"2", "2"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const auto pages = Read(c.code, c.first, c.params);
            ASSERT_GT(pages.size(), 1u);
            std::vector<std::string> bytes;
            for (size_t i = 0; i < pages.size(); ++i) {
                EXPECT_LE(pages[i].bytes.size(), 4096u);
                EXPECT_EQ(pages[i].more, i + 1 < pages.size() ? "S" : "N");
                bytes.push_back(pages[i].bytes);
            }
            const std::string& head = bytes[0];
            EXPECT_EQ(head.substr(0, 5), gen4 ? "PRD-C" : "ZEKTA");
            EXPECT_EQ(head[107], '2');
            EXPECT_EQ(head.substr(69, 14),
                      Padded(firstOfDay2->coo, 7) + Padded(lastOfDay2->coo, 7));
            EXPECT_EQ(head.substr(83, 8), "00020002");
            EXPECT_EQ(head.substr(91, 16), "1601202616012026");
            std::string all = Joined(bytes);
            if (!gen4) {
                ASSERT_GE(all.size(), 12u);
                EXPECT_EQ(all.substr(all.size() - 12), endMark);
                all.resize(all.size() - 12);
            } else {
                EXPECT_NE(bytes.back().substr(bytes.back().size() - 12), endMark);
            }
            EXPECT_EQ(all.substr(108), expected);
            // A page that goes on with a document says so; one that starts a document does not,
            // and every document after the first, the header's companion, starts a page: a page
            // ends where its document ends.
            bool marked = false;
            std::vector<std::string> starts, laterHeads;
            for (size_t i = 1; i < bytes.size(); ++i) {
                const bool goesOn = bytes[i][0] == '\xFF' && bytes[i][1] == '\xFF';
                marked = marked || goesOn;
                if (!goesOn) starts.push_back(bytes[i].substr(0, 18));
            }
            for (const auto& e : entries)
                if (e.crz == 2 && e.offset != firstOfDay2->offset)
                    laterHeads.push_back(stream.substr(e.offset, 18));
            EXPECT_TRUE(marked);
            EXPECT_EQ(starts, laterHeads);
        }
    }
}

// Generations 1 and 2 hand out the rebuilt detail-tape image stream: the range key header and the
// journal's two opening documents alone on the first page, then the documents from the day start
// of the day that holds the first one, in pages of at most 2,048 bytes.
TEST_F(TapeReading, OlderPrintersHandOutTheRebuiltStream) {
    const std::string endMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);
    ASSERT_TRUE(ApplyProfile("k28-lmii", state, nullptr));
    PlayDay(3);
    PlayDay(4, 30);
    const auto entries = Entries();
    uint32_t secondCoupon = 0;  // the second coupon of day 2
    int seen = 0;
    for (const auto& e : entries)
        if (e.crz == 2 && e.type == kTapeCoupon && ++seen == 2) secondCoupon = e.coo;
    ASSERT_NE(secondCoupon, 0u);
    struct Case {
        const char* name;
        uint16_t code, first;
        std::vector<std::string> params;
        std::string key;
        bool reduction;  // the day's reduction is in the range
    };
    const std::string coo = std::to_string(secondCoupon);
    const Case cases[] = {
        {"by COO",
         0x0940,
         0x0001,
         {coo, coo},
         "MFD001COO" + Padded(secondCoupon, 6) + Padded(secondCoupon, 6),
         false},
        {"by CRZ", 0x0943, 0x0001, {"2", "2"}, "MFD001RZ00020002", true},
        {"by date", 0x0942, 0x0001, {"16012026", "16012026"}, "MFD001DATA1601202616012026", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto pages = Read(c.code, c.first, c.params);
        ASSERT_GE(pages.size(), 3u);
        const std::string& head = pages[0].bytes;
        EXPECT_EQ(head.substr(0, 32), PadRight(c.key, 32));
        EXPECT_EQ(head.substr(32, 20), state.Get("serial"));
        EXPECT_EQ(head.substr(60, 3), "012");
        // The opening documents only: identification (12) and journal start (13), number 0.
        EXPECT_EQ(ToHex(head.substr(108, 3)), "0C0040");
        EXPECT_NE(head.find(std::string("\x0D\x00\x40", 3)), std::string::npos);
        EXPECT_NE(head.find("INICIO DA FITA DETALHE"), std::string::npos);
        EXPECT_EQ(head.find("CUPOM FISCAL"), std::string::npos);
        // The documents start with the day start of the second day, one document a page: each
        // page that does not go on with a document starts the next one.
        EXPECT_EQ(ToHex(pages[1].bytes.substr(0, 2)), "0800");
        std::vector<uint16_t> startTypes, dayTypes;
        for (size_t i = 1; i < pages.size(); ++i) {
            const std::string& b = pages[i].bytes;
            if (b.compare(0, 2, "\xFF\xFF") != 0)
                startTypes.push_back(static_cast<uint16_t>(static_cast<uint8_t>(b[0]) |
                                                           static_cast<uint8_t>(b[1]) << 8));
        }
        for (const auto& e : entries)
            if (e.crz == 2 && (c.reduction || e.coo <= secondCoupon)) dayTypes.push_back(e.type);
        EXPECT_EQ(startTypes, dayTypes);
        for (const auto& p : pages) EXPECT_LE(p.bytes.size(), 2048u);
        EXPECT_EQ(pages.back().bytes.substr(pages.back().bytes.size() - 12), endMark);
        // The day's reduction only when the range holds it; two coupons of the day at least.
        std::string all;
        for (const auto& p : pages) all += p.bytes;
        EXPECT_EQ(all.find("REDUCAO Z") != std::string::npos, c.reduction);
        EXPECT_NE(all.find("CUPOM FISCAL", all.find("CUPOM FISCAL") + 1), std::string::npos);
    }
}

TEST_F(TapeReading, EmptyRangesAndRefusals) {
    PlayDay(2);
    struct Case {
        const char* name;
        Command command;
        uint16_t code;
    };
    const Case cases[] = {
        {"COO range with no document", {0x0940, 0x0001, {"500", "600"}}, 0x0915},
        {"date with no document", {0x0942, 0x0001, {"01012026", "02012026"}}, 0x0915},
        {"CRZ not reached", {0x0943, 0x0001, {"7", "9"}}, 0x0915},
        {"next page with no reading", {0x0940, 0x0003, {"1", "9"}}, 0x0915},
        {"reversed range", {0x0940, 0x0001, {"9", "1"}}, 0x0914},
        {"not a date", {0x0942, 0x0001, {"31022026", "01032026"}}, 0x0914},
        {"extension not of the command", {0x0943, 0x0002, {"1", "1"}}, kRcInvalidExtension},
        {"tag missing", {0x0941, 0x0001, {"1", "9"}}, kRcMissingFields},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.command).returnCode, c.code);
    }
}

}  // namespace
}  // namespace emulator
