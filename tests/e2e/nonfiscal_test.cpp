// The non-fiscal documents end to end: the shared library loaded by name drives the emulator's
// receipt, card vouchers and management report through its exported names, and processes killed
// inside withdrawals and change funds leave "process.txt" for the next process's first call to
// settle, which cancels only a receipt still open.

#include <dlfcn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// The library in the emulator fixture's working folder, talking to the emulator on COM1.
class NonFiscalTest : public EmulatorTest {
protected:
    EmulatorOptions EmulatorSetup() const override {
        EmulatorOptions o;
        o.usb = false;
        o.state = PrinterState();
        return o;
    }
    // State keys of the printer a test plays (its profile, its clock).
    virtual std::map<std::string, std::string> PrinterState() const { return {}; }
    void SetUp() override {
        EmulatorTest::SetUp();
        if (HasFatalFailure()) return;
        data_ = workDir() + "/DataFiles";
        std::ofstream(workDir() + "/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << data_ << "/</Path>"
            << "<PortAuto>0</PortAuto></FISCAL></TAVRO>";
    }
    void TearDown() override {
        if (handle_) dlclose(handle_);
        EmulatorTest::TearDown();
    }
    void LoadAndOpen() {
        handle_ = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1), 0);
    }
    template <class Fn>
    Fn* Export(const char* name) {
        return FindExport<Fn>(handle_, name);
    }
    std::vector<std::string> Codes() {
        std::vector<std::string> out;
        for (const LoggedFrame& f : emulator().Received("COM1"))
            if (f.kind == "native") out.push_back(NativeCommandOf(f.bytes));
        return out;
    }
    int Count(const std::string& code) {
        int n = 0;
        for (const std::string& c : Codes()) n += c == code ? 1 : 0;
        return n;
    }
    std::string State(const std::string& key) { return emulator().ReadState()[key]; }
    // The emulator saves its state right after answering: a value is waited for briefly.
    std::string StateOnceItIs(const std::string& key, const std::string& wanted) {
        return emulator().StateOnceItIs(key, wanted);
    }
    int LastDocumentType(int wanted) {
        return std::atoi(StateOnceItIs("last_document", std::to_string(wanted)).c_str());
    }
    // A fiscal coupon of 20.00 paid by card (payment 3 is card-linked), closed.
    void SellCouponPaidByCard() {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Camisa", "1000", 3, "un", "2000", 2,
                                                        "F", 1),
                  0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("03", "2000", 2, "", ""), 0);
        ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
        ASSERT_EQ(LastDocumentType(1), 1);
    }
    // The fields of each request with the given command, as the printer received them.
    std::vector<std::vector<std::string>> FieldsOf(const std::string& code) {
        std::vector<std::vector<std::string>> out;
        for (const LoggedFrame& f : emulator().Received("COM1")) {
            if (f.kind != "native" || NativeCommandOf(f.bytes) != code) continue;
            const std::size_t first = f.bytes.find('\x1C');
            const std::size_t end = f.bytes.rfind('\x03');
            std::vector<std::string> params;
            for (std::size_t at = first; at != std::string::npos && at < end;) {
                const std::size_t next = f.bytes.find('\x1C', at + 1);
                params.push_back(f.bytes.substr(at + 1, std::min(next, end) - at - 1));
                at = next;
            }
            // Escaped bytes travel behind an ESC.
            for (std::string& p : params) {
                std::string plain;
                for (std::size_t i = 0; i < p.size(); ++i) {
                    if (p[i] == '\x1B' && i + 1 < p.size()) ++i;
                    plain += p[i];
                }
                p = plain;
            }
            out.push_back(params);
        }
        return out;
    }
    // The same without the extension word, which comes first.
    std::vector<std::vector<std::string>> ParamsOf(const std::string& code) {
        auto out = FieldsOf(code);
        for (auto& fields : out)
            if (!fields.empty()) fields.erase(fields.begin());
        return out;
    }
    // The extension word of the last request with the given command, in hexadecimal.
    std::string LastExtensionOf(const std::string& code) {
        const auto sent = FieldsOf(code);
        if (sent.empty() || sent.back().empty() || sent.back()[0].size() != 2) return "(none)";
        char text[8];
        std::snprintf(text, sizeof text, "%02X%02X", static_cast<unsigned char>(sent.back()[0][0]),
                      static_cast<unsigned char>(sent.back()[0][1]));
        return text;
    }
    // The twentieth line printed when a management report is given twenty blank lines.
    std::string TwentiethOfTwentyBlankLines() {
        EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
        std::string blanks;
        for (int i = 0; i < 20; ++i) blanks += " \r\n";
        emulator().ClearFrames();
        EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_LinhaEX)(blanks.c_str()), 0);
        EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0), 0);
        std::vector<std::string> printed;
        for (const auto& batch : ParamsOf("0E32"))
            printed.insert(printed.end(), batch.begin(), batch.end());
        if (printed.size() < 20) return "(" + std::to_string(printed.size()) + " lines)";
        for (int i = 0; i < 19; ++i)
            EXPECT_NE(printed[static_cast<std::size_t>(i)].substr(0, 1), ".");
        return printed[19].substr(0, 1);
    }
    std::string Marker() const { return data_ + "/TV081500000000001234/process.txt"; }

    std::string data_;
    void* handle_ = nullptr;
};

