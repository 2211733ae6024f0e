// The printer side of a link: what goes back for each unit the host sends, with and without
// faults. Requests are built with the end-to-end fixture's own builders, not the emulator's.

#include "link_session.h"

#include <gtest/gtest.h>

#include "bytes.h"
#include "commands.h"
#include "detail_tape_memory.h"
#include "e2e/emulator_fixture.h"

namespace emulator {
namespace {

// A native reply as the host would cut it: sequence byte and unescaped fields.
struct CutReply {
    // Set when the reply was preceded by a 0x06 byte, which is stripped before the frame is cut.
    bool ack = false;
    uint8_t sequence = 0;
    std::vector<std::string> fields;
    bool checksumOk = false;
};

// Cuts a native reply the way the host would. It drops an optional leading 0x06 and needs at least
// 7 bytes starting with 0x02. It reads the sequence from byte 1 and takes the last four bytes as
// the checksum digits. A reply that is too short or lacks 0x02 comes back with no fields and
// checksumOk false.
CutReply Cut(std::string bytes) {
    CutReply r;
    if (!bytes.empty() && bytes[0] == 0x06) {
        r.ack = true;
        bytes.erase(0, 1);
    }
    if (bytes.size() < 7 || bytes[0] != 0x02) return r;
    r.sequence = static_cast<uint8_t>(bytes[1]);
    // The ETX sits five bytes from the end, with four checksum digits after it.
    size_t etx = bytes.size() - 5;
    unsigned sum = 0;
    // The checksum covers STX through ETX inclusive, compared as four uppercase hex digits of the
    // low 16 bits.
    for (size_t i = 0; i <= etx; ++i) sum += static_cast<unsigned char>(bytes[i]);
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04X", sum & 0xFFFF);
    r.checksumOk = bytes.substr(etx + 1) == digits;
    std::string field;
    for (size_t i = 2; i < etx; ++i) {
        // An escape byte makes the byte after it literal, so an escaped 0x1C or 0x1B lands inside
        // the field.
        if (bytes[i] == 0x1B) {
            field.push_back(bytes[++i]);
        } else if (bytes[i] == 0x1C) {
            r.fields.push_back(field);
            field.clear();
        } else {
            field.push_back(bytes[i]);
        }
    }
    // The last field is always pushed, so a frame with no separators still yields one, possibly
    // empty, field.
    r.fields.push_back(field);
    return r;
}

// Reads a two-byte field as a big-endian word. A field of any other size yields 0xFFFF, so a wrong
// length fails the word comparisons.
uint16_t WordOf(const std::string& field) {
    return field.size() == 2 ? static_cast<uint16_t>(static_cast<unsigned char>(field[0]) << 8 |
                                                     static_cast<unsigned char>(field[1]))
                             : 0xFFFF;
}

class LinkSessionTest : public ::testing::Test {
protected:
    // The log is kept in memory so tests can search what the session wrote.
    LinkSessionTest() : table_(CommandTable::Standard()) { log_.KeepInMemory(true); }

    // Creates the session on first use, so a fixture can choose USB before any exchange. Later
    // calls return the same session whatever kind they pass.
    LinkSession& Session(PortKind kind = PortKind::Serial) {
        if (!session_)
            session_ = std::make_unique<LinkSession>(kind, kind == PortKind::Usb ? "USB" : "COM1",
                                                     table_, state_, faults_, log_);
        return *session_;
    }
    // Feeds at `now` and returns what falls due up to `until`.
    std::vector<Transmission> Exchange(std::string_view bytes, uint64_t now = 1000,
                                       uint64_t until = 1000) {
        // Every exchange feeds the same fixed third argument, so replies do not vary with the real
        // clock.
        Session().Feed(bytes, now, 1768471200);
        return Session().TakeDue(until);
    }
    // SetBase returns the lines it could not accept. An empty result means every switch line was
    // taken.
    void Faults(const std::string& lines) { ASSERT_TRUE(faults_.SetBase(lines).empty()); }

