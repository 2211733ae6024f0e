// The peripherals and utilities through the exported functions, against the emulator: raw
// command lines and paper.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

// Fixture for the peripheral entry points on the native printer; its helpers read back what the
// emulator received on COM1 and what it saved in its state, so each test can check both the bytes
// sent and their effect.
class PeripheralsTest : public PrinterSession {
protected:
    // The sequence byte of a request as logged (ACK, STX, then the sequence byte).
    static uint8_t SequenceOf(const std::string& frame) {
        // With a leading ACK (0x06) the sequence byte sits after ACK and STX, at index 2;
        // otherwise only STX precedes it, at index 1. Example: "\x06\x02\x05…" gives 0x05.
        const size_t at = !frame.empty() && frame[0] == 0x06 ? 2 : 1;
        // An empty frame, or one too short to reach the index, yields 0 instead of reading past
        // the end.
        return at < frame.size() ? static_cast<uint8_t>(frame[at]) : 0;
    }

    // One key of the emulator's state once the last command's change is saved: the emulator saves
    // after sending its reply, so one more exchange makes sure the save is done.
    std::string SavedState(const std::string& key) {
        // The extra exchange is what makes the read reliable: without it the key could still hold
        // its value from before the last command.
        Status();
        return State(key);
    }

    // The native requests since the last ClearFrames().
    std::vector<std::string> Requests() {
        std::vector<std::string> out;
        // Only frames of kind "native" count, so other kinds logged on COM1 never inflate the
        // request counts the tests assert.
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native") out.push_back(f.bytes);
        return out;
    }
};

// Each raw line must produce exactly one request, byte for byte equal to a frame built from the
// expected code, extension and parameters.
TEST_F(PeripheralsTest, RawLinesGoOutAsWritten) {
    struct Case {
        const char* name;
        const char* line;
        bool binary;
        uint16_t code, extension;
        std::vector<std::string> params;
    };
    // The second case shows that tabs and line feeds inside a line are dropped. The third case
    // shows the binary form turning the hexadecimal text 3132 into the two bytes "12".
    const Case cases[] = {
        {"raw parameter", "0701|0000|5", false, 0x0701, 0x0000, {"5"}},
        {"tab and line feed removed", "0701|\t0000|3\n", false, 0x0701, 0x0000, {"3"}},
        {"hexadecimal parameter as bytes", "0701|0000|3132", true, 0x0701, 0x0000, {"12"}},
        {"code and extension alone", "0702|0000", false, 0x0702, 0x0000, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        // Only the hexadecimal case goes through the _Bin form; the other three go through the
        // text form.
        const int r = c.binary ? LOAD_EXPORT(TAVRO_Send_From_File_Bin)(c.line)
                               : LOAD_EXPORT(TAVRO_Send_From_File)(c.line);
        ASSERT_EQ(r, 0);
        const std::vector<std::string> requests = Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The expected frame is built with the sequence byte the library actually used, so the
        // comparison covers every other byte regardless of where the sequence counter stands.
        EXPECT_EQ(ToHex(requests[0]), ToHex(NativeRequestFrame(SequenceOf(requests[0]), c.code,
                                                               c.extension, c.params)));
    }
    // 20 is 5 + 3 + 12: the parameters of the three 0701 lines, with the binary one counting as
    // the text 12. The 0702 line adds nothing.
    EXPECT_EQ(SavedState("paper_fed_lines"), "20");
}

// Malformed or non-command lines must not reach the printer. Only the comment line succeeds; every
// other line returns 1.
TEST_F(PeripheralsTest, LinesThatAreNoCommandSendNothing) {
    emulator().ClearFrames();
    // A line starting with ';' is treated as a comment: it returns 0 even though nothing is sent.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(";0701|0000|5"), 0);
    // A code with no extension is refused, and so is a five-digit code on the next line.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("0701"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("07010|0000|5"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(nullptr), 1);
    // The binary form refuses the parameter "5" that the text form accepts.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File_Bin)("0701|0000|5"), 1);
    // The line is over 4,100 characters long: code, extension and 4,090 ones. It is refused rather
    // than sent.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)(("0701|0000|" + std::string(4090, '1')).c_str()),
              1);
    // One check after all six calls proves that none of them, including the successful comment
    // line, sent a request.
    EXPECT_TRUE(Requests().empty());
}

// Both reply forms return the same pipe-separated reply, trailing pipe included. The status form
// also fills a 20-character status text.
TEST_F(PeripheralsTest, ReplyAndStatusTextComeBack) {
    char reply[256] = {}, status[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEX)("0402|0001", reply), 0);
    EXPECT_STREQ(reply, "01.00.00|01012026|120000|310|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0402|0001", status, reply), 0);
    EXPECT_STREQ(reply, "01.00.00|01012026|120000|310|");
    // Only the first eight and the last four characters of the status are pinned; the middle eight
    // are not checked.
    ASSERT_EQ(std::strlen(status), 20u);
    EXPECT_EQ(std::string(status).substr(0, 8), "00000000");
    EXPECT_EQ(std::string(status).substr(16), "0000");
}

