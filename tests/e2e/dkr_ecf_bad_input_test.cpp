// Input the second command set cannot carry, by the exported names on the emulator's USB
// printer: '|' ends a parameter and cannot be escaped, so a printed text shows a blank in its
// place (also where a translated text's broken bar becomes '|' in the printer's code page), and
// a code, number or selector holding it is refused before anything is sent; a QR block that
// would not fit the frame, or that holds the byte 0x7C, is refused the same way.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"

namespace e2e {
namespace {

class DkrEcfBadInputTest : public DkrEcfUsbSession {};

TEST_F(DkrEcfBadInputTest, SeparatorInATextIsABlankAndInACodeSendsNothing) {
    static char out[36863];
    const struct {
        const char* name;
        std::function<int()> call;
        int result;
        std::vector<std::string> requests;
    } cases[] = {
        {"consumer name and address",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "A|B", "Rua|1"); },
         0,
         {"01 |A B|Rua 1|"}},
        {"consumer id",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)(); },
         0,
         {"1F "}},
        {"consumer id",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("12|3", "Ana", "Rua"); },
         1,
         {}},
        {"operator",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Operador)("A|B"); },
         0,
         {"9A A B|"}},
        {"operator, broken bar",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Operador)(
                 "A\xA6"
                 "B");
         },
         0,
         {"9A A B|"}},
        {"store", [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Loja)("1|2"); }, 1, {}},
        {"tax ids' last text",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Config_CNPJ_IE_IM)("11222333000181", "1", "2", "SP",
                                                                 "a", "5", "x|y");
         },
         1,
         {}},
        {"selector",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("99", "0|1", out); },
         1,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), c.result);
        EXPECT_EQ(Requests(), c.requests);
    }
}

// The QR block goes out as one parameter: its 8 bytes of header and the data, then '|'. The
// largest that fits the frame is sent; one byte more, 0x7C in the data or in a length or number
// byte, or a number that is none or that one byte does not hold, is refused unsent.
TEST_F(DkrEcfBadInputTest, QrBlockOverTheFrameOrHoldingTheSeparatorSendsNothing) {
    char coo[64] = {}, grg[64] = {}, when[64] = {}, rest[40000] = {};
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial)("1", coo, grg, when, rest),
        0);
    const auto qr = [&](const char* size, const std::string& data) {
        emulator().ClearFrames();
        return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)(size, "2", "1", data.c_str());
    };
    const struct {
        const char* name;
        const char* size;
        std::string data;
        int result;
    } cases[] = {
        {"largest", "4", std::string(36847, 'q'), 0},
        {"one byte more", "4", std::string(36848, 'q'), 1},
        {"0x7C in the data", "4", "ab|cd", 1},
        {"length byte 124", "4", std::string(124, 'q'), 1},
        {"number byte 124", "124", "abcd", 1},
        {"a number past one byte", "300", "abcd", 1},
        {"a number of letters", "x", "abcd", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qr(c.size, c.data), c.result);
        const auto requests = Requests();
        if (c.result == 0) {
            ASSERT_EQ(requests.size(), 1u);
            EXPECT_EQ(requests[0].size(), 3u + 8 + c.data.size() + 1);
        } else {
            EXPECT_TRUE(requests.empty());
        }
    }
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("1"), 0);
}

// A reading whose text grows past the caller's documented buffer (0x8FFF bytes for the reading
// X, 0x9000 for the fiscal-memory report) over many blocks: every block is read, and the caller
// gets its buffer's worth, terminated, and nothing beyond.
class DkrEcfLongReadingTest : public DkrEcfUsbSession {
protected:
    std::map<std::string, std::string> PrinterState() const override {
        return {{"dkr_reading_blocks", "2500"}};
    }
};

TEST_F(DkrEcfLongReadingTest, LongReadingsStopAtTheCallersBuffer) {
    const struct {
        const char* name;
        size_t size;
        std::function<int(char*)> call;
        const char* title;
    } cases[] = {
        {"reading X", 0x8FFF,
         [&](char* out) { return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_LeituraXEX)("1", out); },
         "LEITURA X BLOCO 1\n"},
        {"fiscal-memory report", 0x9000,
         [&](char* out) {
             return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MF)("1", "0", "0", "1", "9",
                                                                          out);
         },
         "LEITURA DA MEMORIA FISCAL BLOCO 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        std::string buffer(c.size + 64, 'Z');
        ASSERT_EQ(c.call(buffer.data()), 0);
        EXPECT_EQ(std::strlen(buffer.data()), c.size - 1);
        EXPECT_EQ(buffer.substr(0, std::strlen(c.title)), c.title);
        EXPECT_EQ(buffer.substr(c.size), std::string(64, 'Z')) << "nothing past the buffer";
        EXPECT_EQ(Enquiries(), 2500u) << "every block read";
    }
}

}  // namespace
}  // namespace e2e
