// The printer's own settings end to end against the emulator: the serial line's speed, the logo
// and its printing, the signing key and its enabling, the fiscalisation data with its
// confirmation and enabling, a new detail memory, and the ticket status while a non-fiscal
// document is open. Each call's command reaches the printer, the printer keeps what it was given
// (its state), and what the printer answers reaches the caller's outputs.

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class PrinterSettings : public PrinterSession {
protected:
    // The printer's value of the key, once it is `wanted` (the emulator saves right after its
    // answer).
    std::string Kept(const std::string& key, const std::string& wanted) {
        return emulator().StateOnceItIs(key, wanted);
    }
    std::string State(const std::string& key) { return emulator().ReadState()[key]; }

    // How many requests of the native code reached the printer since the last ClearFrames.
    int Sent(const std::string& code) {
        int n = 0;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            n += NativeCommandOf(f.bytes) == code;
        return n;
    }

    static std::string Padded(const char* format, const std::string& text) {
        char out[64];
        std::snprintf(out, sizeof out, format, text.c_str());
        return out;
    }
};

// Each speed goes to the printer as its speed code, which the printer keeps; a speed the printer
// has no code for sends nothing.
TEST_F(PrinterSettings, SerialSpeedReachesThePrinterAsItsCode) {
    const struct Case {
        const char* speed;
        int result;
        const char* kept;  // the printer's speed afterwards
    } cases[] = {
        {"38400", 0, "38400"}, {"19200", 0, "19200"},   {"9600", 0, "9600"},
        {"57600", 0, "57600"}, {"115200", 0, "115200"}, {"4800", 1, "115200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        emulator().ClearFrames();
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Config_Serial_Impressora)(c.speed), c.result);
        EXPECT_EQ(Sent("000A"), c.result == 0 ? 1 : 0);
        EXPECT_EQ(Kept("serial_speed", c.kept), c.kept);
    }
}

// A new detail memory starts between documents; with a coupon open the printer refuses it.
TEST_F(PrinterSettings, NewDetailMemoryStartsOnlyBetweenDocuments) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Set_New_MFD)(), 0);
    EXPECT_EQ(Kept("detail_memory_number", "1"), "1");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Set_New_MFD)(), 1);
    EXPECT_EQ(Sent("0412"), 1);
    EXPECT_EQ(Kept("detail_memory_number", "1"), "1");
    ExpectRefusals();
}

// The logo's bitmap goes to the printer as bytes, as many as the count of hexadecimal digits
// says, with its text; its printing follows the firmware's forms (310 here: 3 and 5).
TEST_F(PrinterSettings, LogoAndItsPrintingAreKeptByThePrinter) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Logotipo)("00FF7E81C3", 8, "LOJA CENTRO"), 0);
    EXPECT_EQ(Kept("logo_bitmap", "00FF7E81"), "00FF7E81");
    EXPECT_EQ(Kept("logo_text", "LOJA CENTRO"), "LOJA CENTRO");
    const struct Case {
        std::function<int()> call;
        const char* kept;
    } cases[] = {
        {[&] { return LOAD_EXPORT(TAVRO_Config_Habilita_Logotipo)(1); }, "3"},
        {[&] { return LOAD_EXPORT(TAVRO_Config_Habilita_LogotipoEX)(2); }, "5"},
        {[&] { return LOAD_EXPORT(TAVRO_Config_Habilita_LogotipoEX)(1); }, "3"},
        {[&] { return LOAD_EXPORT(TAVRO_Config_Habilita_Logotipo)(0); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(Kept("logo_printing", c.kept), c.kept);
    }
}

// The signing key goes to the printer as bytes and its answer reaches the five outputs; the key
// is enabled only by the same key, given again.
TEST_F(PrinterSettings, SigningKeyIsSetAnsweredAndEnabledByTheSameKey) {
    const std::string key = "00112233AABBCCDD";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Enable_DS_Key)(key.c_str()), 1);  // no key yet
    char o1[64] = {}, o2[64] = {}, o3[64] = {}, o4[64] = {}, o5[64] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Set_DS_KeyEX)(key.c_str(), o1, o2, o3, o4, o5), 0);
    EXPECT_EQ(Kept("signing_key", key), key);
    EXPECT_EQ(std::string(o1).size(), 32u) << o1;
    EXPECT_EQ(std::string(o1).find(' '), std::string::npos) << o1;
    EXPECT_EQ(std::string(o2), Padded("%20.20s", State("serial")));
    EXPECT_EQ(std::string(o3), Padded("%20.20s", State("model")));
    EXPECT_EQ(std::string(o4).size(), 10u) << o4;
    EXPECT_EQ(std::string(o5).size(), 8u) << o5;
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Enable_DS_Key)("00112233AABBCCDE"), 1);
    EXPECT_EQ(Kept("signing_key_enabled", "0"), "0");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Enable_DS_Key)("00112233aabbccdd"), 0);
    EXPECT_EQ(Kept("signing_key_enabled", "1"), "1");
    ExpectRefusals();
}

// Fiscalisation: the data first, then its confirmation (whose answer reaches the six outputs),
// then its enabling; each step out of order is refused and changes nothing.
TEST_F(PrinterSettings, FiscalisationGoesDataConfirmationEnabling) {
    char o[6][64] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Confirm_Fiscalize)(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Enable_Fiscalize)("AUDITOR"), 1);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscalize)("SEFAZ-SP", "0012345", "MARIA FISCAL", "OBS", "15012026",
                                           "100000"),
              0);
    EXPECT_EQ(Kept("fiscalization_1", "SEFAZ-SP"), "SEFAZ-SP");
    EXPECT_EQ(Kept("fiscalization_6", "100000"), "100000");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Enable_Fiscalize)("AUDITOR"), 1);  // not confirmed yet
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Confirm_FiscalizeEX)(o[0], o[1], o[2], o[3], o[4], o[5]), 0);
    EXPECT_EQ(std::string(o[0]).size(), 32u) << o[0];
    EXPECT_EQ(std::string(o[1]), Padded("%20.20s", State("serial")));
    EXPECT_EQ(std::string(o[2]), Padded("%20.20s", "SEFAZ-SP"));
    EXPECT_EQ(std::string(o[3]), Padded("%10.10s", "0012345"));
    EXPECT_EQ(std::string(o[4]).size(), 8u) << o[4];
    EXPECT_EQ(std::string(o[5]).size(), 8u) << o[5];
    EXPECT_EQ(Kept("fiscalization_enabled", ""), "");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Enable_Fiscalize)("AUDITOR"), 0);
    EXPECT_EQ(Kept("fiscalization_enabled", "AUDITOR"), "AUDITOR");
    ExpectRefusals();
}

// With a non-fiscal receipt open the ticket status is the receipt's (kind 05) with the printer's
// figures: COO, amount due, amount paid, items, cancelled items, payments, then 0 for the two
// coupon-only slots, the subtotal adjustment, the document and the stage.
TEST_F(PrinterSettings, TicketStatusOfAnOpenNonFiscalReceipt) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    const int coo = Counter(1);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "1000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "250", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("01", "500", 2, "", ""), 0);
    char status[128] = {};
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Cupom)(status), 0);
    EXPECT_EQ(Sent("0E0B"), 1);
    char expected[128];
    std::snprintf(expected, sizeof expected, "05%06d%013d%013d%04d%04d%04d%02d%02d%02d%02d%02d",
                  coo, 1250, 500, 2, 0, 1, 0, 0, 0, 1, 3);
    EXPECT_EQ(std::string(status), expected);
}

}  // namespace
}  // namespace e2e