// On a refusal the status text is still written, while the reply buffer is left untouched.
TEST_F(PeripheralsTest, StatusTextIsWrittenAfterARefusal) {
    ExpectRefusals();
    // The reply starts as "kept" so that any write into it on the refused call would show.
    char reply[64] = "kept", status[32] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0999|0000", status, reply), 1);
    ASSERT_EQ(std::strlen(status), 20u);
    EXPECT_EQ(std::string(status).substr(16), "0202");
    EXPECT_STREQ(reply, "kept");
}

// A reply form called without its reply buffer refuses the line unsent (14, a missing block),
// whichever of the two forms, naming the buffer (argument 3 of the status form); a status buffer
// that is given still learns why.
TEST_F(PeripheralsTest, ReplyFormsWithoutAReplyBufferSendNothing) {
    // The status buffer is shared by all three cases and only the last one writes it. The cases
    // must therefore stay in this order, or the "unwritten" checks of the earlier cases would see
    // the later value.
    char status[32] = "unwritten";
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* status;  // what the status buffer holds afterwards
    };
    const Case cases[] = {
        {"reply form", [&] { return LOAD_EXPORT(TAVRO_Send_From_FileEX)("0402|0001", nullptr); },
         "unwritten"},
        {"status form, no buffers",
         [&] { return LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0402|0001", nullptr, nullptr); },
         "unwritten"},
        {"status form, status only",
         [&] { return LOAD_EXPORT(TAVRO_Send_From_FileEXX)("0402|0001", status, nullptr); },
         "0103000e000000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        // Every case fails before anything goes out, so Requests() must be empty after each one.
        EXPECT_EQ(c.call(), 1);
        EXPECT_TRUE(Requests().empty());
        EXPECT_STREQ(status, c.status);
    }
}

// On the native printer a feed of 250 is saved as 50, whereas the second-set printer below saves
// 250 as given. Cuts are counted, so two cuts read back "2".
TEST_F(PeripheralsTest, PaperIsFedAndCut) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Avancar_Papel)(250), 0);
    EXPECT_EQ(SavedState("paper_last_feed"), "50");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    EXPECT_EQ(SavedState("paper_cuts"), "2");
}

// Numbers are saved as four digits (2 becomes 0002), and the cursor's middle argument 0 is saved
// as an empty field.
TEST_F(PeripheralsTest, DisplayKeepsWhatItGets) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Enviar_Texto)("TOTAL R$ 10,00"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Cursor)(2, 0, 1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Configurar)(17, 3, 40), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Apagar_Texto)(1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Display_Inicializar)(3), 0);
    EXPECT_EQ(SavedState("display_text"), "TOTAL R$ 10,00");
    EXPECT_EQ(SavedState("display_cursor"), "0002||1");
    EXPECT_EQ(SavedState("display_config"), "0001|3");
    EXPECT_EQ(SavedState("display_clear"), "0001");
    EXPECT_EQ(SavedState("display_init"), "0003");
}

// A printer of the second command set on USB: the paper feed goes through the data query's pair
// 35, the drawer and the cut through that set's 06 and 0B.
class SecondSetPeripheralsTest : public PeripheralsTest {
protected:
    // The same emulator is switched to USB and the second command set; everything else comes from
    // the base setup.
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PeripheralsTest::EmulatorSetup();
        o.usb = true;
        o.usbProtocol = "dkr";
        return o;
    }
};

TEST_F(SecondSetPeripheralsTest, FeedGoesThroughTheDataQuery) {
    // The close's result is not checked; it only clears whatever the session left open before the
    // port is opened again at 115200.
    LOAD_EXPORT(TAVRO_Serial_Fechar_Porta)();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Avancar_Papel)(250), 0);
    EXPECT_EQ(SavedState("paper_last_feed"), "250");
    // Frames are cleared here so that only the cut's and the drawer's commands are examined below.
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Gaveta_Abrir)('1'), 0);
    std::vector<char> commands;
    for (const LoggedFrame& f : emulator().Received("USB"))
        if (f.kind == "dkr" && f.bytes.size() > 2) commands.push_back(f.bytes[2]);
    EXPECT_NE(std::find(commands.begin(), commands.end(), '\x0B'), commands.end());
    EXPECT_NE(std::find(commands.begin(), commands.end(), '\x06'), commands.end());
    // An empty value means the emulator never counted a native cut, so the cut went only through
    // the second set's command.
    EXPECT_EQ(SavedState("paper_cuts"), "");  // no native cut went out
}

// The emulator starts with the image in its state under "firmware_image", as hexadecimal text, so
// the download tests can read it back.
class FirmwareImageTest : public PeripheralsTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PeripheralsTest::EmulatorSetup();
        o.state["firmware_image"] = ImageHex();
        return o;
    }
    // 1,100 bytes with every framing byte in them: two whole blocks of 512 and 76 closing bytes.
    static std::string Image() {
        std::string image;
        // Because 7 and 256 share no factor, i*7 mod 256 takes all 256 values over i = 0..255.
        // Every byte value, framing bytes included, therefore appears in the image.
        for (int i = 0; i < 1100; ++i) image.push_back(static_cast<char>((i * 7) & 0xFF));
        return image;
    }
    static std::string ImageHex() { return ToHex(Image()); }
};