    CommandTable table_;
    PrinterState state_;
    FaultSwitches faults_;
    FrameLog log_;
    std::unique_ptr<LinkSession> session_;
};

TEST_F(LinkSessionTest, StatusQueryIsAnsweredWithHeaderFieldsOnly) {
    // Field 0 of the reply carries this status as a word.
    state_.Set("printer_status", "0002");
    // Status replies carry five fields. The words asserted are field 0 as the status, field 1 and
    // field 3 as the return code, which is zero here.
    auto out = Exchange(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000));
    ASSERT_EQ(out.size(), 1u);
    CutReply r = Cut(out[0].bytes);
    EXPECT_TRUE(r.ack);
    EXPECT_TRUE(r.checksumOk);
    EXPECT_EQ(r.sequence, 0x82);
    ASSERT_EQ(r.fields.size(), 5u);
    EXPECT_EQ(WordOf(r.fields[0]), 0x0002);  // escaped on the wire, one word after cutting
    EXPECT_EQ(WordOf(r.fields[1]), 0xC000);
    EXPECT_EQ(WordOf(r.fields[3]), 0x0000);
}

TEST_F(LinkSessionTest, PrinterDataCarriesIdentityInItsDataFields) {
    state_.Set("serial", "AB1234");
    auto out = Exchange(e2e::NativeRequestFrame(0x83, 0x0402, 0x0000));
    ASSERT_EQ(out.size(), 1u);
    CutReply r = Cut(out[0].bytes);
    // The printer-data reply has 14 fields. Field 5 holds the serial padded on the left to 20
    // characters, and field 8 holds the model padded on the right.
    ASSERT_EQ(r.fields.size(), 14u);
    EXPECT_EQ(r.fields[5], "              AB1234");  // right-aligned in 20
    EXPECT_EQ(r.fields[8], "QX-K28 LMIII        ");
    EXPECT_EQ(r.fields[10], "01.00.00");
}

TEST_F(LinkSessionTest, FirmwareBuildStandsInFieldTwentyThree) {
    state_.Set("firmware_build", "297");
    CutReply r = Cut(Exchange(e2e::NativeRequestFrame(0x84, 0x090B, 0x0000)).at(0).bytes);
    ASSERT_EQ(r.fields.size(), 23u);
    EXPECT_EQ(r.fields[22], "297");
    EXPECT_EQ(r.fields[21], "297");  // statistics field 17, as in the DKR/ECF answer
}

TEST_F(LinkSessionTest, KeyBlockIsRefusedWithoutAKey) {
    // The default state holds a non-empty ds_key, so the block is answered with return code zero
    // and the key in field 6.
    CutReply withKey = Cut(Exchange(e2e::NativeRequestFrame(0x85, 0x0522, 0x0000)).at(0).bytes);
    EXPECT_EQ(WordOf(withKey.fields[3]), 0x0000);
    ASSERT_EQ(withKey.fields.size(), 7u);
    EXPECT_EQ(withKey.fields[6], state_.Get("ds_key"));
    // With the key cleared, the same request is refused in the return-code field.
    state_.Set("ds_key", "");
    CutReply without = Cut(Exchange(e2e::NativeRequestFrame(0x86, 0x0522, 0x0000)).at(0).bytes);
    EXPECT_EQ(WordOf(without.fields[3]), kRcInvalidCommand);
}

TEST_F(LinkSessionTest, UnknownAndEmptyRequestsGetReturnCodesNotSilence) {
    // An unknown command code still gets a reply, with 0x0202 in field 3.
    CutReply unknown = Cut(Exchange(e2e::NativeRequestFrame(0x87, 0x7F7F, 0x0000)).at(0).bytes);
    EXPECT_EQ(WordOf(unknown.fields[3]), 0x0202);
    // A hand-built frame with no fields between STX and ETX. It is sent after a 0x06 byte and
    // answered with 0x0204 under its own sequence.
    std::string empty = "\x02\x88\x03";
    std::string frame = "\x06" + empty + NativeChecksum(empty);
    CutReply none = Cut(Exchange(frame).at(0).bytes);
    EXPECT_EQ(none.sequence, 0x88);
    EXPECT_EQ(WordOf(none.fields[3]), 0x0204);
}

TEST_F(LinkSessionTest, WrongRequestChecksumIsRefusedWithNak) {
    std::string frame = e2e::NativeRequestFrame(0x82, 0x0001, 0x0000);
    // Flipping the last checksum digit makes the request bad, and the only answer is the single
    // NAK byte 0x15.
    frame.back() = frame.back() == '0' ? '1' : '0';
    auto out = Exchange(frame);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ToHex(out[0].bytes), "15");
}

TEST_F(LinkSessionTest, LoneNakGetsTheSameReplyAgain) {
    auto first = Exchange(e2e::NativeRequestFrame(0x90, 0x0402, 0x0000));
    // A NAK on its own resends the last reply byte for byte instead of building a new one.
    auto again = Exchange("\x15");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].bytes, first.at(0).bytes);
}

TEST_F(LinkSessionTest, RequestSplitAcrossReadsIsOneFrame) {
    std::string frame = e2e::NativeRequestFrame(0x91, 0x0001, 0x0000);
    // Four bytes do not complete the frame, so nothing is due until the rest arrives.
    EXPECT_TRUE(Exchange(frame.substr(0, 4)).empty());
    EXPECT_EQ(Exchange(frame.substr(4)).size(), 1u);
}

TEST_F(LinkSessionTest, UnfinishedFrameIsDroppedAfterSilence) {
    std::string frame = e2e::NativeRequestFrame(0x92, 0x0001, 0x0000);
    // Only the first five bytes arrive, so nothing is answered yet.
    EXPECT_TRUE(Exchange(frame.substr(0, 5), 1000, 1000).empty());
    // The rest arrives long after: the old start is dropped and the new frame answered.
    auto out = Exchange(frame.substr(5) + frame, 1000 + LinkSession::kUnitTimeoutMs + 1, 10000);
    // The stale tail produces no reply of its own. Only the complete frame fed after it is
    // answered.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Cut(out[0].bytes).sequence, 0x92);
}

struct FaultCase {
    const char* name;
    const char* faults;
    // Kinds are joined with single spaces in the order they fall due, and an empty string means
    // nothing was sent.
    const char* expectKinds;  // kinds of the transmissions, space-separated
};

