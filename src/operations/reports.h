#pragma once
// The reading X, the reduction Z and the day opening: the three reports that bracket a fiscal
// day. One class over the session; what they ask of the sales journal, the segmented
// detail-tape copy and the post-reduction job goes through the session's ReportState seams.
//
// Native outcome of the report commands: the run's result and the reply's status words go to the
// last-error record; the reading X lets a printing error (28) through, the reduction Z and the
// day opening turn every failure into 1. The second command set's reports are not built yet:
// there the reading X and the reduction Z fail clearly.

#include <cstdint>
#include <string>

#include "link/printer_command.h"
#include "session/interface_core.h"

namespace operations {

class ReportOperations {
public:
    explicit ReportOperations(session::InterfaceCore& session) : session_(session) {}

    // InterfaceCore::PrintReadingX: 0802, then the segmented copy, the counters in long-command
    // mode and the journal's "LX" event while a fiscal-file programme is on.
    int PrintReadingX();
    // InterfaceCore::PrintReadingXPlain: 0802 alone.
    int PrintReadingXPlain();
    // InterfaceCore::PrintReductionZ: date DDMMYYYY and time HHMMSS (both optional; the printer's
    // clock supplies them when empty), the daylight-saving letter ('e'/'E' on, 's'/'S' off, any
    // other undetermined), the CRZ output (its last four digits). clockLog receives the trace of
    // the date and time computation.
    int PrintReductionZ(const char* date, const char* time, char daylight, std::string* crzOut,
                        std::string& clockLog);
    // InterfaceCore::OpenDay: 0805 with the segmented copy and the journal's new day.
    int OpenDay();
    // InterfaceCore::PrintMonthlyFiscalMemoryReport: on firmware 310 only, the fiscal-memory
    // report from the first day of the journal's month when the printer's clock is in a later
    // month.
    int PrintMonthlyFiscalMemoryReport();
    // InterfaceCore::ComputeReductionZDateTime: when date or time is empty, both from the printer's
    // clock, moved five seconds on (or waited for when the printer is ahead of the PC). The trace
    // is appended to log.
    void ComputeReductionZDateTime(std::string& date, std::string& time, std::string& log);

    // What a printed reading does after its command, shared with the fiscal-memory reading: the
    // counters in long-command mode, or, while a fiscal-file programme is on, the journal's event
    // of this kind with the counters' COO. A failed query is the result.
    int RecordPrintedReading(const char* kind);
    // The segmented copy's step, or 0 when the copy is not there.
    int SpreadBackup(session::SpreadBackupStep step);
    void SyncSpreadBackup(int firmware);

private:
    // One command of the report group; the outcome stored; the run's result and the reply's
    // return code decide.
    int RunReport(int32_t index, int32_t variant, std::vector<std::string> texts,
                  printerlink::CommandReply& reply);
    int Firmware(int& number);
    bool ProgrammeOn() const;
    // The counters with the COO of the journal's event of this kind.
    void RecordReadingEvent(const char* kind, const std::string& counters, const std::string& date,
                            const std::string& time);
    // The reduction's "RZ" event before its command (with a programme on); true, with the event,
    // when it was recorded.
    bool RecordReductionEvent(session::ReportJournalEvent* event);
    // After a Z that failed (run: its link result): whether the printer made the Z of the event.
    bool ReductionMade(const session::ReportJournalEvent& event, int run);
    // Around the daylight-saving work-around's probes, the caller's return code survives.
    void RearmPostCommandDumpReset();

    session::InterfaceCore& session_;
};

}  // namespace operations