TEST_F(FirmwareImageTest, ImageReadsBackByteForByte) {
    // The download is started before any block is requested.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Inicia_Download_Firmware_DS)(), 0);
    std::string read;
    // Each block request fills a 2,048-byte buffer, but only its first 512 bytes belong to the
    // image.
    for (const char* block : {"1", "2"}) {
        unsigned char data[2048] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Get_Firmware)(block, data), 0) << block;
        read.append(reinterpret_cast<const char*>(data), 512);
    }
    unsigned char closing[2048] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Get_Firmware_DS)(closing), 0);
    // The closing part is 1,100 − 2 × 512 = 76 bytes.
    read.append(reinterpret_cast<const char*>(closing), 76);
    EXPECT_EQ(ToHex(read), ImageHex());
    // Without a buffer the closing read is refused.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Get_Firmware_DS)(nullptr), 1);
}

// ---- the document station and the drawer of a slip printer

class SlipPrinterTest : public PeripheralsTest {
protected:
    // The slip-printer profile is passed to the emulator on its command line.
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PeripheralsTest::EmulatorSetup();
        o.extraArgs = {"--profile", Profile()};
        return o;
    }
    // Virtual so that OtherModelTest can run the same fixture against another profile.
    virtual std::string Profile() const { return "r5000-lmiii"; }

    // The codes of the native requests since the last ClearFrames(), in order.
    std::vector<std::string> Codes() {
        std::vector<std::string> out;
        // Reduces each native request to its command code, in the order sent.
        for (const std::string& frame : Requests()) out.push_back(NativeCommandOf(frame));
        return out;
    }
};

// Bank 341 is not in the first layout file, so the line for bank 1 is used. That line's "12 3"
// reaches the printer as 123, and its last six values become check_params1.
TEST_F(SlipPrinterTest, CheckFromTheLayoutFileFallsBackToBankOneShiftedByTheCity) {
    // The layout file is written into the work folder before the call that reads it.
    std::ofstream(Path("poscheque.dat"))
        << "237,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n"
        << "1,12 3,20,400,40,50,60,70,80,90,100,110,120,130,140,150\n";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_ImprimirEX)("341", "12345", 3, "Fulano de Tal",
                                                   "Porto Alegre do Sul RS 99", "15/12/2026",
                                                   "Referente ao aluguel"),
              0);
    EXPECT_EQ(SavedState("check_params1"), "01|100|110|120|130|140|150");
    EXPECT_EQ(SavedState("check_params2"), "01|123|020|340|040|45|55|65|080|090");
    EXPECT_EQ(SavedState("check_printed"), "01|1234|Fulano de Tal|Porto Alegre do Sul RS 99|" +
                                               std::string(36, ' ') + "Referente ao aluguel||" +
                                               "15/12/2026");

    // The folder set by the application is used as given, the file name right after it.
    std::filesystem::create_directories(Path("layouts"));
    // This file does have a line for 341, so its values 10 to 15 are used, each sent as three
    // digits.
    std::ofstream(Path("layouts/poscheque.dat")) << "341,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n";
    // The folder is given with its trailing slash, and "poscheque.dat" is appended directly after
    // it.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_Set_Path)(Path("layouts/").c_str()), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_ImprimirEX)("341", "500", 0, "B",
                                                   "Uma cidade de trinta caracters", "d", ""),
              0);
    EXPECT_EQ(SavedState("check_params1"), "01|010|011|012|013|014|015");

    // The form without a layout saves bank, amount, payee and city first, as given.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_Imprimir)("104", "700", 0, "C", "Rio", "01/01/2027", "x"),
              0);
    EXPECT_EQ(SavedState("check_printed").substr(0, 13), "104|700|C|Rio");
}

// A check's amount counts by its leading digits ("700,00" is 700); an amount that stands for no
// number the printer's field holds is refused with no check-station command sent, from either
// entry point (the layout form sends not even the layout).
TEST_F(SlipPrinterTest, CheckAmountIsItsLeadingDigitsOrRefused) {
    std::ofstream(Path("poscheque.dat")) << "1,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n";
    // Codes starting with "EE" are the check-station commands. An empty list proves that no
    // station command went out.
    const auto stationCommands = [&] {
        std::vector<std::string> out;
        for (const std::string& code : Codes())
            if (code.rfind("EE", 0) == 0) out.push_back(code);
        return out;
    };
    // "700,00" is 700 reais written with its decimals: read as 700 it would print R$ 7,00.
    for (const char* amount : {"abc", "99999999999", "-500", "-1", "1|00", "", "700,00", "7.00"}) {
        SCOPED_TRACE(amount);
        emulator().ClearFrames();
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Cheque_Imprimir)("104", amount, 0, "C", "Rio", "d", "x"), 1);
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Cheque_ImprimirEX)("104", amount, 0, "C", "Rio", "d", "x"), 1);
        EXPECT_TRUE(stationCommands().empty());
    }
    // Trailing letters are dropped rather than refused: "700abc" prints as 700.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_Imprimir)("104", "700abc", 0, "C", "Rio", "d", "x"), 0);
    EXPECT_EQ(SavedState("check_printed").substr(0, 13), "104|700|C|Rio");
}

