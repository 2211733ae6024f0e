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
// same kind as a bad text elsewhere), an operation's own check of its arguments and outputs, and
// the fixed words of the downloads, the file jobs and the port detection, which name no argument
// and say what was wrong instead; each refusal twice in a row, and once more with a status query
// between.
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
        return {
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
