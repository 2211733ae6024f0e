// The canonical queries on the second command set end to end: the library loaded by name sells
// the same coupon on the emulator's DKR/ECF printer (USB) and on its native printer (COM1), and
// every query answers the same text on both, read from the second set's data queries on the one
// and from the native commands on the other.

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "e2e/printer_session.h"

namespace e2e {
namespace {

class SameDayQueries : public PrinterSession {
protected:
    // Settings both printers keep alike.
    static std::map<std::string, std::string> Settings() {
        return {{"command_log", "0A01 0A02 0A06"}, {"paper_cut", "N"}};
    }
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o = PrinterSession::EmulatorSetup();
        o.state = Settings();
        return o;
    }

    // The settings, the command log and the basic software the fiscal memory keeps answer the
    // same on both printers.
    void CheckSettings() {
        int cut = -1;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Corte_Papel)(&cut), 0);
        EXPECT_EQ(cut, 0);
        char log[512] = {}, length[8] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Log_Comandos)(log, length), 0);
        EXPECT_STREQ(log, "0A01 0A02 0A06");
        EXPECT_STREQ(length, "014");
        char version[16] = {}, date[16] = {}, time[16] = {};
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Versao_SWBasicoEX)(version, date, time), 0);
        EXPECT_STREQ(version, "01.00.00");
        EXPECT_STREQ(date, "01012026");
        EXPECT_STREQ(time, "120000");
        EXPECT_EQ(LastReturnCode(), "0000");
    }

    // One query's output, or "refused" when it returned non-zero.
    std::string Out(const std::function<int(char*)>& call) {
        static char out[8192];
        std::fill(std::begin(out), std::end(out), '\0');
        return call(out) == 0 ? std::string(out) : std::string("refused");
    }

    // The coupon both printers sell: an ICMS item at rate a and a substitution item, the second
    // cancelled; the outputs of the open-coupon queries while it is open and of the day's after
    // it is paid and closed.
    std::map<std::string, std::string> SellAndAsk() {
        std::map<std::string, std::string> o;
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        EXPECT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7", "Pao", "2000", 3, "UN", "250", 2, "Ta", 1),
            0);
        EXPECT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("8", "Leite", "1000", 3, "UN", "300", 2, "F", 1),
            0);
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Ultimo_Item)(), 0);
        o["ticket status"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Estado_Cupom)(b); });
        o["item 1"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Informacao_Item)("1", b); });
        o["item 2"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Informacao_Item)("2", b); });
        o["coupon values"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Valores_Cupom)(b); });
        static char icms[32], issqn[32];
        o["coupon tax table"] = Out([&](char* b) {
            return LOAD_EXPORT(TAVRO_Obter_Tabela_Aliquotas_Cupom)(b, icms, issqn);
        });
        o["coupon icms sum"] = icms;
        o["coupon issqn sum"] = issqn;
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "600", 2, "", ""), 0);
        EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);

        o["last document"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Informacao_Ultimo_Documento)(b); });
        o["ticket status after"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Estado_Cupom)(b); });
        o["grand total"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_GT)(b); });
        o["gross"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Bruto)(b); });
        o["voids"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Cancelado)(b); });
        o["discounts"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Descontos)(b); });
        o["increases"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Acrescimos)(b); });
        o["vat totals"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Aliquotas)(b); });
        o["icms net"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Venda_Liquida_ICMS)(b); });
        o["issqn net"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Venda_Liquida_ISSQN)(b); });
        o["icms total"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_ICMS)(b); });
        o["issqn total"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_ISSQN)(b); });
        static char secondGross[64];
        o["gross sale"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Venda_Bruta)(b, secondGross); });
        o["gross sale second"] = secondGross;
        o["change"] = Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Troco)(b); });
        // A change fund after the sale: the non-fiscal table shows it on its own totaliser.
        EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5", 0), 0);
        o["non-fiscal table"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Tabela_NaoFiscais)(b); });
        o["journal opening"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Data_Hora_Jornada)(b); });

        // The day the next reduction closes, then that reduction by its CRZ.
        char crz[8];
        std::snprintf(crz, sizeof crz, "%04d", Crz() + 1);
        o["journal totals open"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', crz, b); });
        char counter[16] = {};
        EXPECT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_ReducaoZ)("", "", 's', counter), 0);
        o["journal totals T"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', crz, b); });
        o["journal totals S"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('S', crz, b); });
        o["last reduction"] =
            Out([&](char* b) { return LOAD_EXPORT(TAVRO_Obter_Dados_Ultima_RZ)(b); });
        return o;
    }

    // The same answers whichever set the printer speaks; the COO-bound ones by the counters.
    void CheckSameDay() {
        const int coo = Coo() + 1;
        coupon_ = SellAndAsk();
        const std::map<std::string, std::string>& o = coupon_;
        char cooText[8];
        std::snprintf(cooText, sizeof cooText, "%06d", coo);
        const std::string z13 = "0000000000000", z17 = "00000000000000000";
        EXPECT_EQ(o.at("ticket status"), std::string("01") + cooText +
                                             "0000000000500"
                                             "0000000000000"
                                             "0001"
                                             "0001"
                                             "0000"
                                             "00"
                                             "00"
                                             "00"
                                             "00"
                                             "01");
        // The code as each printer keeps it: the second set's coupon sends it in three digits.
        EXPECT_EQ(std::atoi(o.at("item 1").substr(0, 14).c_str()), 7);
        EXPECT_EQ(o.at("item 1").substr(14),
                  "00002000"
                  " UN"
                  "000000000250"
                  "Ta"
                  "000000000500"
                  "000000000000"
                  "000000000000");
        EXPECT_EQ(std::atoi(o.at("item 2").substr(0, 14).c_str()), 8);
        EXPECT_EQ(o.at("item 2").substr(14),
                  "00001000"
                  " UN"
                  "000000000300"
                  " F"
                  "000000000300"
                  "000000000000"
                  "000000000000");
        const std::string& values = o.at("coupon values");
        ASSERT_EQ(values.size(), 18u + 14u + 19u * 13u) << values;
        EXPECT_EQ(values.substr(18, 14), "00000000000800") << "the coupon's gross";
        EXPECT_EQ(values.substr(32, 13), "0000000000300") << "the cancelled item";
        EXPECT_EQ(o.at("last document").substr(0, 2), "01");
        EXPECT_EQ(o.at("last document").substr(16), "00000000000500") << "the coupon's total";
        EXPECT_EQ(o.at("last document").substr(2, 8), o.at("journal opening").substr(0, 8))
            << "issued on the day's date";
        EXPECT_EQ(o.at("ticket status after"), "00");
        EXPECT_EQ(o.at("gross"), "00000000000000800");
        EXPECT_EQ(o.at("voids"), "00000000000000300" + z17 + z17);
        EXPECT_EQ(o.at("discounts"), z17 + z17 + z17);
        EXPECT_EQ(o.at("increases"), z17 + z17 + z17);
        EXPECT_EQ(o.at("vat totals"), "00000000000000500" + z17 + "00000000000000000");
        EXPECT_EQ(o.at("icms net"), "0000000000500");
        EXPECT_EQ(o.at("issqn net"), z13);
        EXPECT_EQ(o.at("icms total"), "0000000000500");
        EXPECT_EQ(o.at("issqn total"), z13);
        // The daily gross sale's first two fields: the day's gross and the grand total.
        EXPECT_EQ(o.at("gross sale"), "800");
        EXPECT_EQ(o.at("gross sale second"), "800");
        // The native answer is the printer's field as it comes; the same amount.
        EXPECT_EQ(std::atol(o.at("change").c_str()), 100);
        EXPECT_EQ(o.at("grand total"), "000000000000000800");
        EXPECT_EQ(o.at("journal opening").size(), 14u);
        // The printer's rates in its order, the ICMS item's total on its rate; not padded.
        EXPECT_EQ(o.at("coupon tax table"),
                  "Ta180000000000000000500"
                  "Tb1200" +
                      z17 + "Tc0700" + z17 + "Td2500" + z17 + "Sa0500" + z17 + "Sb0200" + z17 +
                      "F     " + z17 + "I     " + z17 + "N     " + z17 + "FS    " + z17 + "IS    " +
                      z17 + "NS    " + z17);
        std::string nonFiscal =
            "01Sangria        00000000000000000"
            "02Suprimento     00000000005000001";
        for (int n = 3; n <= 20; ++n) {
            char row[40];
            std::snprintf(row, sizeof row, "%02d               00000000000000000", n);
            nonFiscal += row;
        }
        EXPECT_EQ(o.at("non-fiscal table"), nonFiscal);
        // The day's journal totals before and after its reduction: CRZ, COO (the reduction is a
        // document), CRO, gross; the untaxed sums; the cancelled item among the ICMS voids; the
        // ICMS and ISSQN sums; the moment; the grand total; the rates of the kind asked.
        const auto journal = [&](const char* coo, const std::string& pairs) {
            return "0001" + std::string(coo) +
                   "000000"
                   "00000000000800" +
                   z13 + z13 + z13 + z13 + z13 + z13 + "0000000000300" + z13 + z13 + z13 + z13 +
                   z13 + z13 + z13 + z13 + "0000000000500" + z13 + z13 + "moment" +
                   "00000000000000800" + pairs;
        };
        const std::string icmsPairs =
            "1800"
            "0000000000500"
            "1200" +
            z13 + "0700" + z13 + "2500" + z13;
        const std::string issqnPairs = "0500" + z13 + "0200" + z13;
        const auto withoutMoment = [](const std::string& t) {
            return t.size() < 278 ? t : t.substr(0, 264) + "moment" + t.substr(278);
        };
        EXPECT_EQ(withoutMoment(o.at("journal totals open")), journal("000002", icmsPairs));
        EXPECT_EQ(withoutMoment(o.at("journal totals T")), journal("000003", icmsPairs));
        EXPECT_EQ(withoutMoment(o.at("journal totals S")), journal("000003", issqnPairs));
        // The last reduction in the file's layout: the same counters, grand total, cancellations
        // and tax rows (codes, then totals) on both; its rate count and movement date.
        const std::string& last = o.at("last reduction");
        ASSERT_EQ(last.size(), 1167u) << last;
        EXPECT_EQ(last.substr(0, 8), o.at("journal opening").substr(0, 8));
        EXPECT_EQ(last.substr(14, 817 - 14),
                  "00000100000300000100000000000100000000000000000000000100000000000000000000000000"
                  "00000008000000000000000030000000000000000000000000000000000000000000000000000000"
                  "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000T1800T1200T0700T2500S0500S0200F    I    N    FS   IS   NS                    "
                  "                                                 0000000000000050000000000000000"
                  "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
                  "000000000000000000000000000000000000000000000000000000000                       "
                  "   ");
        // The non-fiscal rows: the withdrawal's totaliser, then the change fund's.
        EXPECT_EQ(last.substr(817, 34),
                  "0000000000000"
                  "0000"
                  "0000000000500"
                  "0001");
        EXPECT_EQ(last.substr(851, 1157 - 851), std::string(18 * 17, '0'));
        EXPECT_EQ(last.substr(1157), "06" + last.substr(0, 8));
    }

    std::map<std::string, std::string> coupon_;
};

