// Facade rules that neither transport test covers: which transport a call reaches before and
// after opens and closes, and the checksum by protocol variant.

#include "link/printer_link.h"

#include <gtest/gtest.h>

#include "link/serial_transport.h"
#include "link/usb_transport.h"
#include "unit/link/fake_port.h"

namespace printerlink {
namespace {

using linktest::Bytes;

// The fake clock and FakeLink stay in place for this test's scope. Before any open, the policy
// goes to the serial transport, where the fourth argument shows up as t3, and USB keeps enable at
// 0. Opening port 0 selects USB, and the selection survives the close, so the next policy reaches
// USB (t1 = 9) and leaves serial's t1 at 1. A second Close gives 3, CheckLine gives 0 and a block
// request gives 3.
TEST(PrinterLinkTest, PolicySetBeforeTheFirstUsbOpenLandsInTheSerialTransport) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    linktest::FakeLink link;
    linktest::Link().SetLongCommandPolicy(1, 1, 2, 3, 4);
    EXPECT_EQ(linktest::Link().Serial().GetLongCommandPolicy().t3, 3);
    EXPECT_EQ(linktest::Link().Usb().GetLongCommandPolicy().enable, 0);

    ASSERT_EQ(linktest::Link().Open(PortParams{0, 0, 'n', 8, 1}), 0);
    ASSERT_EQ(linktest::Link().Close(), 0);
    // The selection outlives the close: the policy now goes to USB.
    EXPECT_EQ(linktest::Link().IsUsbSelected(), 1);
    linktest::Link().SetLongCommandPolicy(1, 9, 9, 9, 9);
    EXPECT_EQ(linktest::Link().Usb().GetLongCommandPolicy().t1, 9);
    EXPECT_EQ(linktest::Link().Serial().GetLongCommandPolicy().t1, 1);
    EXPECT_EQ(linktest::Link().Close(), 3);
    EXPECT_EQ(linktest::Link().CheckLine(), 0);  // USB has no modem lines to check
    EXPECT_EQ(linktest::Link().RequestNextDkrEcfBlock(), 3);
}

// Variant 0 appends four ASCII hex digits, and VerifyChecksum accepts the frame read from its
// second byte but refuses a negative length. Variant 1 appends one byte.
TEST(PrinterLinkTest, ChecksumFollowsTheProtocolVariant) {
    linktest::TestLink link;
    Bytes native{0x02, 0x81, 0x03};
    linktest::Link().SetProtocolVariant(0);
    linktest::Link().AppendChecksum(native);
    EXPECT_EQ(native, (Bytes{0x02, 0x81, 0x03, '0', '0', '8', '6'}));
    EXPECT_TRUE(PrinterLink::VerifyChecksum(native.data() + 1, int32_t(native.size() - 1)));
    EXPECT_FALSE(PrinterLink::VerifyChecksum(native.data(), -1));

    Bytes dkr{0x01, 0x10, 0x20, 0x00, 0x00, 0x00};
    linktest::Link().SetProtocolVariant(1);
    linktest::Link().AppendChecksum(dkr);
    EXPECT_EQ(dkr.back(), 0x30);
    // The link is shared across tests, so the variant is put back to 0 for the tests that follow.
    linktest::Link().SetProtocolVariant(0);
}

// The status reply has no field 6, so reading it as type 8 gives 11, an empty string and a zero
// length. The stale text and the length of 7 show that the call writes both outputs.
TEST(PrinterLinkTest, AbsentTextFieldLeavesAnEmptyText) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    linktest::FakeLink link;
    ASSERT_EQ(linktest::Link().Open(PortParams{1, 9600, 'n', 8, 1}), 0);
    link.serial->Reply(linktest::EchoStatus());
    ASSERT_EQ(linktest::RunNative("0001"), 0);
    char text[8] = "stale";
    int32_t length = 7;
    EXPECT_EQ(linktest::Link().GetReplyField(text, sizeof text, length, 6, 8), 11);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(length, 0);
}

// Field 6 is "4A". Read as type 2, 3 or 4 it gives 13, writes a zero value and sets the length to
// 0. The 0xBEEF sentinels show that the zero is written rather than left over.
TEST(PrinterLinkTest, NumberFieldThatIsNotDecimalReadsAsZero) {
    platform::FakeClock clock;
    platform::ScopedClock scoped(clock);
    linktest::FakeLink link;
    ASSERT_EQ(linktest::Link().Open(PortParams{1, 9600, 'n', 8, 1}), 0);
    link.serial->Reply(linktest::EchoStatus(0, {{'4', 'A'}}));
    ASSERT_EQ(linktest::RunNative("0001"), 0);
    uint16_t word = 0xBEEF;
    int32_t length = 7;
    EXPECT_EQ(linktest::Link().GetReplyField(&word, sizeof word, length, 6, 2), 13);
    EXPECT_EQ(word, 0);
    EXPECT_EQ(length, 0);
    for (int32_t type : {3, 4}) {
        uint32_t value = 0xBEEFBEEF;
        length = 7;
        EXPECT_EQ(linktest::Link().GetReplyField(&value, sizeof value, length, 6, type), 13)
            << type;
        EXPECT_EQ(value, 0u) << type;
        EXPECT_EQ(length, 0) << type;
    }
    ASSERT_EQ(linktest::Link().Close(), 0);
}

}  // namespace
}  // namespace printerlink
