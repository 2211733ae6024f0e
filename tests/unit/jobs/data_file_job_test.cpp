// The data-file job's choice between reading a range of the detail tape and dumping the whole
// memory: the cost of each by link, firmware, the range's documents and the journal memory's
// statistic.

#include "jobs/data_file_job.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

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

// The job on a fiscal-memory image given as a file: no printer is needed.
class DataFileJobOnFiles : public ::testing::Test {
protected:
    static constexpr const char* kSerial = "TV0123456789ABCDEF01";
    // An image of the printer whose reductions are numbered first..last (COO 10 a day).
    static std::string ImageBytes(uint16_t first = 1, uint16_t last = 1) {
        testsupport::MfImageBuilder b;
        b.Identification(kSerial, "QX-K21 LMIII").User(1, "11222333000181", 1, 0, 9500, 36000);
        for (uint16_t crz = first; crz <= last; ++crz) {
            b.Reduction({.crz = crz,
                         .coo = 10u * crz,
                         .gross = 100,
                         .grandTotal = 100 * crz,
                         .day = 9500u + crz})
                .Partial(crz, "F1", 100);
        }
        return b.Gen3(kSerial);
    }

    testsupport::TempDir dir;
    platform::FakeClock clock;
    session::InterfaceCore core{session::Environment{
        &clock, dir.File("host/pos.exe"), dir.File("root"), dir.File("reg.txt"), {}}};
    void SetUp() override { core.config.Path = dir.File("data/"); }
};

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
        std::ifstream in(image, std::ios::binary);
        const std::string kept((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(kept, imageBytes) << "an image is never replaced by an output";
        std::filesystem::remove(image);
    }
}

// The reduction counters of the E12 records of a COTEPE file.
std::set<int> ReductionsIn(const std::string& path) {
    std::set<int> crz;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("E12", 0) == 0 && line.size() >= 52)
            crz.insert(std::stoi(line.substr(46, 6)));
    }
    return crz;
}

// Two processes make the files of one printer at once, each from its own image: each file holds
// its own run's reductions, never the other's, and no scratch file of either stays.
TEST_F(DataFileJobOnFiles, TwoRunsOnOnePrinterAtOnceNeverReportEachOthersRecords) {
    const std::string images[2] = {dir.File("a.bin"), dir.File("b.bin")};
    std::ofstream(images[0], std::ios::binary) << ImageBytes(1, 40);
    std::ofstream(images[1], std::ios::binary) << ImageBytes(41, 80);
    const std::set<int> expected[2] = {{1, 40}, {41, 80}};
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t children[2];
        for (int i = 0; i < 2; ++i) {
            children[i] = fork();
            if (children[i] == 0) {
                const std::string base = dir.File(i == 0 ? "a" : "b");
                _exit(DataFileJob(core).GetDataFiles("1", "9999", 1, 0, 1, 0, base.c_str(),
                                                     images[i].c_str(), ""));
            }
        }
        for (int i = 0; i < 2; ++i) {
            int status = 0;
            waitpid(children[i], &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            const std::set<int> got = ReductionsIn(dir.File(i == 0 ? "a_CTP.txt" : "b_CTP.txt"));
            ASSERT_FALSE(got.empty());
            EXPECT_EQ(*got.begin(), *expected[i].begin());
            EXPECT_EQ(*got.rbegin(), *expected[i].rbegin());
            EXPECT_EQ(got.size(), 40u);
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
        EXPECT_EQ(entry.path().filename().string().find('~'), std::string::npos) << entry.path();
}

// A FIFO where the job reads a file the caller names: refused at once with the parameter word of
// that file, never a hang.
TEST_F(DataFileJobOnFiles, AFifoWhereAFileIsReadIsRefusedAtOnce) {
    const std::string image = dir.File("mf.bin");
    std::ofstream(image, std::ios::binary) << ImageBytes();
    ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo_CTP.txt").c_str(), 0600), 0);
    const std::string fifoImage = dir.File("fifo.bin"), out = dir.File("out"),
                      fifoBase = dir.File("fifo");
    EXPECT_EQ(
        DataFileJob(core).GetDataFiles("1", "1", 1, 0, 1, 0, out.c_str(), fifoImage.c_str(), ""),
        1);
    EXPECT_EQ(core.lastError.parameterError, 0x0B08);
    EXPECT_EQ(
        DataFileJob(core).GetDataFiles("1", "1", 1, 0, 1, 0, fifoBase.c_str(), image.c_str(), ""),
        1);
    EXPECT_EQ(core.lastError.parameterError, 0x0807);
}

}  // namespace
}  // namespace jobs
