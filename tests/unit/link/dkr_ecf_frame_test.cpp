// The DKR/ECF frame on byte buffers: request layout, reply forms by lead byte and length, and the
// field reader over the stored reply.

#include "link/dkr_ecf_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "unit/link/fake_port.h"

namespace printerlink {
namespace {

using linktest::Bytes;
using linktest::DkrFull;
using linktest::Text;

// Builds a frame: code "1A" and extension "00" as hex text, each parameter raw with a '|' behind
// it, all within the 36863 limit. For the query {"1","1"} the result is 0x01, the sequence, 0x1A,
// 0x00, a two-byte parameter length, the parameter bytes and a checksum byte.
Bytes BuildRequest(uint8_t sequence, const std::vector<std::string>& params) {
    RequestBuffer request;
    DkrEcfFrame::AddField(request, "1A", 2, kFieldHexText, 0, 36863);
    DkrEcfFrame::AddField(request, "00", 2, kFieldHexText, 0, 36863);
    for (const auto& p : params) {
        DkrEcfFrame::AddField(request, p.data(), uint32_t(p.size()), kFieldRaw, 1, 36863);
    }
    Bytes frame;
    EXPECT_EQ(DkrEcfFrame::Build(sequence, request.FramedPayload(), 36863, frame), 0);
    return frame;
}

TEST(DkrEcfFrameTest, DataQueryFrameByteForByte) {
    // 0x41 + 0x1A + 0x04 + 0x31 + 0x7C + 0x31 + 0x7C = 0x1B9
    EXPECT_EQ(BuildRequest(0x41, {"1", "1"}),
              (Bytes{0x01, 0x41, 0x1A, 0x00, 0x04, 0x00, '1', '|', '1', '|', 0xB9}));
}

// With no parameters the length is 0. The checksum is 0xFF + 0x1A = 0x119, of which the low byte
// 0x19 is kept.
TEST(DkrEcfFrameTest, NoParametersCarryLengthZero) {
    EXPECT_EQ(BuildRequest(0xFF, {}), (Bytes{0x01, 0xFF, 0x1A, 0x00, 0x00, 0x00, 0x19}));
}

// Raw field bytes such as 0x02 and 0x1B pass unchanged, and only the trailing '|' is added.
TEST(DkrEcfFrameTest, FieldsAreNeitherEscapedNorSeparatedByFs) {
    RequestBuffer request;
    ASSERT_EQ(DkrEcfFrame::AddField(request, "\x02\x1B", 2, kFieldRaw, 1, 36863), 0);
    EXPECT_EQ(request.payload, (Bytes{0x02, 0x1B, '|'}));
}

// 299 'x' plus its '|' is 300 bytes. The frame is 7 bytes of lead, sequence, code, extension,
// length and checksum, plus those 300.
TEST(DkrEcfFrameTest, LongParameterLengthIsLittleEndian) {
    Bytes frame = BuildRequest(0x10, {std::string(299, 'x')});
    EXPECT_EQ(frame[4], 0x2C);  // 300 = 0x012C
    EXPECT_EQ(frame[5], 0x01);
    EXPECT_EQ(frame.size(), 7u + 300u);
}

// ---------------------------------------------------------------------------------------------

struct FormCase {
    const char* name;
    Bytes bytes;
    // The event the parser must report once the reply's form is complete.
    DkrEcfReplyParser::Event event;
    // How many bytes were pushed up to and including that event.
    size_t consumed;
    // How many bytes the parser kept.
    size_t stored;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class DkrEcfFormTest : public ::testing::TestWithParam<FormCase> {};

// Bytes are pushed one at a time until the parser stops asking for more. The two 0xEE bytes must
// not be consumed, which proves the parser ends exactly at its form.
TEST_P(DkrEcfFormTest, ReadsExactlyItsForm) {
    const auto& c = GetParam();
    DkrEcfReplyParser parser(36862);
    Bytes stream = c.bytes;
    stream.insert(stream.end(), {0xEE, 0xEE});  // whatever follows is not part of the reply
    size_t used = 0;
    DkrEcfReplyParser::Event event = DkrEcfReplyParser::Event::kNeedMore;
    while (used < stream.size() && event == DkrEcfReplyParser::Event::kNeedMore) {
        event = parser.Push(stream[used++]);
    }
    EXPECT_EQ(event, c.event);
    EXPECT_EQ(used, c.consumed);
    EXPECT_EQ(parser.Stored().size(), c.stored);
}

// The full form is 12 bytes plus its data: 15 with "ab|" and 12 with none. Lead 0x11 and lead 0x15
// take six bytes, 0x06 takes one and 0x16 takes two. Lead 0x02 is rejected at its first byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, DkrEcfFormTest,
    ::testing::Values(FormCase{"Full", DkrFull(5, 0x1A, {0, 0, 0, 0, 0}, Text("ab|")),
                               DkrEcfReplyParser::Event::kDone, 15, 15},
                      FormCase{"FullEmptyData", DkrFull(5, 0x1A, {0, 0, 0, 0, 0}, {}),
                               DkrEcfReplyParser::Event::kDone, 12, 12},
                      FormCase{
                          "Short", {0x11, 1, 2, 3, 4, 5}, DkrEcfReplyParser::Event::kDone, 6, 6},
                      FormCase{"Nak", {0x15, 1, 2, 3, 4, 5}, DkrEcfReplyParser::Event::kDone, 6, 6},
                      FormCase{"Ack", {0x06}, DkrEcfReplyParser::Event::kDone, 1, 1},
                      FormCase{"Syn", {0x16, 0x33}, DkrEcfReplyParser::Event::kDone, 2, 2},
                      FormCase{"BadLead", {0x02}, DkrEcfReplyParser::Event::kBadLead, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A capacity of 1000 against 5000 data bytes: every byte is still consumed up to kDone, so the
// stream stays in step. The overflow is reported and no more than the capacity is kept.
TEST(DkrEcfReplyParserTest, OversizedReplyIsConsumedWholeButNotStored) {
    DkrEcfReplyParser parser(1000);
    Bytes reply = DkrFull(5, 0x67, {0, 0, 0, 0, 0}, Bytes(5000, 'd'));
    DkrEcfReplyParser::Event event = DkrEcfReplyParser::Event::kNeedMore;
    size_t used = 0;
    while (used < reply.size() && event == DkrEcfReplyParser::Event::kNeedMore) {
        event = parser.Push(reply[used++]);
    }
    EXPECT_EQ(event, DkrEcfReplyParser::Event::kDone);
    EXPECT_EQ(used, reply.size());
    EXPECT_TRUE(parser.Overflowed());
    EXPECT_LE(parser.Stored().size(), 1000u);
}

// The data area taken in runs (as the transport hands it over) against the same reply byte by
// byte: the same bytes stored, the same end, nothing taken beyond the form.
struct RunCase {
    const char* name;
    size_t capacity;
    size_t dataBytes;
    size_t runBytes;  // SIZE_MAX: every wanted byte at once
    bool overflowed;
};

void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class DkrEcfRunTest : public ::testing::TestWithParam<RunCase> {};

// Pushes the reply and what follows it; returns the bytes consumed.
size_t FeedInRuns(DkrEcfReplyParser& parser, const Bytes& stream, size_t runBytes,
                  DkrEcfReplyParser::Event& event) {
    size_t used = 0;
    event = DkrEcfReplyParser::Event::kNeedMore;
    while (used < stream.size() && event == DkrEcfReplyParser::Event::kNeedMore) {
        // With no data wanted the parser is in the header or the checksum, so bytes go in one at a
        // time.
        if (parser.DataWanted() == 0) {
            event = parser.Push(stream[used++]);
            continue;
        }
        // Offered more than is wanted: the parser takes only its own bytes.
        const size_t offered = std::min(runBytes, stream.size() - used);
        // The run is offered up to runBytes. PushData's own result is ignored here, and the bytes
        // it took are measured by the drop in DataWanted.
        const size_t before = parser.DataWanted();
        parser.PushData(std::span<const uint8_t>(stream).subspan(used, offered));
        used += before - parser.DataWanted();
    }
    return used;
}

TEST_P(DkrEcfRunTest, RunsStoreWhatSingleBytesStore) {
    const auto& c = GetParam();
    Bytes data(c.dataBytes);
    // Each data byte is i*7+1 (mod 256). The data is not uniform, so any shifted or dropped byte
    // changes what is stored.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7 + 1);
    const Bytes reply = DkrFull(5, 0x67, {0, 0, 0, 0, 0}, data);
    Bytes stream = reply;
    // 0x01 starts another reply, and the runs must not take it.
    stream.insert(stream.end(), {0x01, 0xEE, 0xEE});  // the next reply is not part of this one

    DkrEcfReplyParser bytewise(c.capacity);
    DkrEcfReplyParser::Event bytewiseEvent = DkrEcfReplyParser::Event::kNeedMore;
    size_t bytewiseUsed = 0;
    while (bytewiseEvent == DkrEcfReplyParser::Event::kNeedMore) {
        bytewiseEvent = bytewise.Push(stream[bytewiseUsed++]);
    }

    DkrEcfReplyParser runs(c.capacity);
    DkrEcfReplyParser::Event event;
    EXPECT_EQ(FeedInRuns(runs, stream, c.runBytes, event), reply.size());
    EXPECT_EQ(event, DkrEcfReplyParser::Event::kDone);
    EXPECT_EQ(bytewiseUsed, reply.size());
    EXPECT_EQ(runs.Overflowed(), c.overflowed);
    EXPECT_EQ(bytewise.Overflowed(), c.overflowed);
    EXPECT_EQ(runs.Stored(), bytewise.Stored());
    if (!c.overflowed) {
        // Without overflow the whole reply, header and checksum included, is what the parser
        // stores.
        EXPECT_EQ(runs.Stored(), reply);
    }
    EXPECT_LE(runs.Stored().size(), c.capacity);
}

// A reply with 50 data bytes is 62 bytes long. A capacity of 62 holds it exactly, while 61
// overflows by one byte. The runs of 4095 and 7 bytes cut the data at uneven points.
INSTANTIATE_TEST_SUITE_P(Cases, DkrEcfRunTest,
                         ::testing::Values(RunCase{"WholeBlock", 36862, 32768, SIZE_MAX, false},
                                           RunCase{"OddRuns", 36862, 32768, 4095, false},
                                           RunCase{"SingleByteRuns", 100, 50, 1, false},
                                           RunCase{"FillsTheCapacityExactly", 62, 50, 7, false},
                                           RunCase{"OneByteOverTheCapacity", 61, 50, 7, true},
                                           RunCase{"FarOverTheCapacity", 1000, 5000, SIZE_MAX,
                                                   true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------

struct FieldCase {
    const char* name;
    Bytes reply;
    int32_t index;
    int32_t type;
    uint32_t number;   // types 0..7
    std::string text;  // type 8
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class DkrEcfFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Sequence 0x22, command 0x1A, five status bytes and ten data bytes making the items "12", "abc",
// "" and "x".
const Bytes kFull = DkrFull(0x22, 0x1A, {0x02, 0x04, 0x05, 0x0A, 0x83}, Text("12|abc||x|"));

TEST_P(DkrEcfFieldTest, ReadsByPosition) {
    const auto& c = GetParam();
    ReplyField field;
    ASSERT_EQ(DkrEcfFrame::ReadField(c.reply, c.index, c.type, field), 0);
    if (c.type == 8) {
        EXPECT_EQ(std::string(field.text.begin(), field.text.end()), c.text);
    } else {
        EXPECT_EQ(field.number, c.number);
    }
}

// Field 0 is the lead byte, 0x01, and field 1 is the command. Fields 3, 4 and 7 read the first,
// second and fifth status bytes. With type 2, field 3 holding 1 reads as 0x0100, while field 8,
// the data length, reads as 10. Items start at field 10, and type 4 reads "12" as 12. In the NAK
// form fields start at byte 1 and in the short form at byte 2. Past the end, a number reads as 0
// and a text reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, DkrEcfFieldTest,
    ::testing::Values(
        FieldCase{"LeadByteType0", kFull, 0, 0, 0x01, ""},
        FieldCase{"LeadByteType8", kFull, 0, 8, 0, "\x01"},
        FieldCase{"Command", kFull, 1, 1, 0x1A, ""}, FieldCase{"ErrorClass", kFull, 3, 1, 0x02, ""},
        FieldCase{"Subcode", kFull, 4, 1, 0x04, ""}, FieldCase{"Flags", kFull, 7, 1, 0x83, ""},
        FieldCase{"Type2IsByteTimes256", DkrFull(1, 1, {1, 0, 0, 0, 0}, {}), 3, 2, 0x0100, ""},
        FieldCase{"DataLength", kFull, 8, 2, 10, ""},
        FieldCase{"WholeData", kFull, 9, 8, 0, "12|abc||x|"},
        FieldCase{"FirstItem", kFull, 10, 8, 0, "12"},
        FieldCase{"FirstItemNumber", kFull, 10, 4, 12, ""},
        FieldCase{"EmptyItem", kFull, 12, 8, 0, ""}, FieldCase{"LastItem", kFull, 13, 8, 0, "x"},
        FieldCase{"BeyondLastItem", kFull, 20, 8, 0, ""},
        FieldCase{"NakFieldsStartAtByte1", {0x15, 7, 8, 9, 10, 11}, 1, 1, 7, ""},
        FieldCase{"ShortFieldsStartAtByte2", {0x11, 7, 8, 9, 10, 11}, 1, 1, 8, ""},
        FieldCase{"BeyondShortReadsZero", {0x11, 7, 8, 9, 10, 11}, 7, 1, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Nine fixed fields plus one per '|' in the data. kFull has four items, giving 13. A short reply,
// or a full one without data, has 9.
TEST(DkrEcfFrameTest, FieldCountFollowsTheSeparatorsOfTheData) {
    EXPECT_EQ(DkrEcfFrame::CountFields(kFull), 9 + 4);
    EXPECT_EQ(DkrEcfFrame::CountFields(Bytes{0x11, 1, 2, 3, 4, 5}), 9);
    EXPECT_EQ(DkrEcfFrame::CountFields(DkrFull(1, 1, {0, 0, 0, 0, 0}, {})), 9);
    // Separators in the header or the checksum byte are not the data's.
    Bytes barsOutside = DkrFull(1, '|', {'|', 0, 0, 0, 0}, Text("a|b|"));
    // Overwrites the checksum with '|' so that bars appear outside the data in the command, status
    // and checksum. Only "a|b|" counts, giving 11.
    barsOutside.back() = '|';
    EXPECT_EQ(DkrEcfFrame::CountFields(barsOutside), 11);
    // An empty first item still counts, so the item behind it is read.
    Bytes leading = DkrFull(1, 1, {0, 0, 0, 0, 0}, Text("|b|"));
    EXPECT_EQ(DkrEcfFrame::CountFields(leading), 11);
    ReplyField field;
    DkrEcfFrame::ReadField(leading, 11, 8, field);
    EXPECT_EQ(field.text, Text("b"));
}

// A full reply announces more data while bit 0 of that byte is clear. Setting bit 0 in the second
// status value ends the announcement, and a short reply never announces more.
TEST(DkrEcfFrameTest, MoreDataIsBitZeroOfByteFiveClear) {
    EXPECT_TRUE(DkrEcfFrame::AnnouncesMoreData(DkrFull(1, 0x67, {0, 0, 0, 0, 0}, {})));
    EXPECT_FALSE(DkrEcfFrame::AnnouncesMoreData(DkrFull(1, 0x67, {0, 1, 0, 0, 0}, {})));
    EXPECT_FALSE(DkrEcfFrame::AnnouncesMoreData(Bytes{0x11, 0, 0, 0, 0, 0}));
}

}  // namespace
}  // namespace printerlink
