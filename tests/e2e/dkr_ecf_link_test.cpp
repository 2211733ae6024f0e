// The second command set's link against a printer that answers out of the ordinary: SYN in place
// of a reply, an enquiry answered with something other than SOH, replies that arrive in several
// writes (on the native set too), and a status word holding the separator byte 0x7C.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

class DkrEcfLinkTest : public DkrEcfUsbSession {
protected:
    // The COO, from the counters query.
    long Coo() {
        static char out[36863];
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("99", "08", out), 0);
        return std::strtol(out, nullptr, 10);
    }
    std::string Serial() {
        static char out[36863];
        out[0] = '\0';
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("15", "04", out), 0);
        return out;
    }
    std::string ReadingX() {
        static char text[0x8FFF];
        text[0] = '\0';
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX)("1", text), 0);
        return text;
    }
    // The kinds of what the printer sent since the last ClearFrames(), in order.
    std::vector<std::string> SentKinds() {
        std::vector<std::string> kinds;
        for (const LoggedFrame& f : emulator().Sent("USB")) kinds.push_back(f.kind);
        return kinds;
    }

    static constexpr const char* kReading =
        "LEITURA X BLOCO 1\nLEITURA X BLOCO 2\nLEITURA X BLOCO 3\n";
    static constexpr const char* kSerial = "TV081500000000001234";
};

// The printer answers SYN and its sequence byte instead of running the command: the library takes
// the byte, sends the command once more under the byte after it, and waits on for the reply.
TEST_F(DkrEcfLinkTest, SynInPlaceOfTheReplyIsFollowedByTheSameCommandOnce) {
    const long coo = Coo();
    emulator().ClearFrames();
    emulator().SetControl({{"match", "01"}, {"syn_reply", "1"}});
    char coupon[4][64] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom)("", "", "", coupon[0], coupon[1],
                                                            coupon[2], coupon[3]),
              0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"01 |||", "01 |||"}));
    EXPECT_EQ(SentKinds(), (std::vector<std::string>{"syn", "dkr"}));
    const auto in = emulator().Received("USB");
    const auto out = emulator().Sent("USB");
    ASSERT_EQ(in.size(), 2u);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].bytes, std::string("\x16") + in[0].bytes[1]) << "the printer's own byte";
    EXPECT_EQ(static_cast<unsigned char>(in[1].bytes[1]),
              static_cast<unsigned char>(out[0].bytes[1] + 1));
    emulator().ClearControl();
    EXPECT_EQ(std::strtol(coupon[0], nullptr, 10), coo + 1) << "the coupon's COO, opened once";
    EXPECT_EQ(Coo(), coo + 1);
}

// An enquiry answered with the short form (not SOH) is asked again; the reply, and every block
// of a long one, still arrives whole and in order.
TEST_F(DkrEcfLinkTest, EnquiryAnsweredWithoutSohIsAskedAgain) {
    emulator().SetControl({{"ack_enquiry", "1"}, {"enquiry_short", "2"}});
    EXPECT_EQ(Serial(), kSerial);
    EXPECT_EQ(Enquiries(), 3u);
    EXPECT_EQ(SentKinds(), (std::vector<std::string>{"dc1", "dc1", "dkr"})) << "after the ACK";

    // The second block of a reading: the command's ACK and the first block pass first.
    emulator().ClearFrames();
    emulator().SetControl({{"match", "14"}, {"skip", "2"}, {"enquiry_short", "1"}});
    EXPECT_EQ(ReadingX(), kReading);
    EXPECT_EQ(Requests(), std::vector<std::string>{"14 1|"});
    EXPECT_EQ(Enquiries(), 4u);
    EXPECT_EQ(SentKinds(), (std::vector<std::string>{"dkr", "dc1", "dkr", "dkr"}));
}

// Replies that arrive in several writes some time apart (longer than the library's quiet
// intervals) are read whole: the SYN answer of the opening, a reply, and blocks by enquiry.
TEST_F(DkrEcfLinkTest, RepliesSplitAcrossWritesAreReadWhole) {
    // Only the SYN answer is split: no command matches "EE", and the SYN answer is no command's.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)(), 0);
    emulator().SetControl({{"match", "EE"}, {"split_writes", "1"}, {"split_interval_ms", "30"}});
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0);
    const auto sent = emulator().Sent("USB");
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0].kind + sent[1].kind, "synsyn") << "SYN and its byte apart";
    EXPECT_EQ(Serial(), kSerial) << "the byte after the SYN answer's";

    emulator().SetControl({{"split_writes", "8"}, {"split_interval_ms", "30"}});
    emulator().ClearFrames();
    EXPECT_EQ(Serial(), kSerial);
    EXPECT_EQ(SentKinds().size(), 5u) << "33 bytes in writes of 8";
    EXPECT_EQ(ReadingX(), kReading);
    EXPECT_EQ(Enquiries(), 3u);
}

// A status word holding 0x7C: the printer does not escape it, so the status answer's items split
// there and the library reads the pieces as they come (kept as the printer sends them). Here the
// printer word 0x7C00 leaves an empty piece in front: every later word moves up one place.
TEST_F(DkrEcfLinkTest, SeparatorByteInsideAStatusWordShiftsTheItems) {
    static char out[36863];
    emulator().SetControl({{"match", "1A"}, {"printer_status", "7C00"}});
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("99", "02", out), 0);
    EXPECT_STREQ(out, "0000|0000|c000|0000") << "empty piece, 0x00 alone, then the two words";
    char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
    EXPECT_STREQ(printer, "0000000000000000");
    EXPECT_STREQ(fiscal, "0000000000000000") << "the printer word's second byte";
    EXPECT_STREQ(code, "c000") << "the fiscal word in the code's place";
    EXPECT_STREQ(message, "Erro nao existente na tabela.");
    emulator().ClearControl();
}

// The native set reads a reply in several writes whole too, over the serial port.
class NativeSplitReplyTest : public PrinterSession {};

TEST_F(NativeSplitReplyTest, ReplyInSeveralWritesIsReadWhole) {
    char before[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(before, fiscal, code, message), 0);
    emulator().SetControl({{"split_writes", "3"}, {"split_interval_ms", "30"}});
    emulator().ClearFrames();
    char printer[40] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
    EXPECT_STREQ(printer, before);
    EXPECT_STREQ(code, "0000");
    EXPECT_GT(emulator().Sent("COM1").size(), 3u) << "the reply came in pieces";
    EXPECT_EQ(emulator().Received("COM1").size(), 1u) << "one request, no repetition";
}

}  // namespace
}  // namespace e2e
