// The second command set's coupon, non-fiscal documents and card vouchers end to end: the
// library loaded by name drives the emulator's DKR/ECF printer on USB through the exported
// TAVRO_DKR_ECF_ names; the wire bytes and the outputs are checked. And on a native printer
// every one of these names refuses before any command.

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"
#include "e2e/emulator_fixture.h"
#include "e2e/library_fixture.h"
#include "e2e/printer_session.h"

namespace e2e {
namespace {

// Each entry point of the family on a native printer: 1, and not one frame on the line.
class DkrEcfDocumentNamesOnANativePrinter : public PrinterSession {};

// Each case below calls one export with placeholder texts ("1") and the shared buffer o for every
// output, so the result depends only on the printer kind and not on the inputs.
TEST_F(DkrEcfDocumentNamesOnANativePrinter, EveryNameRefusesBeforeAnyCommand) {
    // One static buffer serves every output parameter of every case; static keeps its 40000 bytes
    // off the stack, and its contents never matter because each call is expected to refuse.
    static char o[40000];
    // The first call of a load classifies the printer; what it reads is not these names' doing.
    Counters();
    // The name is kept beside the call only to label a failing expectation, since the lambdas
    // themselves carry no readable identity.
    struct Case {
        const char* name;
        std::function<int()> call;
    };
    const Case cases[] = {
        {"TAVRO_DKR_ECF_Fiscal_Abrir_Cupom",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom)("1", "1", "1", o, o, o, o); }},
        {"TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Fiscal_Vender_Item",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item)("1", "1", "1", "1", "1", "1", "1",
                                                                  "1", "1", o, o, o);
         }},
        {"TAVRO_DKR_ECF_Fiscal_Vender_ItemEX",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("1", "1", "1", "1", "1", "1",
                                                                    "1", "1", "1");
         }},
        {"TAVRO_DKR_ECF_Fiscal_Cancelar_Item",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_Item)("1", o); }},
        {"TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX)("1"); }},
        {"TAVRO_DKR_ECF_Fiscal_Pagamento",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Pagamento)("1", "1", "1", "1", "1", o); }},
        {"TAVRO_DKR_ECF_Fiscal_PagamentoEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("1", "1", "1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Fiscal_Fechar_Cupom",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_Cupom)("1", "1", "1", o, o, o, o, o, o,
                                                                   o);
         }},
        {"TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX)("1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_Cupom)("1"); }},
        {"TAVRO_DKR_ECF_Fiscal_Abrir_Cupom_CFE",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom_CFE)("1", "1", "1", "1", "1", "1",
                                                                      "1", "1", "1", "1");
         }},
        {"TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item_Detalhado)(
                 "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
                 "1", "1", "1", "1", "1", o, o, o);
         }},
        {"TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item_DetalhadoEX)(
                 "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1", "1",
                 "1", "1", "1", "1", "1");
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCD)("1", "1", "1", "1", "1", "1",
                                                                   "1", o, o, o, o, o, o, o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX)("1", "1", "1", "1", "1", "1",
                                                                     "1");
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha)("1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RG)("1", o, o, o); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial)("1", o, o, o, o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_GerencialEX)("1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCD)("1", "1", "1", "1", o, o, o,
                                                                      o, o, o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_CCDEX)("1", "1", "1", "1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD)(); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD)(); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Comprovante)("1", "1", "1", o, o, o,
                                                                           o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX)("1", "1", "1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Vender_Item",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)("1", "1", o, o); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX)("1", "1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_Comprovante)("1", "1", o, o, o, o, o,
                                                                            o, o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX)("1", "1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_Pagamento)("1", "1", "1", "1", "1",
                                                                            o, o, o, o, o, o, o, o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Cancelar_PagamentoEX)("1", "1", "1", "1",
                                                                              "1");
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_Troco)("1", "1", "1", o, o, o,
                                                                             o);
         }},
        {"TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)("1", "1", "1"); }},
        {"TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("1", "1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Desconto_Acrescimo_Item",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_Item)("1", "1", "1", "1", o, o);
         }},
        {"TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX)("1", "1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_Subtotal)("1", "1", "1", o); }},
        {"TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX)("1", "1", "1"); }},
        {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item",
         [&] {
             return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Item)("1", "1", o, o);
         }},
        {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX)("1", "1"); }},
        {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Subtotal",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_Subtotal)("1", o); }},
        {"TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX)("1"); }},
        {"TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Cupom_Fiscal_Nao_Fiscal)(); }},
        {"TAVRO_DKR_ECF_Cancela_Item_Parcial",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_Parcial)("1", "1", o, o); }},
        {"TAVRO_DKR_ECF_Cancela_Item_ParcialEX",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_ParcialEX)("1", "1"); }},
    };
    // The table must hold exactly 47 entries; adding or dropping a name without changing this
    // count fails here, which keeps the table from silently losing coverage.
    EXPECT_EQ(std::size(cases), 47u);
    for (const Case& c : cases) {
        // Frames are cleared before each case so that any frame seen at the next check can only
        // have come from this one call.
        emulator().ClearFrames();
        // A return of 1 is the refusal; the frame check after it shows the refusal came before
        // anything was written to the line.
        EXPECT_EQ(c.call(), 1) << c.name;
        EXPECT_TRUE(emulator().Received().empty()) << c.name << " sent a command";
    }
}

