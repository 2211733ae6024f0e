// The fiscal coupon end to end: the shared library, loaded by name, sells through its exported
// functions to the emulator on a pseudo-terminal.

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/printer_session.h"

namespace e2e {
namespace {

class CouponSale : public PrinterSession {
protected:
    int Sell(const char* code, const char* description, const char* quantity, const char* price,
             const char* tax) {
        return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(code, description, quantity, 3, "un", price, 2,
                                                     tax, 1);
    }

    // The parameters of each request with the command code as the printer received them (the
    // extension word left out, escapes undone).
    std::vector<std::vector<std::string>> ParamsOf(const std::string& code) {
        std::vector<std::vector<std::string>> out;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native" || NativeCommandOf(f.bytes) != code) continue;
            out.push_back(NativeParamsOf(f.bytes));
        }
        return out;
    }

    std::string data_;
    void* handle_ = nullptr;
};

TEST_F(CouponSale, WholeCouponAdvancesTheCooAndAnswersInFixedFormats) {
    const std::string before = Counters();
    ASSERT_EQ(before.size(), 84u) << before;  // fourteen "%06d" counters
    const int coo = Coo();
    const std::string status = Status();
    ASSERT_EQ(status.size(), 20u) << status;  // five "%04x" words

    // Opened with the consumer's data at its start (mode 1: 0A20 before 0A01). Each text is cut
    // to its field (20, 30, 40 and 39 characters) and loses the blanks that end it.
    emulator().ClearFrames();
    const std::string id = "12345678909" + std::string(12, ' ');
    const std::string name = "Maria da Silva" + std::string(20, ' ') + "X";
    const std::string street = "Rua das Flores, 10, apartamento 101, bloco B";
    const std::string district = "Centro   ";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)(id.c_str(), name.c_str(), street.c_str(),
                                                    district.c_str(), 1),
              0);
    EXPECT_EQ(ParamsOf("0A20"),
              (std::vector<std::vector<std::string>>{
                  {"12345678909", "Maria da Silva", street.substr(0, 40), "Centro"}}));
    EXPECT_EQ(ParamsOf("0A01").size(), 1u);

    // Quantities and prices go in the printer's decimal places (3 and 2) without leading zeros;
    // the rate 18.00 % stands in the printer's tax table as "Ta".
    emulator().ClearFrames();
    auto sell = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item);
    EXPECT_EQ(sell("7891000100103", "Arroz 5 kg", "2", 0, "un", "2350", 2, "1800", 1), 0);
    EXPECT_EQ(sell("7891000053508", "Oleo de soja", "1000", 3, "un", "0799", 2, "F", 1), 0);
    EXPECT_EQ(sell("7891000315507", "Feijao 1 kg", "10", 1, "un", "85", 1, "I", 1), 0);
    EXPECT_EQ(sell("7891910000197", "Acucar 1 kg", "3000", 3, "un", "449", 2, "N", 1), 0);
    EXPECT_EQ(ParamsOf("0A02"), (std::vector<std::vector<std::string>>{
                                    {"7891000100103", "Arroz 5 kg", "2000", "un", "2350", "Ta"},
                                    {"7891000053508", "Oleo de soja", "1000", "un", "799", "F"},
                                    {"7891000315507", "Feijao 1 kg", "1000", "un", "850", "I"},
                                    {"7891910000197", "Acucar 1 kg", "3000", "un", "449", "N"},
                                }));

    // A discount on the last item, a surcharge on item 2, item 3 cancelled.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("100", 2, 1, 0), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("002", "50", 2, 0, 0), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("003"), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Subtotal)("200", 2, 1, 0), 0);

    char subtotal[32] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Obter_SubTotal)(subtotal), 0);
    const long due = std::atol(subtotal);
    EXPECT_GT(due, 0) << subtotal;

    char ticket[64] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Cupom)(ticket), 0);
    EXPECT_EQ(std::string(ticket).substr(0, 2), "01") << ticket;  // a coupon is open

    // Two payments, the second beyond what is left: change.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("02", "1000", 2, "", ""), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "10000", 2, "", ""), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Imprimir_Mensagem)("Obrigado pela preferencia", "", "", "",
                                                          "", "", "", ""),
              0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);

    EXPECT_EQ(Coo(), coo + 1);
    const std::string after = Counters();
    EXPECT_EQ(after.size(), 84u);
    char last[64] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Informacao_Ultimo_Documento)(last), 0);
    EXPECT_EQ(std::string(last).size(), 30u) << last;
    EXPECT_EQ(std::string(last).substr(0, 2), "01") << last;  // a closed coupon
}

