// The native frame on byte buffers: field adder, framing, checksum, sequence counter, reply
// parser and field reader.

#include "link/native_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/link/fake_port.h"

namespace printerlink {
namespace {

using linktest::Bytes;

// One case gives the field's kind, text and separator flag, the result AddField must return, and
// the whole payload afterwards.
struct AddFieldCase {
    const char* name;
    int32_t kind;
    std::string text;
    uint8_t more;
    int result;
    Bytes payload;  // the payload after the field (starting from "AB" already added)
};

void PrintTo(const AddFieldCase& c, std::ostream* os) { *os << c.name; }

class NativeAddFieldTest : public ::testing::TestWithParam<AddFieldCase> {};

TEST_P(NativeAddFieldTest, EscapesSeparatesAndRefuses) {
    const auto& c = GetParam();
    RequestBuffer request;
    // Seeds every case with 0xAB and its FS, so each payload begins 0xAB, 0x1C and shows what the
    // case appends, under a limit of 4096.
    ASSERT_EQ(NativeFrame::AddField(request, "AB", 2, kFieldHexText, 1, 4096), 0);
    EXPECT_EQ(NativeFrame::AddField(request, c.text.data(), uint32_t(c.text.size()), c.kind, c.more,
                                    4096),
              c.result);
    EXPECT_EQ(request.payload, c.payload);
    // A refused field leaves the request as it was.
    if (c.result != 0) {
        // The count after "AB" is 2, the characters passed, not the one byte stored.
        EXPECT_EQ(request.payloadCount, 2u);
    }
}

// Hexadecimal text becomes bytes and raw text goes as it is. Bytes such as 0x02, 0x03, 0x1B, 0x1C
// and 0x1F get an ESC in front, and more=1 appends an FS. Odd-length or non-hexadecimal text
// returns 10, and a kind other than 1 or 2 returns 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeAddFieldTest,
    ::testing::Values(
        // The command byte 0x02 is a framing byte and gets an ESC.
        AddFieldCase{"CommandCode", 1, "0A02", 1, 0, {0xAB, 0x1C, 0x0A, 0x1B, 0x02, 0x1C}},
        AddFieldCase{"LowerCaseHex", 1, "1f", 0, 0, {0xAB, 0x1C, 0x1B, 0x1F}},
        AddFieldCase{"RawFsIsEscaped",
                     2,
                     std::string("a\x1C"
                                 "b"),
                     0,
                     0,
                     {0xAB, 0x1C, 'a', 0x1B, 0x1C, 'b'}},
        AddFieldCase{"RawEtxAndEsc",
                     2,
                     std::string("\x03\x1B"),
                     1,
                     0,
                     {0xAB, 0x1C, 0x1B, 0x03, 0x1B, 0x1B, 0x1C}},
        AddFieldCase{"OddHexRefused", 1, "0A0", 1, 10, {0xAB, 0x1C}},
        AddFieldCase{"NonHexRefused", 1, "0G", 1, 10, {0xAB, 0x1C}},
        AddFieldCase{"UnknownKind", 3, "00", 1, 13, {0xAB, 0x1C}},
        AddFieldCase{"EmptyRawWithSeparator", 2, "", 1, 0, {0xAB, 0x1C, 0x1C}}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit of 4096 is reached by 2048 hexadecimal characters plus 2048 raw ones, though the
// hexadecimal half stores only 1024 bytes. One more character returns 9 and leaves the count
// unchanged.
TEST(NativeFrameTest, PayloadLimitCountsCharactersAsPassed) {
    RequestBuffer request;
    std::string half(2048, '4');
    EXPECT_EQ(NativeFrame::AddField(request, half.data(), 2048, kFieldHexText, 0, 4096), 0);
    EXPECT_EQ(NativeFrame::AddField(request, half.data(), 2048, kFieldRaw, 0, 4096), 0);
    EXPECT_EQ(request.payloadCount, 4096u);
    EXPECT_EQ(NativeFrame::AddField(request, "x", 1, kFieldRaw, 0, 4096), 9);
    EXPECT_EQ(request.payloadCount, 4096u);
}

TEST(NativeFrameTest, StatusQueryFrameByteForByte) {
    RequestBuffer request;
    NativeFrame::AddField(request, "0001", 4, kFieldHexText, 1, 4096);
    NativeFrame::AddField(request, "0000", 4, kFieldHexText, 0, 4096);
    Bytes frame;
    // Build writes STX, the sequence byte, the framed payload and ETX, then four upper-case
    // hexadecimal checksum digits. The FS comes from the first field's more flag.
    ASSERT_EQ(NativeFrame::Build(0x82, request.FramedPayload(), 8192, frame), 0);
    // 02 + 82 + 01 + 1C + 03 = 0xA4
    EXPECT_EQ(frame, (Bytes{0x02, 0x82, 0x00, 0x01, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'A', '4'}));
    // Verification gets the frame from the sequence byte on, without STX, and still passes, so it
    // adds the STX's 0x02 itself.
    EXPECT_TRUE(NativeFrame::VerifyChecksum(frame.data() + 1, frame.size() - 1));
}

TEST(NativeFrameTest, EmptyRequestHasEmptyPayload) {
    RequestBuffer request;
    // With no field added the request frames as empty, whatever sits in payload, so Build emits
    // only STX, 0x90, ETX and the checksum.
    request.payload = {0x41};  // stale bytes without a field added
    Bytes frame;
    ASSERT_EQ(NativeFrame::Build(0x90, request.FramedPayload(), 8192, frame), 0);
    EXPECT_EQ(frame, linktest::WithNativeChecksum({0x02, 0x90, 0x03}));
}

TEST(NativeFrameTest, FrameMustFitWithChecksumAndAck) {
    Bytes frame;
    Bytes payload(8192 - 8, 'x');  // 3 framing bytes + 4 checksum + ACK = 8192 exactly
    EXPECT_EQ(NativeFrame::Build(0x81, payload, 8192, frame), 0);
    // The capacity must hold the frame plus the ACK sent in front of it, so 8191 frame bytes fill
    // 8192. One payload byte more returns 9.
    EXPECT_EQ(frame.size() + 1, 8192u);
    payload.push_back('x');
    EXPECT_EQ(NativeFrame::Build(0x81, payload, 8192, frame), 9);
}

TEST(NativeFrameTest, ChecksumUsesLow16BitsUpperCase) {
    Bytes frame{0x02};
    frame.insert(frame.end(), 300, 0xFF);  // 2 + 300 * 255 = 76502 = 0x12AD6
    frame.push_back(0x03);                 // 0x12AD9
    NativeFrame::AppendChecksum(frame);
    // Only the low 16 bits of 0x12AD9 are written, as upper-case "2AD9".
    EXPECT_EQ(std::string(frame.end() - 4, frame.end()), "2AD9");
    Bytes stored(frame.begin() + 1, frame.end());
    EXPECT_TRUE(NativeFrame::VerifyChecksum(stored.data(), stored.size()));
    // Flipping one payload byte breaks the sum. Three bytes are too few to hold ETX and four
    // digits, so that check fails as well.
    stored[5] ^= 1;
    EXPECT_FALSE(NativeFrame::VerifyChecksum(stored.data(), stored.size()));
    EXPECT_FALSE(NativeFrame::VerifyChecksum(stored.data(), 3));
}

TEST(NativeFrameTest, SequenceCycles0x81To0xFF) {
    NativeSequenceCounter sequence;
    EXPECT_EQ(sequence.Current(), NativeSequenceCounter::kInitial);
    // Next steps from the initial value to 0x82 and wraps from 0xFF back to 0x81.
    EXPECT_EQ(sequence.Next(), 0x82);
    sequence.Set(0xFE);
    EXPECT_EQ(sequence.Next(), 0xFF);
    EXPECT_EQ(sequence.Next(), 0x81);
    EXPECT_EQ(sequence.Current(), 0x81);
    for (uint32_t i = 0; i < 50; ++i) {
        uint8_t before = sequence.Current();
        // For each of 50 seeds spaced 7919 apart, DrawNew picks a value other than the current one
        // and not below 0x81.
        uint8_t drawn = sequence.DrawNew(i * 7919u);
        EXPECT_NE(drawn, before);
        EXPECT_GE(drawn, 0x81);
    }
}

// ---------------------------------------------------------------------------------------------

Bytes Stored(const Bytes& replyWithAck) {
    // The stored form: from the sequence byte on (no ACK, no STX).
    size_t start = replyWithAck[0] == 0x06 ? 2 : 1;
    // Skips the ACK, when present, and the STX, leaving the form the parser keeps and ReadField
    // reads.
    return Bytes(replyWithAck.begin() + start, replyWithAck.end());
}

// One case gives the 1-based field index, the conversion type, the result, and the number, text
// and length ReadField must fill.
struct ReadFieldCase {
    const char* name;
    int32_t index;
    int32_t type;
    int result;
    uint32_t number;
    Bytes text;
    int32_t length;
};

void PrintTo(const ReadFieldCase& c, std::ostream* os) { *os << c.name; }

class NativeReadFieldTest : public ::testing::TestWithParam<ReadFieldCase> {};

TEST_P(NativeReadFieldTest, ConvertsByType) {
    const auto& c = GetParam();
    // Fields: 1 = 12 34, 2 = 00 40, 3 empty, 4 = 02 01, 5 empty, 6 "0042", 7 "4A",
    // 8 = "a" FS "b", 9 = ESC ESC, 10 = "4294967295"
    Bytes reply = linktest::NativeReply(0x85, {{0x12, 0x34},
                                               {0x00, 0x40},
                                               {},
                                               {0x02, 0x01},
                                               {},
                                               linktest::Text("0042"),
                                               linktest::Text("4A"),
                                               {'a', 0x1C, 'b'},
                                               {0x1B},
                                               linktest::Text("4294967295")});
    Bytes stored = Stored(reply);
    ReplyField field;
    EXPECT_EQ(NativeFrame::ReadField(stored, c.index, c.type, field), c.result);
    EXPECT_EQ(field.length, c.length);
    // Numbers are compared only on success and for types other than 8. Type 8 yields text, which
    // is compared whatever the result.
    if (c.result == 0 && c.type != 8) {
        EXPECT_EQ(field.number, c.number);
    }
    if (c.type == 8) {
        EXPECT_EQ(field.text, c.text);
    }
}

// Type 1 takes the first byte. Type 2 reads a two-byte field high byte first, reads "0042" as
// decimal 42, and refuses "4A" with 13. Types 3 and 4 both read 4294967295 but report lengths 2
// and 4. Type 6 reads an empty field as 0 with length 4. Type 8 undoes escapes. Index 0 or past
// the ten fields returns 11, and an unknown type returns 13, each with length 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeReadFieldTest,
    ::testing::Values(ReadFieldCase{"WordHighByteFirst", 1, 2, 0, 0x1234, {}, 2},
                      ReadFieldCase{"ReturnCode", 4, 2, 0, 0x0201, {}, 2},
                      ReadFieldCase{"FirstByte", 2, 1, 0, 0x00, {}, 1},
                      ReadFieldCase{"DecimalData", 6, 2, 0, 42, {}, 2},
                      ReadFieldCase{"NonDecimalData", 7, 2, 13, 0, {}, 0},
                      ReadFieldCase{"Decimal32", 10, 4, 0, 4294967295u, {}, 4},
                      ReadFieldCase{"Type3Data32", 10, 3, 0, 4294967295u, {}, 2},
                      ReadFieldCase{"EscapedFsInsideField", 8, 8, 0, 0, {'a', 0x1C, 'b'}, 3},
                      ReadFieldCase{"EscEscIsOneEsc", 9, 8, 0, 0, {0x1B}, 1},
                      ReadFieldCase{"EmptyDecimalIsZero", 3, 6, 0, 0, {}, 4},
                      ReadFieldCase{"IndexZero", 0, 8, 11, 0, {}, 0},
                      ReadFieldCase{"IndexBeyondCount", 11, 8, 11, 0, {}, 0},
                      ReadFieldCase{"UnknownType", 6, 9, 13, 0, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NativeFrameTest, CountsOnlyUnescapedSeparators) {
    // The builder escapes the FS and the ETX inside the first two fields, so they do not split or
    // end anything and three fields remain.
    Bytes reply = linktest::NativeReply(0x85, {{0x1C}, {0x03}, {'x'}});
    EXPECT_EQ(NativeFrame::CountFields(Stored(reply)), 3);
    // An ETX behind ESC ESC still ends the frame: the run of ESC bytes in front is even.
    Bytes stored{0x85, 'a', 0x1B, 0x1B, 0x03, '0', '0', '0', '0'};
    // The ESC ESC pair is one escaped ESC, so the ETX after it ends the only field, and ReadField
    // gives 'a' followed by ESC.
    EXPECT_EQ(NativeFrame::CountFields(stored), 1);
    ReplyField field;
    EXPECT_EQ(NativeFrame::ReadField(stored, 1, 8, field), 0);
    EXPECT_EQ(field.text, (Bytes{'a', 0x1B}));
}

// ---------------------------------------------------------------------------------------------

NativeReplyParser::Event Feed(NativeReplyParser& parser, const Bytes& bytes, size_t& used) {
    // Pushes bytes one at a time and stops at the first event other than kNeedMore. Used then
    // counts every byte pushed, including the one that raised the event, so the caller can resume
    // right after it.
    NativeReplyParser::Event last = NativeReplyParser::Event::kNeedMore;
    for (used = 0; used < bytes.size();) {
        last = parser.Push(bytes[used++]);
        if (last != NativeReplyParser::Event::kNeedMore) break;
    }
    return last;
}

TEST(NativeReplyParserTest, InterimFrameThenFrameWithoutAck) {
    // The interim frame, with its ACK, is reported on its own, and ClearInterim drops it. The
    // following frame without ACK is then accepted and stored from its sequence byte through the
    // checksum, which still verifies.
    NativeReplyParser parser(8191);
    Bytes stream = linktest::InterimReply(true);
    Bytes reply = linktest::StatusReply(0x90, 0, {}, false);
    stream.insert(stream.end(), reply.begin(), reply.end());
    size_t used = 0;
    EXPECT_EQ(Feed(parser, stream, used), NativeReplyParser::Event::kInterimFrame);
    EXPECT_TRUE(InterimFrame::Is(parser.Stored()));
    parser.ClearInterim();
    Bytes rest(stream.begin() + used, stream.end());
    EXPECT_EQ(Feed(parser, rest, used), NativeReplyParser::Event::kFrame);
    EXPECT_EQ(parser.Stored(), Stored(reply));
    EXPECT_TRUE(NativeFrame::VerifyChecksum(parser.Stored().data(), parser.Stored().size()));
}

TEST(NativeReplyParserTest, LeadBytes) {
    struct Case {
        Bytes bytes;
        NativeReplyParser::Event event;
    } cases[] = {
        {{0x15}, NativeReplyParser::Event::kNak},
        {{'X'}, NativeReplyParser::Event::kGarbageLead},
        {{0x06, 'X'}, NativeReplyParser::Event::kNoStxAfterAck},
        // After an interim frame the next frame must start with STX: an ACK is refused.
        {{0x06, 0x06}, NativeReplyParser::Event::kNoStxAfterAck},
    };
    // Each byte string gets a fresh parser, so each event comes from the very first bytes seen.
    for (const auto& c : cases) {
        NativeReplyParser parser(8191);
        size_t used = 0;
        EXPECT_EQ(Feed(parser, c.bytes, used), c.event);
    }
}

TEST(NativeReplyParserTest, EndlessFrameOverflowsAtCapacity) {
    NativeReplyParser parser(100);
    Bytes stream{0x02, 0x85};
    stream.insert(stream.end(), 500, 'A');
    size_t used = 0;
    EXPECT_EQ(Feed(parser, stream, used), NativeReplyParser::Event::kOverflow);
    EXPECT_LE(parser.Stored().size(), 100u);
    // The event comes after STX, the sequence byte and 100 letters, 102 bytes in all, and at most
    // 100 bytes are kept.
    EXPECT_EQ(used, 2u + 100u);
}

}  // namespace
}  // namespace printerlink