// The other names of an entry point reach it: on a native printer each returns 1, sends nothing,
// and the day log names the canonical entry point.
TEST_F(DkrEcfDocumentNamesOnANativePrinter, OtherNamesLogTheCanonicalName) {
    // The classifying call runs before the loop, so its traffic is cleared away by the first
    // ClearFrames and is never blamed on an alias.
    Counters();
    using Copy = decltype(TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD);
    // Three aliases of one entry point: the form without underscores, the ZRP-prefixed form and
    // that form with a leading underscore.
    for (const char* name : {"TAVRODKRECFNaoFiscalNovaViaCCD", "TAVRO_ZRP_NaoFiscal_Nova_Via_CCD",
                             "_TAVRO_ZRP_NaoFiscal_Nova_Via_CCD"}) {
        emulator().ClearFrames();
        EXPECT_EQ(Export<Copy>(name)(), 1) << name;
        EXPECT_TRUE(emulator().Received().empty()) << name;
    }
    std::string log;
    // The day logs may sit in subfolders of data_, so the walk is recursive; every file whose name
    // starts with "tvlog_" is appended to one string.
    for (const auto& e : std::filesystem::recursive_directory_iterator(data_)) {
        const std::string file = e.path().filename().string();
        if (file.rfind("tvlog_", 0) == 0) log += ReadFile(e.path());
    }
    size_t calls = 0;
    // Each search restarts one past the previous hit, counting every occurrence of the canonical
    // name; three alias calls must give exactly 3.
    for (size_t at = log.find("HLI TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD"); at != std::string::npos;
         at = log.find("HLI TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD", at + 1))
        ++calls;
    EXPECT_EQ(calls, 3u);
    // No alias may reach the log under its own ZRP name, so the log only ever names the canonical
    // entry point.
    EXPECT_EQ(log.find("HLI TAVRO_ZRP_"), std::string::npos);
}

// A DKR/ECF printer on USB (no serial port), the library's port open on it.
class DkrEcfDocuments : public DkrEcfUsbSession {
protected:
    // The documents' commands the printer received (the data queries left out), as
    // "code:parameters" with the parameters as sent.
    std::vector<std::string> Commands() const {
        // Commands turns each received USB frame of kind "dkr" into "code:parameters", in the
        // order the emulator logged them.
        std::vector<std::string> out;
        // emulator() is only reachable on a non-const object, hence the const_cast inside this
        // const helper; the frames are only read.
        for (const LoggedFrame& f :
             const_cast<DkrEcfDocuments*>(this)->emulator().Received("USB")) {
            // Frames of another kind, or shorter than 7 bytes, are skipped, since the code below
            // reads byte 2 and the parameters from offset 6.
            if (f.kind != "dkr" || f.bytes.size() < 7) continue;
            const uint8_t code = static_cast<uint8_t>(f.bytes[2]);
            // Frames with code 0x1A are dropped, so the list holds only the document commands the
            // tests compare.
            if (code == 0x1A) continue;
            char hex[4];
            // The code is printed as two uppercase hex digits: 4 becomes "04" and 27 becomes "1B",
            // matching the strings the tests expect.
            std::snprintf(hex, sizeof hex, "%02X", code);
            // The parameters are the bytes from offset 6 up to, but not including, the last byte;
            // a 20-byte frame yields 13 bytes of parameters.
            out.push_back(std::string(hex) + ":" + f.bytes.substr(6, f.bytes.size() - 7));
        }
        return out;
    }
    std::string LastCommand() const {
        const auto all = Commands();
        // An empty string stands for "nothing sent", so a test can compare the last command
        // against "" without checking the list first.
        return all.empty() ? std::string() : all.back();
    }
};

