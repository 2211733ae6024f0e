// The last-reduction record from a scripted printer: what the collection before the reduction Z
// and the completion after it take from each query, where the file puts each field, and what the
// file keeps when writing fails.

#include <fstream>
#include <sstream>

#include "operations/wiring.h"
#include "platform/staged_file.h"
#include "queries/last_reduction_collector.h"
#include "queries/last_reduction_file.h"
#include "queries/wiring.h"
#include "query_fixture.h"

namespace queries::test {
namespace {

using session::LastReductionRecord;

constexpr const char* kSerial = "BE090500000000000001";

class LastReductionRecordTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        WireQueries(Session());
        // Counter n holds 11 * n: COO 11, CRZ 22, CRO 33 ... counter 14 154.
        std::vector<std::string> counters;
        for (int n = 1; n <= 14; ++n) counters.push_back(std::to_string(11 * n));
        answers["0907"] = Reply(counters);
        // Two ICMS rates and none for ISSQN.
        answers["0542"] = Reply({"Ta", "1800", "123456", "Tb", "0700", "500"});
        // The day's totals: field n holds n, but the grand total.
        std::vector<std::string> totals = {"987654321"};
        for (int n = 2; n <= 21; ++n) totals.push_back(std::to_string(n));
        answers["0906"] = Reply(totals);
        answers["080A"] = Reply({"14122026", "080000", "14122026", "090000", "77", "1", "2", "3",
                                 "4", "5", "0", "0", "0"});
        answers["0908"] = Reply({"04", "15122026", "101112", "0"});
        answers["0402"] = Reply({kSerial, "F2", "F3", "QX-K28 LMIII", "F5", "01.00.05"});
        SetScript([this](const ReceivedCommand& c) {
            if (c.code == "0902") {
                // Totalisers: 1 named, 2 named with a leading blank, 3 named, the rest unnamed.
                const std::string n = c.params.empty() ? "" : c.params[0];
                if (n == "1") return Reply({"Sangria", "1500", "3"});
                if (n == "2") return Reply({" Oculto", "900", "9"});
                if (n == "3") return Reply({"Suprimento", "2500", "4"});
                return Reply({"", "0", "0"});
            }
            auto it = answers.find(c.code);
            return it != answers.end() ? it->second : Answer::Ok();
        });
        ASSERT_TRUE(Session().ResolvePrinterFolder());
        path_ = Session().printerFolder + "LReductionData.dat";
    }

