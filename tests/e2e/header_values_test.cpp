// The values the public header gives for the code arguments of the sale, held against the
// printer: each tax code and payment method the header says is taken sells or pays, each it says
// is refused fails, on the native printer and on the printer of the second command set. And what
// the header says of an argument past its field, held against what reached the printer.

#include <gtest/gtest.h>
#include <strings.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "e2e/day_log.h"
#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

struct Case {
    const char* text;
    bool taken;
};

class NativeHeaderValues : public PrinterSession {
protected:
    void OpenCouponWithItem() {
        LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    }
};

TEST_F(NativeHeaderValues, TaxCodesOfTheItemSale) {
    // The printer's table holds T1800, T1200, T0700, T2500, S0500 and S0200 (letters a to f).
    const Case cases[] = {
        {"1800", true},   {"0700", true}, {"Ta", true},     {"Sa", true},    {"F", true},
        {"FF", true},     {"F1", true},   {"I", true},      {"II", true},    {"I1", true},
        {"N", true},      {"NN", true},   {"N1", true},     {"FS", true},    {"18,00", false},
        {"T1800", false}, {"T1", false},  {"S0500", false}, {"0300", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenCouponWithItem();
        if (HasFatalFailure()) return;
        const int r =
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "100", 2, c.text, 1);
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

TEST_F(NativeHeaderValues, TheOpeningsModes) {
    // 0 opens without the consumer, 1 to 3 send the consumer first, any other mode opens nothing.
    const struct {
        int mode;
        bool opens;
    } cases[] = {{0, true}, {1, true}, {4, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
        const int r = LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("123", "Ana", "Rua A", "1", c.mode);
        EXPECT_EQ(r == 0, c.opens) << "result " << r;
        const int sold =
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "100", 2, "F", 1);
        EXPECT_EQ(sold == 0, c.opens) << "a coupon " << (c.opens ? "not " : "") << "open";
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

TEST_F(NativeHeaderValues, PaymentMethodsByNumberOrName) {
    const Case cases[] = {
        {"01", true},       {"1", true},        {"02", true},
        {"Dinheiro", true}, {"dinheiro", true}, {"DINHEIRO", true},
        {"Cheque", true},   {"Dinheir", false}, {"Pix", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OpenCouponWithItem();
        if (HasFatalFailure()) return;
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2, "F", 1),
            0);
        const int r = LOAD_EXPORT(TAVRO_Fiscal_Pagamento)(c.text, "100", 2, "", "");
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

TEST_F(NativeHeaderValues, TheThreeCancellationAndSurchargeTotalsInTheirOrder) {
    // A coupon with an ICMS and an ISSQN item cancelled, and an ICMS and an ISSQN item with a
    // surcharge each: the first of the three amounts is the ICMS one, the second the ISSQN one,
    // the third (non-fiscal totalisers) does not move.
    char voidsBefore[52] = "", voidsAfter[52] = "", surchargesBefore[52] = "",
         surchargesAfter[52] = "";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Cancelado)(voidsBefore), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Acrescimos)(surchargesBefore), 0);
    OpenCouponWithItem();
    if (HasFatalFailure()) return;
    const auto sell = [this](const char* code, const char* price, const char* tax) {
        return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(code, "Item", "1000", 3, "un", price, 2, tax,
                                                     1);
    };
    ASSERT_EQ(sell("1", "1000", "1800"), 0);
    ASSERT_EQ(sell("2", "300", "Sa"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("2"), 0);
    ASSERT_EQ(sell("3", "500", "1800"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("50", 2, 0, 0), 0);
    ASSERT_EQ(sell("4", "200", "Sa"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("20", 2, 0, 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "770", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Cancelado)(voidsAfter), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Total_Acrescimos)(surchargesAfter), 0);
    const auto grew = [](const char* after, const char* before, int n) {
        const auto at = [n](const char* text) {
            return std::stoll(std::string(text).substr(static_cast<size_t>(n) * 17, 17));
        };
        return at(after) - at(before);
    };
    EXPECT_EQ(grew(voidsAfter, voidsBefore, 0), 1000) << voidsAfter;
    EXPECT_EQ(grew(voidsAfter, voidsBefore, 1), 300) << voidsAfter;
    EXPECT_EQ(grew(voidsAfter, voidsBefore, 2), 0) << voidsAfter;
    EXPECT_EQ(grew(surchargesAfter, surchargesBefore, 0), 50) << surchargesAfter;
    EXPECT_EQ(grew(surchargesAfter, surchargesBefore, 1), 20) << surchargesAfter;
    EXPECT_EQ(grew(surchargesAfter, surchargesBefore, 2), 0) << surchargesAfter;
}

TEST_F(NativeHeaderValues, TheFileJobRefusesAsItsHeaderSays) {
    // Each refusal the header names for the file job's arguments, with its word, and nothing
    // written under the output base.
    const std::string base = Path("refused");
    const struct {
        const char* first;
        const char* last;
        int rangeKind, mirrorMask, cotepeKind, sintegraSpedMask;
        const char* word;
    } cases[] = {
        {"32012026", "01022026", 0, 0xFF, 0, 0, "0201"},
        {"01012026", "32012026", 0, 0xFF, 0, 0, "0202"},
        {"02012026", "01012026", 0, 0xFF, 0, 0, "0700"},
        {"1", "10000", 1, 0xFF, 0, 0, "0C02"},
        {"abc", "5", 2, 0xFF, 0, 0, "0C01"},
        {"1", "5", 4, 0xFF, 0, 0, "0803"},
        {"1", "5", 2, 0, 1, 0, "0903"},
        {"1", "5", 1, 0, 0, 0x0F, "0903"},
        {"01012026", "01012026", 0, 0, 6, 0, "0805"},
        {"01012026", "01012026", 0, 0, 4, 0, "0B08"},
        {"", "01012026", 0, 0xFF, 0, 0, "0601"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const int r =
            LOAD_EXPORT(TAVRO_Obter_Dados_MF_MFD)(c.first, c.last, c.rangeKind, c.mirrorMask,
                                                  c.cotepeKind, c.sintegraSpedMask, base.c_str());
        EXPECT_EQ(r, 1);
        char status[32] = "";
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(status), 0);
        // The status text gives the word's hexadecimal digits in lower case.
        EXPECT_EQ(strncasecmp(status, c.word, 4), 0) << status;
        EXPECT_FALSE(std::filesystem::exists(base + "_ESP.txt"));
        EXPECT_FALSE(std::filesystem::exists(base + "_CTP.txt"));
    }
}

// Whether some field of a request the native printer received is exactly the text.
bool NativeFieldSent(EmulatorProcess& emulator, const std::string& text) {
    for (const LoggedFrame& f : emulator.Received("COM1")) {
        if (f.kind != "native") continue;
        for (const std::string& field : NativeParamsOf(f.bytes))
            if (field == text) return true;
    }
    return false;
}

TEST_F(NativeHeaderValues, ArgumentsPastTheirFieldGoAsTheHeaderSays) {
    const std::string longName(200, 'A');
    const struct {
        const char* what;
        std::function<int()> call;
        const char* sent;  // the field the printer receives
    } cases[] = {
        // More decimals than the printer takes are cut, never rounded.
        {"a payment of \"1234\" with 3 decimals pays 1.23",
         [&] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "1234", 3, "", ""); }, "123"},
        {"a quantity of \"1239\" with 4 decimals sells 0.123",
         [&] {
             return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1239", 4, "un", "100", 2,
                                                          "F", 1);
         },
         "123"},
        {"a price of \"1239\" with 3 decimals is 1.23",
         [&] {
             return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("2", "Leite", "1000", 3, "un", "1239", 3,
                                                          "F", 1);
         },
         "123"},
        // A long operator's name is cut without a word.
        {"an operator's name of 200 characters sends its first 20",
         [&] { return LOAD_EXPORT(TAVRO_Config_Operador)(longName.c_str()); },
         "AAAAAAAAAAAAAAAAAAAA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenCouponWithItem();
        if (HasFatalFailure()) return;
        ASSERT_EQ(
            LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2, "F", 1),
            0);
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), 0);
        EXPECT_TRUE(NativeFieldSent(emulator(), c.sent));
    }
    LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)();
}