TEST_F(NonFiscalTest, ReceiptWithItemsAdjustmentsPaymentsAndAMovedPayment) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "500", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item)("100", 2, 1, 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Item)("1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)("50", 2, 0, 0), 0);
    char subtotal[32] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STREQ(subtotal, "000000000450");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("1", "400", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("2", "50", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("1", "2", "100", 2), 0);
    EXPECT_EQ(LastDocumentType(24), 24);
    EXPECT_EQ(StateOnceItIs("nf_kind", "0"), "0");
    EXPECT_EQ(State("fiscal_status").substr(3), "0");  // no document open
}

TEST_F(NonFiscalTest, EachAdjustmentGoesOnTheWireWithItsExtensionAndFields) {
    LoadAndOpen();
    struct Case {
        const char* name;
        std::function<int()> call;
        const char* code;
        const char* extension;
        std::vector<std::string> params;
    };
    auto item = LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Item);
    auto byNumber = LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX);
    auto subtotal = LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal);
    // Values go in cents or hundredths of a percent; only the percentage by item number is taken
    // as having two decimals already, whatever the decimals say.
    const Case cases[] = {
        {"ItemPercentDiscount", [&] { return item("10", 0, 1, 1); }, "0E16", "0000", {"1000"}},
        {"ItemPercentSurcharge", [&] { return item("1250", 2, 0, 1); }, "0E16", "0001", {"1250"}},
        {"ItemAmountDiscount", [&] { return item("1", 0, 1, 0); }, "0E16", "0004", {"100"}},
        {"ItemAmountSurcharge", [&] { return item("155", 2, 0, 0); }, "0E16", "0005", {"155"}},
        {"SubtotalPercentDiscount",
         [&] { return subtotal("5", 0, 1, 1); },
         "0E16",
         "0002",
         {"500"}},
        {"SubtotalPercentSurcharge",
         [&] { return subtotal("1000", 2, 0, 1); },
         "0E16",
         "0003",
         {"1000"}},
        {"SubtotalAmountDiscount", [&] { return subtotal("2", 0, 1, 0); }, "0E16", "0006", {"200"}},
        {"SubtotalAmountSurcharge",
         [&] { return subtotal("300", 2, 0, 0); },
         "0E16",
         "0007",
         {"300"}},
        {"ByNumberPercentDiscount",
         [&] { return byNumber("1", "10", 0, 1, 1); },
         "0E17",
         "0000",
         {"1", "10"}},
        {"ByNumberPercentSurcharge",
         [&] { return byNumber("1", "1000", 2, 0, 1); },
         "0E17",
         "0001",
         {"1", "1000"}},
        {"ByNumberAmountDiscount",
         [&] { return byNumber("1", "1", 0, 1, 0); },
         "0E17",
         "0010",
         {"1", "100"}},
        {"ByNumberAmountSurcharge",
         [&] { return byNumber("1", "250", 2, 0, 0); },
         "0E17",
         "0011",
         {"1", "250"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0) << c.name;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0) << c.name;
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), 0) << c.name;
        EXPECT_EQ(Codes(), (std::vector<std::string>{c.code})) << c.name;
        EXPECT_EQ(LastExtensionOf(c.code), c.extension) << c.name;
        EXPECT_EQ(ParamsOf(c.code), (std::vector<std::vector<std::string>>{c.params})) << c.name;
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 0) << c.name;
    }
}

