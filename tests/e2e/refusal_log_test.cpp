// A call refused for one of its arguments says in the day log which argument and what was wrong
// with it, on a line of its own right after its result line, which reads as it always did; a
// later call that fails otherwise does not repeat an earlier refusal.

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/dkr_ecf_usb_session.h"
#include "e2e/printer_session.h"

namespace e2e {
namespace {

// The lines of every day file of a data folder, without their time stamps.
std::vector<std::string> DayLogLines(const std::string& folder) {
    static const std::regex stamp("^[0-9]{2}:[0-9]{2}:[0-9]{2}  ");
    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tvlog_", 0) != 0 || entry.path().extension() != ".txt") continue;
        std::istringstream in(ReadFile(entry.path()));
        std::string line;
        while (std::getline(in, line)) lines.push_back(std::regex_replace(line, stamp, ""));
    }
    return lines;
}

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

}  // namespace
}  // namespace e2e