// Eject mode 0 saves the eject as 0001 and mode 1 as 0000. In both modes the two 090E requests
// follow the eject.
TEST_F(SlipPrinterTest, EndorsementLinesEjectInBothModes) {
    struct Case {
        int ejectMode;
        const char* eject;
    };
    for (const Case& c : {Case{0, "0001"}, Case{1, "0000"}}) {
        SCOPED_TRACE(c.ejectMode);
        emulator().ClearFrames();
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Cheque_Endosso_EstacaoCFG)("110", "010", 1, "ENDOSSO", c.ejectMode),
            0);
        EXPECT_EQ(SavedState("slip_last_eject"), c.eject);
        // After the eject: 090E "0002" with an empty field, then 090E "0000" with "0".
        std::vector<std::string> afterEject;
        bool ejected = false;
        for (const std::string& frame : Requests()) {
            if (ejected) afterEject.push_back(frame);
            ejected = ejected || NativeCommandOf(frame) == "EE06";
        }
        // A request matches only if it equals, byte for byte, a 090E frame with this extension and
        // parameter, built with the frame's own sequence byte.
        const auto sent = [&](uint16_t extension, const std::string& param) {
            for (const std::string& frame : afterEject) {
                if (ToHex(frame) ==
                    ToHex(NativeRequestFrame(SequenceOf(frame), 0x090E, extension, {param})))
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(sent(2, ""));
        EXPECT_TRUE(sent(0, "0"));
    }
    // The emulator's state survives ClearFrames(), so each of the two cases adds one line.
    EXPECT_EQ(SavedState("endorsement_lines"), "ENDOSSO|ENDOSSO");
}

// The buffer starts as "old" so that the read has to overwrite it. The codes show that 0722 went
// out to get the text.
TEST_F(SlipPrinterTest, MicrTextComesBack) {
    char micr[256] = "old";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Cheque_Ler_MICR)(micr), 0);
    EXPECT_STREQ(micr, "<34191820<0180005195>123456789012:");
    const std::vector<std::string> codes = Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), "0722"), codes.end());
}

// The reprint is counted, so one reprint reads back "1".
TEST_F(SlipPrinterTest, AuthenticationAndItsReprint) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Autenticar_Imprimir)("PAGO 15/12/2026"), 0);
    EXPECT_EQ(SavedState("slip_authentication"), "PAGO 15/12/2026");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Autenticar_Reimprimir)(), 0);
    EXPECT_EQ(SavedState("slip_reprints"), "1");
}

// Opening drawer '2' sends two requests: 0707 with extension 0, then 0707 with extension 1. The
// drawer's state goes from 0 to 1.
TEST_F(SlipPrinterTest, DrawerFollowsItsTwoKicks) {
    // Starting from 1 makes the first read's 0 visible as a real write.
    int open = 1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Gaveta_Obter_Estado)(&open), 0);
    EXPECT_EQ(open, 0);
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Gaveta_Abrir)('2'), 0);
    const std::vector<std::string> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(ToHex(requests[0]), ToHex(NativeRequestFrame(SequenceOf(requests[0]), 0x0707, 0)));
    EXPECT_EQ(ToHex(requests[1]), ToHex(NativeRequestFrame(SequenceOf(requests[1]), 0x0707, 1)));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Gaveta_Obter_Estado)(&open), 0);
    EXPECT_EQ(open, 1);
    EXPECT_EQ(SavedState("drawer_kicks"), "2");
}

// The authentication's wait runs in real time here: the call takes its two pauses of two seconds
// and polls the station in between, sleeping rather than spinning.
TEST_F(SlipPrinterTest, AuthenticationWaitSleeps) {
    // Both wall time and CPU time are measured: wall time proves the two pauses happened, and CPU
    // time proves they were spent sleeping.
    const auto wallStart = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Autenticar_ImprimirEX)("PAGO"), 0);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    // Two pauses of two seconds give at least four seconds.
    EXPECT_GE(wall, 4.0);
    // Busy waiting would keep CPU time close to wall time; sleeping keeps it under half.
    EXPECT_LT(cpu, 0.5 * wall);
    EXPECT_EQ(SavedState("slip_busy_polls"), "0");
}

// The installment's authentication takes its value and eject from the configuration's table.
class InstalmentTest : public SlipPrinterTest {
protected:
    // The table has one entry: installment 3, payment 1500, arrears 250, eject B.
    std::string LaterConfiguration() const override {
        return "<AUTENTICA_PARCELAS><PARCELA><NUMERO>3</NUMERO><PAGAMENTO>1500</PAGAMENTO>"
               "<ATRASO>250</ATRASO><EXPULSAR>B</EXPULSAR></PARCELA></AUTENTICA_PARCELAS>";
    }
};

TEST_F(InstalmentTest, ValueAndEjectComeFromTheTable) {
    struct Case {
        int installment, kind;
        const char* station;
        const char* eject;
    };
    // Kind 0 takes the payment and kind 1 the arrears. Installments 30 and 0 are not in the table,
    // so they get "0" and the eject 0000.
    const Case cases[] = {
        {3, 0, "5|1500", "0001"},  // its payment, and the eject its table entry gives
        {3, 1, "5|250", "0001"},   // its arrears
        {30, 0, "5|0", "0000"},    // outside the table: "0", the default eject
        {0, 0, "5|0", "0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.installment) + "/" + std::to_string(c.kind));
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Autenticar_Imprimir_Parcela)("LINHA A", "LINHA B",
                                                                 c.installment, c.kind),
                  0);
        EXPECT_EQ(SavedState("slip_station"), c.station);
        EXPECT_EQ(SavedState("slip_last_eject"), c.eject);
    }
}

