// The USB transport through the facade against an in-memory printer on the fake clock: the
// DKR/ECF handshake, frames, enquiries and blocks, NAK recovery, SYN inside an exchange, lost
// devices, and the native set over USB.

#include "link/usb_transport.h"

#include <gtest/gtest.h>

#include "link/printer_link.h"
#include "unit/link/fake_port.h"

namespace printerlink {
namespace {

using linktest::Bytes;
using linktest::DkrFull;
using linktest::FakeLink;
using linktest::RunDkr;
using linktest::RunNative;
using linktest::Text;

// No error; the subcode byte has bit 0 set: no further block.
const Bytes kOk5{0, 1, 0, 0, 0};

// Answers a DKR/ECF request (or an enquiry, ENQ and counter) with a full reply under the
// request's sequence byte.
std::function<Bytes(const Bytes&)> DkrAnswer(Bytes status5, Bytes data) {
    // status5 and data are captured by value, so the answer keeps its own copies after DkrAnswer
    // returns.
    return [status5, data](const Bytes& w) {
        // A write longer than two bytes that starts with 0x01 is a command frame, and the reply
        // echoes its sequence w[1] and command w[2]. A two-byte enquiry gets 0 for both.
        const bool frame = w.size() > 2 && w[0] == 0x01;
        return DkrFull(frame ? w[1] : 0, frame ? w[2] : 0, status5, data);
    };
}

// USB fixture. The fake clock starts at tick 5000 and link_.usb supplies the in-memory printer.
class UsbLinkTest : public ::testing::Test {
protected:
    void SetUp() override { clock_.tick = 5000; }

    // Variant 1 selects the handshake. The queued answer is SYN plus the sequence to adopt, and
    // the open must write a lone 0x16. Writes are then cleared, so each test's writes[0] is its
    // first command frame.
    void OpenDkr(uint8_t sequence = 0x40) {
        linktest::Link().SetProtocolVariant(1);
        link_.usb->ReplyBytes({0x16, sequence});
        ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
        ASSERT_EQ(linktest::Link().IsUsbSelected(), 1);
        ASSERT_EQ(link_.usb->writes.back(), Bytes{0x16});
        link_.usb->writes.clear();
    }
    UsbTransport& Usb() { return linktest::Link().Usb(); }

    platform::FakeClock clock_;
    platform::ScopedClock scoped_{clock_};
    FakeLink link_;
};

TEST_F(UsbLinkTest, NoPrinterInterfaceGives3AndStaysClosed) {
    link_.usbPresent = false;
    // With no printer interface, Open gives 3, the link stays closed, and Close also gives 3.
    EXPECT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 3);
    EXPECT_EQ(linktest::Link().GetState(), kStateClosed);
    EXPECT_EQ(linktest::Link().Close(), 3);
}

TEST_F(UsbLinkTest, OpenWhileSerialIsOpenIsRefused) {
    ASSERT_EQ(linktest::Link().Open(PortParams{2, 9600, 'n', 8, 1}), 0);
    // With serial already open on port 2, a USB open is refused with 1 and the USB device is never
    // opened.
    EXPECT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 1);
    EXPECT_EQ(linktest::Link().IsUsbSelected(), 0);
    EXPECT_EQ(link_.usb->opens, 0);
}

TEST_F(UsbLinkTest, DkrFrameFollowsTheSynchronisedSequence) {
    OpenDkr(0x40);
    link_.usb->Reply(DkrAnswer(kOk5, Text("A|B|")));
    ASSERT_EQ(RunDkr("1A", {"1", "1"}), 0);
    EXPECT_EQ(link_.usb->writes[0],
              (Bytes{0x01, 0x41, 0x1A, 0x00, 0x04, 0x00, '1', '|', '1', '|', 0xB9}));
    EXPECT_EQ(linktest::Link().CountReplyFields(), 11);
    std::string item;
    // The data "A|B|" is split at each '|'. Data items start at field 10, so field 11 is "B".
    EXPECT_EQ(linktest::Link().GetReplyFieldText(11, item), 0);
    EXPECT_EQ(item, "B");
}

