// The second command set's configuration workers by their exported names on the emulator's USB
// printer: the bytes each one sends, what a later data query reads of it, the refusals that send
// nothing, the intervention mode and the reduction Z.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

class DkrEcfConfigurationTest : public DkrEcfUsbSession {
protected:
    std::string Data(const char* index, const char* selector) {
        static char out[36863];
        out[0] = '\0';
        EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)(index, selector, out), 0);
        return out;
    }
    // The return code the status query reports, and its message.
    std::string Code() {
        char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
        return std::string(code) + " " + message;
    }
    int OpenCoupon() {
        char out[4][64] = {};
        return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom)("", "", "", out[0], out[1], out[2],
                                                             out[3]);
    }
};

struct Worker {
    const char* name;
    std::function<int()> call;
    const char* request;  // command byte in hex, then the parameter bytes
};

// Every worker once, in one session: numbers as the printer takes them ("0005"), the financial
// switches 0 and 1 as empty texts, the consumer id as its digits. Then the queries read back what
// was set.
TEST_F(DkrEcfConfigurationTest, EveryWorkerSendsItsBytesAndTheQueriesReadThemBack) {
    const Worker workers[] = {
        {"Mensagem_Aplicacao",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Mensagem_Aplicacao)("Volte sempre"); },
         "18 Volte sempre|"},
        {"Horario_Verao", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Horario_Verao)("1"); },
         "50 1|"},
        {"Aliquota", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)("7", "T", "5"); },
         "51 7|T|0005|"},
        {"HabilitarFIN",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_HabilitarFIN)("0", "1", "2", "3", "0", "0");
         },
         "52 ||2|3|||"},
        {"DesabilitarFIN",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_DesabilitarFIN)("2", "0", "1", "0", "0", "3");
         },
         "53 2|||||3|"},
        {"Forma_Pagamento",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Forma_Pagamento)("0", "Pix", "0"); },
         "54 0|Pix|0|"},
        {"Totalizador_NaoFiscal",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Totalizador_NaoFiscal)("0", "Troco", "S"); },
         "55 0|Troco|S|"},
        {"Relatorio_Gerencial",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Relatorio_Gerencial)("0", "Conferencia"); },
         "56 0|Conferencia|"},
        {"Chave_Publica_Fisco",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Chave_Publica_Fisco)("AB01", "CD02"); },
         "59 AB01|CD02|"},
        {"Endereco_Transmissao_Eletronica",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Endereco_Transmissao_Eletronica)(
                 "fisco.example");
         },
         "5A fisco.example|"},
        {"Loja", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Loja)("0012"); }, "5B 0012|"},
        {"Numero_ECF", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Numero_ECF)("007"); },
         "5C 007|"},
        {"Informacoes_Usuario",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Informacoes_Usuario)("Loja", "Centro", "x");
         },
         "5D Loja|Centro|x|"},
        {"Quantidade_Documentos_Autorizados",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados)("40"); },
         "5E 40|"},
        {"CNPJ_IE_IM",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_CNPJ_IE_IM)("11222333000181", "111", "222",
                                                                 "SP", "abc", "5", "x");
         },
         "5F 11222333000181|111|222|SP|abc|5|x|"},
        {"Simbolo_Moeda", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Simbolo_Moeda)("US$"); },
         "62 US$|"},
        {"Relogio",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Relogio)("01022026", "101112", "0"); },
         "65 01022026|101112|0|"},
        {"Dados_Consumidor_Rodape",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Dados_Consumidor_Rodape)("12.345.678/0001-90",
                                                                              "Maria", "Rua A");
         },
         "95 12345678000190|Maria|Rua A|"},
        {"Operador", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Operador)("Joana"); },
         "9A Joana|"},
        {"Codificacao_GT",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Codificacao_GT)("ABCDEFGHIJ"); },
         "9B ABCDEFGHIJ|"},
        {"Entrar_MIL",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Entrar_MIL)("01022026", "101500", "1", "bobina"); },
         "46 01022026|101500|1|bobina|"},
        {"Sair_MIT",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Sair_MIT)("123456", "1", "01022026", "tecnico", "001",
                                                        "laudo");
         },
         "47 123456|1|01022026|tecnico|001|laudo|"},
        {"Entrar_MIL again",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Entrar_MIL)("01022026", "102000", "0", ""); },
         "46 01022026|102000|0||"},
        {"Sair_MIL", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Sair_MIL)(); }, "47 "},
    };
    for (const Worker& w : workers) {
        SCOPED_TRACE(w.name);
        emulator().ClearFrames();
        EXPECT_EQ(w.call(), 0);
        EXPECT_EQ(Requests(), std::vector<std::string>{w.request});
    }

    const struct {
        const char* index;
        const char* selector;
        std::string answer;
    } readBack[] = {
        {"5", "0",
         "1|T|18.00|0|2|T|12.00|0|3|T|07.00|0|4|T|25.00|0|1|S|05.00|0|2|S|02.00|0|5|T|00.05|0"},
        {"14", "0", "1|Dinheiro|0|2|Cheque|0|3|Cartao Credito|1|4|Cartao Debito|1|5|Pix|0"},
        {"13", "0", "1|Relatorio Geral|2|Conferencia"},
        {"15", "05", "007"},
        {"15", "08", "11222333000181"},
        {"15", "09", "111"},
        {"15", "10", "222"},
        {"15", "11", "US$"},
        {"99", "17", "Joana"},
    };
    for (const auto& r : readBack)
        EXPECT_EQ(Data(r.index, r.selector), r.answer) << r.index << "/" << r.selector;
    const std::string clock = Data("9", "0");
    EXPECT_EQ(clock.substr(0, 12), "010220261011") << "the clock as 65 set it";
    EXPECT_EQ(clock.substr(14), "N") << "65 with flag 0 ends daylight saving";
    const auto state = emulator().ReadState();
    EXPECT_EQ(state.at("financial_disabled"), "2,,,,,3");
    EXPECT_EQ(state.at("technical_mode"), "0");
}

