// A date range of an older printer turned into COO numbers: the fiscal memory tells which
// reductions bound the range, the journal's day starts tell whether a day was opened, and the
// range download then reads by COO.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "core/text_helpers.h"
#include "downloads/detail_tape_downloads.h"
#include "queries/wiring.h"
#include "support/mf_image_fixture.h"
#include "unit/queries/query_fixture.h"

namespace jobs {
namespace {

using queries::test::Answer;
using queries::test::QueryTest;
using queries::test::ReceivedCommand;
using testsupport::MfImageBuilder;

int Day(const char* ddmmyyyy) { return core::DaysSince2000(ddmmyyyy); }

// One fiscal-memory record as 0911 hands it out (record form).
struct Record {
    uint16_t type;
    uint32_t day;
    std::string data;
};

// A reduction Z's data as the fiscal memory keeps it (51 bytes, the last two reserved).
std::string ReductionData(uint16_t crz, uint32_t coo, uint16_t day) {
    using B = MfImageBuilder;
    return B::Num(crz, 2) + B::Num(coo, 4) + B::Num(1, 2) + B::Num(1, 2) + B::Num(day, 2) +
           B::Num(100, 8) + B::Num(1000, 8) + "N" + B::Num(0, 4) + B::Num(0, 4) + B::Num(0, 4) +
           B::Num(0, 4) + B::Num(0, 4) + B::Num(0, 2);
}

// A generation-2 printer of firmware 292: a fiscal memory with four reductions, one a day, and a
// journal of five fiscal days of ten numbers each (day k holds COO 10k-9 .. 10k, the reduction Z
// last), each day opened by a day start on its date.
class DateRangeTest : public QueryTest {
protected:
    static constexpr int kNumbersADay = 10;
    static constexpr int kLastCoo = 45;

    void SetUp() override {
        QueryTest::SetUp();
        // The printer's folders are named by its serial number, which the queries read.
        queries::WireQueries(Session());
        const std::string identification = MfImageBuilder::Text("TV090500000000000001", 20) +
                                           MfImageBuilder::Text("QX-K21 LMII", 20) +
                                           MfImageBuilder::Text("TAVRO", 20) +
                                           MfImageBuilder::Text("ECF-IF", 7) + " ";
        records = {{0x17, uint32_t(Day("01012026")), identification}};
        const char* days[] = {"30012026", "31012026", "01022026", "02022026"};
        for (uint16_t i = 0; i < 4; ++i) {
            const uint16_t day = uint16_t(Day(days[i]));
            records.push_back(
                {0x22, day, ReductionData(uint16_t(i + 1), uint32_t(kNumbersADay * (i + 1)), day)});
        }
        dayOpened = {{1, Day("30012026")},
                     {2, Day("31012026")},
                     {3, Day("01022026")},
                     {4, Day("02022026")},
                     {5, Day("03022026")}};
        SetScript([this](const ReceivedCommand& c) { return Respond(c); });
    }

    Answer Respond(const ReceivedCommand& c) {
        if (c.code == "0402")
            return Reply({"TV090500000000000001", "F2", "F3", "QX-K21 LMII", "F5", "01.00.05"});
        if (c.code == "090B") {
            std::vector<std::string> fields(18, "");
            fields[17] = "292";
            return Reply(fields);
        }
        if (c.code == "0522") return Reply({}, 0, 0, 0x0202);
        if (c.code == "0911") {
            const size_t n = size_t(std::atoi(c.params.empty() ? "0" : c.params[0].c_str()));
            Record r{0, 0, ""};
            if (n >= 1 && n <= records.size()) r = records[n - 1];
            return Reply({std::to_string(r.type), std::to_string(r.day), "36000",
                          std::to_string(r.data.size()), r.data});
        }
        if (c.code == "0940" || c.code == "0941") {
            readings.push_back(c);
            return Reading(c);
        }
        return Answer::Ok();
    }

    // A document's head in the rebuilt stream: type, number (compact: below 64 one byte), day.
    static std::string DocumentHead(uint8_t type, int coo, int day) {
        std::string doc{char(type), '\0', char(0x40 + coo), char(day & 0xFF), char(day >> 8)};
        return doc;
    }