class NativeFaultTest : public LinkSessionTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(NativeFaultTest, ShapesTheReply) {
    Faults(GetParam().faults);
    // Collecting up to 100000 lets delayed and repeated transmissions fall due as well.
    auto out = Exchange(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000), 1000, 100000);
    std::string kinds;
    for (const auto& t : out) kinds += (kinds.empty() ? "" : " ") + t.kind;
    EXPECT_EQ(kinds, GetParam().expectKinds);
}

// The cases cover no switches (one native reply), a dropped reply (nothing sent) and NAK in place
// of the reply. They also cover junk bytes before the reply and three interim frames before it. In
// the last case a drop limited by match to command 0402 leaves the 0001 request answered.
INSTANTIATE_TEST_SUITE_P(
    Switches, NativeFaultTest,
    ::testing::Values(FaultCase{"none", "", "native"}, FaultCase{"drop", "drop=1", ""},
                      FaultCase{"nak", "nak=always", "nak"},
                      FaultCase{"garbage", "garbage=1", "junk native"},
                      FaultCase{"interim", "interim=3", "interim interim interim native"},
                      FaultCase{"other_command_only", "match=0402\ndrop=always", "native"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkSessionTest, BadChecksumAndWrongSequenceSpoilOnlyCountedTransmissions) {
    // Each switch set to 1 spoils one transmission only.
    Faults("bad_checksum=1\nwrong_sequence=1");
    CutReply spoiled = Cut(Exchange(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000)).at(0).bytes);
    EXPECT_FALSE(spoiled.checksumOk);
    // The spoiled reply is sent under sequence 0x83 in place of the request's 0x82.
    EXPECT_EQ(spoiled.sequence, 0x83);
    // The resend after a NAK is no longer counted, so it has a correct checksum and the request's
    // own sequence.
    CutReply again = Cut(Exchange("\x15").at(0).bytes);
    EXPECT_TRUE(again.checksumOk);
    EXPECT_EQ(again.sequence, 0x82);
}

TEST_F(LinkSessionTest, StallAndInterimFramesAreTimed) {
    Faults("stall_ms=2000/1\ninterim=2/1\ninterim_interval_ms=500");
    // The reply is held for 2000 ms after the request fed at 1000, so the first transmission falls
    // due at 3000.
    Session().Feed(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000), 1000, 0);
    EXPECT_EQ(Session().NextDueMs(), 3000u);
    auto first = Session().TakeDue(3000);
    ASSERT_EQ(first.size(), 1u);
    CutReply interim = Cut(first[0].bytes);
    EXPECT_TRUE(interim.ack);
    // The interim frame is sent under sequence 0x80, not the request's.
    EXPECT_EQ(interim.sequence, 0x80);
    // The second interim frame falls due 500 ms after the first, at 3500 and not before.
    EXPECT_EQ(Session().TakeDue(3499).size(), 0u);
    EXPECT_EQ(Session().TakeDue(3500).size(), 1u);
    // The real reply follows another 500 ms later, at 4000.
    auto last = Session().TakeDue(4000);
    ASSERT_EQ(last.size(), 1u);
    CutReply reply = Cut(last[0].bytes);
    EXPECT_FALSE(reply.ack);  // after an interim frame the next one starts with STX
    EXPECT_EQ(reply.sequence, 0x82);
    // "/1": the next request is answered at once.
    EXPECT_EQ(Exchange(e2e::NativeRequestFrame(0x83, 0x0001, 0x0000), 5000, 5000).size(), 1u);
}

TEST_F(LinkSessionTest, ForcedReturnCodeSkipsTheCommand) {
    Faults("return_code=0304/1");
    CutReply r = Cut(Exchange(e2e::NativeRequestFrame(0x82, 0x0402, 0x0000)).at(0).bytes);
    // A forced return code is sent without running the command. The reply is the five-field header
    // form with 0x0304 and no data fields.
    EXPECT_EQ(WordOf(r.fields[3]), 0x0304);
    EXPECT_EQ(r.fields.size(), 5u);
}

TEST_F(LinkSessionTest, RepetitionUnderTheSameSequenceIsAnsweredFromTheStoredReply) {
    Faults("drop=1");
    std::string frame = e2e::NativeRequestFrame(0x82, 0x0001, 0x0000);
    // drop=1 swallows the first reply, so the host repeats the same frame under the same sequence.
    EXPECT_TRUE(Exchange(frame).empty());
    state_.Set("printer_status", "1000");  // would change a fresh answer
    CutReply r = Cut(Exchange(frame).at(0).bytes);
    // The stored reply still carries the old status 0x0000, and the log notes the repetition.
    EXPECT_EQ(WordOf(r.fields[0]), 0x0000);
    EXPECT_NE(log_.memory().find("repetition of 0001"), std::string::npos);
}

TEST_F(LinkSessionTest, PrinterOffAnswersNothing) {
    Faults("modem_lines=down");
    // With the modem lines down, neither a request nor a NAK draws any transmission.
    EXPECT_TRUE(Exchange(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000)).empty());
    EXPECT_TRUE(Exchange("\x15").empty());
}

