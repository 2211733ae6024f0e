// The second command set's entry points of paper, drawer, readings, configuration, data queries,
// memory images and technical modes, called by name on a printer of the native set: each one
// answers 1 and sends nothing, and a name under which it is exported leads to the same call.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"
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

// ---- a printer of the second command set on USB -------------------------------------------------

constexpr size_t kImageBytes = 50000;
constexpr size_t kBlockBytes = 8000;

// The emulator's image of a command, as it builds it.
std::string ExpectedImage(uint8_t command, size_t size = kImageBytes) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + command + i / 251) & 0xFF);
    return bytes;
}

class DkrEcfUsbTest : public DkrEcfUsbSession {
protected:
    std::map<std::string, std::string> PrinterState() const override {
        return {{"dkr_image_bytes", std::to_string(kImageBytes)},
                {"dkr_block_bytes", std::to_string(kBlockBytes)},
                {"dkr_mfd_parts", "1"}};
    }
};

TEST_F(DkrEcfUsbTest, ImagesArriveByteForByteOverSeveralBlocks) {
    const size_t blocks = (kImageBytes + kBlockBytes - 1) / kBlockBytes;
    struct Case {
        const char* name;
        uint8_t command;
        std::function<int(const char*)> call;
        std::string request;
    };
    const Case cases[] = {
        {"SB", 0x66, [&](const char* f) { return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_SB)(f); },
         "66 "},
        {"TDM", 0x69,
         [&](const char* f) {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_TDM)("2", "3", "4", f);
         },
         "69 2|3|4|"},
        {"XML", 0x96,
         [&](const char* f) {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal)("0", "1", "2",
                                                                      const_cast<char*>(f));
         },
         "96 0|1|2|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        const std::string file = Path(std::string(c.name) + ".bin");
        ASSERT_EQ(c.call(file.c_str()), 0);
        EXPECT_EQ(ReadFile(file), ExpectedImage(c.command));
        EXPECT_EQ(Requests(), std::vector<std::string>{c.request}) << "one command, then enquiries";
        EXPECT_EQ(Enquiries(), blocks);
    }
}

// The fiscal memory comes as the printer's image of it, in blocks: the stream header of kind '1'
// first, the closing data last; the file holds every block's bytes.
TEST_F(DkrEcfUsbTest, FiscalMemoryImageIsTheBlocksTheRequestAsked) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MF)("0", "1", "9", Path("mf.bin").c_str()),
              0);
    EXPECT_EQ(Requests(), std::vector<std::string>{"67 0|1|9|"}) << "one command, then enquiries";
    const std::string image = ReadFile(Path("mf.bin"));
    EXPECT_EQ(image, DkrBlocksSent(emulator(), 0x67));
    ASSERT_GT(image.size(), 108u);
    EXPECT_EQ(image.substr(0, 5), "ZEKTA");
    EXPECT_EQ(image[107], '1');
    EXPECT_NE(image.find("<?xml"), std::string::npos) << "the closing data";
}

// A first block ending in '8' announces a partitioned image: three part files beside the name,
// the whole image in the first for type 0. The printer's first block is its stream header alone,
// the header kind '8' its last byte.
TEST_F(DkrEcfUsbTest, PartitionedDetailMemoryGoesToPartFiles) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MFD)("0", "1", "2", Path("day.mfd").c_str()),
              0);
    const std::string image = ReadFile(Path("day_0.MFD"));
    EXPECT_EQ(image, DkrBlocksSent(emulator(), 0x68));
    ASSERT_GE(image.size(), 108u);
    EXPECT_EQ(image.substr(0, 5), "ZEKTA");
    EXPECT_EQ(image[107], '8');
    EXPECT_EQ(ReadFile(Path("day_1.MFD")), "");
    EXPECT_TRUE(std::filesystem::exists(Path("day_2.MFD")));
    EXPECT_FALSE(std::filesystem::exists(Path("day.mfd")));
}

TEST_F(DkrEcfUsbTest, ReadingXTextIsGatheredFromEveryBlock) {
    static char text[0x8FFF];
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX)("1", text), 0);
    EXPECT_STREQ(text, "LEITURA X BLOCO 1\nLEITURA X BLOCO 2\nLEITURA X BLOCO 3\n");
    EXPECT_EQ(Requests(), std::vector<std::string>{"14 1|"});
}

