// Entry points of the reading X, the reduction Z and the day opening.

#include <cstring>
#include <string>

#include "api/frame.h"
#include "api/text_output.h"
#include "core/text_helpers.h"
#include "operations/reports.h"
#include "queries/status_queries.h"

using api::CopyOut;
using api::Core;
using operations::ReportOperations;

namespace {

// The reduction's date and time are copied before the operation sees them, at most this long.
constexpr std::size_t kReductionDateCopyChars = 43;
constexpr std::size_t kReductionTimeCopyChars = 35;
// The CRZ output: four digits.
constexpr int kCrzChars = 4;
// The forms of the reduction that take a mode return only after the printer settled.
constexpr uint32_t kReductionSettleMs = 500;

// The frame of the reports: frame A whose result, also when BeginCall failed, passes through the
// printing-error check of a report before it is logged and returned.
template <class ArgsT, class Op, class Results = api::NoResultsT>
int RunReportFrame(const char* name, const ArgsT& args, Op&& op, const Results& results = {}) {
    return api::Guarded([&] {
        session::InterfaceCore& c = Core();
        api::LogName(name);
        api::LogArgs(args);
        int r = c.BeginCall(1);
        bool wrote = false;
        if (r == 0) {
            r = op();
            wrote = r == 0;
            c.ReleaseCall();
        }
        r = queries::StatusQueries(c).CheckPrintingErrorAfterReport(r);
        api::CallLogLine line = core::ResultLine(r);
        // A printing error found afterwards leaves the counter the reduction wrote.
        api::AddResults(results, line, wrote);
        api::LogLine(line);
        c.EndCall(r);
        return r;
    });
}

// The reduction Z with the trace of its date and time computation written as one log line.
int ReductionZ(const char* date, const char* time, char daylight, std::string* crz) {
    std::string clockLog;
    const int r = ReportOperations(Core()).PrintReductionZ(date, time, daylight, crz, clockLog);
    if (!clockLog.empty()) Core().Log(clockLog);
    return r;
}

char DaylightOfMode(int mode) {
    switch (mode) {
        case 0:
            return 's';
        case 1:
            return 'e';
        default:
            return 'x';
    }
}

std::string CopyIn(const char* text, std::size_t maxChars) {
    if (text == nullptr) return std::string();
    return std::string(text, strnlen(text, maxChars));
}

// The reduction of the mode forms: the caller's texts copied (or empty), the letter from the mode,
// the printer given time to settle after the call.
int ReductionByMode(const char* name, const char* date, const char* time, int mode, char* crzOut) {
    if (crzOut != nullptr) crzOut[0] = '\0';
    const std::string dateCopy = CopyIn(date, kReductionDateCopyChars);
    const std::string timeCopy = CopyIn(time, kReductionTimeCopyChars);
    std::string crz;
    const int r = RunReportFrame(
        name, api::Args(date, time, mode),
        [&] {
            const int result =
                ReductionZ(dateCopy.c_str(), timeCopy.c_str(), DaylightOfMode(mode), &crz);
            if (result == 0) CopyOut(crzOut, crz);
            return result;
        },
        api::Outs(api::Sized(crzOut, kCrzChars)));
    core::BusyWaitClockTicks(kReductionSettleMs);
    return r;
}

int ReductionOnPrinterClock(const char* name, int mode) {
    std::string crz;
    const int r = RunReportFrame(name, api::Args(mode),
                                 [&] { return ReductionZ("", "", DaylightOfMode(mode), &crz); });
    core::BusyWaitClockTicks(kReductionSettleMs);
    return r;
}

}  // namespace

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_LeituraX() {
    return RunReportFrame(api::logged::TAVRO_RelatorioFiscal_LeituraX, api::NoArgs,
                          [] { return ReportOperations(Core()).PrintReadingX(); });
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_LeituraXEX() {
    return api::RunFrameAB(api::logged::TAVRO_RelatorioFiscal_LeituraXEX, api::NoArgs, 1,
                           [] { return ReportOperations(Core()).PrintReadingXPlain(); });
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_ReducaoZ(const char* dateText, const char* timeText,
                                                        char daylightSaving,
                                                        char* reductionCounterOut) {
    if (reductionCounterOut != nullptr) reductionCounterOut[0] = '\0';
    std::string crz;
    return RunReportFrame(
        api::logged::TAVRO_RelatorioFiscal_ReducaoZ, api::Args(dateText, timeText, daylightSaving),
        [&] {
            const int r = ReductionZ(dateText, timeText, daylightSaving,
                                     reductionCounterOut != nullptr ? &crz : nullptr);
            if (r == 0) CopyOut(reductionCounterOut, crz);
            return r;
        },
        api::Outs(api::Sized(reductionCounterOut, kCrzChars)));
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZ(const char* dateText, const char* timeText,
                                                  int daylightMode, char* reductionCounterOut) {
    return ReductionByMode(api::logged::TAVRO_RelatorioFiscal_RZ, dateText, timeText, daylightMode,
                           reductionCounterOut);
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZEx(int daylightMode) {
    return ReductionOnPrinterClock(api::logged::TAVRO_RelatorioFiscal_RZEx, daylightMode);
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_RZEX(int daylightMode) {
    return ReductionOnPrinterClock(api::logged::TAVRO_RelatorioFiscal_RZEX, daylightMode);
}

TAVRO_API int TAVRO_CALL TAVRO_RelatorioFiscal_Abrir_Jornada() {
    return RunReportFrame(api::logged::TAVRO_RelatorioFiscal_Abrir_Jornada, api::NoArgs,
                          [] { return ReportOperations(Core()).OpenDay(); });
}