TEST_F(LinkSessionTest, DisconnectDropsUnsentReplies) {
    Faults("stall_ms=1000");
    // stall_ms holds the reply, so it is still queued when the link drops.
    Session().Feed(e2e::NativeRequestFrame(0x82, 0x0001, 0x0000), 1000, 0);
    Session().Disconnected();
    // After the disconnect nothing remains queued, so no due time is reported.
    EXPECT_FALSE(Session().NextDueMs());
}

// --- USB and the DKR/ECF set ------------------------------------------------

class UsbSessionTest : public LinkSessionTest {
protected:
    // Creating the session here fixes its kind as USB before any test body calls Exchange.
    void SetUp() override { Session(PortKind::Usb); }
};

TEST_F(UsbSessionTest, SynIsAnsweredWithTheSequenceToContinueFrom) {
    // This request is answered normally. The SYN that follows is answered with 0x16 and the
    // sequence 0x41 just used.
    Exchange(e2e::DkrRequestFrame(0x41, 0x1A, 0x00, {"1", "1"}));
    auto out = Exchange("\x16");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(ToHex(out[0].bytes), "1641");
}

TEST_F(UsbSessionTest, ProbeAnswerIsAFullReplyOfTwelvePlusDataBytes) {
    // Counters 1 and 2 are set so the probe answer can be checked; it lists counter 2 first, then
    // counter 1.
    state_.SetCounter(1, 17);
    state_.SetCounter(2, 3);
    auto out = Exchange(e2e::DkrRequestFrame(0x42, 0x1A, 0x00, {"1", "1"}));
    ASSERT_EQ(out.size(), 1u);
    const std::string& f = out[0].bytes;
    ASSERT_GE(f.size(), 12u);
    // The data length is read from bytes 9 and 10, low byte first.
    size_t d = static_cast<unsigned char>(f[9]) | static_cast<unsigned char>(f[10]) << 8;
    EXPECT_EQ(f.size(), 12 + d);
    EXPECT_EQ(ToHex(f.substr(0, 6)), "01421A000001");  // class 0; bit 0 of byte 5: no more data
    // The data sits between the 11-byte header and the final checksum byte.
    EXPECT_EQ(f.substr(11, d), "3|17|");
}

TEST_F(UsbSessionTest, DataQueriesIdentifyThePrinter) {
    struct Case {
        std::vector<std::string> params;
        std::string answer;
    } cases[] = {
        {{"15", "04"}, "TV081500000000001234|"},
        {{"99", "01"}, "TV081500000000001234|MFD|TAVRO|QX-K28 LMIII|ECF-IF|01.00.00|"},
        {{"99", "02"}, std::string("\x00\x00|\xC0\x00|\x00\x00|", 9)},
    };
    uint8_t seq = 0x50;
    for (const auto& c : cases) {
        auto out = Exchange(e2e::DkrRequestFrame(seq++, 0x1A, 0x00, c.params));
        ASSERT_EQ(out.size(), 1u);
        // Each answer's data is taken from offset 11 up to, but not including, the checksum byte.
        EXPECT_EQ(out[0].bytes.substr(11, out[0].bytes.size() - 12), c.answer)
            << c.params[0] << "," << c.params[1];
    }
    // The statistics answer carries the firmware build as field 17.
    auto stats = Exchange(e2e::DkrRequestFrame(seq++, 0x1A, 0x00, {"99", "12"})).at(0).bytes;
    auto items = Split(stats.substr(11, stats.size() - 12), '|');
    ASSERT_GE(items.size(), 17u);
    // Item 16 is the seventeenth field. With firmware_build left at its default, the answer is
    // "310".
    EXPECT_EQ(items[16], "310");
}

TEST_F(UsbSessionTest, UnknownCommandAndUnknownQueryGiveErrorClassOne) {
    auto unknown = Exchange(e2e::DkrRequestFrame(0x60, 0xEE, 0x00)).at(0).bytes;
    // Byte 4 of the reply is the error class. An unknown command and an unknown query both set it
    // to 1.
    EXPECT_EQ(static_cast<unsigned char>(unknown[4]), 1);
    auto query = Exchange(e2e::DkrRequestFrame(0x61, 0x1A, 0x00, {"77", "7"})).at(0).bytes;
    EXPECT_EQ(static_cast<unsigned char>(query[4]), 1);
}

TEST_F(UsbSessionTest, ForcedReturnCodeTravelsAsClassSixteen) {
    Faults("return_code=0A02");
    auto f = Exchange(e2e::DkrRequestFrame(0x62, 0x1A, 0x00, {"1", "1"})).at(0).bytes;
    // The forced code 0x0A02 goes out with class 16, its low byte 0x02 in byte 5 and its high byte
    // 0x0A in byte 7.
    EXPECT_EQ(static_cast<unsigned char>(f[4]), 16);
    EXPECT_EQ(static_cast<unsigned char>(f[5]), 0x02);
    EXPECT_EQ(static_cast<unsigned char>(f[7]), 0x0A);
}

