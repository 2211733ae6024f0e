// The generation-3 and generation-4 detail-tape decoders over images built from the documented
// layout: every form of image (range reading, whole-memory dump with and without block numbers)
// hands the sink the same documents, and a broken image fails with its reason, never a crash.

#include "detailtape/mfd_image_decoder_gen34.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/decoded_events.h"
#include "support/temp_dir.h"
#include "tape_image_fixture.h"

namespace {

using namespace tapefixture;

using EventLog = testsupport::DecodedEvents;

// A business day: day start, a coupon with every kind of record, a coupon long enough to cross
// blocks, a non-fiscal voucher, a cancellation, a reading X and the reduction Z.
std::vector<Document> BusinessDay() {
    // The numbers are chosen so the coupon's records add up and the reduction's figures equal the
    // day's totals. The day is reused by the tests that follow.
    std::vector<Document> day;
    Document start;
    start.type = detailtape::kDayStart;
    start.coo = 11;
    start.Line("ABERTURA DO DIA");
    std::string figures;
    // Figures: reduction counter 1, gross sale 0 and grand total 500000, decoded as "figures 1 0
    // 500000".
    U16(figures, 1), I64(figures, 0), I64(figures, 500000);
    start.Add(0x0180, figures);
    day.push_back(start);

    Document coupon;
    coupon.coo = 12;
    coupon.counter = 5;
    std::string consumer;
    // Fixed-width consumer fields of 20, 30 and 79 bytes. The decoder hands them on without their
    // padding, joined by '|'.
    Text(consumer, "12345678909", 20), Text(consumer, "MARIA", 30), Text(consumer, "RUA A, 1", 79);
    coupon.Add(0x0160, consumer);
    // Two items of 700 and 100 make the gross of 800 that the total record carries.
    coupon.Add(0x0101, ItemBody(1, "CAFE", 2000, 350, "01T1800", 700));
    coupon.Add(0x0101, ItemBody(2, "PAO", 1000, 100, "F1", 100));
    std::string adjust;
    // Item 1 gets a discount of 50.
    U16(adjust, 1), Text(adjust, "D", 1), I64(adjust, 50);
    coupon.Add(0x0103, adjust);
    std::string cancel;
    // Item 2, worth 100, is cancelled.
    U16(cancel, 2), I64(cancel, 100);
    coupon.Add(0x0102, cancel);
    coupon.Add(0x0110, SubtotalAdjustmentBody('A', 10));
    // Total 660 with gross 800: 800 - 50 - 100 + 10.
    coupon.Add(0x0130, TotalBody(660, 800));
    std::string payment;
    // Paid 1000 in cash, so the change record below is 1000 - 660 = 340.
    Text(payment, "Dinheiro", 15), I64(payment, 1000), Text(payment, "N", 1), I64(payment, 0);
    coupon.Add(0x0120, payment);
    coupon.Add(0x0121, AmountBody(340));
    coupon.Line("                      CUPOM FISCAL");
    // The decoder does not know this code, so it passes the record over: no event appears for it,
    // and decoding still succeeds.
    coupon.Add(0x0999, "passed over");
    day.push_back(coupon);

    Document longCoupon;
    longCoupon.coo = 13;
    longCoupon.counter = 6;
    // Forty items, each with a full-width line, make the coupon long enough to cross block
    // boundaries in the dump forms.
    for (uint16_t i = 1; i <= 40; ++i) {
        longCoupon.Add(0x0101,
                       ItemBody(i, "ITEM " + std::to_string(i), 1000, 10 * i, "I1", 10 * i));
        // Each line is exactly 56 characters, the most allowed, with a letter that changes with i.
        longCoupon.Line(std::string(56, static_cast<char>('A' + i % 26)));
    }
    day.push_back(longCoupon);

    Document voucher;
    voucher.type = detailtape::kNonFiscalVoucher;
    voucher.coo = 14;
    voucher.counter = 3;
    std::string item;
    // Non-fiscal entry 2, SANGRIA, for 2500.
    U8(item, 2), Text(item, "SANGRIA", 15), I64(item, 2500);
    voucher.Add(0x0150, item);
    // A discount of 250 given with a percentage field of 1000, decoded as "subtotal D 250 %1000".
    voucher.Add(0x0110, SubtotalAdjustmentBody('D', 250, 1000));
    // 2500 - 250 = 2250 paid.
    voucher.Add(0x0120, PaymentBody("Dinheiro", 2250));
    day.push_back(voucher);

    Document cancellation;
    cancellation.type = detailtape::kCouponCancellation;
    cancellation.coo = 15;
    std::string cancelled;
    // Cancels COO 13, whose forty items sum to 10 × (1 + … + 40) = 8200.
    U32(cancelled, 13), I64(cancelled, 8200);
    cancellation.Add(0x0140, cancelled);
    day.push_back(cancellation);

    Document reduction;
    reduction.type = detailtape::kReductionZ;
    reduction.coo = 16;
    std::string z;
    // Gross sale 8860 is 660 + 8200, and the grand total 508860 is the day start's 500000 plus it.
    U16(z, 1), I64(z, 8860), I64(z, 508860);
    reduction.Add(0x0180, z);
    day.push_back(reduction);

    Document moved;
    moved.type = detailtape::kNonFiscalVoucher;
    moved.coo = 17;
    moved.counter = 4;
    // A payment move after the reduction, referring to voucher COO 14: 400 moved from Dinheiro to
    // Cheque.
    moved.Add(0x0122, PaymentMoveBody(14, "Dinheiro", "Cheque", 400));
    day.push_back(moved);
    return day;
}

// Documents are concatenated with no separator; the caller adds the stream header.
std::string Stream(const std::vector<Document>& documents, int generation) {
    std::string s;
    for (const Document& d : documents) s += Encode(d, generation);
    return s;
}

struct Decoded {
    // Stays -1 unless a decoder ran.
    int result = -1;
    EventLog log;
};

// Every call rewrites the same image.bin, so one TempDir serves any number of decodes. Generation
// 4 and above goes to the generation-4 decoder, anything else to generation 3, and keyByCoo is
// passed straight through.
Decoded DecodeBytes(const testsupport::TempDir& dir, const std::string& bytes, int generation,
                    int keyByCoo = 1) {
    const std::string path = dir.File("image.bin");
    std::ofstream(path, std::ios::binary) << bytes;
    Decoded out;
    if (generation >= 4)
        out.result = detailtape::MfdImageDecoderGen4(out.log).Decode(path, keyByCoo);
    else
        out.result = detailtape::MfdImageDecoderGen3(out.log).Decode(path, keyByCoo);
    return out;
}

TEST(MfdImageDecoderGen34, EveryFormOfTheImageHandsOverTheSameDocuments) {
    testsupport::TempDir dir("tavro-tape");
    const auto day = BusinessDay();
    for (int generation : {3, 4}) {
        // The reference is the bare header and stream, as a range reading delivers it.
        const std::string memory = StreamHeader(generation) + Stream(day, generation);
        // The stream must fill more than two 1,056-byte blocks.
        ASSERT_GT(memory.size(), 1056u * 2) << "the long coupon must cross blocks";
        const Decoded reference = DecodeBytes(dir, memory, generation);
        ASSERT_EQ(reference.result, 0);
        ASSERT_TRUE(reference.log.failures.empty());
        EXPECT_EQ(reference.log.ends, 1);
        // The serial comes from the stream header, not from any document.
        EXPECT_EQ(reference.log.serial, "TV0123456789ABCDEF01");

        // Each form must decode to exactly the reference events: a range reading with its end mark
        // and trailing zeros, dumps in numbered 4,224- and 1,056-byte blocks and in unnumbered
        // 528-byte blocks, and a stream zero-padded to end on a block boundary.
        const struct {
            const char* form;
            std::string bytes;
        } forms[] = {
            {"range reading with end mark and closing zeros",
             memory + kEndMark + std::string(404, '\0')},
            {"dump, 4,224-byte numbered blocks", Dump(memory, 4224, true)},
            {"dump, 1,056-byte numbered blocks", Dump(memory, 1056, true)},
            {"dump, 528-byte blocks", Dump(memory, 528, false)},
            {"dump, stream filling its last block exactly",
             Dump(memory + std::string(1056 - memory.size() % 1056, '\0'), 1056, true)},
        };
        for (const auto& form : forms) {
            const Decoded got = DecodeBytes(dir, form.bytes, generation);
            EXPECT_EQ(got.result, 0) << form.form;
            // Events are compared whole, so a record lost, repeated or split at a block join shows
            // up here.
            EXPECT_EQ(got.log.events, reference.log.events) << generation << ": " << form.form;
        }
    }
}

TEST(MfdImageDecoderGen34, RecordsCarryTheDocumentedFields) {
    testsupport::TempDir dir("tavro-tape");
    // Generation 3 only, keyed by COO, so every event starts with "coo/coo".
    const Decoded got = DecodeBytes(dir, StreamHeader(3) + Stream(BusinessDay(), 3), 3);
    ASSERT_EQ(got.result, 0);
    const auto& e = got.log.events;
    auto has = [&](const std::string& line) {
        return std::find(e.begin(), e.end(), line) != e.end();
    };
    // Each expected line is "coo/key" followed by the event. The list is checked by membership,
    // not order.
    for (const char* line : {
             "11/11 start type 8 day 9479 s 36000 crz 1 counter 0",
             "11/11 figures 1 0 500000",
             "12/12 start type 2 day 9479 s 36000 crz 1 counter 5",
             "12/12 consumer 12345678909|MARIA|RUA A, 1",
             "12/12 item 1 7891 CAFE 2000 UN 350 01T1800 700",
             "12/12 item-adjust 1 D 50",
             "12/12 item-cancel 2 100",
             "12/12 subtotal A 10",
             "12/12 total 660 800",
             "12/12 payment Dinheiro 1000 N 0",
             "12/12 change 340",
             "12/12 line                       CUPOM FISCAL",
             "12/12 end 9479 36060",
             "14/14 nonfiscal 2 SANGRIA 2500",
             "14/14 subtotal D 250 %1000",
             "17/17 move 14 Dinheiro Cheque 400",
             "15/15 cancels 13 8200",
             "16/16 figures 1 8860 508860",
         }) {
        EXPECT_TRUE(has(line)) << line;
    }
}

// With keyByCoo 1 the key is the COO (4321/4321); with 0 it is the reduction counter (4321/77).
TEST(MfdImageDecoderGen34, TheRangeKeyIsTheCooOrTheReductionCounter) {
    testsupport::TempDir dir("tavro-tape");
    Document d;
    d.coo = 4321;
    d.crz = 77;
    const std::string image = StreamHeader(3) + Encode(d, 3);
    EXPECT_EQ(DecodeBytes(dir, image, 3, 1).log.events.front().substr(0, 10), "4321/4321 ");
    EXPECT_EQ(DecodeBytes(dir, image, 3, 0).log.events.front().substr(0, 8), "4321/77 ");
}

TEST(MfdImageDecoderGen34, BrokenImagesFailWithTheirReason) {
    testsupport::TempDir dir("tavro-tape");
    Document item;
    item.Add(0x0101, ItemBody(1, "CAFE", 1000, 100, "F1", 100));
    std::string shortBody;
    U16(shortBody, 1);
    Document shortItem;
    shortItem.Add(0x0101, shortBody);
    // A length byte of 57 followed by 57 characters: one over the line limit.
    std::string longLine;
    U8(longLine, 57), longLine.append(57, 'x');
    Document overlongLine;
    overlongLine.Add(0x0170, longLine);
    // The length byte claims 20 characters, but only 5 follow, so the line would run past its
    // record.
    std::string lyingLine;
    U8(lyingLine, 20), lyingLine.append(5, 'x');
    Document lineLongerThanRecord;
    lineLongerThanRecord.Add(0x0170, lyingLine);
    Document unknownType;
    // 12 is not a document type the generation-3 decoder knows.
    unknownType.type = 12;

    // One good item document, which the dump cases cut or shift.
    const std::string good = StreamHeader(3) + Encode(item, 3);
    // Each case must return 1, with exactly one failure naming its reason and ends left at 0. A
    // dump shifted by one byte is caught at the header, and a numbered dump missing a byte is
    // caught at its blocks.
    const struct {
        const char* name;
        std::string bytes;
        int generation;
        const char* reason;
    } cases[] = {
        {"empty file", "", 3, "shorter than its stream header"},
        {"header cut", StreamHeader(3).substr(0, 100), 3, "shorter than its stream header"},
        {"fiscal-memory header", StreamHeader(3, "TV1", '1'), 3, "not that of a detail-tape"},
        {"generation-4 image to the generation-3 decoder", StreamHeader(4), 3, "generation-3"},
        {"generation-3 image to the generation-4 decoder", StreamHeader(3), 4, "generation-4"},
        {"document type not known", StreamHeader(3) + Encode(unknownType, 3), 3, "type 12"},
        {"item shorter than its fields", StreamHeader(3) + Encode(shortItem, 3), 3, "0101"},
        {"printed line over 56 characters", StreamHeader(3) + Encode(overlongLine, 3), 3, "0170"},
        {"line longer than its record", StreamHeader(3) + Encode(lineLongerThanRecord, 3), 3,
         "0170"},
        {"generation-4 codes under the generation-3 decoder", StreamHeader(3) + Encode(item, 4), 3,
         "ends"},
        {"dump shifted by a byte", Dump(good, 4224, true).substr(1), 3, "generation-3"},
        {"numbered dump missing a byte", Dump(good, 1056, true).erase(700, 1), 3, "blocks"},
    };
    for (const auto& c : cases) {
        const Decoded got = DecodeBytes(dir, c.bytes, c.generation);
        EXPECT_EQ(got.result, 1) << c.name;
        ASSERT_EQ(got.log.failures.size(), 1u) << c.name;
        EXPECT_NE(got.log.failures[0].find(c.reason), std::string::npos)
            << c.name << ": " << got.log.failures[0];
        EXPECT_EQ(got.log.ends, 0) << c.name;
    }

    Decoded missing;
    // A file that does not exist also returns 1 with one failure.
    EXPECT_EQ(detailtape::MfdImageDecoderGen3(missing.log).Decode(dir.File("none.bin"), 1), 1);
    EXPECT_EQ(missing.log.failures.size(), 1u);
}

TEST(MfdImageDecoderGen34, AnImageCutAnywhereInsideADocumentFails) {
    testsupport::TempDir dir("tavro-tape");
    const auto day = BusinessDay();
    const std::string header = StreamHeader(3);
    const std::string stream = Stream(day, 3);
    // Where documents end, a cut is a shorter but whole image.
    std::vector<size_t> boundaries{0};
    // boundaries holds each document's end offset within the stream, starting at 0.
    for (const Document& d : day) boundaries.push_back(boundaries.back() + Encode(d, 3).size());
    // Every seventh offset is tried. One that lands on a boundary must decode as a shorter whole
    // image; any other must fail with a single reason.
    for (size_t cut = 1; cut < stream.size(); cut += 7) {
        const bool whole = std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
        const Decoded got = DecodeBytes(dir, header + stream.substr(0, cut), 3);
        if (whole) {
            EXPECT_EQ(got.result, 0) << cut;
        } else {
            EXPECT_EQ(got.result, 1) << cut;
            EXPECT_EQ(got.log.failures.size(), 1u) << cut;
        }
    }
}

// ---- text references and the configuration section of a rebuilt journal ---------------------

// A configuration section as the documented layout has it: records of a u16 code, a length (u8,
// or 0xFF and a u16) and a body, between 0x0783 and 0x0784.
std::string Section(const std::vector<std::string>& bodies) {
    // Records are numbered from 0x06BA upward, between the opening 0x0783 and the closing 0x0784.
    std::string s;
    U16(s, 0x0783);
    uint16_t code = 0x06BA;
    for (const std::string& body : bodies) {
        U16(s, code++);
        // 0xFF marks the long form, so a 254-byte body takes one length byte and a 255-byte body
        // takes three.
        if (body.size() < 255) {
            U8(s, static_cast<uint32_t>(body.size()));
        } else {
            U8(s, 0xFF);
            U16(s, static_cast<uint32_t>(body.size()));
        }
        s += body;
    }
    U16(s, 0x0784);
    return s;
}

// The end tables: an empty stored-text table, then the text-reference table of the texts given
// (entry i under the code i x 2 | 0x8001), each closed by its u32 total.
std::string EndTables(const std::vector<std::string>& texts) {
    std::string s("\xFF\xFF\0\0\0\0\xFF\xFF", 8);
    uint32_t total = 0;
    for (size_t i = 0; i < texts.size(); ++i) {
        // Entry i is coded i × 2 | 0x8001: 0 becomes 0x8001, 1 becomes 0x8003.
        U16(s, static_cast<uint32_t>(i * 2 | 0x8001));
        s += texts[i];
        s.push_back('\0');
        // Each entry adds its 2-byte code, its text and its closing zero, so "A" adds 4.
        total += static_cast<uint32_t>(texts[i].size() + 3);
    }
    U32(s, total);
    return s;
}

std::string Reference(uint16_t code) {
    // A reference is 0x1E followed by the u16 code, three bytes in all.
    std::string r(1, '\x1E');
    U16(r, code);
    return r;
}

// The business day with its printed lines named by references: the first line of each text
// gets the next code, a repeated one its earlier code; one line mixes a reference and text.
std::vector<Document> ReferencedDay(std::vector<std::string>& texts) {
    std::vector<Document> day = BusinessDay();
    for (Document& d : day) {
        // Only line records (0x0170) are rewritten. The bindings refer into d.records, so each
        // body changes in place.
        for (auto& [code, body] : d.records) {
            if (code != 0x0170) continue;
            // A line body is a length byte then the text, so substr(1) is the text.
            const std::string text = body.substr(1);
            size_t i = std::find(texts.begin(), texts.end(), text) - texts.begin();
            // A text seen before keeps its index, so repeated lines share one code.
            if (i == texts.size()) texts.push_back(text);
            body.clear();
            const std::string ref = Reference(static_cast<uint16_t>(i * 2 | 0x8001));
            // The new body is a length of 3 followed by the reference.
            U8(body, static_cast<uint32_t>(ref.size()));
            body += ref;
        }
    }
    // "ABC" goes last, so its code is the last index. The mixed line "x" + reference + "yz"
    // resolves to "xABCyz", the same 6 bytes the plain day in the test carries.
    texts.push_back("ABC");
    std::string mixed;
    const std::string ref =
        "x" + Reference(static_cast<uint16_t>((texts.size() - 1) * 2 | 0x8001)) + "yz";
    U8(mixed, static_cast<uint32_t>(ref.size()));
    mixed += ref;
    // day[1] is the sale coupon.
    day[1].Add(0x0170, mixed);
    return day;
}

TEST(MfdImageDecoderGen34, ReferencesAndTheConfigurationSectionDecodeAsTheTextsWritten) {
    testsupport::TempDir dir("tavro-tape");
    // Bodies of 254 and 255 bytes sit on either side of the long length form; a 1,024-byte body
    // and an empty one cover the extremes.
    const std::string section =
        Section({std::string(3, '\x02') + "NOME\0", std::string(120, '\0'), std::string(1024, 'n'),
                 std::string(254, '\0'), std::string(255, '\0'), ""});
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        std::vector<Document> plainDay = BusinessDay();
        std::string mixed;
        U8(mixed, 6), mixed += "xABCyz";
        // The plain day carries the resolved "xABCyz" line where the referenced day has the mixed
        // reference, so both should give the same events.
        plainDay[1].Add(0x0170, mixed);
        const Decoded plain =
            DecodeBytes(dir, StreamHeader(generation) + Stream(plainDay, generation), generation);
        ASSERT_EQ(plain.result, 0);

        std::vector<std::string> texts;
        const std::vector<Document> referenced = ReferencedDay(texts);
        std::string stream;
        for (size_t i = 0; i < referenced.size(); ++i) {
            // One section sits between documents and one after the last document, before the end
            // tables. Both must be passed over without events.
            if (i == 2) stream += section;  // between documents
            stream += Encode(referenced[i], generation);
        }
        const std::string memory = StreamHeader(generation) + stream + section + EndTables(texts);
        const struct {
            const char* form;
            std::string bytes;
        } forms[] = {
            {"range reading", memory},
            {"dump, 1,056-byte numbered blocks", Dump(memory, 1056, true)},
        };
        for (const auto& form : forms) {
            const Decoded got = DecodeBytes(dir, form.bytes, generation);
            EXPECT_EQ(got.result, 0)
                << form.form << ": " << (got.log.failures.empty() ? "" : got.log.failures[0]);
            // With references resolved and sections skipped, the events match the plain day
            // exactly.
            EXPECT_EQ(got.log.events, plain.log.events) << form.form;
        }
    }
}