TEST_F(UsbLinkTest, Field3ReadAsWordIsTheByteTimes256) {
    OpenDkr();
    // The first status byte is 0x01, and reading field 3 as a word gives 0x0100.
    link_.usb->Reply(DkrAnswer({0x01, 0, 0, 0, 0}, {}));
    ASSERT_EQ(RunDkr("1A"), 0);
    uint16_t word = 0;
    int32_t length = 0;
    EXPECT_EQ(linktest::Link().GetReplyField(&word, sizeof word, length, 3, 2), 0);
    EXPECT_EQ(word, 0x0100);
}

// --- SYN handshake ----------------------------------------------------------------------------

TEST_F(UsbLinkTest, SynAnswerIsReadWholeEvenWhenItComesInPieces) {
    linktest::Link().SetProtocolVariant(1);
    link_.usb->Reply([&](const Bytes&) {
        // The SYN comes at once and the sequence byte 0x77 only 400 ms later. The handshake waits
        // for it and adopts 0x77.
        link_.usb->Send({0x77}, 400);
        return Bytes{0x16};
    });
    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    EXPECT_EQ(Usb().DkrEcfState().sequence, 0x77);
}

TEST_F(UsbLinkTest, SynHandshakeAsksAgainAfterAnotherAnswer) {
    linktest::Link().SetProtocolVariant(1);
    // An answer that is not SYN makes the handshake write 0x16 again. The second answer sets the
    // sequence to 0x21.
    link_.usb->ReplyBytes({'x', 'y', 'z'});
    link_.usb->ReplyBytes({0x16, 0x21});
    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    EXPECT_EQ(link_.usb->writes, (std::vector<Bytes>{{0x16}, {0x16}}));
    EXPECT_EQ(Usb().DkrEcfState().sequence, 0x21);
}

TEST_F(UsbLinkTest, SilentPrinterFailsTheHandshakeButTheDeviceStaysOpen) {
    linktest::Link().SetProtocolVariant(1);
    const uint32_t start = clock_.tick;
    // The handshake fails with 6, but the device stays open and the state is idle, within 6000 ms.
    EXPECT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 6);
    EXPECT_EQ(linktest::Link().GetState(), kStateIdle);
    EXPECT_LT(clock_.tick - start, 6000u);
}

TEST_F(UsbLinkTest, HandshakeAgainstEndlessGarbageIsBounded) {
    linktest::Link().SetProtocolVariant(1);
    // Garbage on every write still ends the open with 6 within 2600 ms.
    link_.usb->defaultAnswer = [](const Bytes&) { return Bytes{'g'}; };
    const uint32_t start = clock_.tick;
    EXPECT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 6);
    EXPECT_LE(clock_.tick - start, 2600u);
}

// --- enquiries and blocks -----------------------------------------------------------------------

TEST_F(UsbLinkTest, AcceptedCommandFetchesItsReplyByEnquiry) {
    OpenDkr();
    // An ACK alone makes the transport fetch the reply with the enquiry 05 00.
    link_.usb->ReplyBytes({0x06});
    link_.usb->Reply([&](const Bytes&) {
        // The reply is read by its length, also when it arrives in two parts.
        Bytes reply = DkrFull(0x41, 0x1A, kOk5, Text("42|"));
        // The reply is split after its first 7 bytes, and the rest comes 300 ms later. Field 10
        // ends up holding "42".
        link_.usb->Send(Bytes(reply.begin() + 7, reply.end()), 300);
        return Bytes(reply.begin(), reply.begin() + 7);
    });
    ASSERT_EQ(RunDkr("1A", {"1", "1"}), 0);
    ASSERT_EQ(link_.usb->writes.size(), 2u);
    EXPECT_EQ(link_.usb->writes[1], (Bytes{0x05, 0x00}));
    std::string item;
    EXPECT_EQ(linktest::Link().GetReplyFieldText(10, item), 0);
    EXPECT_EQ(item, "42");
}