TEST_F(UsbSessionTest, StatusQueryCodeItemIsTheLastCommandsStatusInNativeTerms) {
    struct Case {
        const char* status;  // class,subcode,b5,b6,flags
        const char* code;    // the code item, hexadecimal
    } cases[] = {
        {"00,00,00,00,00", "0000"}, {"01,00,00,00,00", "0202"}, {"02,01,00,00,00", "0209"},
        {"02,02,00,00,00", "0204"}, {"02,03,00,00,00", "0203"}, {"02,07,00,00,00", "FFFF"},
        {"03,00,00,00,00", "0901"}, {"0C,00,00,00,00", "FFFF"}, {"0F,01,00,00,00", "0201"},
        {"0F,02,00,00,00", "0218"}, {"0F,03,00,00,00", "FFFF"}, {"10,02,00,0A,00", "0A02"},
        {"11,00,00,00,00", "FFFF"},
    };
    // Each case first runs command EE with a forced status. match=EE and "/1" keep that status to
    // the one command. The status query then reports the code item derived from it.
    uint8_t seq = 0x70;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // The base switches are replaced on each pass, so one case's forced status cannot leak
        // into the next.
        Faults(std::string("match=EE\ndkr_status=") + c.status + "/1");
        Exchange(e2e::DkrRequestFrame(seq++, 0xEE, 0x00));
        auto f = Exchange(e2e::DkrRequestFrame(seq++, 0x1A, 0x00, {"99", "02"})).at(0).bytes;
        auto items = Split(f.substr(11, f.size() - 12), '|');
        ASSERT_GE(items.size(), 3u);
        // Class and subcode pairs map to native codes. Each row is checked as written; for
        // example, class 0x10 with subcode 02 and byte 6 0x0A gives 0A02. Pairs without a mapping
        // give FFFF.
        EXPECT_EQ(ToHex(items[2]), c.code);
    }
}

TEST_F(UsbSessionTest, RefusedDataQueryIsTheLastCommandForTheStatusQuery) {
    // Returns the status query's code item as hex. It returns "short" when fewer than three items
    // come back, so a malformed answer fails readably.
    auto codeItem = [this](uint8_t seq) {
        auto f = Exchange(e2e::DkrRequestFrame(seq, 0x1A, 0x00, {"99", "02"})).at(0).bytes;
        auto items = Split(f.substr(11, f.size() - 12), '|');
        return items.size() >= 3 ? ToHex(items[2]) : std::string("short");
    };
    Exchange(e2e::DkrRequestFrame(0x50, 0x1A, 0x00, {"77", "7"}));  // no such query
    EXPECT_EQ(codeItem(0x51), "0202");
    EXPECT_EQ(codeItem(0x52), "0202") << "the status query itself leaves the code";
    Exchange(e2e::DkrRequestFrame(0x53, 0x1A, 0x00, {"99", "01"}));
    EXPECT_EQ(codeItem(0x54), "0202") << "an answered query is not a command";
}

TEST_F(UsbSessionTest, AckThenEnquiryDeliversTheHeldReply) {
    Faults("ack_enquiry=1");
    // With ack_enquiry set, the request draws only an ACK and the reply is held back.
    auto ack = Exchange(e2e::DkrRequestFrame(0x63, 0x1A, 0x00, {"1", "1"}));
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ToHex(ack[0].bytes), "06");
    // An enquiry is 0x05 followed by a counter byte.
    auto reply = Exchange(std::string("\x05\x00", 2));
    ASSERT_EQ(reply.size(), 1u);
    // The held reply is a full reply starting with 0x01. Bit 0 of byte 5 is set because it is the
    // only block.
    EXPECT_EQ(static_cast<unsigned char>(reply[0].bytes[0]), 0x01);
    EXPECT_EQ(static_cast<unsigned char>(reply[0].bytes[5]) & 1, 1);
}

TEST_F(UsbSessionTest, DkrNakAndChecksumErrorUseTheNakForm) {
    std::string frame = e2e::DkrRequestFrame(0x64, 0x1A, 0x00, {"1", "1"});
    // Raising the checksum byte by one spoils the checksum. The answer is the six-byte NAK form
    // beginning 15 1A, with 1A the command of the spoiled request.
    frame.back() = static_cast<char>(frame.back() + 1);
    EXPECT_EQ(ToHex(Exchange(frame).at(0).bytes), "151A000F0100");
    Faults("nak=1");
    EXPECT_EQ(Exchange(e2e::DkrRequestFrame(0x65, 0x1A, 0x00, {"1", "1"})).at(0).bytes[0], '\x15');
}

// SYN in place of the reply: the command is not run, and the host's next frame under the byte
// after the SYN answer's is taken as the ordinary next request.
TEST_F(UsbSessionTest, SynInPlaceOfTheReplyLeavesTheCommandUnrun) {
    Faults("match=01\nsyn_reply=1");
    // Counter 1 is read before and after, so the test can tell whether command 01 was carried out.
    const int64_t coo = state_.Counter(1);
    auto syn = Exchange(e2e::DkrRequestFrame(0x41, 0x01, 0x00, {"", "", ""}));
    ASSERT_EQ(syn.size(), 1u);
    EXPECT_EQ(ToHex(syn[0].bytes), "1641");
    EXPECT_EQ(syn[0].kind, "syn");
    EXPECT_EQ(state_.Counter(1), coo) << "not carried out";
    auto reply = Exchange(e2e::DkrRequestFrame(0x42, 0x01, 0x00, {"", "", ""})).at(0).bytes;
    // The frame under 0x42 is run as an ordinary request. Its reply header carries sequence 0x42,
    // command 01 and class 0.
    EXPECT_EQ(ToHex(reply.substr(0, 5)), "0142010000");
    EXPECT_EQ(state_.Counter(1), coo + 1);
}

