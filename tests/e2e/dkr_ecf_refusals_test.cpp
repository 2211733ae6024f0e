// A printer of the second command set on USB, called by the everyday names of what has commands
// of the native set only: the customer display, the image scanner, raw command lines, the
// firmware transfer, bar codes in non-fiscal documents, the document station and its drawer state,
// the binary fiscal-memory record and its count, and the detail-memory reading by reduction counter
// (the other readings: dkr_ecf_refusal_test.cpp). Each answers 1, puts nothing on the line, and the
// status query names the refusal until a command runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

class DkrEcfRefusalsTest : public DkrEcfUsbSession {
protected:
    std::string StatusMessage() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        return std::string(code) + " " + message;
    }

    // Nothing on the line but data queries (1A).
    bool OnlyDataQueriesSent() {
        for (const std::string& request : Requests())
            if (request.rfind("1A ", 0) != 0) return false;
        return true;
    }
};

struct Row {
    const char* name;
    std::function<int()> call;
    // The entry point reads the printer's decimal places first (by data queries, once).
    bool decimalsFirst = false;
};

#define ROW(entry, ...)                                         \
    Row {                                                       \
#entry, [&] { return LOAD_EXPORT(entry)(__VA_ARGS__); } \
    }
#define ROW_D(entry, ...)                                             \
    Row {                                                             \
#entry, [&] { return LOAD_EXPORT(entry)(__VA_ARGS__); }, true \
    }

