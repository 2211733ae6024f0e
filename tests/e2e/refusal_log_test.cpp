// A call refused for one of its arguments says in the day log which argument and what was wrong
// with it, on a line of its own right after its result line, which reads as it always did; a
// later call that fails otherwise does not repeat an earlier refusal.

#include <functional>
#include <string>
#include <vector>

#include "e2e/day_log.h"
#include "e2e/dkr_ecf_usb_session.h"
#include "e2e/printer_session.h"

namespace e2e {
namespace {

// The lines that follow the line `after`, each the one right after an occurrence.
std::vector<std::string> LinesAfter(const std::vector<std::string>& lines,
                                    const std::string& after) {
    std::vector<std::string> next;
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == after) next.push_back(lines[i + 1]);
    return next;
}

// The refusal lines of a log, in order.
std::vector<std::string> Refusals(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.rfind("Parameter error ", 0) == 0) out.push_back(l);
    return out;
}

using NativeRefusalLog = PrinterSession;

TEST_F(NativeRefusalLog, AnItemWithoutItsCodeNamesTheArgument) {
    EXPECT_EQ(
        LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(nullptr, "Pao", "1000", 3, "un", "100", 2, "F", 1),
        1);
    // Refused by the printer, or refused as a second-set call on a native printer, which leaves
    // the last-error record as it was: not for an argument, so no refusal line, and the earlier
    // one is not repeated.
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("1", "2", "3", "x"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_Fiscal_Fechar_Cupom)(0, 0), 1);
    const std::vector<std::string> lines = DayLogLines(data_);
    EXPECT_EQ(Refusals(lines),
              (std::vector<std::string>{"Parameter error 0101: argument 1: missing (null)"}));
    const std::vector<std::string> afterResult = LinesAfter(lines, "HLO {\"1\"}");
    ASSERT_EQ(afterResult.size(), 3u);
    EXPECT_EQ(afterResult[0], "Parameter error 0101: argument 1: missing (null)");
    for (size_t i = 1; i < afterResult.size(); ++i)
        EXPECT_EQ(afterResult[i].rfind("Exec: ", 0), 0u) << afterResult[i];
}

using DkrEcfRefusalLog = DkrEcfUsbSession;

TEST_F(DkrEcfRefusalLog, ABadNumberAndAMissingTextNameTheirArguments) {
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("1", "x9", "1", "dados"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("1", "2", "300", "dados"), 1);
    EXPECT_EQ(LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Imprime_QRCode)("1", "2", "3", nullptr), 1);
    EXPECT_TRUE(Requests().empty()) << "a refused call sends nothing";
    const std::vector<std::string> lines = DayLogLines(data_);
    const std::vector<std::string> expected = {
        "Parameter error 0A02: argument 2: no number its field takes",
        "Parameter error 0A03: argument 3: no number its field takes",
        "Parameter error 0104: argument 4: missing (null)",
    };
    EXPECT_EQ(Refusals(lines), expected);
    // Each right after its call's result line, which is as it always was.
    const std::vector<std::string> afterResult = LinesAfter(lines, "HLO {\"1\"}");
    EXPECT_EQ(afterResult, expected);
}

// Every refused call has its line, whichever layer refused it and however often: the argument
// checks of the validator, the number reader of the document path (whose words stay 09nn, the
// same kind as a bad text elsewhere), an operation's own check of its arguments and outputs (a
// mode, a line number or an amount past its field; on the second set a number past the few
// values its command takes, named by its place in that entry point), and the fixed words of the
// downloads, the file jobs and the port detection, which name no argument and say what was wrong
// instead; each refusal twice in a row, and once more with a status query between.
struct Refusal {
    const char* what;
    std::function<int()> call;
    const char* line;
    bool secondSetOnly = false;
    bool nativeOnly = false;  // the second set's form of the call answers otherwise
};

template <class Session>
class RefusalsEveryTime : public Session {
protected:
    template <class Fn>
    Fn* Export(const char* name) {
        return Session::template Export<Fn>(name);
    }