// An enquiry answered with something other than SOH keeps the reply for the next enquiry.
TEST_F(UsbSessionTest, ShortFormEnquiryAnswerKeepsTheHeldReply) {
    // The first two enquiries get the short answer instead of the reply, and the third delivers
    // it.
    Faults("ack_enquiry=1\nenquiry_short=2");
    EXPECT_EQ(ToHex(Exchange(e2e::DkrRequestFrame(0x43, 0x1A, 0x00, {"15", "04"})).at(0).bytes),
              "06");
    // The counter stays 0 on both enquiries because no block is delivered by either.
    for (char counter : {'\x00', '\x00'}) {
        auto out = Exchange(std::string{'\x05', counter});
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(ToHex(out[0].bytes), "110000000000");
    }
    auto reply = Exchange(std::string("\x05\x00", 2)).at(0).bytes;
    EXPECT_EQ(reply.substr(11, reply.size() - 12), "TV081500000000001234|");
}

// split_writes sends each answer in writes of that many bytes, split_interval_ms apart; the bytes
// are those of the whole answer. The SYN answer is split too, without using the switch up.
TEST_F(UsbSessionTest, SplitWritesCarryTheWholeAnswerInPieces) {
    const std::string request = e2e::DkrRequestFrame(0x44, 0x1A, 0x00, {"15", "04"});
    // The unsplit answer under sequence 0x44 is captured for comparison with the pieces.
    const std::string whole = Exchange(request).at(0).bytes;
    Faults("split_writes=10/1\nsplit_interval_ms=40");
    Session().Feed(e2e::DkrRequestFrame(0x45, 0x1A, 0x00, {"15", "04"}), 1000, 1768471200);
    std::string joined;
    // Each 40 ms step releases one piece of at most 10 bytes. The last piece holds whatever is
    // left, and 39 ms after each step nothing new is due.
    for (uint64_t at = 1000; joined.size() < whole.size(); at += 40) {
        auto out = Session().TakeDue(at);
        ASSERT_EQ(out.size(), 1u) << at;
        EXPECT_EQ(out[0].bytes.size(), std::min<size_t>(10, whole.size() - joined.size()));
        joined += out[0].bytes;
        EXPECT_TRUE(Session().TakeDue(at + 39).empty()) << "the next piece waits its interval";
    }
    // The same answer but for the sequence byte and so the sum.
    ASSERT_EQ(joined.size(), whole.size());
    // The leading byte, the sequence byte and the checksum are skipped, because the split answer
    // went out under 0x45.
    EXPECT_EQ(joined.substr(2, joined.size() - 3), whole.substr(2, whole.size() - 3));
    // Once the whole answer has been sent, nothing further is queued.
    EXPECT_TRUE(Session().TakeDue(5000).empty());
    // Used up: the next answer is whole again; the SYN answer follows the switch while it is on.
    EXPECT_EQ(Exchange(e2e::DkrRequestFrame(0x46, 0x1A, 0x00, {"15", "04"}), 6000, 6000).size(),
              1u);
    Faults("split_writes=1");
    // With one-byte writes the two-byte SYN answer goes out as 0x16 first. The last sequence,
    // 0x46, follows 40 ms later.
    Session().Feed("\x16", 7000, 1768471200);
    auto first = Session().TakeDue(7000);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(ToHex(first[0].bytes), "16");
    EXPECT_EQ(ToHex(Session().TakeDue(7040).at(0).bytes), "46");
}

// A status word with the byte 0x7C: the printer does not escape it, so the status query's items
// split there.
TEST_F(UsbSessionTest, StatusWordSwitchesReachTheStatusQueryItems) {
    Faults("match=1A\nprinter_status=007C\nfiscal_status=C07C");
    auto f = Exchange(e2e::DkrRequestFrame(0x47, 0x1A, 0x00, {"99", "02"})).at(0).bytes;
    // The data is 00 7C, separator, C0 7C, separator, 00 00, separator. The unescaped 0x7C bytes
    // inside the words read like separators.
    EXPECT_EQ(ToHex(f.substr(11, f.size() - 12)), "007C7CC07C7C00007C");
}

TEST_F(UsbSessionTest, NativeFramesAreAnsweredOnUsbToo) {
    CutReply r = Cut(Exchange(e2e::NativeRequestFrame(0xA0, 0x0001, 0x0000)).at(0).bytes);
    EXPECT_TRUE(r.checksumOk);
    EXPECT_EQ(r.sequence, 0xA0);
}

TEST_F(UsbSessionTest, NativeOnlyPrinterIgnoresDkrBytes) {
    // With DKR disabled, the USB session ignores SYN and DKR frames but still answers native
    // frames.
    Session().SetDkrEnabled(false);
    EXPECT_TRUE(Exchange("\x16").empty());
    EXPECT_TRUE(Exchange(e2e::DkrRequestFrame(0x66, 0x1A, 0x00, {"1", "1"})).empty());
    EXPECT_EQ(Exchange(e2e::NativeRequestFrame(0xA1, 0x0001, 0x0000)).size(), 1u);
}

}  // namespace
}  // namespace emulator

