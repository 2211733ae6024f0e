// Every output a call is given is the call's to write: once a call returns 0 each output holds what
// the call wrote (empty where the printer's answer had nothing for it), and nothing the caller had
// in its buffers ever reaches the day log, whatever the result. Each output of every entry point
// with more than one output starts filled with a caller's secret, on the native printer and on the
// printer of the second command set; the table's rows are the export table's.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/day_log.h"
#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

constexpr char kSecret[] = "CALLER-SECRET: card 4111111111111111 ";
constexpr int kSecretNumber = 4111111;
constexpr std::size_t kBufferSize = 256 * 1024;

// The entry points whose argument list has more than one output ("→" in the export table).
std::set<std::string> EntryPointsWithOutputs() {
    std::ifstream in(std::string(TAVRO_SOURCE_DIR) + "/src/api/exports.tsv");
    std::set<std::string> names;
    std::string row;
    std::getline(in, row);  // the heading
    while (std::getline(in, row)) {
        std::istringstream fields(row);
        std::string canonical, otherNames, args;
        std::getline(fields, canonical, '\t');
        std::getline(fields, otherNames, '\t');
        std::getline(fields, args, '\t');
        std::size_t outputs = 0;
        for (std::size_t at = args.find("→"); at != std::string::npos; at = args.find("→", at + 1))
            ++outputs;
        if (outputs > 1) names.insert(canonical);
    }
    return names;
}

// One call of the table; a row without a name prepares the printer for the next ones.
struct Row {
    const char* name;
    std::function<int()> call;
};

template <class Session>
class OutputsWritten : public Session {
protected:
    template <class Fn>
    Fn* Export(const char* name) {
        return Session::template Export<Fn>(name);
    }

    // A fresh output of the current row, full of the caller's secret.
    char* T() {
        auto buffer = std::make_unique<char[]>(kBufferSize);
        for (std::size_t i = 0; i + 1 < kBufferSize; ++i)
            buffer[i] = kSecret[i % (sizeof kSecret - 1)];
        buffer[kBufferSize - 1] = '\0';
        texts_.push_back(std::move(buffer));
        return texts_.back().get();
    }
    int* N() {
        numbers_.push_back(std::make_unique<int>(kSecretNumber));
        return numbers_.back().get();
    }