TEST_F(DkrEcfRefusalsTest, NativeOnlyCallsRefuseUnsentAndTheStatusQuerySaysSo) {
    static unsigned char bytes[12][4096];
    static char text[4096], status[64];
    int n[4] = {};
    unsigned short s1 = 0, s2 = 0;
    unsigned int u1 = 0, u2 = 0;
    int offset = 0, more = 0;
    const Row rows[] = {
        ROW(TAVRO_Display_Enviar_Texto, "abc"),
        ROW(TAVRO_Display_Cursor, 1, 0, 2),
        ROW(TAVRO_Display_Apagar_Texto, 1),
        ROW(TAVRO_Display_Configurar, 17, 3, 40),
        ROW(TAVRO_Display_Inicializar, 3),
        ROW(TAVRO_Scanner_Iniciar, 1, bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5],
            bytes[6], bytes[7], bytes[8], bytes[9], bytes[10]),
        ROW(TAVRO_Scanner_Continuar, bytes[0], bytes[1]),
        ROW(TAVRO_Scanner_Finalizar),
        ROW(TAVRO_Scanner_Cancelar),
        ROW(TAVRO_Scanner_Pre_Scan, &n[0], &n[1]),
        ROW(TAVRO_Scanner_Configurar_Area, 1, 2, 3, 4),
        ROW(TAVRO_Scanner_Obter_Area, &n[0], &n[1], &n[2], &n[3]),
        ROW(TAVRO_Scanner_Configurar_Recorte, 1, 1, 2, 3, 4),
        ROW(TAVRO_Scanner_Obter_Recorte, 1, &n[0], &n[1], &n[2], &n[3]),
        ROW(TAVRO_Scanner_Apagar_Recorte, 1),
        ROW(TAVRO_Send_From_File, "0701|0000|5"),
        ROW(TAVRO_Send_From_File_Bin, "0701|0000|35"),
        ROW(TAVRO_Send_From_FileEX, "0911|0000|1", text),
        ROW(TAVRO_Send_From_FileEXX, "0911|0000|1", status, text),
        ROW(TAVRO_Inicia_Download_Firmware_DS),
        ROW(TAVRO_Get_Firmware, "1", bytes[11]),
        ROW(TAVRO_Get_Firmware_DS, bytes[11]),
        ROW(TAVRO_NaoFiscal_Imprimir_Codigo_Barras, 'E', 50, 2, 0, 0, "7891234567895"),
        ROW(TAVRO_NaoFiscal_Imprimir_Codigo_Barras, 'I', 50, 2, 0, 0, "[C123456"),
        ROW(TAVRO_Autenticar_Imprimir, "x"),
        ROW(TAVRO_Autenticar_ImprimirEX, "x"),
        ROW(TAVRO_Autenticar_Reimprimir),
        ROW(TAVRO_Autenticar_ReimprimirEX),
        ROW(TAVRO_Autenticar_Imprimir_Parcela, "a", "b", 0, 0),
        ROW(TAVRO_Config_Aut_Bitmap, 1, "FF", "x"),
        ROW(TAVRO_Gaveta_Obter_Estado, &n[0]),
        ROW(TAVRO_Cheque_Configurar_Moeda, "real", "reais"),
        ROW(TAVRO_Cheque_Configurar_Parametros1, "001", "1", "2", "3", "4", "5", "6"),
        ROW(TAVRO_Cheque_Configurar_Parametros2, "001", "1", "2", "3", "4", "5", "6", "7", "8",
            "9"),
        ROW_D(TAVRO_Cheque_Imprimir, "001", "100", 0, "a", "b", "15122026", ""),
        ROW_D(TAVRO_Cheque_ImprimirEX, "001", "100", 0, "a", "b", "15122026", ""),
        ROW(TAVRO_Cheque_Preparar_Endosso),
        ROW(TAVRO_Endosso_Estacao_Cheque, "a", "b", 0),
        ROW(TAVRO_Endosso_Estacao_ChequeEX, "a", "b", 0, "x"),
        ROW(TAVRO_Cheque_Endosso_EstacaoCFG, "a", "b", 0, "x", 0),
        ROW(TAVRO_Cheque_Imprimir_Endosso, "x"),
        ROW(TAVRO_Cheque_Ejetar_Endosso),
        ROW(TAVRO_Cheque_Cancelar_Impressao),
        ROW(TAVRO_Cheque_Ler_MICR, text),
        ROW(TAVRO_Leitura_MF_Binaria, "1", &s1, &u1, &u2, &s2, bytes[11]),
        ROW(TAVRO_Obter_Quantidade_Registros_da_MF, text),
        ROW(TAVRO_Leitura_MFD_CRZ, "1", "2", 2, 1, "", bytes[11], &offset, &more),
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emulator().ClearFrames();
        EXPECT_EQ(row.call(), 1);
        if (row.decimalsFirst)
            EXPECT_TRUE(OnlyDataQueriesSent());
        else
            EXPECT_TRUE(emulator().Received("USB").empty());
        EXPECT_EQ(StatusMessage(), "0202 Comando invalido");
        // A command that runs ends the refusal, so that each row shows its own.
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta)(), 0);
        ASSERT_EQ(StatusMessage(), "0000 Resultado sem erro");
    }
    EXPECT_EQ(n[0], 0) << "no output written";
    EXPECT_STREQ(text, "");
}

// The reading interruption has its own command on this set (no native counterpart): 19, no
// parameters.
TEST_F(DkrEcfRefusalsTest, ReadingInterruptionSendsItsOwnCommand) {
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Interrompe_Leitura)(), 0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"19 "}));
    EXPECT_EQ(StatusMessage(), "0000 Resultado sem erro");
}

class DkrEcfFirstCallRefusalTest : public DkrEcfRefusalsTest {
protected:
    bool ClassifyAtStart() const override { return false; }
};

// A raw line as the first call after loading sends nothing; the status query's call is then the
// first that needs the printer and reads its serial number, and still names the refusal.
TEST_F(DkrEcfFirstCallRefusalTest, RefusalOutlivesTheFirstCallsOwnQueries) {
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Send_From_File)("0701|0000|5"), 1);
    EXPECT_TRUE(emulator().Received("USB").empty());
    EXPECT_EQ(StatusMessage(), "0202 Comando invalido");
    const std::vector<std::string> requests = Requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), "1A 15|04|"), requests.end())
        << "the printer was classified by the status query's call";
}

}  // namespace
}  // namespace e2e