namespace emulator {
namespace {

// A command added to the table the way later work adds them: a reply of three blocks, fetched
// one per enquiry, with bit 0 of byte 5 set only on the last.
TEST(CommandTableExtension, BlockReplyIsDeliveredOnePerEnquiry) {
    CommandTable table = CommandTable::Standard();
    // Adds command 0x67 to a copy of the standard table. The handler's first block goes in data,
    // and the remaining blocks wait in laterBlocks.
    table.AddDkr(0x67, "fiscal-memory image", [](CommandContext&, const DkrRequest&) {
        DkrResult result;
        result.data = "AB|";
        result.laterBlocks = {"CD|", "E|"};
        return result;
    });
    PrinterState state;
    FaultSwitches faults;
    FrameLog log;
    LinkSession session(PortKind::Usb, "USB", table, state, faults, log);
    session.Feed(e2e::DkrRequestFrame(0x30, 0x67, 0x00, {"0", "1", "2"}), 0, 0);
    // The block reply is held, so the request itself draws only an ACK.
    auto ack = session.TakeDue(0);
    ASSERT_EQ(ack.size(), 1u);
    EXPECT_EQ(ack[0].bytes, "\x06");
    std::string blocks;
    std::string moreBits;
    // Each enquiry carries the next counter value, 0, 1 and 2, and receives exactly one block.
    for (char counter = 0; counter < 3; ++counter) {
        session.Feed(std::string{'\x05', counter}, 0, 0);
        auto out = session.TakeDue(0);
        ASSERT_EQ(out.size(), 1u);
        const std::string& f = out[0].bytes;
        blocks += f.substr(11, f.size() - 12);
        moreBits += (static_cast<unsigned char>(f[5]) & 1) ? '1' : '0';
    }
    EXPECT_EQ(blocks, "AB|CD|E|");
    EXPECT_EQ(moreBits, "001");
}

}  // namespace
}  // namespace emulator

namespace emulator {
namespace {

// The settings the library touches on its first call after loading.
TEST_F(LinkSessionTest, FirstCallSettingsAreKeptInTheState) {
    // Sends one native request and expects return code zero. It returns field 5, or an empty
    // string when the reply has no data fields.
    auto dataOf = [&](uint8_t seq, uint16_t code, uint16_t ext,
                      std::vector<std::string> params = {}) {
        CutReply r = Cut(Exchange(e2e::NativeRequestFrame(seq, code, ext, params)).at(0).bytes);
        EXPECT_EQ(WordOf(r.fields.at(3)), 0) << std::hex << code;
        return r.fields.size() > 5 ? r.fields[5] : std::string();
    };
    // Command 0750 with extension 1 and parameter "36" stores 36 as line_spacing.
    dataOf(0x82, 0x0750, 0x0001, {"36"});
    EXPECT_EQ(state_.GetInt("line_spacing"), 36);
    // 0804 reads "N" until 0803 with extension 1 has run, and then reads "S".
    EXPECT_EQ(dataOf(0x83, 0x0804, 0x0000), "N");
    dataOf(0x84, 0x0803, 0x0001);
    EXPECT_EQ(dataOf(0x85, 0x0804, 0x0000), "S");
    // 0511 likewise reads "N" until 0510 has run, and then reads "S".
    EXPECT_EQ(dataOf(0x86, 0x0511, 0x0000), "N");
    dataOf(0x87, 0x0510, 0x0000);
    EXPECT_EQ(dataOf(0x88, 0x0511, 0x0000), "S");
    // Changing these settings marks the state as dirty.
    EXPECT_TRUE(state_.dirty());
}

}  // namespace
}  // namespace emulator