// The ordinary name's buffer size counts the terminator on this printer too: a reading longer
// than the buffer is cut to fit, and nothing lands past it.
TEST_F(DkrEcfUsbTest, FiscalMemoryReadingIsCutToTheBufferWithItsTerminator) {
    const std::string whole =
        "LEITURA DA MEMORIA FISCAL BLOCO 1\nLEITURA DA MEMORIA FISCAL BLOCO 2\n"
        "LEITURA DA MEMORIA FISCAL BLOCO 3\n";
    char text[64];
    std::memset(text, 'X', sizeof text);
    int length = -1;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", "2", 0x08, text, "", &length, 8),
              0);
    EXPECT_EQ(std::string(text), whole.substr(0, 7));
    EXPECT_EQ(text[8], 'X');
    EXPECT_EQ(length, static_cast<int>(whole.size()));
    // A size of 0 takes the whole reading.
    static char all[0x9000];
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", "2", 0x08, all, "", &length, 0),
              0);
    EXPECT_EQ(std::string(all), whole);
}

// The printer refuses a command with its five status bytes; the caller sees 1, then the status
// query names the refusal by the native code and its message (a reading X's paper out as the
// reports' own).
TEST_F(DkrEcfUsbTest, RefusalReachesTheCallerAsItsNativeCode) {
    const auto drawer = [this] { return LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta)(); };
    const auto readingX = [this] { return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_LeituraX)(); };
    struct Case {
        const char* command;
        std::function<int()> call;
        const char* status;  // class,subcode,b5,b6,flags
        const char* code;
        const char* message;
    };
    const Case cases[] = {
        {"06", drawer, "01,00,00,00,00", "0202", "Comando invalido"},
        {"06", drawer, "02,01,00,00,00", "0209", "Campo binario invalido"},
        {"06", drawer, "02,02,00,00,00", "0204", "Campos em falta"},
        {"06", drawer, "02,03,00,00,00", "0203", "Campos em excesso"},
        {"06", drawer, "02,07,00,00,00", "ffff", "Erro desconhecido"},
        {"06", drawer, "03,00,00,00,00", "0901", "Valor muito grande"},
        {"06", drawer, "04,00,00,00,00", "ffff", "Erro desconhecido"},
        {"06", drawer, "0C,00,00,00,00", "ffff", "Erro desconhecido"},
        {"06", drawer, "0F,03,00,00,00", "ffff", "Erro desconhecido"},
        {"06", drawer, "11,00,00,00,00", "ffff", "Erro desconhecido"},
        {"06", drawer, "0F,01,00,00,00", "0201", "Comando com frame invalido"},
        {"06", drawer, "0F,02,00,00,00", "0218", "Erro nao existente na tabela."},
        {"06", drawer, "10,02,00,0A,00", "0a02",
         "Operacao nao permitida apos registro de pagamentos"},
        {"06", drawer, "10,0F,00,03,00", "030f", "Erro nao existente na tabela."},
        {"14", readingX, "10,0F,00,03,00", "0304", "Falta de papel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.status);
        emulator().SetControl({{"match", c.command}, {"dkr_status", c.status}});
        EXPECT_EQ(c.call(), 1);
        emulator().ClearControl();
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        EXPECT_STREQ(code, c.code);
        EXPECT_STREQ(message, c.message);
        EXPECT_STREQ(fiscal, "1100000000000000") << "the printer's own words, not the refusal's";
    }
    // The next command that succeeds ends it.
    ASSERT_EQ(drawer(), 0);
    char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
    EXPECT_STREQ(code, "0000");
    EXPECT_STREQ(message, "Resultado sem erro");
}

TEST_F(DkrEcfUsbTest, DataQueryRowsByIndexSelectorAndText) {
    struct Case {
        const char* index;
        const char* selector;
        int result;
        bool answered;  // false: refused before anything is sent
    };
    const Case cases[] = {
        {"99", "01", 0, true},  {"15", "04", 0, true},
        {"9", "0", 0, true},    {"12abc", "0", 0, true},  // index 12: the totalisers' names
        {"abc", "0", 1, false},                           // no index at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + "/" + c.selector);
        emulator().ClearFrames();
        static char out[36863];
        out[0] = 'x';
        out[1] = '\0';
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)(c.index, c.selector, out), c.result);
        const std::string index = std::to_string(std::atoi(c.index));
        EXPECT_EQ(Requests(), c.answered
                                  ? std::vector<std::string>{"1A " + index + "|" + c.selector + "|"}
                                  : std::vector<std::string>{});
        if (c.answered) {
            EXPECT_GT(std::strlen(out), 0u);
            EXPECT_NE(out[std::strlen(out) - 1], '|');
        }
    }
}

// The configuration workers' wire bytes: numbers as the printer takes them, switches 0 and 1 as
// empty texts.
TEST_F(DkrEcfUsbTest, ConfigurationWireBytes) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)("7", "T", "5"), 0);  // the first free
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_HabilitarFIN)("0", "1", "2", "3", "0", "0"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape)("12.345.678/0001-90",
                                                                        "Maria", "Rua A"),
              0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Abrir_Gaveta)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Impressora_Cortar_Papel)(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)("31", "T", "5"), 1) << "unsent";
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"51 7|T|0005|", "52 ||2|3|||",
                                        "95 12345678000190|Maria|Rua A|", "06 ", "0B "}));
}