TEST_F(NativeHeaderValues, TheRegistryValueIsTheStandInsNotTheXmlFiles) {
    // The session's InterfaceTavro.xml turns the log on; the stand-in holds no "Log".
    char value[1025] = "untouched";
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("Log", value), 1);
    EXPECT_STREQ(value, "untouched");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Valor_Registro)("Log", "2"), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Valor_Registro)("log", value), 0);
    EXPECT_STREQ(value, "2");
}

TEST_F(NativeHeaderValues, TheReductionOnThePrintersClockSendsItFiveSecondsAhead) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_RelatorioFiscal_RZEx)(7), 0);
    // The day log's trace of the clocks: the computer's, the printer's, the one sent.
    static const std::regex trace("PcT ([0-9]+)\\s+RtcT ([0-9]+)\\s+NewRtcT ([0-9]+)");
    std::string pcText, rtcText, sentText;
    for (const std::string& line : DayLogLines(Path("DataFiles"))) {
        std::smatch t;
        if (!std::regex_search(line, t, trace)) continue;
        pcText = t[1], rtcText = t[2], sentText = t[3];
    }
    ASSERT_FALSE(sentText.empty()) << "no clock trace in the day log";
    const long long pc = std::stoll(pcText), rtc = std::stoll(rtcText), sent = std::stoll(sentText);
    EXPECT_EQ(sent, pc < rtc ? rtc : rtc + 5) << "computer " << pc << ", printer " << rtc;
    // The reduction carried that moment as its date and time.
    const std::time_t at = static_cast<std::time_t>(sent);
    std::tm local{};
    localtime_r(&at, &local);
    char date[16], time[16];
    std::strftime(date, sizeof date, "%d%m%Y", &local);
    std::strftime(time, sizeof time, "%H%M%S", &local);
    EXPECT_TRUE(NativeFieldSent(emulator(), date)) << date;
    EXPECT_TRUE(NativeFieldSent(emulator(), time)) << time;
}

