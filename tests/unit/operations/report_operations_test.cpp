// The reading X, the reduction Z and the day opening on a session whose port reaches the scripted
// printer: what each sends, what it reads around its command, and what it asks of the seams.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "operations/reports.h"
#include "support/scoped_env.h"
#include "unit/queries/query_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;
using session::SpreadBackupStep;

// Tests the X reading, the Z reduction, the day opening and the monthly fiscal-memory report
// against a scripted printer, with the session's report seams replaced by lambdas that record
// their calls. SetUp pins TZ to UTC, sets firmware 300 and scripts the counters (0907), the
// journal clock reading (0908) and the printer clock (0502). Tests then compare the codes sent,
// the extensions and parameters, the journal events and spread-backup steps, and the error words
// left in the session. Counters read as COO 12 and CRZ 345, so events for a coming Z or day carry
// 13 and 346.
class ReportTest : public QueryTest {
protected:
    void SetUp() override {
        // The reduction's clock arithmetic runs in local time: pin it.
        testsupport::envdetail::Set("TZ", "UTC");
        tzset();
        QueryTest::SetUp();
        Session().connection.state.firmwareNumber = 300;
        answers["0907"] =
            Reply({"12", "345", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "7"});
        answers["0908"] = Reply({"1", "09032026", "143005", "12345"});
        answers["0502"] = Reply({"15012026", "100000"});  // the fake clock's own time
        // The spread-backup seam records each step and returns spreadResult, which some tests set
        // to 1 to make the sync fail.
        Session().reports.spreadBackup = [this](SpreadBackupStep step) {
            steps.push_back(step);
            return spreadResult;
        };
    }

    ReportOperations Reports() { return ReportOperations(Session()); }

    // Fiscal-file programme on, with the journal's seams recording what they get.
    void RecordJournal() {
        // CAT52 set to 1 turns on the fiscal-file programme. Without it, no journal event is
        // expected.
        Session().config.CAT52 = 1;
        Session().reports.journalEvent = [this](const session::ReportJournalEvent& e) {
            events.push_back(e);
        };
    }

    int Reduce(const char* date, const char* time, char daylight, std::string* crz) {
        std::string log;
        const int r = Reports().PrintReductionZ(date, time, daylight, crz, log);
        // The clock log is kept for tests that compare it, since PrintReductionZ writes it into a
        // local string.
        clockLog = log;
        return r;
    }

    // The one command of this code the printer received.
    const queries::test::ReceivedCommand& SentCode(const std::string& code) {
        for (const auto& c : Received())
            if (c.code == code) return c;
        // A missing code is a test failure, but an empty static command is still returned so
        // callers can read its fields.
        ADD_FAILURE() << code << " was not sent";
        static const queries::test::ReceivedCommand none;
        return none;
    }

    std::vector<SpreadBackupStep> steps;
    int spreadResult = 0;
    std::vector<session::ReportJournalEvent> events;
    std::string clockLog;
};

