// The serial transport through the facade, against an in-memory printer line on the fake clock:
// opening, the exact bytes on the wire, retries, the lone NAK, interim frames, sequence
// repetitions, garbage, silence, modem lines and hostile replies.

#include "link/serial_transport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/daily_log.h"
#include "link/printer_link.h"
#include "support/temp_dir.h"
#include "unit/link/fake_port.h"

namespace printerlink {
namespace {

using linktest::Bytes;
using linktest::EchoStatus;
using linktest::FakeLink;
using linktest::RunNative;
using linktest::SequenceOf;
using linktest::StatusReply;

// A single 0x15 byte written on its own. Tests compare whole writes against it to tell a lone NAK,
// which asks the printer for its reply again, from a resent command frame.
const Bytes kLoneNak{0x15};

// Fixture that drives the serial transport through the shared facade returned by linktest::Link().
// The fake clock starts at tick 1000, and the FakeLink member supplies the in-memory serial line
// whose writes, queued answers and counters each test sets and inspects.
class SerialLinkTest : public ::testing::Test {
protected:
    void SetUp() override { clock_.tick = 1000; }

    // Opens port 1 at 115200 and asserts that the facade picked the serial transport rather than
    // USB, so later frames land in link_.serial->writes.
    void OpenCom1() {
        PortParams params;
        params.port = 1;
        params.speed = 115200;
        ASSERT_EQ(linktest::Link().Open(params), 0);
        ASSERT_EQ(linktest::Link().IsUsbSelected(), 0);
    }
    // Reaches the serial transport inside the facade, so tests can check its request buffer,
    // stored reply and one-shot limit directly.
    SerialTransport& Serial() { return linktest::Link().Serial(); }