// A number text counts by its leading digits ("100abc" is 100), as callers have always had it
// read, and "-1" leaves a field empty; a text that stands for no number of its field refuses the
// call with nothing sent, never going out as another amount.
TEST_F(DkrEcfDocuments, NumberTextsAreTheirLeadingDigitsOrRefused) {
    // A coupon with no consumer data is opened and one item sold, so each payment case below
    // reaches the payment step itself.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("7", "Pao", "Ta", "UN", "1000", "3",
                                                              "1000", "2", "A"),
              0);
    // pay returns a call to PagamentoEX with method "1" and a fixed third field, varying only the
    // amount and the fifth field; the texts are captured as pointers to literals, which outlive
    // the cases.
    const auto pay = [this](const char* amount, const char* fifth) {
        return [=, this] {
            return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("1", amount, "1", "", fifth);
        };
    };
    // sell varies only the quantity and the price of an otherwise fixed item, to show which number
    // field causes a refusal.
    const auto sell = [this](const char* quantity, const char* price) {
        return [=, this] {
            return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("8", "Leite", "Ta", "UN",
                                                                   quantity, "3", price, "2", "A");
        };
    };
    struct Case {
        const char* name;
        std::function<int()> call;
        int result;
        const char* sent;  // the command that went out, "" for none
    };
    // The first nine cases must refuse with 1 and send nothing. "4294967396" is 2^32 + 100, so an
    // amount cut to 32 bits would go out as 100; the case proves it is refused instead. The last
    // two succeed: "100abc" counts as 100, and "-1" leaves the fifth field empty.
    const Case cases[] = {
        {"a bar inside the amount", pay("1|00", "1"), 1, ""},
        {"an amount past 32 bits", pay("4294967396", "1"), 1, ""},
        {"a negative amount", pay("-500", "1"), 1, ""},
        {"no amount", pay(nullptr, "1"), 1, ""},
        {"a fifth number of letters", pay("100", "x"), 1, ""},
        {"a price of letters", sell("1000", "abc"), 1, ""},
        {"a quantity past 32 bits", sell("99999999999", "100"), 1, ""},
        {"an item number below -1",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX)("-2"); }, 1, ""},
        {"a daylight-saving switch with a bar",
         [&] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Horario_Verao)("1|0"); }, 1, ""},
        {"letters after the amount", pay("100abc", "1"), 0, "04:1|100|1||1|"},
        {"an empty fifth field", pay("100", "-1"), 0, "04:1|100|1|||"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels every failing expectation in this iteration with the case's name.
        SCOPED_TRACE(c.name);
        emulator().ClearFrames();
        EXPECT_EQ(c.call(), c.result);
        const std::vector<std::string> sent = Commands();
        // The last command sent is compared, or "" when nothing went out, which is how a refused
        // case passes.
        EXPECT_EQ(sent.empty() ? std::string() : sent.back(), c.sent);
        // At most one command per case: a refused call sends none and an accepted payment sends
        // exactly one, never a retry or a second amount.
        EXPECT_LE(sent.size(), 1u);
    }
}

// Without the payment-order table the voucher sends the caller's payment number as given.
class DkrEcfDocumentsUntranslated : public DkrEcfDocuments {
protected:
    // This override returns a configuration with TrocaTabelaPgto set to 0; that is what lets the
    // voucher below carry the caller's payment number unchanged.
    std::string LaterConfiguration() const override {
        return "<TrocaTabelaPgto>0</TrocaTabelaPgto>";
    }
};