TEST_F(UsbLinkTest, EnquiryAnsweredOtherwiseIsRepeated) {
    OpenDkr();
    link_.usb->ReplyBytes({0x06});
    // A reply led by 0x11 is not taken, and the identical enquiry goes out again.
    link_.usb->ReplyBytes({0x11, 0, 0, 0, 0, 0});
    link_.usb->Reply(DkrAnswer(kOk5, {}));
    ASSERT_EQ(RunDkr("1A"), 0);
    ASSERT_EQ(link_.usb->writes.size(), 3u);
    EXPECT_EQ(link_.usb->writes[1], (Bytes{0x05, 0x00}));
    EXPECT_EQ(link_.usb->writes[2], (Bytes{0x05, 0x00}));
}

TEST_F(UsbLinkTest, EnquiryWithoutAnswerIsNoReply) {
    OpenDkr();
    link_.usb->ReplyBytes({0x06});
    EXPECT_EQ(RunDkr("1A"), 6);
    // The accepted command is never sent a second time.
    int commandFrames = 0;
    // Writes that start with 0x01 are command frames. Counting them shows the accepted command
    // went out once, though the enquiry got no answer.
    for (const auto& w : link_.usb->writes) commandFrames += w[0] == 0x01 ? 1 : 0;
    EXPECT_EQ(commandFrames, 1);
}

TEST_F(UsbLinkTest, MoreDataFlagBelongsToTheBlockJustRead) {
    OpenDkr();
    link_.usb->ReplyBytes({0x06});
    // Bit 0 clear in the second status byte means another block follows.
    link_.usb->Reply(DkrAnswer({0, 0, 0, 0, 0}, Text("block1|")));  // bit 0 clear: more
    ASSERT_EQ(RunDkr("67", {"1"}), 0);
    EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 1);

    link_.usb->Reply(DkrAnswer({0, 1, 0, 0, 0}, Text("block2|")));  // last block
    EXPECT_EQ(linktest::Link().RequestNextDkrEcfBlock(), 0);
    // The enquiry for a following block carries 0x01 as its second byte, where the first enquiry
    // carries 0x00.
    EXPECT_EQ(link_.usb->writes.back(), (Bytes{0x05, 0x01}));
    EXPECT_EQ(linktest::Link().GetLastStatus(), 0);
    EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 0);
    std::string data;
    // Field 9 holds the block's data whole, '|' included.
    EXPECT_EQ(linktest::Link().GetReplyFieldText(9, data), 0);
    EXPECT_EQ(data, "block2|");

    // A block that announced more, then an enquiry that fails: nothing is pending any more.
    link_.usb->Reply(DkrAnswer({0, 0, 0, 0, 0}, Text("x|")));
    EXPECT_EQ(linktest::Link().RequestNextDkrEcfBlock(), 0);
    EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 1);
    // The enquiry goes unanswered and gives 6. That also clears the pending flag set by the block
    // before.
    EXPECT_EQ(linktest::Link().RequestNextDkrEcfBlock(), 6);
    EXPECT_EQ(linktest::Link().GetLastStatus(), 6);
    EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 0);
}