namespace emulator {
namespace {

// Line noise of every kind must neither crash the scanner nor leave it unable to answer the
// next good frame once the line has been quiet for a while.
TEST(LinkSessionNoise, RandomBytesLeaveTheLinkUsable) {
    // The bytes that start, end, escape or separate frames on either link kind, mixed with 0x7C,
    // 0xFF and 0x00.
    const unsigned char interesting[] = {0x01, 0x02, 0x03, 0x05, 0x06, 0x15,
                                         0x16, 0x1B, 0x1C, 0x7C, 0xFF, 0x00};
    for (PortKind kind : {PortKind::Serial, PortKind::Usb}) {
        CommandTable table = CommandTable::Standard();
        PrinterState state;
        FaultSwitches faults;
        FrameLog log;
        LinkSession session(kind, "X", table, state, faults, log);
        // A fixed seed makes every run feed the same noise.
        uint32_t seed = 12345;
        auto next = [&] {
            // A linear congruential step. Its upper 16 bits are returned because the low bits of
            // such a generator vary poorly.
            seed = seed * 1103515245u + 12345u;
            return seed >> 16;
        };
        uint64_t now = 0;
        for (int chunk = 0; chunk < 2000; ++chunk) {
            std::string bytes;
            // Each chunk holds 0 to 15 bytes. About a third are arbitrary values from r >> 3, and
            // the rest come from the table above.
            for (unsigned n = next() % 16; n > 0; --n) {
                unsigned r = next();
                bytes.push_back(
                    static_cast<char>(r % 3 == 0 ? r >> 3 : interesting[r % sizeof interesting]));
            }
            // Time moves on by 0 to 49 ms between chunks, so partial units sometimes outlive the
            // timeout.
            now += next() % 50;
            session.Feed(bytes, now, 0);
            // Collecting far in the future drains everything queued, so leftover replies cannot
            // mix with the final check.
            session.TakeDue(now + 1000000);
        }
        // Waiting past the unit timeout discards any partial unit left by the noise.
        now += LinkSession::kUnitTimeoutMs + 1;
        session.Feed(e2e::NativeRequestFrame(0x99, 0x0001, 0x0000), now, 0);
        auto out = session.TakeDue(now);
        ASSERT_FALSE(out.empty());
        // The final transmission starts with ACK and then STX, so byte 2 is the sequence byte
        // 0x99.
        EXPECT_EQ(static_cast<unsigned char>(out.back().bytes.at(2)), 0x99);
    }
}

// The line throttle: each reply falls due when its last byte would have crossed a line of the
// given rate (ten bits a byte), and a reply waits for the one before it.
TEST_F(LinkSessionTest, PacedLineDelaysEachReplyByItsOwnLength) {
    Session().SetLineRate(9600);
    const uint64_t now = 5000;
    Session().Feed(e2e::NativeRequestFrame(0x82, 0x0907, 0x0000), now, 1768471200);
    ASSERT_TRUE(Session().NextDueMs().has_value());
    const uint64_t firstDue = *Session().NextDueMs();
    auto first = Session().TakeDue(firstDue);
    ASSERT_EQ(first.size(), 1u);
    // The line time is bytes × 10 bits in microseconds, rounded up to whole milliseconds for the
    // due time. For example, 30 bytes give 300 bits, which is 31250 µs at 9600, and the reply
    // falls due 32 ms after the request.
    const uint64_t firstUs = first[0].bytes.size() * 10 * 1000000 / 9600;
    EXPECT_EQ(firstDue, now + (firstUs + 999) / 1000);
    // A millisecond early, the reply is not yet due.
    EXPECT_TRUE(Session().TakeDue(firstDue - 1).empty());

    // Two requests at once: the second reply follows the first on the line.
    Session().Feed(e2e::NativeRequestFrame(0x83, 0x0001, 0x0000), now + 10000, 1768471200);
    Session().Feed(e2e::NativeRequestFrame(0x84, 0x0001, 0x0000), now + 10000, 1768471200);
    auto both = Session().TakeDue(now + 100000);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_GT(both[1].dueMs, both[0].dueMs);
    const uint64_t oneUs = both[0].bytes.size() * 10 * 1000000 / 9600;
    // Both 0001 replies have the same length, so the second ends two line times after the feed.
    // The sum is taken in microseconds and only then rounded up.
    EXPECT_EQ(both[1].dueMs, (1000 * (now + 10000) + 2 * oneUs + 999) / 1000);

    // Unpaced again: due at once.
    Session().SetLineRate(0);
    // A rate of 0 turns pacing off, so the reply is due at the moment of the feed.
    Session().Feed(e2e::NativeRequestFrame(0x85, 0x0001, 0x0000), now + 200000, 1768471200);
    EXPECT_EQ(Session().TakeDue(now + 200000).size(), 1u);
}

// A dump block is binary: bytes that frame a reply go out escaped and come back whole.
TEST_F(LinkSessionTest, DumpBlocksCrossTheFrameWhole) {
    TapeDocument d;
    d.type = kTapeReadingX;
    d.coo = 1;
    // The line holds the bytes that frame, escape and separate native replies, so it must be
    // escaped on the way out.
    d.Line(std::string("\x02\x03\x1A\x1B\x1C\x1D\x1E\x1F", 8));
    state_.MutableAttachment("mfd") = EncodeTapeDocument(d);
    // Extension 0002 with one empty parameter is sent first and must be answered with return code
    // zero before a block is fetched.
    auto restart = Exchange(e2e::NativeRequestFrame(0xC0, 0x090E, 0x0002, {""}));
    ASSERT_EQ(restart.size(), 1u);
    EXPECT_EQ(WordOf(Cut(restart[0].bytes).fields[3]), 0x0000);
    // Extension 0000 with parameter "0" fetches the block numbered 0.
    auto out = Exchange(e2e::NativeRequestFrame(0xC1, 0x090E, 0x0000, {"0"}));
    ASSERT_EQ(out.size(), 1u);
    CutReply r = Cut(out[0].bytes);
    EXPECT_TRUE(r.checksumOk);
    ASSERT_EQ(r.fields.size(), 8u);
    EXPECT_EQ(r.fields[5].size(), 4224u);
    EXPECT_EQ(r.fields[5].substr(0, 5), "ZEKTA");
    EXPECT_EQ(r.fields[7], "000001");
    // The encoded document appears unchanged at offset 108 of the block. Escaped bytes are
    // restored when the reply is cut.
    EXPECT_EQ(r.fields[5].substr(108, state_.Attachment("mfd").size()), state_.Attachment("mfd"));
}

}  // namespace
}  // namespace emulator