// The everyday query names read on this printer what the second set's workers set.
TEST_F(DkrEcfConfigurationTest, EverydayQueryNamesReadWhatTheWorkersSet) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Simbolo_Moeda)("US$"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Operador)("Joana"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_CNPJ_IE_IM)("11222333000181", "111", "222", "SP",
                                                           "abc", "5", "x"),
              0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Horario_Verao)("1"), 0);
    char text[512] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Simbolo_Moeda)(text), 0);
    EXPECT_STREQ(text, " US$") << "right-aligned in 4, as on the native set";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Operador)(text), 0);
    EXPECT_STREQ(text, "Joana");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Dados_Usuario)(text), 0);
    EXPECT_EQ(std::string(text), "    11222333000181            111            222")
        << "CNPJ, IE and IM right-aligned in 18, 15 and 15";
    int daylight = 0;
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Horario_Verao)(&daylight), 0);
    EXPECT_EQ(daylight, 1);
}

// The everyday names that add to a table try the positions from 1 until the printer takes one:
// it refuses those already in use, so the entry lands in the first free position.
TEST_F(DkrEcfConfigurationTest, EverydayTableAdditionsTakeTheFirstFreePosition) {
    const auto only = [](const std::vector<std::string>& requests, const std::string& code) {
        std::vector<std::string> out;
        for (const std::string& r : requests)
            if (r.compare(0, code.size(), code) == 0) out.push_back(r);
        return out;
    };
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Aliquota)("1500", 0), 0);
    EXPECT_EQ(
        only(Requests(), "51 "),
        (std::vector<std::string>{"51 1|T|1500|", "51 2|T|1500|", "51 3|T|1500|", "51 4|T|1500|",
                                  "51 5|T|1500|", "51 6|T|1500|", "51 7|T|1500|"}))
        << "six rates in the printer's table";
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Relatorio_Gerencial)("Conferencia"), 0);
    EXPECT_EQ(only(Requests(), "56 "),
              (std::vector<std::string>{"56 1|Conferencia|", "56 2|Conferencia|"}));
    EXPECT_EQ(
        Data("5", "0"),
        "1|T|18.00|0|2|T|12.00|0|3|T|07.00|0|4|T|25.00|0|1|S|05.00|0|2|S|02.00|0|5|T|15.00|0");
    EXPECT_EQ(Data("13", "0"), "1|Relatorio Geral|2|Conferencia");
}