    std::vector<Refusal> Table() {
        std::vector<Refusal> rows = {
            {"validator: the item's code missing",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)(nullptr, "Pao", "1000", 3, "un",
                                                              "100", 2, "F", 1);
             },
             "Parameter error 0101: argument 1: missing (null)"},
            {"number reader: the payment's amount",
             [this] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("01", "abc", 2, "", ""); },
             "Parameter error 0902: argument 2: no number its field takes"},
            {"number reader: the item's price",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3, "un", "abc", 2,
                                                              "F", 1);
             },
             "Parameter error 0906: argument 6: no number its field takes"},
            {"operation: the output missing",
             [this] { return LOAD_EXPORT(TAVRO_Obter_Dados_Impressora)(nullptr); },
             "Parameter error 0101: argument 1: missing (null)"},
            {"journal totals: the reduction counter empty",
             [this] {
                 char counter[] = "";
                 char totals[512];
                 return LOAD_EXPORT(TAVRO_Obter_Total_Jornada)('T', counter, totals);
             },
             "Parameter error 0602: argument 2: missing or empty"},
            {"journal totals: the reduction counter too long",
             [this] {
                 char counter[] = "1234567";
                 char totals[512];
                 return LOAD_EXPORT(TAVRO_Obter_Total_JornadaEX)('T', counter, totals);
             },
             "Parameter error 0602: argument 2: longer than a reduction counter"},
            {"tax-file data: the SPED text",
             [this] { return LOAD_EXPORT(TAVRO_Config_Dados_SPED)("1", "2", "3", "4", "a|b"); },
             "Parameter error 0905: argument 5: holds a character that separates the fields or "
             "lines of its file"},
            {"fiscal-memory download: the path missing",
             [this] { return LOAD_EXPORT(TAVRO_Salvar_Binario_MF)(nullptr); },
             "Parameter error 0901: the file path is missing (null)"},
            {"fiscal-memory reading: the buffer too small",
             [this] {
                 char report[2];
                 int length = 0;
                 return LOAD_EXPORT(TAVRO_RelatorioFiscal_Leitura_MF)(
                     "01012020", "31122030", 0x01 | 0x08, report, "", &length, 2);
             },
             "Parameter error 0707: the output buffer is too small for the answer", false, true},
            {"mirror: the image unreadable",
             [this] {
                 return LOAD_EXPORT(TAVRO_Obter_Espelho_LMF)(this->Path("none.bin").c_str(),
                                                             this->Path("out").c_str(), "0", "0",
                                                             "01012020", "02012020");
             },
             "Parameter error 0800: the image header cannot be read"},
            {"data-file job: the images given unusable",
             [this] {
                 return LOAD_EXPORT(TAVRO_Obter_Dados_Arquivos_MF_MFD)(
                     "1", "2", 9, 1, 0, 0, this->Path("out").c_str(), this->Path("mf.bin").c_str(),
                     this->Path("mfd.bin").c_str());
             },
             "Parameter error 0B08: an image file given or downloaded cannot be used"},
            {"detection: the speed buffer missing",
             [this] {
                 char port[64];
                 return LOAD_EXPORT(TAVRO_Serial_Abrir_PortaAD)(nullptr, port);
             },
             "Parameter error 0901: the speed output buffer is missing (null)"},
            {"second set: the amount",
             [this] {
                 char a[64], b[64];
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Vender_Item)("1", "abc", a, b);
             },
             "Parameter error 0A02: argument 2: no number its field takes", true},
        };
        AddOperationsOwnRefusals(rows);
        return rows;
    }

    // The refusals an operation makes of its own arguments, past the validator: the modes and
    // line numbers the native printer takes as a command's variant, an amount longer than its
    // field, the raw line and the port speed, and the second set's fields whose few values the
    // command takes (each named by its place in that entry point).
    void AddOperationsOwnRefusals(std::vector<Refusal>& rows) {
        const char* const kModeLine = "Parameter error 0905: argument 5: no number its field takes";
        const char* const kLineNumber =
            "Parameter error 0901: argument 1: no number its field takes";
        const char* const kFirstField =
            "Parameter error 0A01: argument 1: no number its field takes";
        // Opening with a consumer's mode the printer has no variant for; the second set does
        // not read the mode.
        rows.push_back({"coupon opening: mode 4",
                        [this] { return LOAD_EXPORT(TAVRO_Fiscal_Abrir_Cupom)("", "", "", "", 4); },
                        kModeLine, false, true});
        rows.push_back(
            {"receipt opening: mode 4",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Comprovante)("", "", "", "", 4); },
             kModeLine, false, true});
        for (int mode : {-1, 0, 4, 256})
            rows.push_back({"consumer data: a mode past 1 to 3",
                            [this, mode] {
                                return LOAD_EXPORT(TAVRO_Fiscal_Dados_Consumidor)("1", "n", "a",
                                                                                  "b", mode);
                            },
                            kModeLine});
        // An amount longer than the withdrawal's field (the printer's word 0210 goes with it).
        const std::string twenty(20, '7');
        rows.push_back(
            {"withdrawal: a 20-digit amount",
             [this, twenty] { return LOAD_EXPORT(TAVRO_NaoFiscal_Sangria)(twenty.c_str(), 2); },
             kLineNumber});
        rows.push_back(
            {"change fund: a 20-digit amount",
             [this, twenty] { return LOAD_EXPORT(TAVRO_NaoFiscal_Fundo_Troco)(twenty.c_str(), 2); },
             kLineNumber});
        for (int line : {0, -1, 9, 256})
            rows.push_back({"sale-message bar code: a line past 1 to 8",
                            [this, line] {
                                return LOAD_EXPORT(TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem)(
                                    line, 'A', 80, 2, 0, 0);
                            },
                            kLineNumber});
        rows.push_back({"printer speed: not one it takes",
                        [this] { return LOAD_EXPORT(TAVRO_Config_Serial_Impressora)("4800"); },
                        "Parameter error 0A01: argument 1: not a speed the printer takes (9600, "
                        "19200, 38400, 57600 or 115200)"});
        rows.push_back({"raw line: missing",
                        [this] { return LOAD_EXPORT(TAVRO_Send_From_File)(nullptr); },
                        "Parameter error 0101: argument 1: missing (null)"});
        // The second set's card voucher is found by its COO alone.
        rows.push_back(
            {"second set: a card voucher's cancellation without its COO",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("1", "1000", 2, "1", ""); },
             "Parameter error 0605: argument 5: missing or empty", true});
        rows.push_back(
            {"second set: a card voucher's instalments past two digits",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_CCD)("1", "1000", 2, "100"); },
             "Parameter error 0904: argument 4: no number its field takes", true});
        rows.push_back({"second set: a card voucher's COO past nine digits",
                        [this] {
                            return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_CCD)("1", "1000", 2, "1",
                                                                             "1000000000");
                        },
                        "Parameter error 0905: argument 5: no number its field takes", true});
        rows.push_back(
            {"second set: a payment method's place past its table",
             [this] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, "25", "Vale"); },
             "Parameter error 0A02: argument 2: no number its field takes", true});
        rows.push_back(
            {"second set: a payment method named in another case",
             [this] { return LOAD_EXPORT(TAVRO_Fiscal_Pagamento)("DINHEIRO", "100", 2, "", ""); },
             "Parameter error 0901: argument 1: names no payment method of the "
             "printer's table (case and all)",
             true});
        // A bar code 0 high or with bars 0 wide: its zero byte would end the printed line.
        // A call and the refusal line it leaves.
        struct Named {
            const char* what;
            std::function<int()> call;
            const char* line;
        };
        const Named zeroSizes[] = {
            {"bar code: height 0",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)('A', 0, 2, 0, 0,
                                                                            "7891234567895");
             },
             "Parameter error 0902: argument 2: 0, whose zero byte would end the printed line "
             "before the bar code"},
            {"bar code: width 0",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Imprimir_Codigo_Barras)('A', 80, 0, 0, 0,
                                                                            "7891234567895");
             },
             "Parameter error 0903: argument 3: 0, whose zero byte would end the printed line "
             "before the bar code"},
            {"sale-message bar code: height 0",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem)(1, 'A', 0, 2, 0,
                                                                                    0);
             },
             "Parameter error 0903: argument 3: 0, whose zero byte would end the printed line "
             "before the bar code"},
            {"sale-message bar code: width 0",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Configurar_Codigo_Barras_Mensagem)(1, 'A', 80, 0,
                                                                                    0, 0);
             },
             "Parameter error 0904: argument 4: 0, whose zero byte would end the printed line "
             "before the bar code"},
        };
        for (const auto& row : zeroSizes) rows.push_back({row.what, row.call, row.line});
        // A missing text is named by its place in the caller's call, the arguments before it
        // counted.
        rows.push_back(
            {"payment method: its name missing",
             [this] { return LOAD_EXPORT(TAVRO_Config_Forma_Pagamento)(1, "5", nullptr); },
             "Parameter error 0103: argument 3: missing (null)"});
        rows.push_back({"payment method at the next free place: its name missing",
                        [this] { return LOAD_EXPORT(TAVRO_Config_Forma_PagamentoEX)(1, nullptr); },
                        "Parameter error 0102: argument 2: missing (null)"});
        rows.push_back({"owner data: the second added text missing",
                        [this] {
                            return LOAD_EXPORT(TAVRO_Configurar_Usuario)("a", "b", "c", "d", "e",
                                                                         nullptr);
                        },
                        "Parameter error 0106: argument 6: missing (null)"});
        // The canonical names on the second set refuse a number past the field of that set's
        // command as the caller's argument, with the document path's word, never under the
        // place the second set's own command gives it: an item's number past three digits (the
        // adjustments give it the fourth place or the second), a totaliser past 99, a report past
        // 30, a payment method moved past 20, a quantity cancelled past 9,999,999.
        const char* const kFirstPastField =
            "Parameter error 0901: argument 1: no number its field takes";
        const char* const kSecondPastField =
            "Parameter error 0902: argument 2: no number its field takes";
        const Named pastSecondSetFields[] = {
            {"coupon item's adjustment",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Desconto_Acrescimo_ItemEX)("1000", "100", 2, 1, 0);
             },
             kFirstPastField},
            {"receipt item's adjustment",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Desconto_Acrescimo_ItemEX)("1000", "100", 2, 1,
                                                                               0);
             },
             kFirstPastField},
            {"coupon item adjustment's cancellation",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Desconto_Acrescimo_ItemEX)("1000", 1);
             },
             kFirstPastField},
            {"receipt item adjustment's cancellation",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Desconto_Acrescimo_ItemEX)("1000", 1);
             },
             kFirstPastField},
            {"coupon item's cancellation",
             [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item)("1000"); }, kFirstPastField},
            {"receipt item's cancellation",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Item)("1000"); },
             kFirstPastField},
            {"coupon item's partial cancellation",
             [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1000", "500", 3); },
             kFirstPastField},
            {"quantity of a partial cancellation",
             [this] { return LOAD_EXPORT(TAVRO_Fiscal_Cancelar_Item_Parcial)("1", "10000000", 3); },
             kSecondPastField},
            {"receipt's totaliser",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Vender_Item)("100", "250", 2); },
             kFirstPastField},
            {"management report",
             [this] { return LOAD_EXPORT(TAVRO_NaoFiscal_Abrir_Relatorio_Gerencial)("31"); },
             kFirstPastField},
            {"payment method an amount leaves",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("21", "01", "100", 2);
             },
             kFirstPastField},
            {"payment method an amount goes to",
             [this] {
                 return LOAD_EXPORT(TAVRO_NaoFiscal_Cancelar_Pagamento)("01", "21", "100", 2);
             },
             kSecondPastField},
        };
        for (const auto& row : pastSecondSetFields)
            rows.push_back({row.what, row.call, row.line, /*secondSetOnly=*/true});
        // The sale's tax code carries the caller's letters after "FS": a '|' among them is the
        // tax argument's refusal (8), not the place of the code in the second set's sale.
        rows.push_back({"second set: a '|' in the sale's tax code",
                        [this] {
                            return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "1000", 3,
                                                                         "un", "100", 2, "FS|1", 1);
                        },
                        "Parameter error 0908: argument 8: holds a '|', which would end the "
                        "printer's field early",
                        true});
        char* out = Out();
        const Named secondSet[] = {
            {"financial switch 4",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Config_HabilitarFIN)("4", "0", "0", "0", "0",
                                                                       "0");
             },
             kFirstField},
            {"closing's first number 3",
             [this] { return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX)("3", "0", ""); },
             kFirstField},
            {"payment method 100",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX)("100", "1000", "1", "", "1");
             },
             kFirstField},
            {"reprint kind 3",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Reimprimir_MFD)("3", "1", "2");
             },
             kFirstField},
            {"memory reading kind 3",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX)("3", "0", "1", "2");
             },
             kFirstField},
            {"memory reading format 3",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX)("0", "3", "1", "2");
             },
             "Parameter error 0A02: argument 2: no number its field takes"},
            {"subtotal adjustment 2",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Desconto_Acrescimo_SubtotalEX)("2", "0", "100");
             },
             kFirstField},
            {"withdrawal mode 3",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_NaoFiscal_Sangria_Fundo_TrocoEX)("3", "1000", "");
             },
             kFirstField},
            {"data query 150",
             [this, out] { return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("150", "04", out); },
             kFirstField},
            {"data query 0",
             [this, out] { return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Dados)("0", "04", out); },
             kFirstField},
            // An image's range type past the printer's is refused before its range is read.
            {"fiscal-memory image range type 4",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MF)("4", "x", "2",
                                                                    this->Path("mf.bin").c_str());
             },
             kFirstField},
            {"detail-memory image range type 5",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_Binario_MFD)("5", "x", "2",
                                                                     this->Path("mfd.bin").c_str());
             },
             kFirstField},
            {"coupon XML range type 4",
             [this] {
                 std::string file = this->Path("cupom.xml");
                 return LOAD_EXPORT(TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal)("4", "x", "2",
                                                                          file.data());
             },
             kFirstField},
            {"memory reading's range start, its third argument",
             [this] {
                 return LOAD_EXPORT(TAVRO_DKR_ECF_RelatorioFiscal_Leitura_MFEX)("0", "1", "x", "2");
             },
             "Parameter error 0A03: argument 3: no number its field takes"},
            // The canonical sale on the second set: a quantity past the set's field is the
            // quantity's refusal (argument 3), not the set's own command's.
            {"item quantity past the second set's field",
             [this] {
                 return LOAD_EXPORT(TAVRO_Fiscal_Vender_Item)("1", "Pao", "10000000", 3, "un",
                                                              "100", 2, "F", 1);
             },
             "Parameter error 0903: argument 3: no number its field takes"},
            {"store number of five characters",
             [this] { return LOAD_EXPORT(TAVRO_DKR_ECF_Config_Loja)("12345"); },
             "Parameter error 0901: argument 1: longer than the printer's field takes"},
        };
        for (const auto& row : secondSet)
            rows.push_back({row.what, row.call, row.line, /*secondSetOnly=*/true});
    }

    static char* Out() {
        static char out[36864];
        return out;
    }

    void RunTable(bool secondSet) {
        std::vector<std::string> expected;
        for (const Refusal& row : Table()) {
            if (row.secondSetOnly && !secondSet) continue;
            if (row.nativeOnly && secondSet) continue;
            EXPECT_EQ(row.call(), 1) << row.what;
            EXPECT_EQ(row.call(), 1) << row.what;
            char status[64];
            LOAD_EXPORT(TAVRO_Obter_Estado_Impressora)(status);
            EXPECT_EQ(row.call(), 1) << row.what;
            expected.insert(expected.end(), 3, row.line);
        }
        EXPECT_EQ(Refusals(DayLogLines(this->data_)), expected);
    }
};

using NativeRefusalsEveryTime = RefusalsEveryTime<PrinterSession>;
using SecondSetRefusalsEveryTime = RefusalsEveryTime<DkrEcfUsbSession>;

TEST_F(NativeRefusalsEveryTime, EachRefusedCallHasItsLine) { RunTable(false); }
TEST_F(SecondSetRefusalsEveryTime, EachRefusedCallHasItsLine) { RunTable(true); }

}  // namespace
}  // namespace e2e