TEST_F(CouponSale, CouponCancelledWhileOpenAndAfterClosing) {
    const int coo = Coo();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(Sell("1", "Pao", "1000", "100", "F"), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
    EXPECT_EQ(Coo(), coo + 1);  // cancelled under its own COO

    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(Sell("1", "Pao", "1000", "100", "F"), 0);
    char subtotal[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_CupomEx)(subtotal), 0);  // quick close, cash
    EXPECT_EQ(Coo(), coo + 2);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);  // the last coupon, closed
    EXPECT_EQ(Coo(), coo + 3);                                 // a document of its own
    char last[64] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Informacao_Ultimo_Documento)(last), 0);
    EXPECT_EQ(std::string(last).substr(0, 2), "02") << last;
}

// Each refusal of the printer reaches the caller: 1, the printer's return code in the
// last-error record, and its Portuguese text.
TEST_F(CouponSale, PrinterRefusalsReachTheCaller) {
    struct Case {
        const char* name;
        bool openFirst;
        const char* code;  // the printer's return code, "%04x"
    };
    const Case cases[] = {
        {"item without a coupon", false, "0101"},
        {"unknown rate letter", true, "090f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openFirst) ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        const char* tax = c.openFirst ? "Tz" : "F";
        EXPECT_EQ(Sell("1", "Pao", "1000", "100", tax), 1);
        EXPECT_EQ(LastReturnCode(), c.code);
        char message[256] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Mensagem_Erro)(c.code, message), 0);
        EXPECT_GT(std::string(message).size(), 5u);
        if (c.openFirst) EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
    }
    // A second opening while one is open.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 1);
    EXPECT_EQ(LastReturnCode(), "0101");
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
}

// Arguments in the wrong form give their parameter-error word (the first word of the status
// answer) and no coupon command reaches the printer.
TEST_F(CouponSale, ArgumentErrorsGiveTheirWordsBeforeAnyTraffic) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    auto sell = LOAD_EXPORT(TAVRO_Fiscal_Vender_Item);
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* word;
    };
    const Case cases[] = {
        {"code missing", [&] { return sell(nullptr, "Pao", "1000", 3, "un", "100", 2, "F", 1); },
         "0101"},
        {"description missing",
         [&] { return sell("1", nullptr, "1000", 3, "un", "100", 2, "F", 1); }, "0102"},
        {"quantity not a number",
         [&] { return sell("1", "Pao", "1,5", 3, "un", "100", 2, "F", 1); }, "0903"},
        {"price negative", [&] { return sell("1", "Pao", "1000", 3, "un", "-100", 2, "F", 1); },
         "0906"},
        {"tax code missing",
         [&] { return sell("1", "Pao", "1000", 3, "un", "100", 2, nullptr, 1); }, "0108"},
        {"adjustment not a number",
         [&] { return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("1.00", 2, 1, 0); },
         "0901"},
        {"item to cancel not a number",
         [&] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("12345"); }, "0901"},
    };
    emulator().ClearFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), 1);
        EXPECT_EQ(Status().substr(0, 4), c.word);
    }
    for (const LoggedFrame& f : emulator().Received("COM1")) {
        if (f.kind != "native") continue;
        const std::string code = NativeCommandOf(f.bytes);
        EXPECT_NE(code.substr(0, 2), "0A") << "a coupon command went out: " << code;
    }
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
}

}  // namespace
}  // namespace e2e
