// A date range of an older printer turned into COO numbers: the fiscal memory tells which
// reductions bound the range, the journal's day starts tell whether a day was opened, and the
// range download then reads by COO.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "core/text_helpers.h"
#include "jobs/detail_tape_downloads.h"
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
// journal whose day-start documents say when each day was opened.
class DateRangeTest : public QueryTest {
protected:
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
            records.push_back({0x22, day, ReductionData(uint16_t(i + 1), 10u * (i + 1), day)});
        }
        // The day start after each reduction: the day the next fiscal day was opened.
        dayStartAfter = {{10, Day("31012026")},
                         {20, Day("01022026")},
                         {30, Day("02022026")},
                         {40, Day("03022026")}};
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

    // By COO from a reduction's number: the stream header and the opening documents first, the
    // day start of the next day in the second part.
    Answer Reading(const ReceivedCommand& c) {
        const bool first = c.extension == "0002" || c.extension == "0001";
        if (first) {
            std::string header = "MFD001COO" + c.params[0] + c.params[1];
            header.resize(108, ' ');
            return Reply({"S", "0", header + std::string("\x0C\x00\x40", 3)});
        }
        const auto it = dayStartAfter.find(std::atoi(c.params[0].c_str()));
        if (it == dayStartAfter.end()) return Reply({"N", "0", ""});
        std::string doc("\x08\x00", 2);
        doc += char(0x40 + 1);
        doc += char(it->second & 0xFF);
        doc += char(it->second >> 8);
        return Reply({"N", "0", doc});
    }

    std::vector<Record> records;
    std::map<int, int> dayStartAfter;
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

TEST_F(DateRangeTest, ARangeBeforeAnyReductionHoldsNothing) {
    std::string first = "01012025", last = "02012025", firstCrz, lastCrz;
    EXPECT_EQ(
        DetailTapeDownloads(Session()).ConvertDateRangeToCooRange(first, last, firstCrz, lastCrz),
        1);
    EXPECT_EQ(first, "01012025");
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
