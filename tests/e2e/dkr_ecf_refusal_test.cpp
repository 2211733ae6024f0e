// Calls that have no way on the second command set refuse before sending anything; the status
// query then names the refusal (0202) rather than the printer's older outcome, until a command
// runs.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

class DkrEcfRefusalTest : public DkrEcfUsbSession {
protected:
    std::string Code() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        return std::string(code) + " " + message;
    }
};

TEST_F(DkrEcfRefusalTest, UnsentRefusalIsWhatTheStatusQueryReports) {
    static char text[4096];
    static unsigned char block[8192];
    const struct {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"TAVRO_Delete_Vat", [&] { return LOAD_EXPORT(TAVRO_Delete_Vat)("01"); }},
        {"TAVRO_Obter_Estado_Microchaves",
         [&] { return LOAD_EXPORT(TAVRO_Obter_Estado_Microchaves)(text); }},
        {"TAVRO_RelatorioFiscal_LeituraXEX",
         [&] { return LOAD_EXPORT(TAVRO_RelatorioFiscal_LeituraXEX)(); }},
        {"TAVRO_Get_DS_Key", [&] { return LOAD_EXPORT(TAVRO_Get_DS_Key)(text); }},
        {"TAVRO_Leitura_MFD",
         [&] {
             int offset = 0, more = 0;
             const std::string file = Path("mfd.txt");
             return LOAD_EXPORT(TAVRO_Leitura_MFD)("1", "2", 1, 0, file.c_str(), block, &offset,
                                                   &more);
         }},
        {"TAVRO_Obter_Binario_MFD",
         [&] {
             char address[32] = "0";
             int size = 0;
             char more[4] = {};
             return LOAD_EXPORT(TAVRO_Obter_Binario_MFD)(address, block, &size, more);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The printer's last outcome is an error of its own, so a lost refusal would show.
        emulator().SetControl({{"match", "06"}, {"dkr_status", "03,00,00,00,00"}});
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta)(), 1);
        emulator().ClearControl();
        EXPECT_EQ(Code(), "0901 Valor muito grande");
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), 1);
        EXPECT_TRUE(Requests().empty()) << "nothing sent";
        EXPECT_EQ(Code(), "0202 Comando invalido");
        EXPECT_EQ(Code(), "0202 Comando invalido") << "a second status query keeps it";
    }
    // A command that runs ends it.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta)(), 0);
    EXPECT_EQ(Code(), "0000 Resultado sem erro");
}

}  // namespace
}  // namespace e2e