// The printer numbers its reports and totalisers; the application may write "001".
TEST_F(NonFiscalTest, ThreeDigitNumbersReachTheirReportAndTotalizer) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("001"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0), 0);
    EXPECT_EQ(ParamsOf("0E01"), (std::vector<std::vector<std::string>>{{"001"}}));
    EXPECT_EQ(LastDocumentType(29), 29);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("002", "500", 2), 0);
    EXPECT_EQ(ParamsOf("0E15"), (std::vector<std::vector<std::string>>{{"002", "500"}}));
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 0);
}

TEST_F(NonFiscalTest, ReceiptCancelledWhileOpenAndAfterClosingWithAVoucherOwed) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 0);
    EXPECT_EQ(LastDocumentType(25), 25);

    // Paid by a card-linked method: the voucher is owed and the plain cancellation is refused;
    // the automatic one gives the voucher up first.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("3", "1000", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0), 0);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 1);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_ComprovanteEX)(), 0);
    EXPECT_EQ(LastDocumentType(25), 25);
    EXPECT_EQ(StateOnceItIs("voucher_owed", "0"), "0");
}

TEST_F(NonFiscalTest, CardVoucherWithInstallmentCopyAndReprint) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("02", "2000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Pagamento)("3", "2000", 2, "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(0), 0);
    // Follow-ups before any voucher are refused without their command.
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Via_CCD)(), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Reimprimir_CCD)(), 1);
    EXPECT_EQ(Count("0E30"), 0);

    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("3", "2000", 2, "1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("Parcela unica"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Via_CCD)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    EXPECT_EQ(LastDocumentType(28), 28);
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 1);  // only after type 27
    EXPECT_EQ(Count("0E30"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Reimprimir_CCD)(), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(1), 0);
}

TEST_F(NonFiscalTest, CardVoucherOfACouponWithInstallmentCopyAndReprint) {
    LoadAndOpen();
    ASSERT_NO_FATAL_FAILURE(SellCouponPaidByCard());
    EXPECT_EQ(StateOnceItIs("voucher_owed", "1"), "1");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("3", "2000", 2, "2"), 0);
    // From firmware 301 with paper control on, each voucher variant is shifted by 0010.
    EXPECT_EQ(LastExtensionOf("0E30"), "0010");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("Parcela 1 de 2"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    EXPECT_EQ(LastDocumentType(27), 27);
    EXPECT_EQ(StateOnceItIs("voucher_owed", "0"), "0");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 0);
    EXPECT_EQ(LastExtensionOf("0E30"), "0018");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("Parcela 2 de 2"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Via_CCD)(), 0);
    EXPECT_EQ(LastExtensionOf("0E30"), "0012");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Reimprimir_CCD)(), 0);
    EXPECT_EQ(LastExtensionOf("0E30"), "0014");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_CCD)(0), 0);
    EXPECT_EQ(LastDocumentType(28), 28);
    EXPECT_EQ(Count("0E30"), 4);
}