TEST(MfdImageDecoderGen34, BrokenReferencesAndSectionsFailWithTheirReason) {
    testsupport::TempDir dir("tavro-tape");
    // Builds one generation-3 document whose only record is a line holding the given bytes.
    const auto withLine = [](const std::string& text) {
        Document d;
        std::string body;
        U8(body, static_cast<uint32_t>(text.size()));
        body += text;
        d.Add(0x0170, body);
        return Encode(d, 3);
    };
    const std::string header = StreamHeader(3);
    const std::string one = withLine(Reference(0x8001));
    // A 300-byte body forces the long length form, so a cut at 200 lands inside that record.
    std::string section = Section({std::string(300, 'a')});
    // Each case must return 1 with one failure naming its reason. 0x8003 asks for a second entry
    // of a one-entry table. "0123456789" plus a 50-character text resolves to 60 characters, over
    // 56, though the record holds only 13 bytes. Dropping the last two bytes removes the section's
    // closing 0x0784.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"code beyond the table", header + withLine(Reference(0x8003)) + EndTables({"A"}), "8003"},
        {"code without its mark bit", header + withLine(Reference(0x0002)) + EndTables({"A"}),
         "0002"},
        {"no end tables", header + one, "end tables"},
        {"reference cut short", header + withLine("\x1E\x01") + EndTables({"A"}), "0170"},
        {"entry under another code",
         header + one +
             std::string("\xFF\xFF\0\0\0\0\xFF\xFF\x03\x80"
                         "A\0\x04\0\0\0",
                         16),
         "end table"},
        {"table total wrong", header + one + EndTables({"A"}).substr(0, 14) + "\x09\0\0\0",
         "end table"},
        {"text-reference table missing", header + one + std::string("\xFF\xFF\0\0\0\0", 6),
         "missing"},
        {"text longer than a line", header + one + EndTables({std::string(61, 'L')}), "end table"},
        {"resolved line over 56 characters",
         header + withLine("0123456789" + Reference(0x8001)) + EndTables({std::string(50, 'L')}),
         "0170"},
        {"section cut inside a long record", header + section.substr(0, 200), "section"},
        {"section without its end", header + section.substr(0, section.size() - 2), "section"},
    };
    for (const auto& c : cases) {
        const Decoded got = DecodeBytes(dir, c.bytes, 3);
        EXPECT_EQ(got.result, 1) << c.name;
        ASSERT_EQ(got.log.failures.size(), 1u) << c.name;
        EXPECT_NE(got.log.failures[0].find(c.reason), std::string::npos)
            << c.name << ": " << got.log.failures[0];
    }
}

}  // namespace