TEST_F(ReportTest, ReadingXSendsItsCommandAndReadsWhatItsModeAsks) {
    struct Case {
        const char* name;
        bool programme;
        uint8_t longCommandMode;
        std::vector<std::string> codes;
    };
    // Long-command mode adds a counter read after 0802. The programme also reads 0908 first and
    // records one "LX" event, whose date 09032026 is turned into 20260309.
    const Case cases[] = {
        {"plain", false, 0, {"0802"}},
        {"long-command mode reads the counters", false, 1, {"0802", "0907"}},
        {"a programme records the reading", true, 0, {"0802", "0908", "0907"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        events.clear();
        Session().config.CAT52 = 0;
        if (c.programme) RecordJournal();
        Session().longCommandMode = c.longCommandMode;
        ASSERT_EQ(Reports().PrintReadingX(), 0);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(Received()[0].extension, "0000");
        EXPECT_EQ(events.size(), c.programme ? 1u : 0u);
    }
    // Only the programme case records an event, so exactly one remains after the loop.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "LX");
    EXPECT_EQ(events[0].coo, 12);
    EXPECT_EQ(events[0].date, "20260309");
    EXPECT_EQ(events[0].time, "143005");
}

TEST_F(ReportTest, ReadingXRefusedStopsBeforeTheJournal) {
    RecordJournal();
    // The X refused with 0x0101 returns 1 at once: no counter or clock read, no journal event and
    // no backup step.
    answers["0802"] = Reply({}, 0, 0, 0x0101);
    EXPECT_EQ(Reports().PrintReadingX(), 1);
    EXPECT_EQ(Codes(), std::vector<std::string>{"0802"});
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(Session().lastError.returnCode, 0x0101);
}

TEST_F(ReportTest, SegmentedCopyFollowsTheFirmwareLayout) {
    struct Case {
        int firmware;
        std::vector<SpreadBackupStep> reading;
        std::vector<SpreadBackupStep> opening;
    };
    // Below firmware 300 the range layout is used, preceded by a check step. From 300 on, the
    // stream layout is used, and the day opening deletes the file before syncing.
    const Case cases[] = {
        {299,
         {SpreadBackupStep::kCheckBeforeReading, SpreadBackupStep::kSyncRangeLayout},
         {SpreadBackupStep::kCheckAtDayOpening, SpreadBackupStep::kSyncRangeLayout}},
        {300,
         {SpreadBackupStep::kSyncStreamLayout},
         {SpreadBackupStep::kDeleteFile, SpreadBackupStep::kSyncStreamLayout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        Session().connection.state.firmwareNumber = c.firmware;
        steps.clear();
        ASSERT_EQ(Reports().PrintReadingX(), 0);
        EXPECT_EQ(steps, c.reading);
        steps.clear();
        ASSERT_EQ(Reports().OpenDay(), 0);
        EXPECT_EQ(steps, c.opening);
    }
}

TEST_F(ReportTest, ReductionArgumentsAreCheckedBeforeAnyTraffic) {
    struct Case {
        const char* date;
        const char* time;
        bool withOutput;
        int word;
    };
    // The date is validated as a real calendar date (0x0201), the time by its range (0x0302), and
    // a null CRZ output by 0x0104. In each case no command is sent and crz keeps "keep".
    const Case cases[] = {
        {"31022026", "", true, 0x0201},  // no 31st of February
        {"", "256000", true, 0x0302},
        {nullptr, nullptr, false, 0x0104},
    };
    for (const Case& c : cases) {
        std::string crz = "keep";
        EXPECT_EQ(Reduce(c.date, c.time, 's', c.withOutput ? &crz : nullptr), 1);
        EXPECT_EQ(Session().lastError.parameterError, c.word);
        EXPECT_EQ(crz, "keep");
    }
    EXPECT_TRUE(Codes().empty());
}

TEST_F(ReportTest, ReductionVariantFollowsDateTimeAndDaylightLetter) {
    struct Case {
        const char* date;
        const char* time;
        char daylight;
        const char* extension;
        std::vector<std::string> params;
        int horarioDeVerao;
    };
    // The extension is a sum of bits: 1 when the texts are given, 2 for 'e' or 'E', 4 for 's' or
    // 'S'. So given and 'S' is 5, null and 's' is 4. HorariodeVerao follows the letter: 1 for 'e',
    // 0 for 's', 2 otherwise.
    const Case cases[] = {
        {"14122026", "235900", 'e', "0003", {"14122026", "235900"}, 1},
        {"14122026", "235900", 'S', "0005", {"14122026", "235900"}, 0},
        // An undetermined letter adds no daylight bit.
        {"14122026", "235900", 'x', "0001", {"14122026", "235900"}, 2},
        // Empty texts: the printer's clock five seconds on, and the date counts as given.
        {"", "", 'E', "0003", {"15012026", "100005"}, 1},
        // Null texts: the clock still supplies them, but the variant says none were given.
        {nullptr, nullptr, 's', "0004", {"15012026", "100005"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.daylight) + (c.date ? c.date : "null"));
        ClearReceived();
        std::string crz;
        ASSERT_EQ(Reduce(c.date, c.time, c.daylight, &crz), 0);
        EXPECT_EQ(SentCode("0801").extension, c.extension);
        EXPECT_EQ(SentCode("0801").params, c.params);
        EXPECT_EQ(Session().config.HorariodeVerao, c.horarioDeVerao);
        // The CRZ read after the Z, 345, comes back padded to four digits.
        EXPECT_EQ(crz, "0345");  // the CRZ's last four digits
    }
}

TEST_F(ReportTest, ReductionWaitsForAPrinterClockAheadOfThePc) {
    answers["0502"] = Reply({"15012026", "100500"});
    const uint64_t slept = clock_.sleptMs;
    std::string crz;
    ASSERT_EQ(Reduce("", "", 'x', &crz), 0);
    // The printer's clock is 300 seconds ahead of the PC's. The reduction sleeps at least 5000 ms
    // and sends the printer's 100500 without adding five seconds, so NewRtcT equals RtcT.
    EXPECT_GE(clock_.sleptMs - slept, 5000u);
    EXPECT_EQ(SentCode("0801").params, (std::vector<std::string>{"15012026", "100500"}));
    EXPECT_EQ(clockLog, "PcT 1768471200\t\tRtcT 1768471500\t\tNewRtcT 1768471500");
}

// A time zone for the scope, the runtime told on entry and again once the old one is back.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) : env_("TZ", zone) { tzset(); }

private:
    struct TellOnExit {
        // Declared before env_, this member is destroyed after it, so tzset runs once the old TZ
        // is back.
        ~TellOnExit() { tzset(); }
    } tellOnExit_;
    testsupport::ScopedEnv env_;
};

// The printer's clock read as local time on the injected clock, in a zone without daylight saving
// and in one with it: in its summer the printer's reading is taken an hour earlier, so the date
// and time written back are the printer's own, five seconds on.
TEST_F(ReportTest, ReductionDateAndTimeFollowTheLocalZone) {
    struct Case {
        const char* name;
        const char* zone;
        const char* printerClock[2];
        int64_t pcTime;
        const char* log;
        const char* date;
        const char* time;
    };
    // In the daylight-saving case the log adds "isdst_deactivated" and RtcT equals the PC time
    // 1784124000, so the printer's 10:00 summer reading comes back as 100005 rather than an hour
    // off.
    const Case cases[] = {
        {"UTC in winter",
         "UTC",
         {"15012026", "100000"},
         1768471200,
         "PcT 1768471200\t\tRtcT 1768471200\t\tNewRtcT 1768471205",
         "15012026",
         "100005"},
        {"UTC in summer",
         "UTC",
         {"15072026", "100000"},
         1784109600,
         "PcT 1784109600\t\tRtcT 1784109600\t\tNewRtcT 1784109605",
         "15072026",
         "100005"},
        {"eastern standard time",
         "EST5EDT,M3.2.0,M11.1.0",
         {"15012026", "050000"},
         1768471200,
         "PcT 1768471200\t\tRtcT 1768471200\t\tNewRtcT 1768471205",
         "15012026",
         "050005"},
        {"eastern daylight time",
         "EST5EDT,M3.2.0,M11.1.0",
         {"15072026", "100000"},
         1784124000,
         "PcT 1784124000\t\tisdst_deactivated\t\tRtcT 1784124000\t\tNewRtcT 1784124005",
         "15072026",
         "100005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedZone zone(c.zone);
        clock_.epoch = c.pcTime;
        answers["0502"] = Reply({c.printerClock[0], c.printerClock[1]});
        std::string date, time, log;
        Reports().ComputeReductionZDateTime(date, time, log);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    // Given texts are kept and nothing is asked of the printer.
    ClearReceived();
    std::string date = "01022026", time = "030405", log;
    Reports().ComputeReductionZDateTime(date, time, log);
    // Given date and time pass through unchanged, the log stays empty and no clock is read.
    EXPECT_EQ(date + time + log, "01022026030405");
    EXPECT_TRUE(Received().empty());
}

TEST_F(ReportTest, ReductionWithoutClockGoesOnWithEmptyTexts) {
    answers["0502"] = Reply({}, 0, 0, 0x0101);
    std::string crz;
    ASSERT_EQ(Reduce("", "", 'e', &crz), 0);
    // When the clock read is refused the reduction still proceeds. Empty texts then count as not
    // given, so with 'e' the extension is 0002, and the log holds only PcT.
    EXPECT_EQ(SentCode("0801").extension, "0002");
    EXPECT_EQ(clockLog, "PcT 1768471200");
}

TEST_F(ReportTest, ReductionFailuresLeaveTheCounterOutputAlone) {
    struct Case {
        const char* name;
        const char* failing;
        std::vector<std::string> codes;
    };
    const Case cases[] = {
        {"printer refuses the reduction", "0801", {"0801"}},
        {"counters unreadable after it", "0907", {"0801", "0907"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearReceived();
        answers.erase("0801");
        // The counters are scripted again on each pass because the previous case set 0907 to fail.
        answers["0907"] =
            Reply({"12", "345", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "7"});
        answers[c.failing] = Reply({}, 0, 0, 0x0A01);
        std::string crz = "keep";
        // A refused Z, or counters unreadable after an accepted one, returns 1 and leaves crz
        // untouched.
        EXPECT_EQ(Reduce("14122026", "235900", 's', &crz), 1);
        EXPECT_EQ(Codes(), c.codes);
        EXPECT_EQ(crz, "keep");
    }
}

// The journal's "RZ" event goes in before the Z command with the COO and CRZ the Z will carry
// and the printer clock; a Z the printer refuses takes it back, so that nothing is left for a
// later one to land behind.
TEST_F(ReportTest, ARefusedReductionTakesItsJournalEventBack) {
    RecordJournal();
    std::vector<session::ReportJournalEvent> withdrawn;
    Session().reports.withdrawJournalEvent = [&](const session::ReportJournalEvent& e) {
        withdrawn.push_back(e);
    };
    answers["0502"] = Reply({"14122026", "235930"});
    answers["0801"] = Reply({}, 0, 0, 0x0A01);
    std::string crz;
    EXPECT_EQ(Reduce("14122026", "235900", 's', &crz), 1);
    ASSERT_EQ(events.size(), 1u);
    ASSERT_EQ(withdrawn.size(), 1u);
    for (const auto* e : {&events[0], &withdrawn[0]}) {
        EXPECT_EQ(e->kind, "RZ");
        // COO and CRZ are the next values, 12+1 and 345+1. The date and time come from the printer
        // clock (235930), not from the given 235900.
        EXPECT_EQ(e->coo, 13);
        EXPECT_EQ(e->crz, 346);
        EXPECT_EQ(e->date, "20261214");
        EXPECT_EQ(e->time, "235930");
    }

    answers.erase("0801");
    events.clear();
    withdrawn.clear();
    // On success the event is recorded again with the same COO, and nothing is withdrawn.
    ASSERT_EQ(Reduce("14122026", "235900", 's', &crz), 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].coo, 13);
    EXPECT_TRUE(withdrawn.empty());
}

TEST_F(ReportTest, ReductionRecordAndDayCloseFollowTheirSeams) {
    struct Case {
        const char* name;
        int collected;
        int firmware;
        int spread;
        bool finished;
        std::vector<SpreadBackupStep> steps;
    };
    // finishLastReduction runs only where collectLastReductionData returns 0. The range layout
    // adds kCloseDay after a successful sync, while the stream layout only syncs.
    const Case cases[] = {
        {"record filled, range layout closes the day",
         0,
         299,
         0,
         true,
         {SpreadBackupStep::kSyncRangeLayout, SpreadBackupStep::kCloseDay}},
        {"record not filled, range sync failed",
         1,
         299,
         1,
         false,
         {SpreadBackupStep::kSyncRangeLayout}},
        {"stream layout", 0, 300, 0, true, {SpreadBackupStep::kSyncStreamLayout}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session().connection.state.firmwareNumber = c.firmware;
        spreadResult = c.spread;
        steps.clear();
        bool finished = false;
        Session().reports.collectLastReductionData = [&] { return c.collected; };
        Session().reports.finishLastReduction = [&] { finished = true; };
        std::string crz;
        ASSERT_EQ(Reduce("14122026", "235900", 's', &crz), 0);
        EXPECT_EQ(finished, c.finished);
        EXPECT_EQ(steps, c.steps);
    }
}

TEST_F(ReportTest, DayOpeningRefusedIsOne) {
    // A refused 0805 returns 1 before any journal, clock or counter read.
    answers["0805"] = Reply({}, 0, 0, 0x0801);
    EXPECT_EQ(Reports().OpenDay(), 1);
    EXPECT_EQ(Codes(), std::vector<std::string>{"0805"});
}

TEST_F(ReportTest, DayOpeningStartsTheJournalDay) {
    RecordJournal();
    std::string openedWith;
    int64_t openingCrz = 0;
    Session().reports.openJournalDay = [&](const std::string& date, const std::string& time) {
        openedWith = date + " " + time;
        return 0;
    };
    Session().reports.setDayOpeningCrz = [&](int64_t crz) { openingCrz = crz; };
    ASSERT_EQ(Reports().OpenDay(), 0);
    // After 0805 the journal clock (0908) and counters (0907) are read. The journal day opens with
    // 20260309 143005, and the opening CRZ is 345+1.
    EXPECT_EQ(Codes(), (std::vector<std::string>{"0805", "0908", "0907"}));
    EXPECT_EQ(Received()[0].extension, "0000");
    EXPECT_EQ(openedWith, "20260309 143005");
    EXPECT_EQ(openingCrz, 346);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "LX");

    // A journal that cannot open its day stops the opening with its result.
    Session().reports.openJournalDay = [](const std::string&, const std::string&) { return 7; };
    events.clear();
    // The journal's nonzero result is returned as is, and no "LX" event follows.
    EXPECT_EQ(Reports().OpenDay(), 7);
    EXPECT_TRUE(events.empty());
}

TEST_F(ReportTest, MonthlyFiscalMemoryReportOnlyOnFirmware310InANewMonth) {
    struct Case {
        const char* name;
        int firmware;
        const char* journalDate;
        const char* settled;
        bool printed;
    };
    // Field 11 of the 080A reply is the flag in the "settled" column: "S" suppresses the report.
    // The report runs only on firmware 310, when the journal date's month precedes the clock's
    // March. It then spans from the first of the journal's month, 01012026, to the clock date,
    // 09032026.
    const Case cases[] = {
        {"January's journal, March's clock", 310, "15012026", "N", true},
        {"same month", 310, "02032026", "N", false},
        {"journal not settled", 310, "15012026", "S", false},
        {"another firmware", 311, "15012026", "N", false},
    };
    answers["0502"] = Reply({"09032026", "100000"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session().connection.state.firmwareNumber = c.firmware;
        answers["080A"] = Reply({c.journalDate, "080000", c.journalDate, "180000", "1", "2", "3",
                                 "4", "5", "6", c.settled, "N", "N"});
        std::string from, to;
        Session().reports.printFiscalMemoryReportByDate = [&](const std::string& f,
                                                              const std::string& t) {
            from = f;
            to = t;
            return 0;
        };
        Reports().PrintMonthlyFiscalMemoryReport();
        EXPECT_EQ(!from.empty(), c.printed);
        if (c.printed) {
            EXPECT_EQ(from, "01012026");
            EXPECT_EQ(to, "09032026");
        }
    }
}

}  // namespace
}  // namespace operations