TEST_F(NonFiscalTest, CouponWithItsVoucherOwedIsCancelledOnlyOnceTheVoucherIsGivenUp) {
    LoadAndOpen();
    ASSERT_NO_FATAL_FAILURE(SellCouponPaidByCard());
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 1);
    char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
    EXPECT_STREQ(code, "0a15");
    // The automatic cancellation gives the voucher up first, then cancels the coupon.
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_CupomEX)(), 0);
    EXPECT_EQ(Count("0E30"), 1);
    EXPECT_EQ(Count("0A18"), 2);                                         // refused, then taken
    EXPECT_EQ(StateOnceItIs("last_document", "2,").substr(0, 2), "2,");  // a cancelled coupon
    EXPECT_EQ(StateOnceItIs("voucher_owed", "0"), "0");
}

TEST_F(NonFiscalTest, ManagementReportOfFortyLinesGoesInBatchesOfFifteen) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
    std::string text;
    for (int i = 1; i <= 40; ++i) text += "linha " + std::to_string(i) + "\r\n";
    emulator().ClearFrames();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_LinhaEX)(text.c_str()), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_15Linhas)("a", "b", "c", "d", "e", "f", "g", "h",
                                                             "i", "j", "k", "l", "m", "n", "o"),
              0);
    // Lines 1-15, 16-30, 31-40 with five empty ones, then the fifteen given.
    std::vector<std::vector<std::string>> expected(4);
    for (int i = 1; i <= 40; ++i) expected[(i - 1) / 15].push_back("linha " + std::to_string(i));
    expected[2].resize(15);
    expected[3] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o"};
    EXPECT_EQ(ParamsOf("0E32"), expected);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0), 0);
    EXPECT_EQ(LastDocumentType(29), 29);
    EXPECT_EQ(StateOnceItIs("nf_lines_printed", "60"), "60");
}

TEST_F(NonFiscalTest, TwentyBlankLinesStayBlankFromFirmware298) {
    LoadAndOpen();
    EXPECT_EQ(TwentiethOfTwentyBlankLines(), " ");
}

// Below firmware 298 the printer drops a run of blank lines: the twentieth carries a dot.
class Firmware297NonFiscalTest : public NonFiscalTest {
    std::map<std::string, std::string> PrinterState() const override {
        return {{"profile", "k28-lmii@297"}};
    }
};

TEST_F(Firmware297NonFiscalTest, TwentyBlankLinesInARowEndWithADot) {
    LoadAndOpen();
    EXPECT_EQ(TwentiethOfTwentyBlankLines(), ".");
}

TEST_F(NonFiscalTest, BarcodeLinesInAManagementReport) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
    emulator().ClearFrames();
    // A printer bar code goes as a line of its own escape; the other form as counted bytes.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)('I', 50, 2, 0, 0, "[C123456"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)(0, 50, 2, 0, 0, "789123"), 0);
    const auto sent = ParamsOf("0E02");
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_FALSE(sent[0].empty());
    EXPECT_EQ(sent[0][0].substr(0, 2), "\x1B\x80");
    ASSERT_FALSE(sent[1].empty());
    EXPECT_NE(sent[1][0].find("789123"), std::string::npos);
    // Empty data prints nothing.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)(0, 50, 2, 0, 0, ""), 1);
    EXPECT_EQ(Count("0E02"), 2);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Relatorio_Gerencial)(0), 0);
    EXPECT_EQ(LastDocumentType(29), 29);
}

TEST_F(NonFiscalTest, WithdrawalAndChangeFundOnTheirTotalizers) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("5000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("25", 0), 0);
    // The withdrawal goes on totaliser 01, the change fund on 02, in cents.
    EXPECT_EQ(ParamsOf("0E15"),
              (std::vector<std::vector<std::string>>{{"01", "5000"}, {"02", "2500"}}));
    EXPECT_EQ(LastDocumentType(24), 24);
    EXPECT_FALSE(fs::exists(Marker()));
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("123456789012", 2), 1);
    EXPECT_TRUE(Codes().empty());
}