// A printer with a third non-fiscal totaliser and the NFC-e texts of its last document (in its
// code page: "AÇÃO" is 41 80 C7 4F).
class DkrEcfKeptTextsTest : public DkrEcfUsbSession {
protected:
    std::map<std::string, std::string> PrinterState() const override {
        return {{"nonfiscal_table", "Sangria,Suprimento,Recebimento"},
                {"nfce_xml_57", "<NFe><xProd>A\x80\xC7O</xProd></NFe>"},
                {"nfce_xml_55", "<protNFe><cStat>100</cStat></protNFe>"}};
    }
};

// The two NFC-e texts, each in its file, in the host's code page.
TEST_F(DkrEcfKeptTextsTest, NfceTextsGoToTheirFiles) {
    const std::string first = Path("nfce_57.xml"), second = Path("nfce_55.xml");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_XML_NFCE)(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"1A 99|57|", "1A 99|55|"}));
    EXPECT_EQ(ReadFile(first), "<NFe><xProd>A\xC7\xC3O</xProd></NFe>");
    EXPECT_EQ(ReadFile(second), "<protNFe><cStat>100</cStat></protNFe>");
}

// A receipt on the third totaliser: its item answers its number in its three-character slot, the
// payment (04) pays it and it closes; then the printer's non-fiscal table holds the day's
// totalisers, the change fund's and the receipt's, in rows of 36 characters filled to 30.
TEST_F(DkrEcfKeptTextsTest, AReceiptIsPaidAndTheTableHoldsItsTotaliser) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("500", 2), 0);
    static char a[0x9000], b[0x9000], c[0x9000], d[0x9000], e[0x9000], f[0x9000], g[0x9000];
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante)("", "", "", a, b, c, d), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)("3", "1500", a, b), 0);
    EXPECT_STREQ(a, "001") << "the item's number";
    EXPECT_STREQ(b, "1500") << "the amount due";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante)("0", "", a, b, c, d, e, f, g),
              1)
        << "not paid";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Pagamento)("1", "2000", "1", "", "1", a), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante)("0", "", a, b, c, d, e, f, g),
              0);
    EXPECT_EQ(State("last_document").substr(0, 2), "24") << "a receipt closed";

    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Tabela_NaoFiscais)(a), 0);
    const std::string table(a);
    ASSERT_EQ(table.size(), 30u * 36u);
    EXPECT_EQ(table.substr(0, 36), "01000000000000000000Sangria        S");
    EXPECT_EQ(table.substr(36, 36), "02000100000000000500Suprimento     E");
    EXPECT_EQ(table.substr(72, 36), "03000100000000001500Recebimento    E");
    for (size_t row = 3; row < 30; ++row)
        EXPECT_EQ(table.substr(row * 36, 36), "  000000000000000000                ") << row;
}

// A printer of 48 columns that lets discounts fall on ISS items.
class DkrEcfSettingsTest : public DkrEcfUsbSession {
protected:
    std::map<std::string, std::string> PrinterState() const override {
        return {{"chars_per_line", "48"}, {"iss_discount", "S"}};
    }
};

// The settings the ordinary names read on a printer of the second command set come from its data
// queries, in the forms the native printer's answers give.
TEST_F(DkrEcfSettingsTest, EverydaySettingQueriesAnswerThroughTheDataQueries) {
    struct Case {
        const char* name;
        int (*call)(char*);
        const char* request;
        const char* expected;
    };
    const Case cases[] = {
        {"TAVRO_Obter_Caracteres_Linha", LOAD_EXPORT(TAVRO_Obter_Caracteres_Linha), "1A 99|05|",
         "048"},
        {"TAVRO_Obter_Desconto_Iss", LOAD_EXPORT(TAVRO_Obter_Desconto_Iss), "1A 99|16|", "S"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        char out[64] = "x";
        ASSERT_EQ(c.call(out), 0) << Status();
        EXPECT_STREQ(out, c.expected);
        EXPECT_EQ(Requests(), std::vector<std::string>{c.request});
    }
}

// The drawer and the paper cut by their everyday names reach a printer of the second command set
// as its own commands.
TEST_F(DkrEcfUsbTest, EverydayDrawerAndCutNamesSendTheSecondSetsCommands) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Abrir_Gaveta)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Impressora_Cortar_Papel)(), 0);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"06 ", "0B "}));
}

}  // namespace
}  // namespace e2e