    // By COO, as the rebuilt stream hands it out: the stream header and the journal's opening
    // documents alone in the first part, then the documents from the first one of the fiscal day
    // that holds the first number (its day start, when the day has one).
    Answer Reading(const ReceivedCommand& c) {
        const int from = std::atoi(c.params[0].c_str());
        if (from < 1 || from > kLastCoo) return Reply({}, 0, 0, 0x0915);
        const int fiscalDay = (from - 1) / kNumbersADay + 1;
        const bool first = c.extension == "0002" || c.extension == "0001";
        if (first) {
            part = 0;
            std::string header = "MFD001COO" + c.params[0] + c.params[1];
            header.resize(108, ' ');
            return Reply({"S", "0", header + DocumentHead(12, 0, dayOpened[1])});
        }
        ++part;
        const int firstCoo = (fiscalDay - 1) * kNumbersADay + 1;
        if (part == 1) {
            const uint8_t type = daysWithoutDayStart.count(fiscalDay) ? 2 : 8;
            return Reply({"S", "0", DocumentHead(type, firstCoo, dayOpened[fiscalDay])});
        }
        // What lies further on: a reading that goes on past the day's first document meets a day
        // start of another day.
        return Reply({"N", "0", DocumentHead(8, firstCoo + 5, Day("28022026"))});
    }

    std::vector<Record> records;
    std::map<int, int> dayOpened;  // fiscal day (its reduction's CRZ) -> the day it was opened
    std::set<int> daysWithoutDayStart;
    int part = 0;
    std::vector<ReceivedCommand> readings;
};

TEST_F(DateRangeTest, DaysBecomeTheNumbersBetweenTheirReductions) {
    struct Case {
        const char* first;
        const char* last;
        const char* firstCoo;
        const char* lastCoo;
        const char* firstCrz;
        const char* lastCrz;
    };
    const Case cases[] = {
        // One day: after the reduction of the day before, up to its own reduction.
        {"01022026", "01022026", "21", "30", "3", "3"},
        {"30012026", "30012026", "1", "10", "1", "1"},
        {"31012026", "02022026", "11", "40", "2", "4"},
        // Up to today: the open day has no reduction yet.
        {"03022026", "03022026", "41", "999999", "5", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        std::string first = c.first, last = c.last, firstCrz, lastCrz;
        ASSERT_EQ(DetailTapeDownloads(Session()).ConvertDateRangeToCooRange(first, last, firstCrz,
                                                                            lastCrz),
                  0);
        EXPECT_EQ(first, c.firstCoo);
        EXPECT_EQ(last, c.lastCoo);
        EXPECT_EQ(firstCrz, c.firstCrz);
        EXPECT_EQ(lastCrz, c.lastCrz);
        // Both searches read by COO in the second variant set.
        ASSERT_FALSE(readings.empty());
        EXPECT_EQ(readings[0].extension, "0002");
        readings.clear();
    }
}

// A fiscal day whose first document is no day start: its first document tells the day it was
// opened, and the search reads no further.
TEST_F(DateRangeTest, ADayWithoutADayStartIsDatedByItsFirstDocument) {
    for (int day : {3, 4}) daysWithoutDayStart.insert(day);
    std::string first = "01022026", last = "01022026", firstCrz, lastCrz;
    ASSERT_EQ(
        DetailTapeDownloads(Session()).ConvertDateRangeToCooRange(first, last, firstCrz, lastCrz),
        0);
    EXPECT_EQ(first, "21");
    EXPECT_EQ(last, "30");
    EXPECT_EQ(firstCrz, "3");
    EXPECT_EQ(lastCrz, "3");
}

TEST_F(DateRangeTest, ARangeWhereNoFiscalDayWasOpenedHoldsNothing) {
    struct Case {
        const char* name;
        const char* first;
        const char* last;
        int openedTheEveningBefore;  // a fiscal day opened the day before its reduction; 0 none
    };
    const Case cases[] = {
        {"before the first reduction", "01012025", "02012025", 0},
        // The day reduced on 01/02 was opened on 31/01: it belongs to 31/01.
        {"a day whose fiscal day began the day before", "01022026", "01022026", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openedTheEveningBefore != 0) dayOpened[c.openedTheEveningBefore] = Day("31012026");
        std::string first = c.first, last = c.last, firstCrz, lastCrz;
        EXPECT_EQ(DetailTapeDownloads(Session()).ConvertDateRangeToCooRange(first, last, firstCrz,
                                                                            lastCrz),
                  1);
        EXPECT_EQ(first, c.first);
    }
}

TEST_F(DateRangeTest, TheRangeDownloadReadsTheConvertedNumbers) {
    DetailTapeDownloads::RangeRequest r;
    r.first = "01022026";
    r.last = "01022026";
    r.letter = kRangeByDate;
    r.outputPath = (std::filesystem::current_path() / "range.bin").string();
    r.workFolder = std::filesystem::current_path().string();
    ASSERT_EQ(DetailTapeDownloads(Session()).DownloadMfdRange(r), 0);
    ASSERT_FALSE(readings.empty());
    const ReceivedCommand& download = readings.back();
    EXPECT_EQ(download.code, "0940");
    EXPECT_EQ(download.params, (std::vector<std::string>{"21", "30"}));
    EXPECT_EQ(testsupport::ReadFileBytes(r.outputPath).substr(0, 9), "MFD001COO");
}

}  // namespace
}  // namespace jobs
