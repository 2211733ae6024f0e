// Two processes on one printer and FIFOs at the names the job reads: what only POSIX gives
// (fork, mkfifo).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "downloads/fiscal_memory_mirror.h"
#include "filejobs/data_file_job.h"
#include "support/emulator_days.h"
#include "unit/jobs/data_file_job_fixture.h"

namespace jobs {
namespace {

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

    // The fiscal-memory reading mirror's image.
    core.lastError.Clear();
    EXPECT_EQ(FiscalMemoryMirror(core).GetFiscalMemoryReadingMirror(fifoImage.c_str(), out.c_str(),
                                                                    "0", "1", "1", "1"),
              1);
    EXPECT_EQ(core.lastError.parameterError, FiscalMemoryMirror::kImageNotUsableWord);
}

// A FIFO or a dangling link at the name of an output the run would write: refused before the run
// with the output's parameter word, and the entry left as it is (never replaced by the output).
TEST_F(DataFileJobOnFiles, AFifoOrALinkAtAnOutputsNameIsRefusedBeforeTheRunAndLeftAsItIs) {
    const std::string mf = dir.File("mf.bin"), mfd = dir.File("journal.dmp");
    std::ofstream(mf, std::ios::binary) << ImageBytes();
    // A generation-1 journal dump: its header is all the check before the run reads of it.
    std::ofstream(mfd, std::ios::binary) << "C_1.00TV" << std::string(512, '\0');
    const struct {
        const char* suffix;
        int espXmlMask, cotepeKind, sintegraSpedMask;
    } outputs[] = {
        {"_ESP.txt", 0xFF, 0, 0},    {"_CTP.txt", 0, 2, 0}, {"_SIN.txt", 0, 0, 0x0F},
        {"_SPED.txt", 0, 0, 0x0100}, {"_PAF.txt", 0, 8, 0},
    };
    for (const auto& o : outputs) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(o.suffix) + (fifo ? " FIFO" : " dangling link"));
            const std::string base = dir.File("out"), planted = base + o.suffix;
            ASSERT_EQ(fifo ? mkfifo(planted.c_str(), 0600)
                           : symlink(dir.File("gone").c_str(), planted.c_str()),
                      0);
            core.lastError.Clear();
            EXPECT_EQ(DataFileJob(core).GetDataFiles("01012026", "31012026", 0, o.espXmlMask,
                                                     o.cotepeKind, o.sintegraSpedMask, base.c_str(),
                                                     mf.c_str(), mfd.c_str()),
                      1);
            EXPECT_EQ(core.lastError.parameterError, 0x0807);
            struct stat st {};
            ASSERT_EQ(lstat(planted.c_str(), &st), 0);
            EXPECT_TRUE(fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
            std::filesystem::remove(planted);
        }
    }
}

// What the job's day log holds: every file of its folder, one after the other.
std::string LogText(const std::string& folder) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// A detail-tape file the job refuses, whatever kept it from being read, leaves a line in the day
// log that names the file and says why, beside the parameter word the caller gets.
TEST_F(DataFileJobOnFiles, ARefusedDetailTapeFileSaysWhyInTheDayLog) {
    const std::string logFolder = dir.File("log/");
    std::filesystem::create_directories(logFolder);
    core.log.Start(logFolder);
    core.config.Log = 1;

    // A generation-III stream header whose kind, its last character, is '1': a fiscal memory.
    std::string header = "ZEKTA" + std::string("01012026") + "120000" + kSerial;
    header.resize(107, ' ');
    std::ofstream(dir.File("mf_kind1.bin"), std::ios::binary)
        << header << '1' << std::string(400, '\0');
    std::ofstream(dir.File("empty.bin"), std::ios::binary);
    ASSERT_EQ(mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("folder.bin"));
    std::ofstream(dir.File("dump.MFD"), std::ios::binary) << "5.00TAVR" << std::string(600, '\0');
    struct Case {
        std::string path;
        const char* why;  // what the line says of it
    } cases[] = {
        {dir.File("mf_kind1.bin"), "imagem da MF, nao da MFD"},
        {dir.File("empty.bin"), "vazio"},
        {dir.File("fifo.bin"), "FIFO"},
        {dir.File("folder.bin"), "pasta"},
        {"/dev/zero", "dispositivo"},
        {dir.File("dump.MFD"), "_0.MFD"},
        {dir.File("missing.bin"), "nao encontrado"},
    };
    const std::string base = dir.File("out");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t logged = LogText(logFolder).size();
        core.lastError.Clear();
        EXPECT_EQ(DataFileJob(core).GetDataFiles("01012026", "31012026", 0, 0, 2, 0, base.c_str(),
                                                 "", c.path.c_str()),
                  1);
        EXPECT_EQ(core.lastError.parameterError, datafilejob::kImageNotUsable);
        const std::string added = LogText(logFolder).substr(logged);
        const std::string line = "arquivo da MFD recusado (" + c.path + "): ";
        const size_t at = added.find(line);
        EXPECT_NE(at, std::string::npos) << added;
        if (at != std::string::npos) {
            EXPECT_NE(added.find(c.why, at + line.size()), std::string::npos) << added;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(base + "_CTP.txt"));
}

// Header kind 8 names a detail memory the printer keeps in parts: such an image is decoded as it
// is (its coupons reach the files). Another image under that kind, a journal dump that the
// decoder finds no document in, is refused with its reason in the day log and leaves no file,
// rather than blank files reported as made.
TEST_F(DataFileJobOnFiles, AnImageOfHeaderKindEightWithoutDocumentsIsRefused) {
    const std::string emulator = testsupport::EmulatorPath();
    if (emulator.empty()) GTEST_SKIP() << "tavro-emulator was not built";
    const std::string dump = dir.File("journal.bin"), image = dir.File("image.bin");
    ASSERT_EQ(std::system(("'" + emulator + "' journal-dump --generation 3 --out '" + dump +
                           "' --image '" + image + "' --days 1 --coupons 4 > /dev/null")
                              .c_str()),
              0);
    core.config.Log = 1;
    std::filesystem::create_directories(dir.File("log"));
    core.log.Start(dir.File("log"));
    struct Case {
        const char* name;
        std::string path;
        int result;
        int word;
    } cases[] = {
        {"the printer's image", image, 0, 0},
        {"a journal dump", dump, 1, 0x0B08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::fstream file(c.path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(107);
        file.put('8');
        file.close();
        const std::string base = dir.File(std::string("out_") + c.name[2]);
        core.lastError.Clear();
        ASSERT_EQ(DataFileJob(core).GetDataFiles("05012026", "05012026", 0, 1, 4, 0, base.c_str(),
                                                 "", c.path.c_str()),
                  c.result);
        EXPECT_EQ(core.lastError.parameterError, c.word);
        if (c.result != 0) {
            EXPECT_FALSE(std::filesystem::exists(base + "_CTP.txt"));
            EXPECT_FALSE(std::filesystem::exists(base + "_ESP.txt"));
            continue;
        }
        std::ifstream in(base + "_CTP.txt");
        int coupons = 0;
        for (std::string line; std::getline(in, line);) coupons += line.rfind("E14", 0) == 0;
        EXPECT_EQ(coupons, 4);
    }
    std::string logged;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File("log"))) {
        std::ifstream in(entry.path(), std::ios::binary);
        logged.append(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(logged.find(
                  "ProcessMemoryImages: imagem da MFD de cabecalho tipo 8 sem documentos: " + dump),
              std::string::npos)
        << logged;
}

}  // namespace
}  // namespace jobs
