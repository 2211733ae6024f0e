// The data-file job's choice between reading a range of the detail tape and dumping the whole
// memory: the cost of each by link, firmware, the range's documents and the journal memory's
// statistic.

#include "jobs/data_file_job.h"

#include <gtest/gtest.h>

namespace jobs {
namespace {

TEST(DownloadCosts, TheCheaperOfRangeAndDumpByLinkAndFirmware) {
    struct Case {
        const char* name;
        bool serial;
        int firmware;
        int64_t documents, statistic;
        int64_t ranged, dump;
        bool dumpChosen;
    } cases[] = {
        {"USB, a few documents in a fresh memory", false, 310, 100, 11266, 1, 21, false},
        {"USB, many documents in a fuller memory", false, 310, 10000, 100000, 100, 51, true},
        {"USB, an equal cost keeps the range", false, 310, 2100, 11266, 21, 21, false},
        {"serial from 300, a full memory", true, 300, 1600, 524288, 60, 1222, false},
        {"serial from 300, an empty memory", true, 310, 0, 0, 0, -5, true},
        {"serial below 300, a memory at its base", true, 299, 1000, 6500, 60, 20, true},
        {"serial below 300, a full memory", true, 250, 1000, 131072, 60, 900, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DownloadCosts costs =
            EstimateDownloadCosts(c.serial, c.firmware, c.documents, c.statistic);
        EXPECT_EQ(costs.ranged, c.ranged);
        EXPECT_EQ(costs.wholeDump, c.dump);
        EXPECT_EQ(costs.DumpIsCheaper(), c.dumpChosen);
    }
}

}  // namespace
}  // namespace jobs
