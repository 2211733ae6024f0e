// The reading X, the reduction Z and the day opening.

#include "operations/reports.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "core/config_keys.h"
#include "link/command_catalogue.h"
#include "operations/coupon_lookups.h"
#include "operations/dkr_ecf_reports.h"
#include "operations/document_steps.h"
#include "platform/clock.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace operations {

using printerlink::CommandParams;
using printerlink::CommandReply;
using session::SpreadBackupStep;
namespace catalogue = printerlink::catalogue;

namespace {

// From this firmware on the segmented copy keeps one stream instead of ranges.
constexpr int kStreamLayoutFirmware = 300;
// The only firmware that prints the month's fiscal-memory report when the day opens in a new
// month.
constexpr int kMonthlyReportFirmware = 310;

constexpr size_t kDateChars = 8;  // DDMMYYYY
constexpr size_t kTimeChars = 6;  // HHMMSS
constexpr size_t kCounterChars = 6;
// CountersText: counter 1 the COO, counter 2 the CRZ; the CRZ output is its last four digits.
constexpr size_t kCrzDigitsAt = 8;
constexpr size_t kCrzDigits = 4;
// GetJournalData: the status character that says the journal's day is settled.
constexpr size_t kJournalStatusAt = 64;

// Variant bits of the reduction Z.
constexpr int32_t kReductionDateTimeGiven = 1;
constexpr int32_t kReductionDaylightOn = 2;
constexpr int32_t kReductionDaylightOff = 4;

// HorariodeVerao.
constexpr int32_t kDaylightOff = 0;
constexpr int32_t kDaylightOn = 1;
constexpr int32_t kDaylightUndetermined = 2;

// The printer runs ahead of the PC: the reduction waits for it, then takes its time.
constexpr uint32_t kClockAheadWaitMs = 5000;
constexpr int64_t kClockStepSeconds = 5;

int64_t CounterAt(const std::string& counters, size_t index) {
    const size_t at = index * kCounterChars;
    if (counters.size() < at + kCounterChars) return 0;
    return std::strtoll(counters.substr(at, kCounterChars).c_str(), nullptr, 10);
}

int ToInt(const std::string& text, size_t at, size_t n) {
    if (text.size() < at + n) return 0;
    return std::atoi(text.substr(at, n).c_str());
}

}  // namespace

// ---- shared steps ---------------------------------------------------------------------------

int ReportOperations::RunReport(int32_t index, int32_t variant, std::vector<std::string> texts,
                                CommandReply& reply) {
    CommandParams params{variant, std::move(texts)};
    return queries::RunNativeCommand(session_, catalogue::kNativeReportGroup, index, params, reply);
}

int ReportOperations::Firmware(int& number) {
    SessionCouponLookups lookups(session_);
    return lookups.Firmware(number);
}

bool ReportOperations::ProgrammeOn() const {
    const core::InterfaceConfig& c = session_.config;
    return c.CAT52 || c.PAFECF || c.SINTEGRA || c.RJ_SSER_16;
}

int ReportOperations::SpreadBackup(SpreadBackupStep step) {
    if (!session_.reports.spreadBackup) return 0;
    return session_.reports.spreadBackup(step);
}

void ReportOperations::SyncSpreadBackup(int firmware) {
    SpreadBackup(firmware < kStreamLayoutFirmware ? SpreadBackupStep::kSyncRangeLayout
                                                  : SpreadBackupStep::kSyncStreamLayout);
}

void ReportOperations::RecordReadingEvent(const char* kind, const std::string& counters,
                                          const std::string& date, const std::string& time) {
    if (!session_.reports.journalEvent) return;
    session::ReportJournalEvent event;
    event.kind = kind;
    event.coo = CounterAt(counters, 0);
    event.printerCrz = CounterAt(counters, 1);
    event.date = date;
    event.time = time;
    session_.reports.journalEvent(event);
}

