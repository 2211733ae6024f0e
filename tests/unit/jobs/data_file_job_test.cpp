// The data-file job's choice between reading a range of the detail tape and dumping the whole
// memory: the cost of each by link, firmware, the range's documents and the journal memory's
// statistic.

#include "filejobs/data_file_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"
#include "unit/jobs/data_file_job_fixture.h"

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

// A run of the fiscal memory's COTEPE file from a given image: what a killed run left staged
// beside the base goes, the earlier file of the base is replaced whole, and nothing staged stays.
TEST_F(DataFileJobOnFiles, AKilledRunsStagedSetGoesAndTheNewSetTakesItsNames) {
    const std::string image = dir.File("mf.bin");
    std::ofstream(image, std::ios::binary) << ImageBytes();

    const std::string base = dir.File("out");
    // A process that no longer runs (pid 2^22 - 1 is above Linux's limit) left its set staged.
    const std::string killed = base + ".part~4194303-abcdef";
    for (const std::string& name : {killed, killed + "_CTP.txt", killed + "_ESP.txt"})
        std::ofstream(name) << "left behind\n";
    std::ofstream(base + "_CTP.txt") << "an earlier run's file\n";

    ASSERT_EQ(DataFileJob(core).GetDataFiles("1", "1", 1, 0, 1, 0, base.c_str(), image.c_str(), ""),
              0);
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".part~"), std::string::npos)
            << entry.path();
    std::ifstream in(base + "_CTP.txt");
    std::string first;
    std::getline(in, first);
    EXPECT_EQ(first.substr(0, 3), "E01");
}

// Requests the job refuses before it reads or writes anything, with the word that says why: days
// the calendar does not have, numbers that are not digits, an output that is one of the images.
TEST_F(DataFileJobOnFiles, RefusedRequestsGiveTheirWordAndTouchNothing) {
    const std::string imageBytes = ImageBytes();
    const std::string base = dir.File("out");
    struct Case {
        const char* first;
        const char* last;
        int rangeKind;
        const char* image;  // the image's name in the folder
        int word;
    };
    const Case cases[] = {
        {"32032026", "01042026", 0, "mf.bin", 0x0201},
        {"00032026", "01042026", 0, "mf.bin", 0x0201},
        {"01032026", "29022026", 0, "mf.bin", 0x0202},
        {"01032026", "31042026", 0, "mf.bin", 0x0202},
        {"abc", "5", 1, "mf.bin", 0x0C01},
        {"1", "abc", 1, "mf.bin", 0x0C02},
        {"1", "5x", 1, "mf.bin", 0x0C02},
        {"1", "1", 1, "out_CTP.txt", 0x0807},
        // A bound is read whole: cut to eight characters these would be other bounds (a valid
        // date, the counter 0) and the job would run on a range the caller never asked for.
        {"010320261", "01042026", 0, "mf.bin", 0x0201},
        {"01032026", "010420261", 0, "mf.bin", 0x0202},
        {"000000003", "2", 1, "mf.bin", 0x0700},
        {"1", "0000000010000", 1, "mf.bin", 0x0C02},
        {"1", "18,00", 1, "mf.bin", 0x0C02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ".." + c.last + " " + c.image);
        const std::string image = dir.File(c.image);
        std::ofstream(image, std::ios::binary) << imageBytes;
        core.lastError.Clear();
        EXPECT_EQ(DataFileJob(core).GetDataFiles(c.first, c.last, c.rangeKind, 0, 1, 0,
                                                 base.c_str(), image.c_str(), ""),
                  1);
        EXPECT_EQ(core.lastError.parameterError, c.word);
        {
            // Closed before the removal: Windows removes no file that is still open.
            std::ifstream in(image, std::ios::binary);
            const std::string kept((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(kept, imageBytes) << "an image is never replaced by an output";
        }
        std::filesystem::remove(image);
    }
}

}  // namespace
}  // namespace jobs
