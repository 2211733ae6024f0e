#pragma once
// What the readings, the reduction Z and the day opening reach beyond the printer: the sales
// journal, the segmented detail-tape copy, the last-reduction record with the post-reduction file
// job, the fiscal-memory report that the day opening prints on one firmware, and the reading whose
// text gives the gross sale on older firmware. Each is a seam filled by the subsystem that owns the
// step; an empty seam is a step that is not there yet and is skipped (or, where the caller needs
// its answer, fails), never one that pretends to have run.

#include <cstdint>
#include <functional>
#include <string>

#include "session/last_reduction_record.h"

namespace session {

// A sales-journal event of a report ("LX": the reading X that also opens a day; "MF": the
// fiscal-memory reading; "RZ": the reduction Z, recorded before its command with the COO and CRZ
// it will carry, and taken back when the printer did not make the Z).
struct ReportJournalEvent {
    std::string kind;
    int64_t coo = 0;
    int64_t crz = 0;
    std::string date;         // YYYYMMDD of the last document ("RZ": of the printer clock)
    std::string time;         // HHMMSS
    int64_t printerCrz = -1;  // the printer's CRZ at a reading or before a Z (-1: not read)
};

// The steps a report asks of the segmented detail-tape copy.
enum class SpreadBackupStep {
    kCheckBeforeReading,  // firmware below 300, before a reading X
    kCheckAtDayOpening,   // firmware below 300, before the day opening
    kSyncRangeLayout,     // firmware below 300
    kSyncStreamLayout,    // firmware 300 and later
    kCloseDay,            // after a reduction Z, when the range synchronisation went through
    kDeleteFile,          // the day opening on firmware 300 and later starts a new file
};

struct ReportState {
    // ---- sales journal (while a fiscal-file programme is on)
    // Appends one event; never fails towards the report.
    std::function<void(const ReportJournalEvent& event)> journalEvent;
    // Takes back the event just recorded (the reduction's, when the printer did not make the Z): it
    // goes only while it is the last record of the journal.
    std::function<void(const ReportJournalEvent& event)> withdrawJournalEvent;
    // The day opening's journal work: a pending previous day generated, the day's date and the
    // owner data handed over. Non-zero stops the opening with that result.
    std::function<int(const std::string& lastDocumentDate, const std::string& lastDocumentTime)>
        openJournalDay;
    // The reduction counter the new day opens with.
    std::function<void(int64_t crz)> setDayOpeningCrz;

    // ---- segmented detail-tape copy: 0 when the step went through
    std::function<int(SpreadBackupStep step)> spreadBackup;

    // ---- last-reduction record and the post-reduction file job
    // Fills the record before the reduction; non-zero when it could not be filled, and the
    // reduction goes on without the record.
    std::function<int()> collectLastReductionData;
    // After a reduction whose record was filled: complete it, write it and run the job. Their
    // outcome does not change the reduction's.
    std::function<void()> finishLastReduction;
    // The record between those two steps.
    LastReductionRecord lastReduction;
    // With a fiscal-file programme on, the collection hands the filled record to the sales
    // journal, which records the reduction's totals (non-fiscal totalisers, payment methods and
    // the change) in their regions.
    std::function<void(const LastReductionRecord& record)> journalReduction;
    // The post-reduction file job, run with a copy of the record once the file is written.
    std::function<void(const LastReductionRecord& record)> runAutoFileJob;
    // The text mirror of the reduction whose COO is given (six digits), written by the data-file
    // job as "<outputBase>_ESP.txt"; 0 when it was written.
    std::function<int(const std::string& coo, const std::string& outputBase)> writeReductionMirror;
    // The text mirror of the one document whose COO is given, whatever its kind, written the same
    // way; 0 when it was written.
    std::function<int(const std::string& coo, const std::string& outputBase)> writeDocumentMirror;

    // ---- fiscal-memory report by date (DDMMYYYY limits), printed without output file
    std::function<int(const std::string& from, const std::string& to)>
        printFiscalMemoryReportByDate;

    // ---- fiscal-memory report by reduction counters, its text handed back whole (the gross sale
    // of firmware that has no query of its own for it); fails when the text would need more than
    // bufferSize characters with its terminator
    std::function<int(const std::string& from, const std::string& to, int bufferSize,
                      std::string& text)>
        readFiscalMemoryReportByCrz;
};

}  // namespace session