// The journal's "RZ" event goes in before the Z command, with the COO and CRZ the reduction will
// carry, so that a process stopped right after the printer took the Z leaves its day whole. A
// query that fails leaves it out; the reduction goes on.
bool ReportOperations::RecordReductionEvent(session::ReportJournalEvent* event) {
    if (!ProgrammeOn() || !session_.reports.journalEvent) return false;
    queries::StatusQueries status(session_);
    const core::LastErrorRecord kept = session_.lastError;
    std::string counters, clock;
    const bool read = status.GetCounters(&counters) == 0 && status.GetRealTimeClock(&clock) == 0 &&
                      clock.size() >= kDateChars + kTimeChars;
    session_.lastError = kept;
    if (!read) return false;
    event->kind = "RZ";
    event->coo = CounterAt(counters, 0) + 1;
    event->crz = CounterAt(counters, 1) + 1;
    event->printerCrz = CounterAt(counters, 1);
    // The clock reads DDMMYYYYHHMMSS.
    event->date = clock.substr(4, 4) + clock.substr(2, 2) + clock.substr(0, 2);
    event->time = clock.substr(kDateChars, kTimeChars);
    session_.reports.journalEvent(*event);
    return true;
}

// The printer's reduction counter says whether the Z of the event was made; when it cannot be
// read, only a Z whose answer never came may have been.
bool ReportOperations::ReductionMade(const session::ReportJournalEvent& event, int run) {
    const core::LastErrorRecord kept = session_.lastError;
    std::string counters;
    const bool read = queries::StatusQueries(session_).GetCounters(&counters) == 0 &&
                      counters.size() >= 2 * kCounterChars;
    session_.lastError = kept;
    if (!read) return run != 0;
    return CounterAt(counters, 1) >= event.crz;
}

void ReportOperations::RearmPostCommandDumpReset() {
    queries::StatusQueries status(session_);
    status.SaveCommandReturnCode();
    session_.connection.ArmPostCommandDumpReset();
    status.RestoreCommandReturnCode();
}

// ---- reading X --------------------------------------------------------------------------------

int ReportOperations::PrintReadingX() {
    if (!session_.connection.UsesNativeProtocol())
        return DkrEcfReports(session_).ReadingX(0, nullptr);
    FollowPrinterFirst(session_);
    int firmware = 0;
    if (int r = Firmware(firmware); r != 0) return r;
    if (firmware < kStreamLayoutFirmware) SpreadBackup(SpreadBackupStep::kCheckBeforeReading);

    CommandReply reply;
    const uint64_t unsettled = session_.unsettledExchanges;
    const int run = RunReport(catalogue::kNativeReadingX, 0, {}, reply);
    if (int r = queries::NativeOutcome(run, reply, true); r != 0) {
        NoteUnansweredDocument(session_, unsettled, "LX");
        return r;
    }
    SyncSpreadBackup(firmware);
    return RecordPrintedReading("LX");
}

int ReportOperations::RecordPrintedReading(const char* kind) {
    queries::StatusQueries status(session_);
    std::string counters;
    if (!ProgrammeOn()) {
        return session_.longCommandMode != 0 ? status.GetCounters(&counters) : 0;
    }
    std::string date, time;
    if (int r = status.GetLastDocumentDateTime(&date, &time); r != 0) return r;
    if (int r = status.GetCounters(&counters); r != 0) return r;
    RecordReadingEvent(kind, counters, date, time);
    return 0;
}

int ReportOperations::PrintReadingXPlain() {
    if (!session_.connection.UsesNativeProtocol())
        return queries::DkrEcfBranchMissing(session_, "PrintReadingXPlain");
    // No journal event of its own, but its document moves the printer's last one on.
    FollowPrinterFirst(session_);
    CommandReply reply;
    const int run = RunReport(catalogue::kNativeReadingX, 0, {}, reply);
    return queries::NativeOutcome(run, reply, true);
}

// ---- reduction Z ------------------------------------------------------------------------------

