// Entry points of the fiscal-memory reading as text, the reading X saved to a file, and the saved
// reading with its merge into a mirror file.

#include <cstring>
#include <string>

#include "api/frame.h"
#include "operations/fiscal_memory_readings.h"
#include "queries/status_queries.h"

using api::Core;
using operations::FiscalMemoryReadings;

namespace {

// A long text in the result line: its first and last characters around a notice.
constexpr std::size_t kLoggedTextWhole = 200;
constexpr std::size_t kLoggedTextEnds = 100;

std::string LoggedReport(const std::string& text) {
    if (text.size() <= kLoggedTextWhole) return text;
    return text.substr(0, kLoggedTextEnds) +
           "\n.. LOG TRUNCADO. GRAVADO SOMENTE OS 100 PRIMEIROS E OS 100 ULTIMOS BYTES DA "
           "RESPOSTA. ..\n" +
           text.substr(text.size() - kLoggedTextEnds);
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Leitura_MF(const char* rangeStart,
                                                          const char* rangeEnd, int mode,
                                                          char* reportOut, const char* fileName,
                                                          int* reportLengthOut, int bufferSize) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(api::logged::TAVRO_RelatorioFiscal_Leitura_MF);
        api::LogArgs(api::Args(rangeStart, rangeEnd, mode, fileName, bufferSize));
        const bool toBuffer =
            (mode & operations::fmmode::kToBuffer) != 0 && (mode & operations::fmmode::kPrint) == 0;
        std::string text;
        int length = 0;
        int r = c.BeginCall(1);
        const bool began = r == 0;
        if (began) {
            r = FiscalMemoryReadings(c).PrintFiscalMemoryReport(
                rangeStart, rangeEnd, mode, reportOut != nullptr ? &text : nullptr, fileName,
                reportLengthOut != nullptr ? &length : nullptr, bufferSize);
            // The text was measured against bufferSize, its terminator included.
            if (r == 0 && toBuffer) {
                std::memcpy(reportOut, text.data(), text.size());
                reportOut[text.size()] = '\0';
                *reportLengthOut = length;
            } else if (r == 0) {
                // Printed or filed: the outputs given are written all the same, empty, so none
                // is left as the caller had it.
                if (reportOut != nullptr) reportOut[0] = '\0';
                if (reportLengthOut != nullptr) *reportLengthOut = 0;
            }
            c.ReleaseCall();
        }
        r = queries::StatusQueries(c).CheckPrintingErrorAfterReport(r);
        api::CallLogLine line = core::ResultLine(r);
        if (began && toBuffer && length > 0)
            line.Items(api::Verbatim(LoggedReport(text).c_str()), length);
        api::LogLine(line);
        c.EndCall(r);
        return r;
    });
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Salvar_LeituraX(const char* fileName) {
    return api::RunFrameAB(api::logged::TAVRO_RelatorioFiscal_Salvar_LeituraX, api::Args(fileName),
                           1, [&] { return FiscalMemoryReadings(Core()).SaveReadingX(fileName); });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga2(const char* rangeStart, const char* rangeEnd,
                                               int mode) {
    return api::RunFrameG([&] {
        return FiscalMemoryReadings(Core()).SaveFiscalMemoryReportForMirror(rangeStart, rangeEnd,
                                                                            mode);
    });
}

TAVRO_API int TAVRO_CALL TAVRO_Display_Antiga3(const char* mirrorFile) {
    return api::RunFrameG([&] {
        return api::InCLocale([&] {
            return FiscalMemoryReadings(Core()).MergeSavedFiscalMemoryReportIntoMirror(mirrorFile);
        });
    });
}