TEST_F(DkrEcfDocumentsUntranslated, CouponWithAdjustmentsCancellationsAndCardPayment) {
    // The out buffers are zeroed so a string the call never writes reads as empty, and rest is
    // large enough for the longest answer the open call may return.
    char coo[64] = {}, ccf[64] = {}, when[64] = {}, rest[40000] = {};
    // The taxpayer number is given with its dots and dash; the check below shows it goes out as
    // digits only.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_Cupom)("123.456.789-09", "Ana", "Rua A", coo,
                                                            ccf, when, rest),
              0);
    EXPECT_EQ(LastCommand(), "01:12345678909|Ana|Rua A|");
    // The coupon's COO comes back as six characters; it is kept to compare with what the close
    // returns.
    EXPECT_EQ(std::string(coo).size(), 6u);
    char item[16] = {}, due[32] = {}, more[64] = {};
    // Quantity "2000" with 3 decimals is 2 units and price "150" with 2 decimals is 1.50, so the
    // item number is "001" and its due is 2 × 1.50 = 3.00, sent back as "300".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_Item)("7", "Pao", "Ta", "UN", "2000", "3",
                                                            "150", "2", "A", item, due, more),
              0);
    EXPECT_STREQ(item, "001");
    EXPECT_STREQ(due, "300");
    // The second and third items are one unit each, at 5.00 and 9.00; the third is cancelled
    // below.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("8", "Leite", "Ta", "UN", "1000", "3",
                                                              "500", "2", "A"),
              0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("9", "Cafe", "Ta", "UN", "1000", "3",
                                                              "900", "2", "A"),
              0);
    // An item adjustment of 50 on item 1, undone at once, so it leaves no trace on the due.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX)("0", "1", "50", "2"), 0);
    EXPECT_EQ(LastCommand(), "1B:0|1|50|2|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_ItemEX)("0", "2"), 0);
    // Cancelling item 3 takes its 9.00 out of the coupon.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Cancelar_ItemEX)("3"), 0);
    EXPECT_EQ(LastCommand(), "03:3|");
    // Partly cancelling 1000 (one unit at 3 decimals) of item 1 leaves one of its two units, so
    // item 1 now counts 1.50.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Item_ParcialEX)("1", "1000"), 0);
    EXPECT_EQ(LastCommand(), "97:1|1000|");
    // The first subtotal adjustment is cancelled right after, so only the one sent after it enters
    // the due.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX)("1", "1", "20"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Cancela_Desconto_Acrescimo_SubtotalEX)("1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX)("0", "1", "10"), 0);
    // Due now: 150 + 500 - 10 = 640; cash 100, the rest by card.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("1", "100", "1", "", "-1"), 0);
    // The "-1" fifth field leaves that field empty on the wire, as the number-text test showed.
    EXPECT_EQ(LastCommand(), "04:1|100|1|||");
    // Method 3 pays the remaining 540, which is 640 minus the 100 already paid; this is the
    // coupon's first card payment.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("3", "540", "1", "", "1"), 0);
    char c1[16] = {}, c2[32] = {}, c3[32] = {}, c4[48] = {}, c5[48] = {}, c6[300] = {},
         c7[40000] = {};
    // The bar in the closing message reaches the printer as a space, as the expected command below
    // shows.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_Cupom)("0", "1", "Obrigado|volte", c1, c2, c3,
                                                             c4, c5, c6, c7),
              0);
    EXPECT_EQ(LastCommand(), "05:0|1|Obrigado volte|");
    EXPECT_STREQ(c1, coo) << "the close answers the coupon's COO";
    EXPECT_STREQ(c4, "640") << "the total";

    // The card voucher for the first card payment of the coupon.
    const int opened =
        LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX)("1", "3", "1", "1", "", "", "");
    // The sent command is checked before the result, so a failed open still shows what was
    // written.
    EXPECT_EQ(LastCommand(), "08:1|3|1|1||||");
    ASSERT_EQ(opened, 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha)("via do cliente"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("1"), 0);
    // A new copy of the open voucher is a command with no parameters; each copy is closed before
    // the next request.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Nova_Via_CCD)(), 0);
    EXPECT_EQ(LastCommand(), "0E:");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    // The reprint is also parameterless and is closed the same way.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Reimprimir_CCD)(), 0);
    EXPECT_EQ(LastCommand(), "0F:");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
}