// A whole block however the device hands it over, and not a byte of what follows it: the next
// block, already waiting behind it, is read by the next enquiry.
TEST_F(UsbLinkTest, BlockIsReadWholeAndNoFurtherWhateverTheReadSize) {
    // The first block is 32768 bytes cycling through 0..250, '|' among them. The loop repeats the
    // exchange with device reads of 1, 5, 4095 and unlimited bytes, and each must yield exactly
    // that block.
    Bytes first(32768), second(100);
    for (size_t i = 0; i < first.size(); ++i) first[i] = uint8_t(i % 251);  // '|' among them
    for (size_t i = 0; i < second.size(); ++i) second[i] = uint8_t(0xC0 + i % 50);
    for (const size_t chunk : {size_t(1), size_t(5), size_t(4095), SIZE_MAX}) {
        SCOPED_TRACE(chunk);
        link_.usb->readChunk = chunk;
        OpenDkr();
        link_.usb->ReplyBytes({0x06});
        link_.usb->Reply([&](const Bytes&) {
            // Both frames come back in one reply. The first, with bit 0 clear, announces more, and
            // the second sits right behind it.
            Bytes both = DkrFull(0, 0, {0, 0, 0, 0, 0}, first);
            const Bytes next = DkrFull(1, 0, kOk5, second);
            both.insert(both.end(), next.begin(), next.end());
            return both;
        });
        ASSERT_EQ(RunDkr("67", {"1"}), 0);
        std::string data;
        EXPECT_EQ(linktest::Link().GetReplyFieldText(9, data), 0);
        EXPECT_EQ(Bytes(data.begin(), data.end()), first);
        EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 1);

        // An empty answer is queued for the next enquiry, because the second block already waits
        // on the line.
        link_.usb->ReplyBytes({});
        ASSERT_EQ(linktest::Link().RequestNextDkrEcfBlock(), 0);
        EXPECT_EQ(linktest::Link().GetReplyFieldText(9, data), 0);
        EXPECT_EQ(Bytes(data.begin(), data.end()), second);
        EXPECT_EQ(linktest::Link().IsDkrEcfMoreDataPending(), 0);
        // Closing and clearing the writes lets the next loop's OpenDkr start afresh.
        linktest::Link().Close();
        link_.usb->writes.clear();
    }
}

// --- refusals, re-synchronisation, hostile replies ----------------------------------------------

TEST_F(UsbLinkTest, NakGetsOneHandshakeAndOneFreshResend) {
    OpenDkr(0x40);
    // A NAK brings one SYN handshake, which adopts 0x50, and the command goes out again under
    // 0x51. Its checksum rises by the same 0x10, from 0x39 to 0x49.
    link_.usb->ReplyBytes({0x15, 0, 0, 0, 0, 0});
    link_.usb->ReplyBytes({0x16, 0x50});
    link_.usb->Reply(DkrAnswer(kOk5, {}));
    ASSERT_EQ(RunDkr("0A", {"p"}), 0);
    ASSERT_EQ(link_.usb->writes.size(), 3u);
    EXPECT_EQ(link_.usb->writes[0], (Bytes{0x01, 0x41, 0x0A, 0x00, 0x02, 0x00, 'p', '|', 0x39}));
    EXPECT_EQ(link_.usb->writes[1], Bytes{0x16});
    EXPECT_EQ(link_.usb->writes[2], (Bytes{0x01, 0x51, 0x0A, 0x00, 0x02, 0x00, 'p', '|', 0x49}));
}

TEST_F(UsbLinkTest, SecondNakIsReported) {
    OpenDkr();
    link_.usb->ReplyBytes({0x15, 0, 0, 0, 0, 0});
    link_.usb->ReplyBytes({0x16, 0x50});
    link_.usb->ReplyBytes({0x15, 0, 0, 0, 0, 0});
    // A NAK again after the handshake is reported as 24.
    EXPECT_EQ(RunDkr("0A"), 24);
}

TEST_F(UsbLinkTest, SynReplyIsNotSuccessAndTheRequestGoesOutUnderTheNewSequence) {
    OpenDkr(0x40);
    // A SYN reply to the command is not success. The transport adopts 0x60 and resends under 0x61.
    // A printer that answers SYN every time ends with 29.
    link_.usb->ReplyBytes({0x16, 0x60});
    link_.usb->Reply(DkrAnswer(kOk5, {}));
    ASSERT_EQ(RunDkr("1A"), 0);
    ASSERT_EQ(link_.usb->writes.size(), 2u);
    EXPECT_EQ(link_.usb->writes[1][1], 0x61);
    EXPECT_EQ(linktest::Link().GetLastStatus(), 0);
    // A printer that answers SYN every time: bounded, reported as out of step.
    link_.usb->defaultAnswer = [](const Bytes&) { return Bytes{0x16, 0x10}; };
    EXPECT_EQ(RunDkr("1A"), 29);
}

TEST_F(UsbLinkTest, UnknownLeadByteIs254) {
    OpenDkr();
    // A reply that begins with 0x02 gives 254.
    link_.usb->ReplyBytes({0x02});
    EXPECT_EQ(RunDkr("1A"), 254);
}

