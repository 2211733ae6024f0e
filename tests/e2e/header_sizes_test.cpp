// The buffer sizes the public header states, held against what the calls write on the emulator:
// each query fills a buffer far larger than it needs, marked beforehand, and writes no byte past
// the size its declaration's comment gives (the terminator included).

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

// The first size ("N bytes") in the comment above the declaration of `name` in the installed
// header; 0 when the header gives none.
size_t HeaderSize(const std::string& header, const std::string& name) {
    const size_t declaration = header.find("TAVRO_CALL " + name + "(");
    if (declaration == std::string::npos) return 0;
    const size_t open = header.rfind("/*", declaration);
    if (open == std::string::npos) return 0;
    // The comment is wrapped: a figure and its unit may stand on two lines.
    const std::string comment =
        std::regex_replace(header.substr(open, declaration - open), std::regex(R"(\s+)"), " ");
    std::smatch size;
    if (!std::regex_search(comment, size, std::regex(R"(\b([0-9][0-9,]*) bytes?\b)"))) return 0;
    std::string digits = size[1];
    digits.erase(std::remove(digits.begin(), digits.end(), ','), digits.end());
    return std::stoul(digits);
}

class HeaderSizes : public PrinterSession {
protected:
    void SetUp() override {
        PrinterSession::SetUp();
        std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/include/InterfaceTavro.h");
        std::stringstream text;
        text << in.rdbuf();
        header_ = text.str();
        ASSERT_FALSE(header_.empty());
    }

    // Calls a one-text query into a marked buffer; the bytes it wrote (up to the last one changed).
    size_t Written(const char* name) {
        std::vector<char> out(8192, kMark);
        EXPECT_EQ(Export<int(char*)>(name)(out.data()), 0) << name;
        size_t last = out.size();
        while (last > 0 && out[last - 1] == kMark) --last;
        return last;
    }

    void ExpectWithinHeaderSizes(const std::vector<const char*>& names) {
        for (const char* name : names) {
            const size_t stated = HeaderSize(header_, name);
            ASSERT_GT(stated, 0u) << name << " states no size in the header";
            const size_t written = Written(name);
            EXPECT_GT(written, 0u) << name;
            EXPECT_LE(written, stated) << name << " wrote " << written << " bytes";
        }
    }

    // A byte no query's text holds.
    static constexpr char kMark = 0x7F;
    std::string header_;
};

TEST_F(HeaderSizes, DayQueriesWriteNoMoreThanTheHeaderStates) {
    ExpectWithinHeaderSizes({
        "TAVRO_Obter_Tabela_Pagamentos",  "TAVRO_Obter_Tabela_NaoFiscais",
        "TAVRO_Obter_Tabela_Aliquotas",   "TAVRO_Obter_Tabela_Relatorios_Gerenciais",
        "TAVRO_Obter_Cliche_Usuario",     "TAVRO_Obter_Cliche_UsuarioEX",
        "TAVRO_Obter_Dados_Impressora",   "TAVRO_Obter_Contadores",
        "TAVRO_Obter_Dados_Jornada",      "TAVRO_Obter_Numero_ECF_Loja",
        "TAVRO_Obter_Estado_Impressora",  "TAVRO_Obter_Hora_Relogio",
        "TAVRO_Obter_Dados_Usuario",      "TAVRO_Obter_GT",
        "TAVRO_Obter_Total_Cancelado",    "TAVRO_Obter_Informacao_Ultimo_Documento",
        "TAVRO_Obter_Estado_Cupom",       "TAVRO_Obter_Versao_DLL",
        "TAVRO_Obter_Venda_Liquida_ICMS", "TAVRO_Obter_Total_ISSQN",
        "TAVRO_Obter_Total_Aliquotas",    "TAVRO_Obter_Total_Bruto",
        "TAVRO_Obter_Data_Hora_Jornada",  "TAVRO_Obter_Simbolo_Moeda",
        "TAVRO_Obter_Desconto_Iss",       "TAVRO_Obter_Casas_Decimais",
        "TAVRO_Obter_Linhas_Impressas",   "TAVRO_Obter_Estado_Memoria_Fiscal",
        "TAVRO_Obter_Caracteres_Linha",   "TAVRO_Obter_Operador",
        "TAVRO_Obter_Numero_Ultimo_Item", "TAVRO_Obter_Total_Troco",
        "TAVRO_Obter_Codigo_GT",          "TAVRO_Obter_Numero_Usuario",
        "TAVRO_Obter_Estado_Microchaves", "TAVRO_Obter_Quantidade_Registros_da_MF",
    });
}

// The last reduction's data, read back from the file the reduction Z leaves, plain and wide.
TEST_F(HeaderSizes, LastReductionWritesNoMoreThanTheHeaderStates) {
    char counter[16] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
    EXPECT_LE(std::strlen(counter) + 1, HeaderSize(header_, "TAVRO_RelatorioFiscal_ReducaoZ"));
    ExpectWithinHeaderSizes({"TAVRO_Obter_Dados_Ultima_RZ", "TAVRO_Obter_Dados_Ultima_RZEX"});
    EXPECT_EQ(Written("TAVRO_Obter_Dados_Ultima_RZ"), 1168u);
    EXPECT_EQ(Written("TAVRO_Obter_Dados_Ultima_RZEX"), 1488u);
}

TEST_F(HeaderSizes, OpenCouponQueriesWriteNoMoreThanTheHeaderStates) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Arroz", "2000", 3, "un", "1000", 2, "1800", 1),
        0);
    // The open coupon's state carries its eleven values: the longest form of its text.
    ExpectWithinHeaderSizes(
        {"TAVRO_Obter_Valores_Cupom", "TAVRO_Obter_Estado_Cupom", "TAVRO_Fiscal_Obter_SubTotal"});
    EXPECT_EQ(Written("TAVRO_Obter_Estado_Cupom"), 57u);
}

}  // namespace
}  // namespace e2e