class NativeSameDay : public SameDayQueries {};

class DkrEcfSameDay : public SameDayQueries {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.comPort = 0;
        o.usbProtocol = "dkr";
        o.state = Settings();
        return o;
    }
    int PortNumber() const override { return 0; }
};

TEST_F(NativeSameDay, SettingsAnswerAsKept) { CheckSettings(); }

TEST_F(DkrEcfSameDay, SettingsAnswerAsTheNativePrinter) {
    emulator().ClearFrames();
    CheckSettings();
    for (const LoggedFrame& f : emulator().Received("USB")) EXPECT_NE(f.kind, "native");
}

TEST_F(NativeSameDay, QueriesAnswerTheDay) {
    CheckSameDay();
    // The coupon's tax: 18 % of 5.00.
    EXPECT_EQ(coupon_.at("coupon icms sum"), "00000000000000090");
}

TEST_F(DkrEcfSameDay, QueriesAnswerTheDayAsTheNativePrinter) {
    CheckSameDay();
    // This set sums the taxed totals themselves.
    EXPECT_EQ(coupon_.at("coupon icms sum"), "00000000000000500");
    EXPECT_EQ(coupon_.at("coupon issqn sum"), "00000000000000000");
    // Every answer came by the data query: no native frame on the line.
    for (const LoggedFrame& f : emulator().Received("USB")) EXPECT_NE(f.kind, "native");
}

// The grand-total code has no query on this set: refused unsent, and the status query says so
// until a command runs.
TEST_F(DkrEcfSameDay, GrandTotalCodeStaysRefused) {
    emulator().ClearFrames();
    char code[32] = "kept";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Codigo_GT)(code), 1);
    EXPECT_STREQ(code, "kept");
    EXPECT_TRUE(emulator().Received("USB").empty());
    EXPECT_EQ(LastReturnCode(), "0202");
    char info[64] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Informacao_Ultimo_Documento)(info), 0);
    EXPECT_EQ(LastReturnCode(), "0000") << "a query that ran ends it";
}

}  // namespace
}  // namespace e2e