TEST_F(UsbLinkTest, OversizedReplyIsRefusedAndTheLineStaysInStep) {
    OpenDkr();
    // 40000 data bytes give 9 with no more than kBufferSize kept, and the next command still
    // succeeds, so the line stays in step.
    link_.usb->Reply(DkrAnswer(kOk5, Bytes(40000, 'm')));
    EXPECT_EQ(RunDkr("67"), 9);
    EXPECT_LE(Usb().StoredReply().size(), UsbTransport::kBufferSize);
    link_.usb->Reply(DkrAnswer(kOk5, Text("ok|")));
    EXPECT_EQ(RunDkr("1A"), 0);
}

TEST_F(UsbLinkTest, DeviceLostOnEveryWriteEndsWith15) {
    OpenDkr();
    // Three lost writes end with 15. The device is opened again after each loss, three opens in
    // all.
    link_.usb->writeResults = {platform::IoResult::kDeviceLost, platform::IoResult::kDeviceLost,
                               platform::IoResult::kDeviceLost};
    const int opensBefore = link_.usb->opens;
    EXPECT_EQ(RunDkr("1A"), 15);
    EXPECT_EQ(link_.usb->opens - opensBefore, 3);  // looked for again after every loss
}

TEST_F(UsbLinkTest, DeviceLostOnceIsRetriedOnTheNewHandle) {
    OpenDkr();
    // A single loss is followed by a reopen and a resend on the new handle, which succeeds.
    link_.usb->writeResults = {platform::IoResult::kDeviceLost};
    link_.usb->Reply(DkrAnswer(kOk5, {}));
    EXPECT_EQ(RunDkr("1A"), 0);
}

// --- native set over USB ------------------------------------------------------------------------

TEST_F(UsbLinkTest, NativeFirstExchangeFailsAtOnce) {
    linktest::Link().SetProtocolVariant(0);
    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    // The first native exchange over USB gives 6 after one write starting with 0x06, with no
    // resend.
    EXPECT_EQ(RunNative("0001"), 6);
    EXPECT_EQ(link_.usb->writes.size(), 1u);  // no retry, no lone NAK: the probe moves on
    EXPECT_EQ(link_.usb->writes[0][0], 0x06);
}

// A USB printer that sends nothing back is named in the day log: to the handshake of the second
// set, and to a native request.
TEST_F(UsbLinkTest, SilentPrinterIsNamedInTheDayLog) {
    linktest::RecordingLog log;
    linktest::Link().SetLogSink(&log);
    linktest::Link().SetLogLevel(1);
    linktest::Link().SetProtocolVariant(1);
    // Both the failed handshake and the silent native exchange log "USB: no answer in 2.5 s", and
    // the native failure is followed by "Printer Not Detected.".
    EXPECT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 6);
    EXPECT_EQ(log.Count("USB: no answer in 2.5 s"), 1u);
    ASSERT_EQ(linktest::Link().Close(), 0);
    linktest::Link().SetProtocolVariant(0);
    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    EXPECT_EQ(RunNative("0001"), 6);
    EXPECT_EQ(log.Count("USB: no answer in 2.5 s"), 2u);
    EXPECT_EQ(log.lines.back(), "Printer Not Detected.");
    linktest::Link().SetLogSink(nullptr);
}

TEST_F(UsbLinkTest, NativeRepliesOverUsbAreNotChecksumCompared) {
    linktest::Link().SetProtocolVariant(0);
    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    link_.usb->Reply([](const Bytes& w) {
        Bytes reply = linktest::StatusReply(linktest::SequenceOf(w));
        // The checksum is flipped, yet the native reply is accepted, and IsFirstExchange drops to
        // 0 after this success.
        reply.back() ^= 0x01;
        return reply;
    });
    EXPECT_EQ(RunNative("0001"), 0);
    EXPECT_EQ(Usb().IsFirstExchange(), 0);
}

}  // namespace
}  // namespace printerlink