// A process of its own: the library loaded afresh by name, COM1 opened, then one call, whose
// result is the exit status. The tests that use it never load the library in their own process,
// so each child starts as a new application would.
template <class Call>
pid_t SpawnLibraryProcess(Call call) {
    const pid_t child = fork();
    if (child != 0) return child;
    void* h = dlopen("libInterfaceTavro.so", RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) _exit(100);
    if (FindExport<decltype(TAVRO_Serial_Abrir_Porta)>(h, "TAVRO_Serial_Abrir_Porta")(115200, 1) !=
        0)
        _exit(101);
    _exit(call(h));
}

// The exit status of a child, -signal when a signal ended it.
int WaitForChild(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1000;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

int Withdrawal(void* h) {
    return FindExport<decltype(TAVRO_NaoFiscal_Sangria)>(h, "TAVRO_NaoFiscal_Sangria")("5000", 2);
}
int ChangeFund(void* h) {
    return FindExport<decltype(TAVRO_NaoFiscal_Fundo_Troco)>(h, "TAVRO_NaoFiscal_Fundo_Troco")(
        "2500", 2);
}
// Any call that needs the printer: the next application's first.
int ReadCounters(void* h) {
    char counters[128] = {};
    return FindExport<decltype(TAVRO_Obter_Contadores)>(h, "TAVRO_Obter_Contadores")(counters);
}

// A process killed (kill -9) anywhere inside a withdrawal or a change fund: the next process's
// first call cancels the receipt that is still open, never one the printer finished (with none
// open the cancellation would void the last receipt closed), and no marker is left behind. Each
// kill comes while the process waits for the reply the printer withheld to one of its requests,
// after the printer carried it out: every request of both operations, in an order drawn from a
// fixed seed, so that the document before each kill varies (finished, cancelled, none).
TEST_F(NonFiscalTest, ProcessKilledInsideAWithdrawalOrChangeFundIsSettledByTheNextProcess) {
    struct Operation {
        const char* name;
        int (*call)(void*);
        std::vector<std::string> codes;  // what a whole run sends
        std::size_t first = 0;           // the first request of the operation itself
    };
    Operation operations[] = {{"withdrawal", Withdrawal, {}, 0},
                              {"change fund", ChangeFund, {}, 0}};
    // A whole run of each shows its requests: those of the port opening and of the first call's
    // detection, then the operation's from its decimal places on.
    for (Operation& op : operations) {
        emulator().ClearFrames();
        ASSERT_EQ(WaitForChild(SpawnLibraryProcess(op.call)), 0) << op.name;
        op.codes = Codes();
        const auto at = std::find(op.codes.begin(), op.codes.end(), "0585");
        ASSERT_NE(at, op.codes.end()) << op.name;
        op.first = static_cast<std::size_t>(at - op.codes.begin());
        ASSERT_EQ(std::vector<std::string>(at, op.codes.end()),
                  (std::vector<std::string>{"0585", "0A20", "0585", "0E01", "0E15", "0E06"}))
            << op.name;
    }
    struct Point {
        const Operation* op;
        std::size_t request;  // whose reply is withheld
    };
    std::vector<Point> points;
    for (const Operation& op : operations)
        for (std::size_t k = op.first - 1; k < op.codes.size(); ++k) points.push_back({&op, k});
    constexpr unsigned kSeed = 17;
    std::mt19937 random(kSeed);
    std::shuffle(points.begin(), points.end(), random);

    for (const Point& p : points) {
        SCOPED_TRACE(std::string(p.op->name) + " killed waiting for the reply to " +
                     p.op->codes[p.request] + " (request " + std::to_string(p.request) + ", seed " +
                     std::to_string(kSeed) + ")");
        emulator().ClearFrames();
        emulator().SetControl({{"skip", std::to_string(p.request)}, {"drop", "1"}});
        const pid_t child = SpawnLibraryProcess(p.op->call);
        const bool dropped =
            emulator().WaitForLog("reply to " + p.op->codes[p.request] + " dropped");
        kill(child, SIGKILL);
        ASSERT_EQ(WaitForChild(child), -SIGKILL);
        ASSERT_TRUE(dropped);
        const std::vector<std::string> sent = Codes();
        ASSERT_EQ(sent.back(), p.op->codes[p.request]);
        const bool opened = std::find(sent.begin(), sent.end(), "0E01") != sent.end();
        const bool finished = std::find(sent.begin(), sent.end(), "0E06") != sent.end();
        const bool open = opened && !finished;

        emulator().ClearControl();
        emulator().ClearFrames();
        ASSERT_EQ(WaitForChild(SpawnLibraryProcess(ReadCounters)), 0);
        EXPECT_EQ(Count("0E18"), open ? 1 : 0);
        EXPECT_FALSE(fs::exists(Marker()));
        EXPECT_EQ(StateOnceItIs("nf_kind", "0"), "0");
        // 25: the receipt cancelled while open; 24: the finished one stands.
        if (open) {
            EXPECT_EQ(LastDocumentType(25), 25);
        }
        if (finished) {
            EXPECT_EQ(LastDocumentType(24), 24);
        }
    }
}

// A withdrawal whose opening the printer refused opened nothing: it leaves no marker, and the next
// call cancels nothing, neither the change fund finished before it nor anything later.
TEST_F(NonFiscalTest, RefusedWithdrawalOpeningLeavesNothingToCancel) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("2500", 2), 0);
    EXPECT_EQ(LastDocumentType(24), 24);
    emulator().SetControl({{"match", "0E01"}, {"return_code", "0E01/1"}});
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("5000", 2), 1);
    EXPECT_FALSE(fs::exists(Marker()));
    emulator().ClearControl();
    emulator().ClearFrames();
    char counters[128] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Contadores)(counters), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Contadores)(counters), 0);
    EXPECT_EQ(Count("0E18"), 0);
    EXPECT_EQ(LastDocumentType(24), 24);
}