// With the table on (the default), the application's payment number (the coupon's second payment)
// reaches the printer as its order among the card payments (the first), and a new installment
// repeats what the opening sent.
TEST_F(DkrEcfDocuments, CardVoucherIsTranslatedByThePaymentOrderTable) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("7", "Pao", "Ta", "UN", "1000", "3",
                                                              "1000", "2", "A"),
              0);
    // Payment 1 is 400 in cash and payment 2 is 600 by card (method 3), together covering the
    // single 10.00 item.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("1", "400", "1", "", "1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("3", "600", "1", "", "1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX)("0", "0", ""), 0);
    // The walk only looks for a file named "ptable.bin" anywhere under data_; finding it means the
    // table was written during the coupon.
    bool table = false;
    for (const auto& e : std::filesystem::recursive_directory_iterator(data_))
        table = table || e.path().filename() == "ptable.bin";
    ASSERT_TRUE(table) << "the printer folder, named by the serial number, holds the table";
    // The caller names payment 2, the coupon's second payment, but the wire carries 1, its order
    // among the card payments, which is the table's translation.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_CCDEX)("2", "3", "2", "1", "", "", ""), 0);
    EXPECT_EQ(LastCommand(), "08:1|3|2|1||||");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    // Each new installment repeats the opening's fields with the fourth raised by one, 2 then 3,
    // and is closed before the next.
    for (const char* fourth : {"2", "3"}) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 0) << fourth;
        EXPECT_EQ(LastCommand(), std::string("08:1|3|2|") + fourth + "||||");
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    }
}

TEST_F(DkrEcfDocuments, ReceiptWithdrawalAndChangeFund) {
    // A receipt opened with empty texts accepts the items that follow.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_ComprovanteEX)("", "", ""), 0);
    char due[32] = {}, more[64] = {};
    // The item is sent as "2|2500|", and the due it returns must not be empty.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)("2", "2500", due, more), 0);
    EXPECT_EQ(LastCommand(), "11:2|2500|");
    EXPECT_STRNE(due, "");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_ComprovanteEX)("1", "fim"), 0);
    EXPECT_EQ(LastCommand(), "12:1|fim|");
    // Mode 2 with an empty text gives "17:2|1000||"; mode 1 is sent the same way with its text.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)("2", "1000", ""), 0);
    EXPECT_EQ(LastCommand(), "17:2|1000||");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)("1", "500", "troco"), 0);
    // A mode the printer does not know never leaves the library.
    emulator().ClearFrames();
    // Mode 3 is refused with 1; the frames were cleared just before, so an empty list proves the
    // refusal sent nothing.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)("3", "500", ""), 1);
    EXPECT_TRUE(Commands().empty());
}