class OtherModelTest : public SlipPrinterTest {
protected:
    // A profile whose slip-station operations must all be refused.
    std::string Profile() const override { return "k28-lmii"; }
};

// Each gated call returns 1 with return code 0307 and sends no station command: nothing starting
// with "EE", and nothing starting with "072", which covers the 0722 of the MICR read.
TEST_F(OtherModelTest, GatedOperationsRefuseWithoutAStationCommand) {
    char micr[256];
    const std::pair<const char*, std::function<int()>> cases[] = {
        {"authentication", [&] { return LOAD_EXPORT(TAVRO_Autenticar_Imprimir)("x"); }},
        {"reprint", [&] { return LOAD_EXPORT(TAVRO_Autenticar_Reimprimir)(); }},
        {"check", [&] { return LOAD_EXPORT(TAVRO_Cheque_Imprimir)("1", "1", 0, "", "", "", ""); }},
        {"currency", [&] { return LOAD_EXPORT(TAVRO_Cheque_Configurar_Moeda)("real", "reais"); }},
        {"text line", [&] { return LOAD_EXPORT(TAVRO_Cheque_Imprimir_Endosso)("x"); }},
        {"eject", [&] { return LOAD_EXPORT(TAVRO_Cheque_Ejetar_Endosso)(); }},
        {"cancel", [&] { return LOAD_EXPORT(TAVRO_Cheque_Cancelar_Impressao)(); }},
        {"prepare", [&] { return LOAD_EXPORT(TAVRO_Cheque_Preparar_Endosso)(); }},
        {"station", [&] { return LOAD_EXPORT(TAVRO_Endosso_Estacao_Cheque)("a", "b", 0); }},
        {"micr", [&] { return LOAD_EXPORT(TAVRO_Cheque_Ler_MICR)(micr); }},
        {"endorsement",
         [&] { return LOAD_EXPORT(TAVRO_Cheque_Endosso_EstacaoCFG)("a", "b", 0, "l", 0); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        emulator().ClearFrames();
        EXPECT_EQ(call(), 1);
        EXPECT_EQ(LastReturnCode(), "0307");
        for (const std::string& code : Codes())
            EXPECT_TRUE(code.substr(0, 2) != "EE" && code.substr(0, 3) != "072") << code;
    }
}

// The pre-scan returns 5 and 0x202020. The area and crop settings read back as stored, and the
// image arrives in pieces whose bytes follow a known pattern.
TEST_F(SlipPrinterTest, ScanWithPreScanAreaAndCrop) {
    int a = 0, b = 0;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Pre_Scan)(&a, &b), 0);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 0x202020);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Configurar_Area)(1, 2, 200, 3), 0);
    int l = 0, t = 0, r = 0, bt = 0;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Obter_Area)(&l, &t, &r, &bt), 0);
    // The right edge of 200 reads back as −56, which is 200 − 256: it comes back as a signed byte.
    EXPECT_EQ(std::vector<int>({l, t, r, bt}), std::vector<int>({1, 2, -56, 3}));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Configurar_Recorte)(2, 10, 20, 30, 40), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Obter_Recorte)(2, &l, &t, &r, &bt), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, bt}), std::vector<int>({10, 20, 30, 40}));
    // After the crop is deleted, reading it gives four zeros.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Apagar_Recorte)(2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Obter_Recorte)(2, &l, &t, &r, &bt), 0);
    EXPECT_EQ(std::vector<int>({l, t, r, bt}), std::vector<int>({0, 0, 0, 0}));

    // The start call takes eleven outputs of four bytes each; only item 3 is checked.
    unsigned char items[11][4];
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Iniciar)(0, items[0], items[1], items[2], items[3],
                                                 items[4], items[5], items[6], items[7], items[8],
                                                 items[9], items[10]),
              0);
    EXPECT_EQ(items[3][0], 0x40);
    EXPECT_EQ(items[3][1], 0x41);
    EXPECT_EQ(items[3][2], 0);
    std::string image;
    // Each piece adds at most 1,500 bytes, capped at 5,000 in total: 1,500 + 1,500 + 1,500 + 500.
    // The loop stops when item[0] reads 0, and the bound of ten pieces keeps a reader that never
    // stops from looping forever.
    for (int pieces = 0; pieces < 10; ++pieces) {
        unsigned char data[2048], item[4];
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Scanner_Continuar)(data, item), 0);
        image.append(reinterpret_cast<const char*>(data),
                     std::min<size_t>(1500, 5000 - image.size()));
        if (item[0] == 0) break;
    }
    ASSERT_EQ(image.size(), 5000u);
    // Byte i of the image must be (i*13 + 5) mod 256.
    for (size_t i = 0; i < image.size(); ++i)
        ASSERT_EQ(static_cast<unsigned char>(image[i]),
                  static_cast<unsigned char>((i * 13 + 5) & 0xFF))
            << i;
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Scanner_Finalizar)(), 0);
}

// ---- the symbol reader on a port of its own