// Out of range numbers and codes over their widths are refused without sending; a printed text
// over its width is cut.
TEST_F(DkrEcfConfigurationTest, OutOfRangeArgumentsSendNothing) {
    const Worker unsent[] = {
        {"position 31", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)("31", "T", "5"); },
         ""},
        {"rate 10000",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Aliquota)("7", "T", "10000"); }, ""},
        {"switch 4",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_HabilitarFIN)("0", "0", "4", "0", "0", "0");
         },
         ""},
        {"payment 21",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Forma_Pagamento)("21", "Pix", "0"); }, ""},
        {"linked 2",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Forma_Pagamento)("0", "Pix", "2"); }, ""},
        {"daylight 2", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Horario_Verao)("2"); }, ""},
        {"store of 5", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Loja)("12345"); }, ""},
    };
    for (const Worker& w : unsent) {
        SCOPED_TRACE(w.name);
        emulator().ClearFrames();
        EXPECT_EQ(w.call(), 1);
        EXPECT_TRUE(Requests().empty());
    }
    emulator().ClearFrames();
    const std::string longText(90, 'm');
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Mensagem_Aplicacao)(longText.c_str()), 0);
    EXPECT_EQ(Requests(), std::vector<std::string>{"18 " + std::string(84, 'm') + "|"});
}

// In the intervention mode the printer refuses a coupon; the caller sees 1 and the printer's
// reason; leaving the mode lets the coupon open.
TEST_F(DkrEcfConfigurationTest, InterventionModeRefusesACouponUntilLeft) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Entrar_MIL)("01022026", "101500", "1", "bobina"), 0);
    EXPECT_EQ(OpenCoupon(), 1);
    EXPECT_EQ(Code(), "0101 Comando invalido para o estado atual");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Entrar_MIL)("01022026", "101500", "1", "bobina"), 1)
        << "already in it";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Sair_MIL)(), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Sair_MIL)(), 1) << "no longer in it";
    EXPECT_EQ(OpenCoupon(), 0);
}

// The reduction Z by its second-set name closes the day: the answer is the new CRZ, the counters
// say so, and a second reduction the same day is refused with the printer's reason.
TEST_F(DkrEcfConfigurationTest, ReductionZClosesTheDay) {
    const long crz = std::strtol(Data("99", "08").substr(7).c_str(), nullptr, 10);
    ASSERT_EQ(OpenCoupon(), 0);
    char out[64] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_RZ)("", "", "0", out), 1)
        << "not with a coupon open";
    EXPECT_EQ(Code(), "0101 Comando invalido para o estado atual");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)(), 0);

    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_RZ)("", "", "0", out), 0);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04ld", crz + 1);
    EXPECT_STREQ(out, expected);
    EXPECT_EQ(std::strtol(Data("99", "08").substr(7).c_str(), nullptr, 10), crz + 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_RZEX)("", "", "0"), 1);
    EXPECT_EQ(Code().substr(0, 4), "0801");
    // No document opens on the reduction's date, until the printer's clock reaches the next one.
    EXPECT_EQ(OpenCoupon(), 1);
    EXPECT_EQ(Code(), "0801 Comando invalido com jornada fiscal fechada");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX)("", "", ""), 1);
    EXPECT_EQ(Code().substr(0, 4), "0801");
    MoveToTheNextDate();
    EXPECT_EQ(OpenCoupon(), 0);
}

// The reduction Z by its everyday name on this printer: the second set's 15 with the caller's
// (empty) date and time, then the reduction data for the new CRZ.
TEST_F(DkrEcfConfigurationTest, EverydayReductionZNameEndsInTheSecondSetsCommand) {
    const long crz = std::strtol(Data("99", "08").substr(7).c_str(), nullptr, 10);
    emulator().ClearFrames();
    char out[64] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 0, out), 0);
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04ld", crz + 1);
    EXPECT_STREQ(out, expected);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"15 ||0|", "1A 1|05|"}));
    EXPECT_EQ(std::strtol(Data("99", "08").substr(7).c_str(), nullptr, 10), crz + 1);
}

}  // namespace
}  // namespace e2e