TEST_F(DkrEcfDocuments, ManagementReportWithLinesAndAQrCode) {
    // The report's open call fills these buffers; rest is sized for the longest answer it may
    // return.
    char coo[64] = {}, grg[64] = {}, when[64] = {}, rest[40000] = {};
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Abrir_Relatorio_Gerencial)("1", coo, grg, when, rest),
        0);
    const std::string longLine(300, 'x');
    // A 300-character line is accepted in one call.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprimir_Linha)(longLine.c_str()), 0);
    const std::string data(300, 'q');
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("4", "2", "1", data.c_str()), 0);
    const std::string sent = LastCommand();
    // The QR command is 3 characters of "09:", 8 prefix bytes, the 300 data bytes and one trailing
    // byte.
    ASSERT_EQ(sent.size(), 3u + 308u + 1u);
    // The length 11 takes exactly "09:" and the 8 prefix bytes from the literal, independent of
    // what they contain.
    EXPECT_EQ(sent.substr(0, 11), std::string("09:\x1B\x40\xB1\x2C\x01\x04\x02\x01", 11));
    // The 300 data bytes follow the prefix unchanged.
    EXPECT_EQ(sent.substr(11, 300), data);
    // A long text by the canonical name: lines of 57 gathered into chunks below 301 characters.
    emulator().ClearFrames();
    // 400 't' characters split into 7 lines of 57 (399) and one line of 1, then "fim" after the
    // break.
    const std::string text = std::string(400, 't') + "\nfim";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_LinhaEX)(text.c_str()), 0);
    const std::vector<std::string> chunks = Commands();
    ASSERT_EQ(chunks.size(), 3u);
    // The first chunk joins 5 lines of 57 with 4 breaks, 289 characters; a sixth line would make 5
    // × 1 + 6 × 57 = 347, past 300.
    EXPECT_EQ(chunks[0].size(), 3u + 5 * 57 + 4 + 1);
    // The second chunk holds the last two 57-character lines and the leftover single "t".
    EXPECT_EQ(chunks[1], "09:" + std::string(57, 't') + "\n" + std::string(57, 't') + "\nt|");
    EXPECT_EQ(chunks[2], "09:fim|") << "the last line without a break of its own goes alone";
    // The report is closed with the same close call the vouchers use.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("1"), 0);
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// The same day by the canonical names: on this printer they end in the second set's commands.
TEST_F(DkrEcfDocumentsUntranslated, CanonicalVoucherReportAndCashMovements) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX)("", "", ""), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX)("7", "Pao", "Ta", "UN", "1000", "3",
                                                              "1000", "2", "A"),
              0);
    // A single card payment of 1000 covers the item, so the coupon has exactly one card payment.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("3", "1000", "1", "", "1"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX)("0", "0", ""), 0);

    // The voucher by its canonical name names the first card payment and the method, after its
    // frame has read the printer's decimal places.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("3", "1000", 2, "2"), 0);
    EXPECT_EQ(LastCommand(), "08:1|3|2|1||||");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Linha)("parcela|1"), 0);
    // The bar inside the printed line reaches the printer as a space.
    EXPECT_EQ(LastCommand(), "09:parcela 1|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    // As with the table on, each installment raises the fourth field, 2 then 3.
    for (const char* fourth : {"2", "3"}) {
        ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Parcela_CCD)(), 0) << fourth;
        EXPECT_EQ(LastCommand(), std::string("08:1|3|2|") + fourth + "||||");
        ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    }
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Nova_Via_CCD)(), 0);
    EXPECT_EQ(LastCommand(), "0E:");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Reimprimir_CCD)(), 0);
    EXPECT_EQ(LastCommand(), "0F:");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);

    // The voucher of a COO given up by the canonical name: the COO and three empty texts.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("", "", 2, "", "000001"), 0);
    // COO "000001" goes out as 1, without its leading zeros, followed by the three empty texts.
    EXPECT_EQ(LastCommand(), "0D:1||||");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("0"), 0);
    emulator().ClearFrames();
    // An empty COO is refused with 1 before anything is sent.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("", "", 2, "", ""), 1);
    EXPECT_TRUE(Commands().empty()) << "no COO: nothing to cancel";

    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("1"), 0);
    // The report opens with its one parameter sent as given.
    EXPECT_EQ(LastCommand(), "0C:1|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX)("1"), 0);

    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)("1000", 2), 0);
    // The withdrawal of 1000 at 2 decimals goes out as mode 2.
    EXPECT_EQ(LastCommand(), "17:2|1000||");
    // "5" with 0 decimals is rescaled by 10^2 to 500 and sent as mode 1, the change fund.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)("5", 0), 0);
    EXPECT_EQ(LastCommand(), "17:1|500||") << "rescaled to two decimals";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

// A coupon by the canonical names on the second set: pending consumer data, an item with added
// fields, the last item cancelled, the subtotal, a payment, the sale message sent with the close;
// then a second coupon cancelled as the open document.
TEST_F(DkrEcfDocuments, CanonicalCouponSameDay) {
    // With last argument 2 the consumer data is only kept; the number "10" is joined to the
    // address with a space.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Dados_Consumidor)("123.456.789-09", "Ana", "Rua A", "10", 2),
              0);
    EXPECT_TRUE(Commands().empty()) << "kept for the opening";
    // The kept data goes out with this opening, digits only for the taxpayer number.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    EXPECT_EQ(LastCommand(), "01:12345678909|Ana|Rua A 10|");
    // On the wire the code is padded to three digits, "007", and the rate text "Ta" goes out as
    // "T1".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("7", "Pao", "1000", 3, "UN", "250", 2, "Ta",
                                                       1, 2, 1),
              0);
    EXPECT_EQ(LastCommand(), "02:007|Pao|T1|UN|1000|3|250|2|A|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item_AD)("8", "Leite", "1000", 3, "UN", "500", 2, "F",
                                                       1, 2, 1),
              0);
    // The cancelled item number is read from the printer: the second item sold, so "03:2|".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Ultimo_Item)(), 0);
    EXPECT_EQ(LastCommand(), "03:2|") << "the last item read from the printer";
    char subtotal[32] = {};
    // Only the first item, one unit at 2.50, is left, so the subtotal is "250".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STREQ(subtotal, "250");
    // Payment code "01" goes out as 1, with the message in the fourth field.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "250", 2, "obrigado", ""), 0);
    EXPECT_EQ(LastCommand(), "04:1|250|1|obrigado|1|");
    // The message is held until the close, which sends it as its third field.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Imprimir_MensagemEX)("Volte sempre"), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    EXPECT_EQ(LastCommand(), "05:0|0|Volte sempre|");

    // A second coupon is opened and cancelled while still open, with the parameterless "1F".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
    EXPECT_EQ(LastCommand(), "1F:") << "the coupon in progress";
}

