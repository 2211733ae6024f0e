// Operations that have no branch for the second command set refuse on its printers with the
// not-supported code and send nothing; the status query that follows still reports that code.

#include <gtest/gtest.h>

#include <functional>

#include "downloads/detail_tape_downloads.h"
#include "operations/detail_memory_readings.h"
#include "operations/fiscal_memory_readings.h"
#include "operations/reports.h"
#include "queries/configuration_queries.h"
#include "queries/dkr_ecf_configuration.h"
#include "queries/owner_queries.h"
#include "queries/statistics_queries.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"
#include "unit/queries/dkr_ecf_fixture.h"

namespace operations {
namespace {

class DkrEcfRefusalTest : public queries::test::DkrEcfSessionTest {
protected:
    void SetUp() override {
        DkrEcfSessionTest::SetUp();
        data[{"99", "02"}] = std::string("\x00\x01|\x00\x02|\x00\x00|", 9);  // the status words
    }
    std::string StatusCode() {
        std::string text;
        EXPECT_EQ(queries::StatusQueries(Session()).GetPrinterStatus(&text), 0);
        return text.substr(16, 4);
    }
};

TEST_F(DkrEcfRefusalTest, UnbuiltBranchesRefuseUnsentAndTheStatusQueryKeepsTheCode) {
    char dip = 0;
    std::string key;
    char address[16] = "0";
    static uint8_t block[4224];
    int32_t size = 0;
    char more = 0;
    int32_t offset = 0, pending = 0;
    DetailMemoryOutput out;
    out.hexFile = "x.txt";
    out.offset = &offset;
    out.more = &pending;
    const std::pair<const char*, std::function<int()>> rows[] = {
        {"dip switch",
         [&] { return queries::StatisticsQueries(Session()).GetDipSwitchState(&dip); }},
        {"reading X plain", [&] { return ReportOperations(Session()).PrintReadingXPlain(); }},
        {"ds key", [&] { return queries::OwnerQueries(Session()).GetDsKey(&key); }},
        {"detail memory",
         [&] { return DetailMemoryReadings(Session()).ReadDetailMemory("1", "2", 1, 0, out); }},
        {"dump block",
         [&] {
             return jobs::DetailTapeDownloads(Session()).ReadMfdDumpBlock(address, block, &size,
                                                                          &more);
         }},
        // The queries this set has no data for stay refused.
        {"last document date and time",
         [&] {
             std::string d, t;
             return queries::StatusQueries(Session()).GetLastDocumentDateTime(&d, &t);
         }},
        {"grand-total code",
         [&] {
             std::string c;
             return queries::TotalsQueries(Session()).GetGrandTotalCode(&c);
         }},
        {"gross sale from the reading",
         [&] {
             std::string c;
             return queries::TotalsQueries(Session()).GetGrossSaleFromReport(&c);
         }},
        {"user registration from the reading",
         [&] {
             std::string d, t, u;
             return FiscalMemoryReadings(Session()).ReadUserRegistrationFromFmReport(&d, &t, &u);
         }},
    };
    for (const auto& [name, call] : rows) {
        SCOPED_TRACE(name);
        Session().lastError.Clear();
        Printer().received.clear();
        EXPECT_EQ(call(), 1);
        EXPECT_TRUE(Printer().received.empty());
        EXPECT_EQ(Session().lastError.returnCode, 0x0202);
        EXPECT_EQ(StatusCode(), "0202");
        EXPECT_EQ(StatusCode(), "0202") << "a second status query keeps it too";
    }
    // A command that ran since ends it.
    ASSERT_EQ(queries::DkrEcfConfiguration(Session()).ConfigureStore("0001"), 0);
    EXPECT_EQ(StatusCode(), "0000");
}

}  // namespace
}  // namespace operations
