// The second command set's entry points of paper, drawer, readings, configuration, data queries,
// memory images and technical modes, called by name on a printer of the native set: each one
// answers 1 and sends nothing, and a name under which it is exported leads to the same call.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class DkrEcfDataOnNativePrinterTest : public PrinterSession {
protected:
    void SetUp() override {
        PrinterSession::SetUp();
        if (HasFatalFailure()) return;
        // The first call that needs the printer classifies it; that traffic is not the rows'.
        ASSERT_EQ(Counters().size(), 84u);
    }

    // The native command codes the printer received since the last ClearFrames().
    std::string ReceivedCodes() {
        std::string codes;
        for (const LoggedFrame& f : emulator().Received()) codes += NativeCommandOf(f.bytes) + " ";
        return codes;
    }
};

struct Row {
    const char* name;
    std::function<int()> call;
};

#define ROW(entry, ...)                                         \
    Row {                                                       \
#entry, [&] { return LOAD_EXPORT(entry)(__VA_ARGS__); } \
    }

TEST_F(DkrEcfDataOnNativePrinterTest, EveryEntryPointReturnsOneAndSendsNothing) {
    static char out1[0x9000], out2[36863];
    const std::string file = Path("image.bin");
    const char* f = file.c_str();
    const std::vector<Row> rows = {
        ROW(TAVRO_DKR_ECF_Impressora_Cortar_Papel),
        ROW(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta),
        ROW(TAVRO_DKR_ECF_Impressora_Interrompe_Leitura),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_LeituraX),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX, "1", out1),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_RZ, "", "", "0", out1),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_RZEX, "", "", "0"),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF, "0", "0", "0", "1", "2", out1),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX, "0", "0", "1", "2"),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_Imprime_RTD_RZ, "1"),
        ROW(TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD, "0", "1", "2"),
        ROW(TAVRO_DKR_ECF_Config_Mensagem_Aplicacao, "m"),
        ROW(TAVRO_DKR_ECF_Config_Horario_Verao, "1"),
        ROW(TAVRO_DKR_ECF_Config_Aliquota, "1", "T", "1800"),
        ROW(TAVRO_DKR_ECF_Config_HabilitarFIN, "0", "1", "2", "3", "0", "0"),
        ROW(TAVRO_DKR_ECF_Config_DesabilitarFIN, "0", "1", "2", "3", "0", "0"),
        ROW(TAVRO_DKR_ECF_Config_Forma_Pagamento, "1", "Dinheiro", "0"),
        ROW(TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal, "1", "Sangria", "S"),
        ROW(TAVRO_DKR_ECF_Config_Relatorio_Gerencial, "1", "Vendas"),
        ROW(TAVRO_DKR_ECF_Config_Chave_Publica_Fisco, "A", "B"),
        ROW(TAVRO_DKR_ECF_Config_Endereco_Transmissao_Eletronica, "a"),
        ROW(TAVRO_DKR_ECF_Config_Loja, "0001"),
        ROW(TAVRO_DKR_ECF_Config_Numero_ECF, "001"),
        ROW(TAVRO_DKR_ECF_Config_Informacoes_Usuario, "1", "2", "3"),
        ROW(TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados, "1"),
        ROW(TAVRO_DKR_ECF_Config_CNPJ_IE_IM, "1", "2", "3", "4", "5", "6", "7"),
        ROW(TAVRO_DKR_ECF_Config_Simbolo_Moeda, "R$"),
        ROW(TAVRO_DKR_ECF_Config_Relogio, "01012024", "101010", "0"),
        ROW(TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape, "1", "2", "3"),
        ROW(TAVRO_DKR_ECF_Config_Operador, "Jose"),
        ROW(TAVRO_DKR_ECF_Config_Codificacao_GT, "ABC"),
        ROW(TAVRO_DKR_ECF_Obter_Dados, "15", "04", out2),
        ROW(TAVRO_DKR_ECF_Obter_Binario_SB, f),
        ROW(TAVRO_DKR_ECF_Obter_Binario_MF, "0", "1", "2", f),
        ROW(TAVRO_DKR_ECF_Obter_Binario_MFD, "0", "1", "2", f),
        ROW(TAVRO_DKR_ECF_Obter_Binario_TDM, "0", "1", "2", f),
        ROW(TAVRO_DKR_ECF_Obter_Versao_Comandos, "1", out1, out2),
        ROW(TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal, "0", "1", "2", const_cast<char*>(f)),
        ROW(TAVRO_DKR_ECF_Obter_XML_NFCE, f, f),
        ROW(TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais, out1),
        ROW(TAVRO_DKR_ECF_Entrar_MIL, "01012024", "101010", "1", "t"),
        ROW(TAVRO_DKR_ECF_Sair_MIL),
        ROW(TAVRO_DKR_ECF_Sair_MIT, "1", "2", "3", "4", "5", "6"),
    };
    emulator().ClearFrames();
    for (const Row& row : rows) {
        EXPECT_EQ(row.call(), 1) << row.name;
        EXPECT_EQ(ReceivedCodes(), "") << row.name;
    }
    EXPECT_FALSE(std::filesystem::exists(file)) << "no image file is even begun";
}

// The other names are the same entry points: on the native printer they refuse alike.
TEST_F(DkrEcfDataOnNativePrinterTest, OtherNamesReachTheSameEntryPoint) {
    using Fn = decltype(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta);
    emulator().ClearFrames();
    for (const char* name :
         {"TAVRODKRECFImpressoraAbrirGaveta", "TAVRO_ZRP_Impressora_Abrir_Gaveta",
          "_TAVRO_ZRP_Impressora_Abrir_Gaveta"}) {
        EXPECT_EQ(Export<Fn>(name)(), 1) << name;
    }
    EXPECT_EQ(ReceivedCodes(), "");
}

}  // namespace
}  // namespace e2e