// The item names fetch the printer's decimal places first, then sell, partly cancel and adjust
// with the second set's commands; a rate given by its value and a payment by its name come from
// the printer's tables, consumer data goes at once to the coupon's foot, and the Cupom Mania line
// follows the sale message.
TEST_F(DkrEcfDocuments, CanonicalItemNamesAndThePrinterTables) {
    // Last argument 1 sends the consumer data at once as command 95; the number " 10" still joins
    // the address with a single space.
    ASSERT_EQ(
        LOAD_EXPORT(TAVRO_Fiscal_Dados_Consumidor)("123.456.789-09", "Ana", "Rua A", " 10", 1), 0);
    EXPECT_EQ(LastCommand(), "95:12345678909|Ana|Rua A 10|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    emulator().ClearFrames();
    // Quantity "2" at 0 decimals goes out as 2000 at 3; only one command is listed, so the printer
    // reads the name makes first do not appear in Commands().
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7", "Pao", "2", 0, "UN", "500", 2, "1200", 1),
              0);
    EXPECT_EQ(Commands(), std::vector<std::string>{"02:007|Pao|T2|UN|2000|3|500|2|T|"})
        << "the rate of 12.00 is the printer's second ICMS rate";
    // Quantity "1" at 0 decimals becomes 1000 at the printer's 3, one of the two units.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", "1", 0), 0);
    EXPECT_EQ(LastCommand(), "97:1|1000|") << "one of the two, in the printer's decimals";
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_Item)("50", 2, 1, 0), 0);
    EXPECT_EQ(LastCommand(), "1B:0|1|50|0|");
    char subtotal[32] = {};
    // Two units at 5.00, one cancelled, leave 5.00; less the 0.50 discount this is 4.50, read as
    // "450".
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STREQ(subtotal, "450") << "one of two left, less the discount";
    // "Dinheiro" is looked up in the printer's payment table and goes out as payment 1.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("Dinheiro", "450", 2, "", ""), 0);
    EXPECT_EQ(LastCommand(), "04:1|450|1||1|");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_Mensagem_Cupom_Mania)(1), 0);
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 0);
    const std::string close = LastCommand();
    // The close's third field starts with eight line breaks; "05:0|0|" is 7 characters, so the
    // first 15 cover both.
    EXPECT_EQ(close.substr(0, 15), "05:0|0|" + std::string(8, '\n'));
    // The Cupom Mania line carries the start of the consumer's taxpayer number as it was given,
    // with its dots.
    EXPECT_NE(close.find("ENVIE SMS P/ 6789: 123.456."), std::string::npos) << close;
    // The message is switched off again so the coupon opened next closes without it.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Config_Habilita_Mensagem_Cupom_Mania)(0), 0);

    // A rate or a payment name the printer lacks sends no document command.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 0), 0);
    emulator().ClearFrames();
    // Rate 1300 is not among the printer's rates, so the item is refused with 1.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("7", "Pao", "1", 0, "UN", "5", 2, "1300", 1),
              1);
    // "Vale" is not in the printer's payment table, so the payment is refused with 1.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("Vale", "5", 2, "", ""), 1);
    EXPECT_TRUE(Commands().empty());
    // The coupon left open by the refused calls is cancelled.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Cupom)(), 0);
}

// A receipt by the canonical names, cancelled while open, then one closed.
TEST_F(DkrEcfDocuments, CanonicalReceiptSameDay) {
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    // A receipt with empty texts sends three separators and nothing else.
    EXPECT_EQ(LastCommand(), "10:|||");
    // Cancelling the open receipt sends the same "1F" command as cancelling a coupon.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Comprovante)(), 0);
    EXPECT_EQ(LastCommand(), "1F:");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 0), 0);
    // An item sold by the DKR/ECF name goes into the receipt opened by the canonical name.
    ASSERT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_ItemEX)("2", "700"), 0);
    char subtotal[32] = {};
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Obter_SubTotal)(subtotal), 0);
    EXPECT_STRNE(subtotal, "");
    ASSERT_EQ(LOAD_EXPORT(TAVRO_NaoFiscal_Fechar_Comprovante)(1), 0);
    // Closing with 1 and no text sends an empty second field.
    EXPECT_EQ(LastCommand(), "12:1||");
}

}  // namespace
}  // namespace e2e