    std::vector<Row> Rows() {
        const int size = static_cast<int>(kBufferSize);
        return {
            // Native names (the second-set printer answers them too).
            {"TAVRO_Obter_Tabela_Aliquotas_Cupom",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas_Cupom)(T(), T(), T()); }},
            // The reduction counter is a text the call only reads.
            {"TAVRO_Obter_Total_Jornada",
             [=, this] {
                 char crz[] = "0001";
                 return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', crz, T());
             }},
            {"TAVRO_Obter_Total_JornadaEX",
             [=, this] {
                 char crz[] = "0001";
                 return LOAD_EXPORT(TAVRO_Obter_Total_JornadaEX)('T', crz, T());
             }},
            {"TAVRO_Obter_Estado_ImpressoraEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(T(), T(), T(), T());
             }},
            {"TAVRO_Obter_Log_Comandos",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Log_Comandos)(T(), T()); }},
            {"TAVRO_Obter_Versao_SWBasico",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Versao_SWBasico)(T(), T()); }},
            {"TAVRO_Obter_Versao_SWBasicoEX",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Versao_SWBasicoEX)(T(), T(), T()); }},
            {"TAVRO_Obter_Codigo_Nacional_ECF",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Codigo_Nacional_ECF)(T(), T()); }},
            {"TAVRO_Obter_Arredonda_Trunca_Fabricacao",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Arredonda_Trunca_Fabricacao)(T(), T()); }},
            {"TAVRO_Obter_Venda_Bruta",
             [=, this] { return LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(T(), T()); }},
            {"TAVRO_Set_DS_KeyEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Set_DS_KeyEX)("00112233", T(), T(), T(), T(), T());
             }},
            {"TAVRO_Confirm_FiscalizeEX",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_Confirm_FiscalizeEX)(T(), T(), T(), T(), T(), T());
             }},
            // Printed (no buffer asked for) and into the buffer.
            {"TAVRO_RelatorioFiscal_Leitura_MF",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", "1", 0x04, T(), "", N(),
                                                                      size);
             }},
            {"TAVRO_RelatorioFiscal_Leitura_MF",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)("1", "1", 0x08, T(), "", N(),
                                                                      size);
             }},

            // The second set: a coupon, its adjustments and cancellations, and its close.
            {"TAVRO_DKR_ECF_Fiscal_Abrir_Cupom",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom)("", "", "", T(), T(), T(),
                                                                      T());
             }},
            {"TAVRO_DKR_ECF_Fiscal_Vender_Item",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item)(
                     "7", "Pao", "Ta", "UN", "2000", "3", "150", "2", "A", T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado)(
                     "8", "Leite", "Ta", "UN", "1000", "3", "500", "2", "1", "1", "1", "1", "1",
                     "1", "1", "1", "1", "1", "1", "1", "1", T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_Desconto_Acrescimo_Item",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_Item)("0", "1", "50", "1", T(),
                                                                           T());
             }},
            {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item)("0", "1", T(),
                                                                                   T());
             }},
            {"TAVRO_DKR_ECF_Cancela_Item_Parcial",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_Parcial)("1", "1000", T(), T());
             }},
            {nullptr,
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("1", "100000", "1", "", "-1");
             }},
            {"TAVRO_DKR_ECF_Fiscal_Fechar_Cupom",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_Cupom)("0", "0", "", T(), T(), T(),
                                                                       T(), T(), T(), T());
             }},
            // A receipt, a withdrawal, a management report.
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante)("", "", "", T(), T(),
                                                                               T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Vender_Item",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)("2", "2500", T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento)(
                     "1", "2", "100", "2", "", T(), T(), T(), T(), T(), T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante)(
                     "1", "fim", T(), T(), T(), T(), T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco)(
                     "2", "1000", "", T(), T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial)(
                     "1", T(), T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG)("0", T(), T(), T());
             }},
            // A card voucher after a coupon paid by card, then its cancellation.
            {nullptr,
             [=, this] {
                 int r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", "");
                 if (r == 0)
                     r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)(
                         "7", "Pao", "Ta", "UN", "1000", "3", "1000", "2", "A");
                 if (r == 0)
                     r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("3", "1000", "1", "", "1");
                 if (r == 0) r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX)("0", "0", "");
                 return r;
             }},
            {"TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD)(
                     "1", "3", "1", "1", "", "", "", T(), T(), T(), T(), T(), T(), T());
             }},
            {nullptr,
             [=, this] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"); }},
            {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD",
             [=, this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD)("1", "", "", "", T(), T(),
                                                                          T(), T(), T(), T());
             }},
            {"TAVRO_DKR_ECF_Obter_Versao_Comandos",
             [=, this] { return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Versao_Comandos)("1", T(), T()); }},
            // The port search last: it closes the port the others used.
            {"TAVRO_Serial_Abrir_PortaADEX",
             [=, this] { return LOAD_EXPORT(TAVRO_Serial_Abrir_PortaADEX)(T(), T()); }},
            {"TAVRO_Serial_Abrir_PortaAD",
             [=, this] { return LOAD_EXPORT(TAVRO_Serial_Abrir_PortaAD)(T(), T()); }},
        };
    }

    // Runs the table; the names of the rows that returned 0.
    std::set<std::string> RunAll() {
        std::set<std::string> succeeded;
        for (const Row& row : Rows()) {
            texts_.clear();
            numbers_.clear();
            const int r = row.call();
            if (row.name == nullptr || r != 0) continue;
            succeeded.insert(row.name);
            // (The outputs are made in whatever order the compiler evaluates the arguments.)
            for (const auto& text : texts_)
                EXPECT_EQ(std::string(text.get()).find("CALLER-SECRET"), std::string::npos)
                    << row.name << ": a text output left as the caller had it";
            for (const auto& number : numbers_)
                EXPECT_NE(*number, kSecretNumber)
                    << row.name << ": a number output left as the caller had it";
        }
        return succeeded;
    }

    void ExpectNothingOfTheCallerLogged() {
        const std::vector<std::string> lines = DayLogLines(this->data_);
        ASSERT_FALSE(lines.empty());
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("CALLER-SECRET"), std::string::npos) << line.substr(0, 200);
            EXPECT_EQ(line.find(std::to_string(kSecretNumber)), std::string::npos)
                << line.substr(0, 200);
        }
    }

    std::vector<std::unique_ptr<char[]>> texts_;
    std::vector<std::unique_ptr<int>> numbers_;
};

using NativeOutputsWritten = OutputsWritten<PrinterSession>;
using SecondSetOutputsWritten = OutputsWritten<DkrEcfUsbSession>;

TEST_F(NativeOutputsWritten, TheTableHoldsEveryEntryPointWithMoreThanOneOutput) {
    std::set<std::string> named;
    for (const Row& row : Rows())
        if (row.name != nullptr) named.insert(row.name);
    EXPECT_EQ(named, EntryPointsWithOutputs());
}

TEST_F(NativeOutputsWritten, NoOutputIsLeftAsTheCallerHadItAndNoneIsLogged) {
    const std::set<std::string> succeeded = RunAll();
    // The native queries answer; the second set's names refuse a native printer.
    EXPECT_TRUE(succeeded.count("TAVRO_Obter_Venda_Bruta"));
    EXPECT_TRUE(succeeded.count("TAVRO_Obter_Versao_SWBasicoEX"));
    EXPECT_FALSE(succeeded.count("TAVRO_DKR_ECF_Cancela_Item_Parcial"));
    ExpectNothingOfTheCallerLogged();
}

TEST_F(SecondSetOutputsWritten, NoOutputIsLeftAsTheCallerHadItAndNoneIsLogged) {
    const std::set<std::string> succeeded = RunAll();
    // The calls whose answers have fewer fields than outputs are among those that succeed.
    for (const char* name :
         {"TAVRO_DKR_ECF_Fiscal_Abrir_Cupom", "TAVRO_DKR_ECF_Cancela_Item_Parcial",
          "TAVRO_DKR_ECF_Fiscal_Fechar_Cupom", "TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante",
          "TAVRO_DKR_ECF_NaoFiscal_Vender_Item", "TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD"})
        EXPECT_TRUE(succeeded.count(name)) << name;
    ExpectNothingOfTheCallerLogged();
}

}  // namespace
}  // namespace e2e