// A frame of 512 bytes: the header of pair n, count digit a, half b and the part's length, then
// the part's bytes.
std::string ReaderFrame(int n, int a, int b, int length, bool countFlag) {
    std::string f(512, '\0');
    f[0] = static_cast<char>((countFlag ? 0x80 : 0) | ((n >> 4) & 0x7F));
    f[1] = static_cast<char>(((n & 0xF) << 4) | ((a - 1) << 3) | (b << 2) | ((length >> 8) & 3));
    f[2] = static_cast<char>(length & 0xFF);
    // The part index is 0 for (n=1, b=0), 1 for (1, 1) and 2 for (2, 0). Each part's bytes start
    // at part*31, so an assembled symbol can be checked with (i/509)*31 + i%509.
    const int part = 2 * n + b - 2;
    for (int i = 0; i < length; ++i)
        f[static_cast<size_t>(3 + i)] = static_cast<char>((part * 31 + i) & 0xFF);
    return f;
}

// The emulator's symbol reader on <dev>/COM7, sending a file of frames in chunks.
class SymbolReaderFeed {
public:
    // Forks the emulator as a symbol reader on <dev>/COM7. The pipe lets the parent wait until the
    // child reports that it is ready. If the pipe cannot be made, the feed stays not ready with no
    // child.
    SymbolReaderFeed(const std::string& deviceDir, const std::string& framesFile, size_t chunk) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        const std::string link = deviceDir + "/COM7", chunkText = std::to_string(chunk),
                          fd = std::to_string(ready[1]);
        pid_ = ::fork();
        // In the child the read end is closed and the emulator exec'd. If exec fails, _exit(127)
        // ends the child without running the parent's code or destructors.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::execl(TAVRO_EMULATOR_PATH, TAVRO_EMULATOR_PATH, "symbol-reader", "--link",
                    link.c_str(), "--frames", framesFile.c_str(), "--chunk", chunkText.c_str(),
                    "--ready-fd", fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // The parent closed its write end first, so if the child dies before writing, the read
        // sees end of file and returns 0 instead of blocking.
        char text[16] = {};
        ready_ = pid_ > 0 && ::read(ready[0], text, sizeof text) > 0;
        ::close(ready[0]);
    }
    // The child is stopped with SIGTERM and then reaped, so no zombie outlives the test.
    ~SymbolReaderFeed() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool ready() const { return ready_; }

private:
    // −1 means there is no child, and the destructor skips the kill.
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Starts a reader feed with chosen frames and opens its port. TakeFrame runs one read–decode cycle
// and either keeps the decoded part or empties the read buffer.
class SymbolReaderTest : public PeripheralsTest {
protected:
    // Starts the reader with these frames and opens its port.
    void StartReader(const std::string& frames, size_t chunk) {
        // The frames go to a file, because the child reads them from a path rather than from this
        // process.
        std::ofstream(Path("frames.bin"), std::ios::binary) << frames;
        feed_ =
            std::make_unique<SymbolReaderFeed>(emulator().deviceDir(), Path("frames.bin"), chunk);
        // If the child never became ready, the test stops here before opening a port that has no
        // reader behind it.
        ASSERT_TRUE(feed_->ready());
        // Port 7 is the COM7 link the feed created.
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Open_Scanner_Port)(115200, 7, 8, 'n', 1), 0);
        // The results of these two setup calls are not checked.
        LOAD_EXPORT(TAVRO_Set_Printer_Type)(1);
        LOAD_EXPORT(TAVRO_Initialize_Aztec_Interface)();
    }
    // The reader's port is closed first, while handle_ is set. Then the feed's child is stopped,
    // before the session's own teardown.
    void TearDown() override {
        if (handle_ != nullptr) LOAD_EXPORT(TAVRO_Close_Scanner_Port)();
        feed_.reset();
        PeripheralsTest::TearDown();
    }
    // Reads one frame and decodes it; stores it when accepted, discards it otherwise.
    int TakeFrame() {
        // The read's result is ignored; the decode alone decides whether the frame counts.
        LOAD_EXPORT(TAVRO_Read_Aztec_Symbol)();
        int part = -1;
        // 0 means the part was accepted; anything else means it was refused.
        const int r = LOAD_EXPORT(TAVRO_Decode_Symbol)(&part);
        if (r == 0) {
            // An accepted part is stored in the output buffer; a refused frame is emptied so the
            // next read starts clean.
            LOAD_EXPORT(TAVRO_Update_Output_Buffer)();
        } else {
            LOAD_EXPORT(TAVRO_Empty_Symbol_Read_Buffer)();
        }
        return r;
    }

    std::unique_ptr<SymbolReaderFeed> feed_;
};

// Frame order: part 0, the count frame too early (refused, and the read not completed), part 1,
// then the count frame again (accepted). The 100-byte chunks make each 512-byte frame arrive over
// several writes.
TEST_F(SymbolReaderTest, SymbolInPiecesAssemblesAndRefusesAPartOutOfOrder) {
    // Part 2 (the count frame) comes once too early: it is refused, then comes again in order.
    const std::string last = ReaderFrame(2, 1, 0, 100, true);
    StartReader(ReaderFrame(1, 1, 0, 509, false) + last + ReaderFrame(1, 1, 1, 509, false) + last,
                100);
    EXPECT_EQ(TakeFrame(), 0);
    EXPECT_EQ(TakeFrame(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Is_Read_Completed)(), 0);
    EXPECT_EQ(TakeFrame(), 0);
    EXPECT_EQ(TakeFrame(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Is_Read_Completed)(), 1);
    // The output buffer is made 309,136 bytes long.
    std::vector<unsigned char> data(309136);
    int length = 0;
    LOAD_EXPORT(TAVRO_Get_Output_Buffer)(data.data(), &length);
    // 1,118 is 509 + 509 + 100, the payloads of the three accepted parts.
    ASSERT_EQ(length, 1118);
    // Byte 600, for example, falls in part 1 at offset 91, so it must be (31 + 91) mod 256.
    for (int i = 0; i < length; ++i)
        ASSERT_EQ(data[static_cast<size_t>(i)],
                  static_cast<unsigned char>(((i / 509) * 31 + i % 509) & 0xFF))
            << i;
}