    platform::FakeClock clock_;
    // Declared after clock_ because members are built in declaration order, so the ScopedClock
    // receives an already constructed FakeClock.
    platform::ScopedClock scoped_{clock_};
    // Tests set its serialPresent, configureOk, lines, linesReadable and queued answers before
    // calling the facade, and read writes, opens, purges and readCalls afterwards.
    FakeLink link_;
};

// --- opening ----------------------------------------------------------------------------------

struct OpenCase {
    const char* name;
    int16_t port;
    int32_t speed;
    int16_t parity;
    int16_t dataBits;
    int16_t stopBits;
    // The status Open must return. Zero also means the link is left idle; any other value leaves
    // it closed.
    int result;
    // Whether the fake device must have been opened once. The cases show that the device is opened
    // after the port number is accepted and before speed, parity, data bits and stop bits are
    // judged.
    bool deviceOpened;
};

// Lets gtest print the case name in failure messages instead of a byte dump of the struct.
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class SerialOpenTest : public ::testing::TestWithParam<OpenCase> {};

// For each case, Open's status, the fake's open count and the resulting state must agree. A
// nonzero status leaves the link closed even when the device itself was opened.
TEST_P(SerialOpenTest, ChecksEachSettingInOrder) {
    const auto& c = GetParam();
    // This suite has no fixture, so it builds its own FakeLink. The params are filled positionally
    // as port, speed, parity, data bits and stop bits.
    FakeLink link;
    PortParams params{c.port, c.speed, c.parity, c.dataBits, c.stopBits};
    EXPECT_EQ(linktest::Link().Open(params), c.result);
    EXPECT_EQ(link.serial->opens, c.deviceOpened ? 1 : 0);
    EXPECT_EQ(linktest::Link().GetState(), c.result == 0 ? kStateIdle : kStateClosed);
}

// Ports 256 and -3 fail with 4 before any device is touched, while ports 1 and 255 both open.
// ParityX pairs the bad parity 'x' with speed 14400, which gives 5 on its own in Speed14400, yet
// it expects 17, so parity is judged before speed. Upper- and lower-case parity letters are both
// taken.
INSTANTIATE_TEST_SUITE_P(Cases, SerialOpenTest,
                         ::testing::Values(OpenCase{"Port256", 256, 9600, 'n', 8, 1, 4, false},
                                           OpenCase{"NegativePort", -3, 9600, 'n', 8, 1, 4, false},
                                           OpenCase{"Fastest", 255, 115200, 'N', 8, 1, 0, true},
                                           OpenCase{"Slowest", 1, 1200, 'E', 7, 2, 0, true},
                                           OpenCase{"ItalianOdd", 1, 9600, 'i', 8, 1, 0, true},
                                           OpenCase{"Speed14400", 1, 14400, 'n', 8, 1, 5, true},
                                           OpenCase{"ParityX", 1, 14400, 'x', 8, 1, 17, true},
                                           OpenCase{"DataBits9", 1, 9600, 'n', 9, 1, 18, true},
                                           OpenCase{"StopBits3", 1, 9600, 'n', 8, 3, 19, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Walks the device failures in turn. An absent device gives 4 and a failed configuration gives 20
// with the link still closed. Next comes a success, then a second Open while already open gives 1.
// The first Close gives 0 and the second gives 3.
TEST_F(SerialLinkTest, OpenFailuresOfTheDevice) {
    link_.serialPresent = false;
    EXPECT_EQ(linktest::Link().Open(PortParams{7, 9600, 'n', 8, 1}), 4);
    link_.serialPresent = true;
    link_.serial->configureOk = false;
    EXPECT_EQ(linktest::Link().Open(PortParams{7, 9600, 'n', 8, 1}), 20);
    EXPECT_EQ(linktest::Link().GetState(), kStateClosed);
    link_.serial->configureOk = true;
    EXPECT_EQ(linktest::Link().Open(PortParams{7, 9600, 'n', 8, 1}), 0);
    // After opening at 9600, the transport reports 10 ms as the write time for each byte.
    EXPECT_EQ(Serial().PerByteWriteMs(), 10);
    EXPECT_EQ(linktest::Link().Open(PortParams{7, 9600, 'n', 8, 1}), 1);
    EXPECT_EQ(linktest::Link().Close(), 0);
    EXPECT_EQ(linktest::Link().Close(), 3);
}

// --- the main path ------------------------------------------------------------------------------

TEST_F(SerialLinkTest, StatusQueryBytesOnTheWireAndReplyFields) {
    OpenCom1();
    // The sequence is set to 0x81, yet the frame carries 0x82, so the transport advances the
    // sequence byte before it builds each frame.
    linktest::Link().Sequence().Set(0x81);
    link_.serial->Reply(EchoStatus(0x0000, {linktest::Text("0042"), linktest::Text("texto")}));
    ASSERT_EQ(RunNative("0001"), 0);

    ASSERT_EQ(link_.serial->writes.size(), 1u);
    // The frame is a leading 0x06, then 0x02, sequence 0x82, command 00 01, FS, two zero bytes and
    // 0x03, followed by four ASCII hex digits. Those digits equal the byte sum from 0x02 through
    // 0x03: 0x02+0x82+0x01+0x1C+0x03 = 0xA4, written as "00A4".
    EXPECT_EQ(link_.serial->writes[0],
              (Bytes{0x06, 0x02, 0x82, 0x00, 0x01, 0x1C, 0x00, 0x00, 0x03, '0', '0', 'A', '4'}));
    EXPECT_EQ(linktest::Link().GetState(), kStateIdle);
    // The two text fields appended by EchoStatus bring the count to 7 reply fields.
    EXPECT_EQ(linktest::Link().CountReplyFields(), 7);

    uint16_t word = 0;
    int32_t length = -1;
    // The last argument chooses how the field is read. Here 2 fills a 16-bit word and sets length
    // to 2, while 8 copies text into the slot.
    EXPECT_EQ(linktest::Link().GetReplyField(&word, sizeof word, length, 2, 2), 0);
    EXPECT_EQ(word, 0x1234);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(linktest::Link().GetReplyField(&word, sizeof word, length, 6, 2), 0);
    // Field 6 holds the text "0042" and comes back as the number 42 when it is read as a word.
    EXPECT_EQ(word, 42);
    char slot[4];
    EXPECT_EQ(linktest::Link().GetReplyField(slot, sizeof slot, length, 7, 8), 0);
    EXPECT_STREQ(slot, "tex");  // cut to the slot, terminated inside it
    // The length reports the 3 bytes actually copied, not the 5 characters of "texto".
    EXPECT_EQ(length, 3);
    EXPECT_EQ(linktest::Link().GetReplyField(&word, 1, length, 1, 2), 9);  // no room for a word
}

// After a successful exchange, the request payload is emptied and its field flag reset, while the
// parsed reply stays readable.
TEST_F(SerialLinkTest, RequestIsEmptiedAndReplyKeptAfterExchange) {
    OpenCom1();
    link_.serial->Reply(EchoStatus());
    ASSERT_EQ(RunNative("0A02", "0001", {"x\x1Cy"}), 0);
    // The raw FS inside the parameter went out escaped.
    const Bytes& w = link_.serial->writes[0];
    // The slice drops the ACK, STX and sequence at the front and the ETX plus four checksum digits
    // at the end. The command's 0x02 goes out as 0x1B 0x02 and the parameter's FS as 0x1B 0x1C,
    // while the FS separators the transport adds between fields stay bare.
    EXPECT_EQ(Bytes(w.begin() + 3, w.end() - 5),
              (Bytes{0x0A, 0x1B, 0x02, 0x1C, 0x00, 0x01, 0x1C, 'x', 0x1B, 0x1C, 'y'}));
    EXPECT_EQ(Serial().Request().payload.size(), 0u);
    EXPECT_EQ(Serial().Request().fieldFlag, RequestBuffer::kNoFieldAdded);
    // EchoStatus() without extra text fields yields 5 reply fields.
    EXPECT_EQ(linktest::Link().CountReplyFields(), 5);
}

// --- refusals, silence and recovery -----------------------------------------------------------

TEST_F(SerialLinkTest, NakEveryTimeSendsTheFrameThreeTimesWithoutLoneNak) {
    OpenCom1();
    // Every frame is refused with NAK. The frame goes out three times unchanged, under the same
    // sequence, no lone NAK follows because no reply was begun, and the status is 24.
    link_.serial->defaultAnswer = [](const Bytes&) { return Bytes{0x15}; };
    EXPECT_EQ(RunNative("0001"), 24);
    ASSERT_EQ(link_.serial->writes.size(), 3u);
    EXPECT_EQ(link_.serial->writes[1], link_.serial->writes[0]);
    EXPECT_EQ(link_.serial->writes[2], link_.serial->writes[0]);
}

TEST_F(SerialLinkTest, SilentPrinterGetsThreeFramesAndThreeLoneNaks) {
    OpenCom1();
    // The start tick is kept because the six waits, three for frames and three for lone NAKs at
    // 2500 ms each, must add up to at least 15000 ms on the fake clock.
    const uint32_t start = clock_.tick;
    EXPECT_EQ(RunNative("0001"), 6);
    ASSERT_EQ(link_.serial->writes.size(), 6u);
    // Byte 1 of each of the first three writes is 0x02, which marks them as full command frames
    // rather than lone NAKs.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(link_.serial->writes[i][1], 0x02);
    for (int i = 3; i < 6; ++i) EXPECT_EQ(link_.serial->writes[i], kLoneNak);
    EXPECT_GE(clock_.tick - start, 6u * 2500u);
    // Each wait blocked in the port once for its whole time-out: no polling loop.
    EXPECT_LE(link_.serial->readCalls, 6 * 2);
}

// A printer that sends back nothing at all is named in the day log, with the time it was given
// (three frames and three lone NAKs, 2.5 s each); one that answers, even with refusals or a reply
// cut short, is not.
TEST_F(SerialLinkTest, SilentPrinterIsNamedInTheDayLogWithTheTimeItWasGiven) {
    // The recording sink and level are set before opening, so the lines of the open and of each
    // frame land in log.lines too.
    linktest::RecordingLog log;
    linktest::Link().SetLogSink(&log);
    linktest::Link().SetLogLevel(1);
    OpenCom1();
    EXPECT_EQ(RunNative("0001"), 6);
    // The 15 s in the line is the six waits of 2.5 s each that went unanswered.
    EXPECT_EQ(log.Count("COM01: no answer in 15 s"), 1u);
    // The line follows the exchange's frames.
    EXPECT_EQ(log.lines.back(), "COM01: no answer in 15 s");

    // A printer that only refuses (24) and one whose reply is cut in half (6) both sent bytes.
    // Neither adds a "no answer" line, so the count stays at 1 through the good exchange that
    // follows.
    link_.serial->defaultAnswer = [](const Bytes&) { return Bytes{0x15}; };
    EXPECT_EQ(RunNative("0001"), 24);
    link_.serial->defaultAnswer = [](const Bytes& w) {
        Bytes reply = StatusReply(SequenceOf(w));
        // Halving the reply leaves a frame with no end, which ends in status 6 like silence but
        // without the log line.
        reply.resize(reply.size() / 2);
        return reply;
    };
    EXPECT_EQ(RunNative("0001"), 6);
    link_.serial->defaultAnswer = nullptr;
    link_.serial->Reply(EchoStatus());
    EXPECT_EQ(RunNative("0001"), 0);
    EXPECT_EQ(log.Count("no answer"), 1u);
    // The sink is cleared before the local log goes out of scope.
    linktest::Link().SetLogSink(nullptr);
}

TEST_F(SerialLinkTest, ByteJustInsideTheTimeoutIsTaken) {
    OpenCom1();
    link_.serial->Reply([&](const Bytes& w) {
        Bytes reply = StatusReply(SequenceOf(w));
        link_.serial->Send(Bytes(reply.begin(), reply.begin() + 4));
        // The first 4 bytes arrive at once and the rest 2499 ms later, one millisecond inside the
        // 2500 ms time-out. The reply is taken whole, and the single write shows nothing was
        // resent.
        link_.serial->Send(Bytes(reply.begin() + 4, reply.end()), 2499);
        return Bytes{};
    });
    EXPECT_EQ(RunNative("0001"), 0);
    EXPECT_EQ(link_.serial->writes.size(), 1u);
}

TEST_F(SerialLinkTest, StallMidReplyEndsWithLoneNakRecovery) {
    OpenCom1();
    link_.serial->Reply([&](const Bytes& w) {
        Bytes reply = StatusReply(SequenceOf(w));
        // The remainder arrives at 2600 ms, past the time-out, so the transport gives up on this
        // reply and writes a lone NAK. The second queued answer then replies to that NAK in full.
        link_.serial->Send(Bytes(reply.begin() + 4, reply.end()), 2600);  // too late
        return Bytes(reply.begin(), reply.begin() + 4);
    });
    link_.serial->Reply(
        [&](const Bytes&) { return StatusReply(SequenceOf(link_.serial->writes[0])); });
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    EXPECT_EQ(link_.serial->writes[1], kLoneNak);
}

TEST_F(SerialLinkTest, BadChecksumGetsLoneNakAndTheResentReplyCounts) {
    OpenCom1();
    link_.serial->Reply([](const Bytes& w) {
        Bytes reply = StatusReply(SequenceOf(w));
        // Flipping the low bit of the last checksum digit makes the checksum disagree with the
        // frame.
        reply.back() ^= 0x01;
        return reply;
    });
    link_.serial->Reply(
        [&](const Bytes&) { return StatusReply(SequenceOf(link_.serial->writes[0])); });
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    EXPECT_EQ(link_.serial->writes[1], kLoneNak);
}

TEST_F(SerialLinkTest, BadChecksumEveryTimeEndsWith27) {
    OpenCom1();
    link_.serial->defaultAnswer = [&](const Bytes&) {
        Bytes reply = StatusReply(SequenceOf(link_.serial->writes[0]));
        reply.back() ^= 0x01;
        return reply;
    };
    // Every reply fails its checksum. The frame is sent once, followed by three lone NAKs, and the
    // exchange ends with 27.
    EXPECT_EQ(RunNative("0001"), 27);
    EXPECT_EQ(link_.serial->writes.size(), 4u);  // the frame and three lone NAKs
}

TEST_F(SerialLinkTest, GarbageLeadDrainsTheLineThenAsksAgain) {
    OpenCom1();
    link_.serial->Reply([&](const Bytes&) {
        // Junk, more junk a little later: all of it must be dropped.
        link_.serial->Send(Bytes(50, 'Z'), 1500);
        return Bytes{'Z', 'Z'};
    });
    link_.serial->Reply(
        [&](const Bytes&) { return StatusReply(SequenceOf(link_.serial->writes[0])); });
    const uint32_t start = clock_.tick;
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    EXPECT_EQ(link_.serial->writes[1], kLoneNak);
    EXPECT_GE(clock_.tick - start, 2000u);
    EXPECT_GE(link_.serial->purges, 1);
}

TEST_F(SerialLinkTest, EndlessGarbageCannotHoldTheCaller) {
    OpenCom1();
    // A line that never falls silent: a byte every 100 ms, for ever.
    link_.serial->defaultAnswer = [&](const Bytes&) {
        // A byte comes every 100 ms up to 400000 ms, so the line never goes quiet long enough to
        // drain. The exchange must still end with 22 within 120000 ms, far short of the stream's
        // end.
        for (uint32_t t = 100; t < 400000; t += 100) link_.serial->Send({'G'}, t);
        return Bytes{'G'};
    };
    const uint32_t start = clock_.tick;
    TransportStatus r = RunNative("0001");
    EXPECT_EQ(r, 22);
    EXPECT_LT(clock_.tick - start, 120000u);
}

TEST_F(SerialLinkTest, AckFollowedByOtherThanStxIsNoReply) {
    OpenCom1();
    // An ACK followed by 'X' instead of 0x02 counts as no reply and gives status 6.
    link_.serial->defaultAnswer = [](const Bytes&) { return Bytes{0x06, 'X'}; };
    EXPECT_EQ(RunNative("0001"), 6);
    // The ACK was received, so the frame is not sent again: three lone NAKs ask for the reply.
    ASSERT_EQ(link_.serial->writes.size(), 4u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(link_.serial->writes[i], kLoneNak);
}

TEST_F(SerialLinkTest, AckThenSilenceAsksForTheReplyWithALoneNak) {
    OpenCom1();
    // A bare ACK with nothing after it: the transport asks once with a lone NAK, and the second
    // queued answer supplies the reply.
    link_.serial->ReplyBytes({0x06});
    link_.serial->Reply(
        [&](const Bytes&) { return StatusReply(SequenceOf(link_.serial->writes[0])); });
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    EXPECT_EQ(link_.serial->writes[1], kLoneNak);
}

TEST_F(SerialLinkTest, SilenceAfterAnInterimFrameSendsTheFrameAgain) {
    OpenCom1();
    // The interim frame is dropped from the stored reply, so nothing counts as received.
    link_.serial->ReplyBytes(linktest::InterimReply(true));
    link_.serial->Reply(EchoStatus());
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    // The resent frame equals the first, so it keeps the same sequence byte.
    EXPECT_EQ(link_.serial->writes[1], link_.serial->writes[0]);
}

TEST_F(SerialLinkTest, OverlongReplyIsRefusedWithinItsBuffer) {
    OpenCom1();
    link_.serial->Reply([](const Bytes& w) {
        // The reply opens like a real one with ACK, STX and the request's sequence, then 20000
        // bytes with no ETX. The transport stops with status 9 and keeps no more than kBufferSize
        // bytes.
        Bytes reply{0x06, 0x02, SequenceOf(w)};
        reply.insert(reply.end(), 20000, 'A');  // no ETX in sight
        return reply;
    });
    EXPECT_EQ(RunNative("0001"), 9);
    EXPECT_LE(Serial().StoredReply().size(), SerialTransport::kBufferSize);
}

// --- sequence byte ------------------------------------------------------------------------------

TEST_F(SerialLinkTest, WrongSequenceRepeatsUnderTheSameSequenceByte) {
    OpenCom1();
    // A reply under sequence plus one makes the transport send the identical frame again instead
    // of taking the reply. The second answer, EchoStatus, matches and succeeds.
    link_.serial->Reply([](const Bytes& w) { return StatusReply(uint8_t(SequenceOf(w) + 1)); });
    link_.serial->Reply(EchoStatus());
    EXPECT_EQ(RunNative("0001"), 0);
    ASSERT_EQ(link_.serial->writes.size(), 2u);
    EXPECT_EQ(link_.serial->writes[1], link_.serial->writes[0]);
}

TEST_F(SerialLinkTest, WrongSequenceForeverIsBoundedAndReported) {
    OpenCom1();
    link_.serial->defaultAnswer = [](const Bytes& w) {
        // The fake answers one past the request's sequence, wrapping 0xFF to 0x81, so no answer
        // ever matches. The frame is written 1 + kMaxSequenceRepeats times unchanged, and the
        // exchange ends with 29.
        return StatusReply(uint8_t(SequenceOf(w) == 0xFF ? 0x81 : SequenceOf(w) + 1));
    };
    EXPECT_EQ(RunNative("0001"), 29);
    EXPECT_EQ(link_.serial->writes.size(), size_t(1 + PrinterLink::kMaxSequenceRepeats));
    for (const auto& w : link_.serial->writes) EXPECT_EQ(w, link_.serial->writes[0]);
    // The next command takes the next sequence byte.
    link_.serial->defaultAnswer = EchoStatus();
    EXPECT_EQ(RunNative("0001"), 0);
    // The next command carries writes[0]'s sequence plus one, so the repeats did not advance the
    // counter and the failed command used up one sequence value.
    EXPECT_EQ(SequenceOf(link_.serial->writes.back()),
              uint8_t(SequenceOf(link_.serial->writes[0]) + 1));
}

// --- interim frames -----------------------------------------------------------------------------

Bytes InterimsThenStatus(int interims, uint8_t sequence) {
    // Builds a single reply stream: the first interim frame is built with true, any others with
    // false, and the status frame closes it. A count below 2 adds no further interim frame.
    Bytes out = linktest::InterimReply(true);
    for (int i = 1; i < interims; ++i) {
        Bytes more = linktest::InterimReply(false);
        out.insert(out.end(), more.begin(), more.end());
    }
    // The final flag is true only when the count is 0.
    Bytes last = StatusReply(sequence, 0, {}, interims == 0);
    out.insert(out.end(), last.begin(), last.end());
    return out;
}

struct InterimCase {
    const char* name;
    // Passed as the first argument of SetLongCommandPolicy, which turns the limits on (1) or off
    // (0).
    uint8_t enable;
    // The command code sent, which selects the limit that applies.
    std::string code;
    // How many interim frames precede the status frame in the reply.
    int interims;
    // The expected status. 28 means the interim count went past the command's limit.
    int result;
};

void PrintTo(const InterimCase& c, std::ostream* os) { *os << c.name; }

class SerialInterimTest : public SerialLinkTest,
                          public ::testing::WithParamInterface<InterimCase> {};

TEST_P(SerialInterimTest, LimitByCommand) {
    const auto& c = GetParam();
    OpenCom1();
    // t1 = 9 (one-shot), t2 = 1 (0910), t3 = 2 (others), t4 = 4 (0A02)
    linktest::Link().SetLongCommandPolicy(c.enable, 9, 1, 2, 4);
    link_.serial->Reply(
        [&](const Bytes& w) { return InterimsThenStatus(c.interims, SequenceOf(w)); });
    // Each case must end with a single write, so interim frames never cause a resend, whether the
    // reply passes or the limit is exceeded.
    EXPECT_EQ(RunNative(c.code), c.result);
    EXPECT_EQ(link_.serial->writes.size(), 1u);
}

// 0A01 falls under t3 = 2, so 2 interim frames pass and 3 give 28. With the policy off, or for the
// uncovered 0A0B, even 40 pass. 0910 takes t2 = 1, so 2 already exceed it. 0A02 takes t4 = 4, so 4
// pass and 5 give 28.
INSTANTIATE_TEST_SUITE_P(
    Cases, SerialInterimTest,
    ::testing::Values(InterimCase{"CoveredAtLimit", 1, "0A01", 2, 0},
                      InterimCase{"CoveredOverLimit", 1, "0A01", 3, 28},
                      InterimCase{"PolicyOffWaitsThroughAny", 0, "0A01", 40, 0},
                      InterimCase{"UncoveredWaitsThroughAny", 1, "0A0B", 40, 0},
                      InterimCase{"Command0910UsesT2", 1, "0910", 2, 28},
                      InterimCase{"Command0A02UsesT4", 1, "0A02", 4, 0},
                      InterimCase{"Command0A02OverT4", 1, "0A02", 5, 28}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLinkTest, NegativeLimitIsNeverReachedByTheCount) {
    OpenCom1();
    // Sets t3 to -1, the limit for 0A01. Five interim frames are still accepted, so a negative
    // limit is never reached by the count.
    linktest::Link().SetLongCommandPolicy(1, 9, 9, -1, 9);
    link_.serial->Reply([&](const Bytes& w) { return InterimsThenStatus(5, SequenceOf(w)); });
    EXPECT_EQ(RunNative("0A01"), 0);
    EXPECT_EQ(link_.serial->writes.size(), 1u);
}

TEST_F(SerialLinkTest, OneShotLimitGoesToTheNextCoveredCommandOnly) {
    OpenCom1();
    linktest::Link().SetLongCommandPolicy(1, 0, 5, 5, 5);  // t1 = 0: no interim frame at all
    linktest::Link().ArmOneShotLimit();
    // An uncovered command in between does not use it up.
    link_.serial->Reply([](const Bytes& w) { return InterimsThenStatus(1, SequenceOf(w)); });
    // The uncovered 0A0B takes its one interim frame and leaves the one-shot armed, as the armed
    // field then shows.
    EXPECT_EQ(RunNative("0A0B"), 0);
    EXPECT_EQ(Serial().GetOneShotLimit().armed, 1);
    link_.serial->Reply([](const Bytes& w) { return InterimsThenStatus(1, SequenceOf(w)); });
    // The covered 0A01 now runs under t1 = 0, so its single interim frame exceeds the limit and
    // the exchange ends with 28.
    EXPECT_EQ(RunNative("0A01"), 28);
    // Consumed: the next covered command has its usual limit again.
    link_.serial->Reply([](const Bytes& w) { return InterimsThenStatus(1, SequenceOf(w)); });
    EXPECT_EQ(RunNative("0A01"), 0);
}

TEST_F(SerialLinkTest, FailedReplyGivesTheOneShotBackForTheRetry) {
    OpenCom1();
    linktest::Link().SetLongCommandPolicy(1, 0, 5, 5, 5);
    linktest::Link().ArmOneShotLimit();
    // The first send is refused, so the one-shot limit is still armed for the resend. That resend
    // brings one interim frame against t1 = 0 and ends with 28.
    link_.serial->ReplyBytes({0x15});  // refused: the one-shot stays armed
    link_.serial->Reply([](const Bytes& w) { return InterimsThenStatus(1, SequenceOf(w)); });
    EXPECT_EQ(RunNative("0A01"), 28);
}

// --- modem lines
// ----------------------------------------------------------------------------------

TEST_F(SerialLinkTest, ModemLinesDownMeansPrinterOffAndNothingIsWritten) {
    OpenCom1();
    // With both modem lines low, CheckLine and the exchange both give 8, and no frame is written.
    link_.serial->lines = {false, false};
    EXPECT_EQ(linktest::Link().CheckLine(), 8);
    EXPECT_EQ(RunNative("0001"), 8);
    EXPECT_TRUE(link_.serial->writes.empty());
    // One line is enough.
    link_.serial->lines = {false, true};
    EXPECT_EQ(linktest::Link().CheckLine(), 0);
    link_.serial->linesReadable = false;
    // Lines that cannot be read give 26, which differs from lines read as low.
    EXPECT_EQ(linktest::Link().CheckLine(), 26);
}

TEST_F(SerialLinkTest, SimplifiedConfigurationDoesNotTestModemLines) {
    // In the simplified configuration the exchange goes ahead with both lines low. The setting is
    // returned to 0 at the end.
    linktest::Link().SetSimplifiedSerialConfig(1);
    OpenCom1();
    link_.serial->lines = {false, false};
    link_.serial->Reply(EchoStatus());
    EXPECT_EQ(RunNative("0001"), 0);
    linktest::Link().SetSimplifiedSerialConfig(0);
}

// --- facade rules
// ---------------------------------------------------------------------------------

TEST_F(SerialLinkTest, ExchangeOnClosedLinkKeepsTheLastStatus) {
    OpenCom1();
    // A silent printer leaves 6 as the last status. After Close, Exchange gives 3, yet
    // GetLastStatus still reports 6, and AddField with a null pointer gives 14.
    EXPECT_EQ(RunNative("0001"), 6);
    ASSERT_EQ(linktest::Link().Close(), 0);
    linktest::Link().BeginRequest();
    EXPECT_EQ(linktest::Link().Exchange(), 3);
    EXPECT_EQ(linktest::Link().GetLastStatus(), 6);
    EXPECT_EQ(linktest::Link().AddField(nullptr, 4, 1, 0), 14);
}

TEST_F(SerialLinkTest, FramesAreLoggedAsLloAndLli) {
    testsupport::TempDir tmp("tavro-link-log");
    const std::string folder = tmp.Path();
    core::DailyLog log;
    // DailyLog writes its file into the temporary folder. The file's name is not fixed here, so
    // every file in the folder is read and joined before searching.
    log.Start(folder);
    linktest::Link().SetLogSink(&log);
    linktest::Link().SetLogLevel(1);
    OpenCom1();
    link_.serial->Reply(EchoStatus());
    EXPECT_EQ(RunNative("0001"), 0);
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    EXPECT_NE(all.find("LLO"), std::string::npos);
    EXPECT_NE(all.find("LLI"), std::string::npos);
    // Opening writes the port and speed line, and outgoing and incoming frames are marked LLO and
    // LLI.
    EXPECT_NE(all.find("Trying Connect COM01 - BAUD:115200 bps"), std::string::npos);
    linktest::Link().SetLogSink(nullptr);
}

// A request that carries a key shows its command in the dump and nothing after it, also when it
// is sent again.
TEST_F(SerialLinkTest, SecretRequestIsMaskedInTheFrameDump) {
    testsupport::TempDir tmp("tavro-link-log");
    core::DailyLog log;
    log.Start(tmp.Path());
    linktest::Link().SetLogSink(&log);
    linktest::Link().SetLogLevel(1);
    OpenCom1();
    link_.serial->Reply(EchoStatus());
    const std::string key = "SEGREDO-DA-CHAVE";
    linktest::Link().BeginRequest();
    // Marked right after BeginRequest, so the mark covers the fields added next: the command 0521
    // and the key.
    linktest::Link().MarkRequestSecret();
    ASSERT_EQ(linktest::Link().AddField("0521", 4, 1, 1), 0);
    ASSERT_EQ(linktest::Link().AddField(key.data(), uint32_t(key.size()), 2, 0), 0);
    ASSERT_EQ(linktest::Link().Exchange(), 0);
    EXPECT_EQ(linktest::Link().GetLastStatus(), 0);
    link_.serial->Reply(EchoStatus());
    ASSERT_EQ(RunNative("0001"), 0);  // the next request is dumped whole again
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path())) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        all += text.str();
    }
    linktest::Link().SetLogSink(nullptr);
    EXPECT_EQ(all.find("SEGREDO"), std::string::npos) << all;
    EXPECT_EQ(all.find("53 45 47"), std::string::npos) << all;  // "SEG" in the hexadecimal cells
    // In the dump, the command's bytes 05 21 are followed by 2A cells where the key would stand.
    // The following 0001 request appears unmasked, so the mark applies to one request only.
    EXPECT_NE(all.find(" 05 21 2A 2A"), std::string::npos) << all;
    EXPECT_NE(all.find(" 00 01 1C"), std::string::npos) << all;  // 0001 follows in full
}

TEST_F(SerialLinkTest, ScannerPortReadsWhatWaits) {
    // A standalone SerialTransport outside the facade. Its opener returns a FakePort over a shared
    // FakeLine, so the test can push bytes into the line directly.
    LinkServices services(linktest::FollowingClock());
    SerialTransport scanner(services);
    auto line = std::make_shared<linktest::FakeLine>();
    scanner.SetPortOpener([line](int, TransportStatus& st) {
        st = status::kSuccess;
        return std::make_unique<linktest::FakePort>(line);
    });
    ASSERT_EQ(scanner.Open(PortParams{3, 9600, 'n', 8, 1}), 0);
    EXPECT_FALSE(scanner.IsDataAvailable());
    line->Send(Bytes(300, 'q'));
    EXPECT_TRUE(scanner.IsDataAvailable());
    uint8_t buffer[128];
    int32_t count = 0;
    // 300 bytes are waiting. ReadPending fills the 128-byte buffer, sets count to 128 and purges
    // the other 172, so nothing is left available.
    scanner.ReadPending(buffer, sizeof buffer, count);
    EXPECT_EQ(count, 128);
    EXPECT_FALSE(scanner.IsDataAvailable());  // the rest was purged
    EXPECT_EQ(scanner.Close(), 0);
}

}  // namespace
}  // namespace printerlink