class SecondSetHeaderValues : public DkrEcfUsbSession {};

TEST_F(SecondSetHeaderValues, ArgumentsPastTheirFieldGoAsTheHeaderSays) {
    // The operator's name is cut to 20 without a word; the canonical sale always truncates.
    const std::string longName(200, 'B');
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Config_Operador)(longName.c_str()), 0);
    const std::vector<std::string> configured = Requests();
    ASSERT_FALSE(configured.empty());
    EXPECT_EQ(configured.back().substr(3), std::string(20, 'B') + "|") << configured.back();

    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
    emulator().ClearFrames();
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "1000", 2, "Ta", 1), 0);
    bool sold = false;
    for (const std::string& request : Requests()) {
        if (request.rfind("02 ", 0) != 0) continue;
        sold = true;
        EXPECT_TRUE(request.size() >= 3 && request.substr(request.size() - 3) == "|T|") << request;
    }
    EXPECT_TRUE(sold);
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
}

TEST_F(SecondSetHeaderValues, PartialQuantityHasThreeDecimalsAndRepliesGiveTheAmountDue) {
    static char due[36863];
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("1", "Pao", "T1", "un", "1000", "3",
                                                              "1000", "2", "T"),
              0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("2", "Leite", "T1", "un", "1000", "3",
                                                              "200", "2", "T"),
              0);
    // "500" cancels 0.500 of the first item (10.00 a unit): 12.00 due becomes 7.00.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_Parcial)("1", "500", due, nullptr), 0);
    EXPECT_STREQ(due, "700");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_Item)("2", due), 0);
    EXPECT_STREQ(due, "500");
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
}

TEST_F(SecondSetHeaderValues, TheOpeningsNeedTheIdAndTheNameAndTakeANullAddressAsEmpty) {
    using Open = decltype(TAVRO_Fiscal_Abrir_Cupom);
    Open* const openings[] = {LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom),
                              LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)};
    const struct {
        const char *id, *name, *line1, *line2;
        const char* word;  // the first four characters of the status text; nullptr: it opens
    } cases[] = {
        {"123", "Ana", nullptr, nullptr, nullptr},
        {"123", "Ana", "Rua A", nullptr, nullptr},
        {nullptr, "Ana", "Rua A", "1", "0101"},
        {"123", nullptr, "Rua A", "1", "0102"},
    };
    for (Open* open : openings) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (open == openings[0] ? "coupon " : "receipt ")
                                            << (c.word != nullptr ? c.word : "opens"));
            LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
            emulator().ClearFrames();
            const int r = open(c.id, c.name, c.line1, c.line2, 0);
            if (c.word == nullptr) {
                EXPECT_EQ(r, 0);
                continue;
            }
            EXPECT_EQ(r, 1);
            EXPECT_TRUE(Requests().empty()) << "sent although refused";
            char status[64] = "";
            LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(status);
            EXPECT_EQ(std::string(status).substr(0, 4), c.word) << status;
        }
    }
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
}

TEST_F(SecondSetHeaderValues, TaxCodesOfItsOwnItemSale) {
    // The second set's own sale sends the code as given: a position, never a rate.
    const Case cases[] = {{"T1", true}, {"Ta", true}, {"1800", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
        const int r = LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("1", "Pao", c.text, "un",
                                                                      "1000", "3", "100", "2", "T");
        EXPECT_EQ(r == 0, c.taken) << "result " << r;
    }
    LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)();
}

}  // namespace
}  // namespace e2e