// A printer below firmware 244 sums the receipt itself: after a subtotal adjustment the library
// answers the running total without asking the printer.
class OldFirmwareNonFiscalTest : public NonFiscalTest {
    std::map<std::string, std::string> PrinterState() const override {
        return {{"profile", "k28-lmii@243"}};
    }
};

TEST_F(NonFiscalTest, SubtotalFromThePrinterFromFirmware244) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    char subtotal[32] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STREQ(subtotal, "000000001000");
    EXPECT_EQ(Count("0E03"), 1);
}

TEST_F(OldFirmwareNonFiscalTest, SubtotalIsTheRunningTotalBelowFirmware244) {
    LoadAndOpen();
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("01", "1000", 2), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_Subtotal)("50", 2, 0, 0), 0);
    char subtotal[32] = "x";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STREQ(subtotal, "1050");
    EXPECT_EQ(Count("0E03"), 0);
}

// The printer's clock at 23:58 on the last day of January, on firmware 243.
class MonthEndNonFiscalTest : public NonFiscalTest {
    std::map<std::string, std::string> PrinterState() const override {
        std::tm target{};
        target.tm_year = 2026 - 1900;
        target.tm_mon = 0;
        target.tm_mday = 31;
        target.tm_hour = 23;
        target.tm_min = 58;
        target.tm_isdst = -1;
        const long offset = static_cast<long>(std::mktime(&target) - std::time(nullptr));
        return {{"profile", "k28-lmii@243"}, {"clock_offset_s", std::to_string(offset)}};
    }
};

TEST_F(MonthEndNonFiscalTest, NoManagementReportInTheMonthsLastMinutes) {
    LoadAndOpen();
    emulator().ClearFrames();
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 1);
    EXPECT_EQ(Count("0E01"), 0);
    EXPECT_EQ(Count("0502"), 1);  // the clock was read
    // The refusal stands in the last-error record as the printer's word for a command it does
    // not take in this state.
    char printer[40] = {}, fiscal[40] = {}, code[16] = {}, message[256] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Obter_Estado_ImpressoraEX)(printer, fiscal, code, message), 0);
    EXPECT_STREQ(code, "0101");
}

}  // namespace
}  // namespace e2e