// A 1,024-byte chunk carries both 512-byte frames in one write, and each must still decode
// separately. The second frame has count digit 2 and the count flag, which completes the read.
TEST_F(SymbolReaderTest, TwoFramesSentAtOnceBothArrive) {
    StartReader(ReaderFrame(1, 1, 0, 509, false) + ReaderFrame(1, 2, 1, 20, true), 1024);
    EXPECT_EQ(TakeFrame(), 0);
    EXPECT_EQ(TakeFrame(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Is_Read_Completed)(), 1);
}

// Real time: the read gives a silent reader up after its wait.
TEST_F(SymbolReaderTest, SilentReaderReturnsWithinTheWait) {
    // With no frames the reader stays silent. The read must give up after about two seconds, and
    // no later than five.
    StartReader("", 512);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(TakeFrame(), 1);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 1.9);
    EXPECT_LT(seconds, 5.0);
}

// ---- what the peripherals leave in the day log

// A slip printer with its scanner and a firmware image, and the symbol reader on its own port.
class PeripheralsInTheDayLog : public SymbolReaderTest {
protected:
    // The slip-printer profile provides the scanner and firmware calls alongside the symbol
    // reader.
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = SymbolReaderTest::EmulatorSetup();
        o.extraArgs = {"--profile", "r5000-lmiii"};
        return o;
    }
    // The bytes of the day log in the work folder: the day files and the per-call buffer.
    uintmax_t LogBytes() const {
        uintmax_t bytes = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(workDir())) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name == "temp.txt" || (name.rfind("tvlog_", 0) == 0 && name.size() > 4 &&
                                        name.substr(name.size() - 4) == ".txt")))
                bytes += entry.file_size();
        }
        return bytes;
    }
};

