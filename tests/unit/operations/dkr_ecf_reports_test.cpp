// The readings, reports and printer control of the second command set.

#include "operations/dkr_ecf_reports.h"

#include <gtest/gtest.h>

#include "operations/reports.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace operations {
namespace {

using queries::test::Answer;

class DkrEcfReportsTest : public queries::test::DkrEcfSessionTest {
protected:
    DkrEcfReports Reports() { return DkrEcfReports(Session()); }
};

TEST_F(DkrEcfReportsTest, ReadingTextIsGatheredOverEveryBlock) {
    answers["14"] = Answer::Block("LEITURA X\n|", false).Accepted();
    Printer().followingBlocks = {Answer::Block("TOTAL 10,00\n|", false),
                                 Answer::Block("FIM|", true)};
    std::string text;
    ASSERT_EQ(Reports().ReadingX(1, &text), 0);
    EXPECT_EQ(text, "LEITURA X\nTOTAL 10,00\nFIM");
    EXPECT_EQ(Printer().received.size(), 1u);
    EXPECT_EQ(Printer().received[0].params, (std::vector<std::string>{"1"}));
    EXPECT_EQ(Session().command.LastDkrEcfContext(), 14);
}

TEST_F(DkrEcfReportsTest, RequestsAndTheirContexts) {
    struct Case {
        const char* name;
        std::function<int(DkrEcfReports&)> call;
        const char* code;
        std::vector<std::string> sent;
        int context;
    };
    std::string out;
    const Case cases[] = {
        {"x printed", [](auto& r) { return r.ReadingX(0, nullptr); }, "14", {"0"}, 14},
        {"z",
         [&](auto& r) { return r.ReductionZ("15032024", "235900", 1, &out); },
         "15",
         {"15032024", "235900", "1"},
         15},
        {"mf report",
         [](auto& r) { return r.FiscalMemoryReport(0, 2, 1, "1", "9", nullptr); },
         "16",
         {"0", "2", "1", "1", "9"},
         16},
        {"rtd", [](auto& r) { return r.PrintRtdReductionReport("0007"); }, "23", {"0007"}, 0},
        {"reprint",
         [](auto& r) { return r.ReprintDetailMemory(2, "1", "5"); },
         "64",
         {"2", "1", "5"},
         0},
        {"drawer", [](auto& r) { return r.OpenCashDrawer(); }, "06", {}, 0},
        {"cut", [](auto& r) { return r.CutPaper(); }, "0B", {}, 0},
        {"interrupt", [](auto& r) { return r.InterruptReading(); }, "19", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Printer().received.clear();
        Session().command.SetGroup(0);
        DkrEcfReports reports = Reports();
        EXPECT_EQ(c.call(reports), 0);
        ASSERT_EQ(Printer().received.size(), 1u);
        EXPECT_EQ(Printer().received[0].code, c.code);
        EXPECT_EQ(Printer().received[0].params, c.sent);
        EXPECT_EQ(Session().command.LastDkrEcfContext(), c.context);
    }
}

TEST_F(DkrEcfReportsTest, ModesAndKindsOutOfRangeSendNothing) {
    const std::function<int(DkrEcfReports&)> calls[] = {
        [](auto& r) { return r.ReadingX(2, nullptr); },
        [](auto& r) { return r.ReductionZ("", "", 2, nullptr); },
        [](auto& r) { return r.FiscalMemoryReport(2, 0, 0, "1", "2", nullptr); },
        [](auto& r) { return r.FiscalMemoryReport(0, 3, 0, "1", "2", nullptr); },
        [](auto& r) { return r.FiscalMemoryReport(0, 0, 3, "1", "2", nullptr); },
        [](auto& r) { return r.ReprintDetailMemory(3, "1", "2"); },
        [](auto& r) { return r.ReductionZ(nullptr, "", 0, nullptr); },
    };
    for (const auto& call : calls) {
        DkrEcfReports reports = Reports();
        EXPECT_EQ(call(reports), 1);
    }
    EXPECT_TRUE(Printer().received.empty());
}

TEST_F(DkrEcfReportsTest, ReductionGivesItsReplyItem) {
    answers["15"] = Answer::Block("0042|", true);
    std::string crz;
    ASSERT_EQ(Reports().ReductionZ("", "", 0, &crz), 0);
    EXPECT_EQ(crz, "0042");
    answers["06"] = refusal;
    EXPECT_EQ(Reports().OpenCashDrawer(), 1);
}

}  // namespace
}  // namespace operations

namespace operations {
namespace {

// The canonical reading X and reduction Z on a printer of the second set take its commands.
TEST_F(DkrEcfReportsTest, CanonicalReadingAndReductionUseTheSecondSet) {
    data[{"1", "05"}] = "RZ0042|";
    ASSERT_EQ(ReportOperations(Session()).PrintReadingX(), 0);
    std::string crz, clockLog;
    ASSERT_EQ(
        ReportOperations(Session()).PrintReductionZ("15032024", "235900", 's', &crz, clockLog), 0);
    EXPECT_EQ(crz, "0042");
    ASSERT_EQ(Printer().received.size(), 3u);
    EXPECT_EQ(Printer().received[0].code, "14");
    EXPECT_EQ(Printer().received[0].params, (std::vector<std::string>{"0"}));
    EXPECT_EQ(Printer().received[1].code, "15");
    EXPECT_EQ(Printer().received[1].params, (std::vector<std::string>{"15032024", "235900", "0"}));
    EXPECT_EQ(Printer().received[2].params, (std::vector<std::string>{"1", "05"}));

    answers["15"] = refusal;
    crz = "kept";
    EXPECT_EQ(ReportOperations(Session()).PrintReductionZ("", "", 's', &crz, clockLog), 1);
    EXPECT_EQ(crz, "kept");
}

}  // namespace
}  // namespace operations