    std::string ReadFile() const {
        std::ifstream in(path_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string path_;
};

TEST_F(LastReductionRecordTest, CollectedCompletedAndWrittenFieldsStandAtTheirPositions) {
    LastReductionCollector collector(Session());
    LastReductionRecord record;
    ASSERT_EQ(collector.CollectLastReductionData(record), 0);
    ASSERT_EQ(collector.CompleteLastReductionData(record, 0), 0);
    ASSERT_EQ(LastReductionFile(Session()).WriteLastReductionData(record), 0);
    const std::string line = ReadFile();
    ASSERT_EQ(line.size(), 1487u) << "one line, no line end";

    struct Field {
        size_t at;
        std::string text;
        const char* what;
    } fields[] = {
        {0, "15122026", "reduction date, DDMMYYYY of the last document"},
        {8, "101112", "reduction time"},
        {14, "000077", "first counter of the fiscal-day data"},
        {20, "000012", "COO: the printer's plus one"},
        {26, "000023", "CRZ: the printer's plus one"},
        {32, "000033000044000055000066000077000088000099000110", "CRO .. CFD"},
        {80, "000143", "documents not issued: counter 13"},
        {86, "000000000987654321", "grand total"},
        {104,
         "00000000000000003"
         "00000000000000006"
         "00000000000000012",
         "cancellations"},
        {155,
         "00000000000000004"
         "00000000000000007"
         "00000000000000013",
         "discounts"},
        {206,
         "00000000000000009"
         "00000000000000010"
         "00000000000000014",
         "increases"},
        {257, "T1800T0700F    I    N    FS   IS   NS   " + std::string(16 * 5, ' '), "codes"},
        {377, std::string(6, ' '), "gap"},
        {383,
         "00000000000123456"
         "00000000000000500"
         "00000000000000016",
         "rate totals, F"},
        {383 + 7 * 17, "00000000000000021", "NS total"},
        {383 + 8 * 17, std::string(16 * 17, '0'), "blank rows"},
        {791, std::string(26, ' '), "gap"},
        {817,
         "0000000001500"
         "0003"
         "0000000000000"
         "0000"
         "0000000002500"
         "0004",
         "totaliser rows: named, leading blank, named"},
        {817 + 3 * 17, std::string(17 * 17, '0'), "unnamed totalisers"},
        {1157, "02", "rate rows"},
        {1159, "14122026", "movement date"},
        {1167, kSerial, "serial"},
        {1187, "Sangria        " + std::string(15, ' ') + "Suprimento     ", "names"},
        {1187 + 3 * 15, std::string(17 * 15, ' '), "unnamed"},
    };
    for (const Field& f : fields) EXPECT_EQ(line.substr(f.at, f.text.size()), f.text) << f.what;
}

TEST_F(LastReductionRecordTest, AFailedQueryEndsTheCollectionWithItsResult) {
    struct Case {
        const char* failing;
        std::string filledBefore;  // the COO, filled by the first query
    } cases[] = {{"0907", ""}, {"0542", "000012"}, {"0906", "000012"}, {"080A", "000012"}};
    for (const Case& c : cases) {
        const Answer kept = answers.at(c.failing);
        answers[c.failing] = Reply({}, 0, 0, 0x0101);
        LastReductionRecord record;
        record.date = "stale";
        EXPECT_NE(LastReductionCollector(Session()).CollectLastReductionData(record), 0)
            << c.failing;
        EXPECT_EQ(record.coo, c.filledBefore) << c.failing;
        EXPECT_EQ(record.date, "") << c.failing << ": the record starts empty";
        answers[c.failing] = kept;
    }
}

TEST_F(LastReductionRecordTest, AFileThatCannotBeWrittenKeepsThePreviousOne) {
    std::ofstream(path_, std::ios::binary) << "previous";
    LastReductionRecord record;
    record.crz = "000023";
    {
        platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
        EXPECT_EQ(LastReductionFile(Session()).WriteLastReductionData(record), 1);
    }
    EXPECT_EQ(ReadFile(), "previous");
    EXPECT_EQ(LastReductionFile(Session()).WriteLastReductionData(record), 0);
    EXPECT_EQ(ReadFile().substr(26, 6), "000023");
}

TEST_F(LastReductionRecordTest, TheJournalHearsOfTheReductionOnlyWithAFileProgrammeOn) {
    int journalled = 0;
    Session().reports.journalReduction = [&](const LastReductionRecord& r) {
        EXPECT_EQ(r.crz, "000023");
        EXPECT_EQ(r.movementDate, "14122026");
        ++journalled;
    };
    LastReductionRecord record;
    ASSERT_EQ(LastReductionCollector(Session()).CollectLastReductionData(record), 0);
    EXPECT_EQ(journalled, 0);
    Session().config.CAT52 = 1;
    ASSERT_EQ(LastReductionCollector(Session()).CollectLastReductionData(record), 0);
    EXPECT_EQ(journalled, 1);
}

// The reduction's seams as the library wires them: the record gathered before, then completed,
// written and handed to the post-reduction job, which finds the file already there.
TEST_F(LastReductionRecordTest, TheWiredSeamsWriteTheFileBeforeThePostReductionJob) {
    operations::WireOperations(Session());
    session::ReportState& seams = Session().reports;
    std::string fileAtJob;
    LastReductionRecord handed;
    seams.runAutoFileJob = [&](const LastReductionRecord& r) {
        handed = r;
        fileAtJob = ReadFile();
    };
    ASSERT_EQ(seams.collectLastReductionData(), 0);
    seams.finishLastReduction();
    EXPECT_EQ(handed.date + handed.time, "15122026101112");
    EXPECT_EQ(handed.coo + handed.crz + handed.cro + handed.gnf, "000012000023000033000044");
    EXPECT_EQ(handed.grg + handed.ccf + handed.cfd, "000077000088000110");
    EXPECT_EQ(handed.grandTotal, "000000000987654321");
    ASSERT_EQ(fileAtJob.size(), 1487u);
    EXPECT_EQ(fileAtJob.substr(0, 32), "15122026101112000077000012000023");

    // A reduction whose completion fails writes nothing and runs no job.
    std::filesystem::remove(path_);
    handed = {};
    answers["0908"] = Reply({}, 0, 0, 0x0101);
    ASSERT_EQ(seams.collectLastReductionData(), 0);
    seams.finishLastReduction();
    EXPECT_EQ(handed.crz, "");
    EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
}  // namespace queries::test