// The scanned image, the symbol's frames and the firmware image are bulk data: at either level
// their entry points add nothing to the day log, on their own port or on the printer's, failed
// calls included, while a call of another entry point logs as ever.
TEST_F(PeripheralsInTheDayLog, ScannerReaderAndFirmwareWriteNothing) {
    // Block 0 of the firmware is refused on purpose, so the refusal is declared as expected.
    ExpectRefusals();  // the firmware block 0
    unsigned char items[11][4], data[2048], item[4];
    std::vector<unsigned char> symbol(309136);
    int a = 0, b = 0, c = 0, d = 0, part = -1, length = 0;
    // Used for a call whose result depends on timing; such a call is checked only for not logging.
    constexpr int kAnyResult = -1;  // whether the reader's bytes are there yet is the line's affair
    struct Case {
        std::string name;
        int result;
        std::function<int()> call;
    };
    // The order matters: the port is first opened on number 99, which has no device, then on 7;
    // the reader calls then run in sequence.
    std::vector<Case> cases = {
        {"TAVRO_Open_Scanner_Port, no such port", 1,
         [&] { return LOAD_EXPORT(TAVRO_Open_Scanner_Port)(115200, 99, 8, 'n', 1); }},
        {"TAVRO_Open_Scanner_Port", 0,
         [&] { return LOAD_EXPORT(TAVRO_Open_Scanner_Port)(115200, 7, 8, 'n', 1); }},
        {"TAVRO_Set_Printer_Type", 0, [&] { return LOAD_EXPORT(TAVRO_Set_Printer_Type)(1); }},
        {"TAVRO_Initialize_Aztec_Interface", 0,
         [&] { return LOAD_EXPORT(TAVRO_Initialize_Aztec_Interface)(); }},
        {"TAVRO_Is_Scanner_Data_Available", kAnyResult,
         [&] { return LOAD_EXPORT(TAVRO_Is_Scanner_Data_Available)(); }},
    };
    // One frame of the reader read and decoded, then stored, or emptied when refused.
    for (const auto& [which, decoded] : {std::pair<const char*, int>{"the first part", 0},
                                         {"a part already in", 1},
                                         {"the second part", 0},
                                         {"the last part", 0}}) {
        // The four rounds follow the frames file: the first part, the same part again (refused),
        // the second part, then the count frame.
        cases.push_back({std::string("TAVRO_Read_Aztec_Symbol, ") + which, 0,
                         [&] { return LOAD_EXPORT(TAVRO_Read_Aztec_Symbol)(); }});
        cases.push_back({std::string("TAVRO_Decode_Symbol, ") + which, decoded,
                         [&] { return LOAD_EXPORT(TAVRO_Decode_Symbol)(&part); }});
        if (decoded == 0)
            cases.push_back({std::string("TAVRO_Update_Output_Buffer, ") + which, 0,
                             [&] { return LOAD_EXPORT(TAVRO_Update_Output_Buffer)(); }});
        else
            cases.push_back({std::string("TAVRO_Empty_Symbol_Read_Buffer, ") + which, 0,
                             [&] { return LOAD_EXPORT(TAVRO_Empty_Symbol_Read_Buffer)(); }});
    }
    cases.insert(
        cases.end(),
        {
            {"TAVRO_Is_Read_Completed", 1, [&] { return LOAD_EXPORT(TAVRO_Is_Read_Completed)(); }},
            {"TAVRO_Get_Output_Buffer", 0,
             [&] { return LOAD_EXPORT(TAVRO_Get_Output_Buffer)(symbol.data(), &length); }},
            {"TAVRO_Reset_Symbols_Read", 0,
             [&] { return LOAD_EXPORT(TAVRO_Reset_Symbols_Read)(); }},
            {"TAVRO_Close_Scanner_Port", 0,
             [&] { return LOAD_EXPORT(TAVRO_Close_Scanner_Port)(); }},
            {"TAVRO_Scanner_Pre_Scan", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Pre_Scan)(&a, &b); }},
            {"TAVRO_Scanner_Configurar_Area", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Configurar_Area)(1, 2, 3, 4); }},
            {"TAVRO_Scanner_Obter_Area", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Obter_Area)(&a, &b, &c, &d); }},
            {"TAVRO_Scanner_Configurar_Recorte", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Configurar_Recorte)(1, 5, 6, 7, 8); }},
            {"TAVRO_Scanner_Obter_Recorte", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Obter_Recorte)(1, &a, &b, &c, &d); }},
            {"TAVRO_Scanner_Apagar_Recorte", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Apagar_Recorte)(1); }},
            {"TAVRO_Scanner_Iniciar", 0,
             [&] {
                 return LOAD_EXPORT(TAVRO_Scanner_Iniciar)(0, items[0], items[1], items[2],
                                                           items[3], items[4], items[5], items[6],
                                                           items[7], items[8], items[9], items[10]);
             }},
            {"TAVRO_Scanner_Continuar", 0,
             [&] { return LOAD_EXPORT(TAVRO_Scanner_Continuar)(data, item); }},
            {"TAVRO_Scanner_Finalizar", 0, [&] { return LOAD_EXPORT(TAVRO_Scanner_Finalizar)(); }},
            {"TAVRO_Scanner_Cancelar", 0, [&] { return LOAD_EXPORT(TAVRO_Scanner_Cancelar)(); }},
            {"TAVRO_Inicia_Download_Firmware_DS", 0,
             [&] { return LOAD_EXPORT(TAVRO_Inicia_Download_Firmware_DS)(); }},
            {"TAVRO_Get_Firmware", 0, [&] { return LOAD_EXPORT(TAVRO_Get_Firmware)("1", data); }},
            {"TAVRO_Get_Firmware, refused block", 1,
             [&] { return LOAD_EXPORT(TAVRO_Get_Firmware)("0", data); }},
            {"TAVRO_Get_Firmware_DS", 0, [&] { return LOAD_EXPORT(TAVRO_Get_Firmware_DS)(data); }},
        });
    // One status exchange before the cases, so that LogBytes() already counts a log that has lines
    // in it.
    Status();  // the printer is classified, and the log holds lines, before the first case
    // Both log levels run the full sequence; the level is passed as 1,000 or 2,000.
    for (int level : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        // Resetting the length means the later check proves that this level's Get_Output_Buffer
        // wrote it.
        length = 0;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_OCX_Log)(data_.c_str(), level * 1000), 0);
        // The second frame repeats the first, which gives the "a part already in" refusal expected
        // in the cases.
        std::ofstream(Path("frames.bin"), std::ios::binary)
            << ReaderFrame(1, 1, 0, 509, false) + ReaderFrame(1, 1, 0, 509, false) +
                   ReaderFrame(1, 1, 1, 509, false) + ReaderFrame(2, 1, 0, 100, true);
        // Without this reset, make_unique would start the new child while the old one still held
        // COM7. Resetting first stops and reaps the old child.
        feed_.reset();
        feed_ = std::make_unique<SymbolReaderFeed>(emulator().deviceDir(), Path("frames.bin"), 512);
        ASSERT_TRUE(feed_->ready());
        for (const Case& each : cases) {
            SCOPED_TRACE(each.name);
            // Every case, failures included, must leave the log's total byte count unchanged.
            const uintmax_t before = LogBytes();
            const int r = each.call();
            if (each.result != kAnyResult) EXPECT_EQ(r, each.result);
            EXPECT_EQ(LogBytes(), before);
        }
        // The calls did their work: the symbol came whole out of its three parts.
        ASSERT_EQ(length, 1118);
        // The same part pattern as in the assembly test proves that the silent calls still did
        // their work.
        for (int i = 0; i < length; ++i)
            ASSERT_EQ(symbol[static_cast<size_t>(i)],
                      static_cast<unsigned char>(((i / 509) * 31 + i % 509) & 0xFF))
                << i;
        // A refused raw line that makes the log grow shows logging was active at this level, which
        // gives the unchanged sizes above their meaning.
        const uintmax_t before = LogBytes();
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("0701"), 1);
        EXPECT_GT(LogBytes(), before);
    }
}

}  // namespace
}  // namespace e2e