void ReportOperations::ComputeReductionZDateTime(std::string& date, std::string& time,
                                                 std::string& log) {
    if (!date.empty() && !time.empty()) return;
    const int64_t pcTime = session_.Clock().EpochSeconds();
    log += queries::Format("PcT %lld", static_cast<long long>(pcTime));

    std::string clock;  // DDMMYYYYHHMMSS
    if (queries::StatusQueries(session_).GetRealTimeClock(&clock) != 0) return;
    std::tm printer{};
    printer.tm_mday = ToInt(clock, 0, 2);
    printer.tm_mon = ToInt(clock, 2, 2) - 1;
    printer.tm_year = ToInt(clock, 4, 4) - 1900;
    printer.tm_hour = ToInt(clock, 8, 2);
    printer.tm_min = ToInt(clock, 10, 2);
    printer.tm_sec = ToInt(clock, 12, 2);
    printer.tm_isdst = 0;
    int64_t printerTime = static_cast<int64_t>(std::mktime(&printer));
    // The printer's clock does not move with local daylight saving: take it an hour earlier.
    if (printer.tm_isdst > 0) {
        printerTime -= 3600;
        log += "\t\tisdst_deactivated";
    }
    log += queries::Format("\t\tRtcT %lld", static_cast<long long>(printerTime));

    int64_t newTime = printerTime + kClockStepSeconds;
    if (pcTime < printerTime) {
        session_.Clock().SleepMs(kClockAheadWaitMs);
        newTime = printerTime;
    }
    log += queries::Format("\t\tNewRtcT %lld", static_cast<long long>(newTime));

    platform::LocalTime local;
    if (!platform::LocalTimeAt(newTime, local)) return;
    date = queries::Format("%02d%02d%04d", local.day, local.month, local.year);
    time = queries::Format("%02d%02d%02d", local.hour, local.minute, local.second);
}

int ReportOperations::PrintReductionZ(const char* date, const char* time, char daylight,
                                      std::string* crzOut, std::string& clockLog) {
    core::ArgumentValidator& v = session_.validator;
    v.Reset();
    std::string dateText, timeText;
    if (v.Check(1, date, core::kCheckDateIfGiven, dateText) ||
        v.Check(2, time, core::kCheckTimeIfGiven, timeText)) {
        session_.Refuse(v.Refused());
        return queries::kResultFailed;
    }
    if (crzOut == nullptr) {
        session_.Refuse(core::Refusal::OfArgument(core::kArgumentMissing, 4));
        return queries::kResultFailed;
    }
    if (!session_.connection.UsesNativeProtocol()) {
        // The reduction data answer the CRZ after their first three characters.
        if (int r =
                DkrEcfReports(session_).ReductionZ(dateText.c_str(), timeText.c_str(), 0, nullptr);
            r != 0)
            return r;
        std::string data;
        if (int r = session_.connection.DkrEcfGetData(1, "05", data); r != 0) return r;
        const long crz =
            data.size() > 3 ? queries::DecimalValue(std::string_view(data).substr(3)) : 0;
        *crzOut = queries::Format("%04ld", crz);
        return 0;
    }

    // After the Z the printer's last document is the Z: a document whose end the journal missed
    // is completed now, before the day's event and totals go in.
    FollowPrinterFirst(session_);
    int firmware = 0;
    if (int r = Firmware(firmware); r != 0) return r;
    // The checks gave the texts in the printer's forms, DDMMYYYY and HHMMSS.
    if (dateText.size() > kDateChars) dateText.resize(kDateChars);
    if (timeText.size() > kTimeChars) timeText.resize(kTimeChars);

    session::ReportState& seams = session_.reports;
    // The event first: it settles which day the journal holds before the reduction's totals go
    // in.
    session::ReportJournalEvent reductionEvent;
    const bool recorded = RecordReductionEvent(&reductionEvent);
    const bool recordFilled =
        seams.collectLastReductionData && seams.collectLastReductionData() == 0;

    ComputeReductionZDateTime(dateText, timeText, clockLog);
    int32_t variant = 0;
    if (date != nullptr && time != nullptr && !dateText.empty() && !timeText.empty())
        variant = kReductionDateTimeGiven;

    switch (daylight) {
        case 'e':
        case 'E':
            session_.config.HorariodeVerao = kDaylightOn;
            break;
        case 's':
        case 'S':
            session_.config.HorariodeVerao = kDaylightOff;
            break;
        default:
            session_.config.HorariodeVerao = kDaylightUndetermined;
            break;
    }
    session_.configStore.SaveKey(session_.config, core::kConfigKeyHorariodeVerao);
    if (session_.config.HorariodeVerao == kDaylightOff) variant |= kReductionDaylightOff;
    if (session_.config.HorariodeVerao == kDaylightOn) variant |= kReductionDaylightOn;

    CommandReply reply;
    const int run = RunReport(catalogue::kNativeReductionZ, variant, {dateText, timeText}, reply);
    if (run != 0 || reply.returnCode != 0) {
        // A Z the printer did not make leaves no event behind it, so that the next one's is not
        // out of COO order. One it made keeps it, whatever became of its answer: a refusal may
        // be that of a Z repeated after its answer was lost.
        if (recorded && seams.withdrawJournalEvent && !ReductionMade(reductionEvent, run))
            seams.withdrawJournalEvent(reductionEvent);
        return queries::kResultFailed;
    }

    // The counters query after a reduction may see a long run of interim frames.
    session_.link.ArmOneShotLimit();
    std::string counters;
    if (int r = queries::StatusQueries(session_).GetCounters(&counters); r != 0) return r;
    *crzOut = counters.substr(kCrzDigitsAt, kCrzDigits);

    if (recordFilled && seams.finishLastReduction) seams.finishLastReduction();

    if (firmware < kStreamLayoutFirmware) {
        if (SpreadBackup(SpreadBackupStep::kSyncRangeLayout) == 0)
            SpreadBackup(SpreadBackupStep::kCloseDay);
    } else {
        SpreadBackup(SpreadBackupStep::kSyncStreamLayout);
    }
    RearmPostCommandDumpReset();
    return 0;
}

// ---- day opening ------------------------------------------------------------------------------

int ReportOperations::PrintMonthlyFiscalMemoryReport() {
    int firmware = 0;
    if (int r = Firmware(firmware); r != 0) return r;
    if (firmware != kMonthlyReportFirmware) return 0;
    queries::StatusQueries status(session_);
    std::string journal;
    if (int r = status.GetJournalData(&journal); r != 0) return r;
    if (journal.size() <= kJournalStatusAt || journal[kJournalStatusAt] != '0') return 0;
    std::string clock;
    if (int r = status.GetRealTimeClock(&clock); r != 0) return r;
    // YYYYMM of each DDMMYYYY date.
    const std::string journalMonth = journal.substr(4, 4) + journal.substr(2, 2);
    const std::string clockMonth = clock.substr(4, 4) + clock.substr(2, 2);
    if (journalMonth >= clockMonth) return 0;
    if (!session_.reports.printFiscalMemoryReportByDate) {
        session_.Log("Relatorio mensal da memoria fiscal indisponivel");
        return queries::kResultFailed;
    }
    const std::string from = "01" + journal.substr(2, 2) + journal.substr(4, 4);
    return session_.reports.printFiscalMemoryReportByDate(from, clock.substr(0, kDateChars));
}

int ReportOperations::OpenDay() {
    // A printer of the second command set opens its day by itself.
    if (!session_.connection.UsesNativeProtocol()) return 0;
    FollowPrinterFirst(session_);
    int firmware = 0;
    if (int r = Firmware(firmware); r != 0) return r;
    if (firmware < kStreamLayoutFirmware) SpreadBackup(SpreadBackupStep::kCheckAtDayOpening);
    PrintMonthlyFiscalMemoryReport();

    CommandReply reply;
    const uint64_t unsettled = session_.unsettledExchanges;
    const int run = RunReport(catalogue::kNativeOpenDay, 0, {}, reply);
    if (run != 0 || reply.returnCode != 0) {
        // The day opening prints its reading, as a reading X does.
        NoteUnansweredDocument(session_, unsettled, "LX");
        return queries::kResultFailed;
    }
    if (firmware < kStreamLayoutFirmware) {
        SpreadBackup(SpreadBackupStep::kSyncRangeLayout);
    } else {
        SpreadBackup(SpreadBackupStep::kDeleteFile);
        SpreadBackup(SpreadBackupStep::kSyncStreamLayout);
    }

    queries::StatusQueries status(session_);
    std::string counters;
    int result = 0;
    if (!ProgrammeOn()) {
        if (session_.longCommandMode != 0) {
            if (int r = status.GetCounters(&counters); r != 0) return r;
        }
    } else {
        std::string date, time;
        if (int r = status.GetLastDocumentDateTime(&date, &time); r != 0) return r;
        session::ReportState& seams = session_.reports;
        if (seams.openJournalDay) {
            if (int r = seams.openJournalDay(date, time); r != 0) return r;
        }
        result = status.GetCounters(&counters);
        if (result == 0) {
            if (seams.setDayOpeningCrz) seams.setDayOpeningCrz(CounterAt(counters, 1) + 1);
            RecordReadingEvent("LX", counters, date, time);
        }
    }
    RearmPostCommandDumpReset();
    return result;
}

}  // namespace operations
