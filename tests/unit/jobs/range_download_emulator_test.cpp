// The range image against the printer emulator: the library's session on the emulator's COM1
// (a pseudo-terminal), the emulator's detail tape filled with coupons of today, and the range
// downloaded by COO and by date as the file jobs will ask for it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "downloads/detail_tape_downloads.h"
#include "queries/status_queries.h"
#include "queries/wiring.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace jobs {
namespace {

// The mark a generation-3 image ends on, just before its 404 zero bytes. The length is given
// because the literal holds zero bytes, which would otherwise cut the string short.
const std::string kEndMark("\xFF\xFF\0\0\0\0\xFF\xFF\0\0\0\0", 12);

// Reads the whole file as bytes. A missing file gives an empty string, which the size assertion
// below then rejects.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Today's local date as DDMMYYYY, the form the by-date range takes. The emulator fills its tape
// with coupons of today, so this one-day range covers them.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d%02d%04d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900);
    return text;
}

// Each instance starts the emulator as a child process with the profile named by the parameter,
// then opens a library session on its COM1. TearDown undoes both.
class RangeOnEmulator : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        // TAVRO_EMULATOR_PATH is fixed at build time; an empty value skips every case instead of
        // failing it.
        if (std::string(TAVRO_EMULATOR_PATH).empty()) GTEST_SKIP() << "built without the emulator";
        const std::string dir = folder_.Path();
        std::filesystem::create_directories(dir + "/work");
        int fds[2];
        // The child dup2s the write end onto descriptor 3, and dup2 does not copy close-on-exec.
        // So only that copy survives execv, and the emulator can announce itself through
        // --ready-fd 3.
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_ = ::fork();
        // PR_SET_PDEATHSIG sends the emulator SIGTERM if this test process dies. If execv fails,
        // the child exits with 127, the pipe closes and the ready check below fails.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::dup2(fds[1], 3);
            std::vector<std::string> args = {TAVRO_EMULATOR_PATH,
                                             "--device-dir",
                                             dir + "/dev",
                                             "--com",
                                             "1",
                                             "--ready-fd",
                                             "3",
                                             "--log",
                                             dir + "/frames.log",
                                             "--profile",
                                             GetParam(),
                                             "--fill-mfd",
                                             "24"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent closed its write end first. So once the emulator exits, or closes descriptor
        // 3 without saying ready, read returns 0 and the loop ends instead of blocking.
        std::string said;
        char buffer[128];
        for (ssize_t n; said.find("ready\n") == std::string::npos &&
                        (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, size_t(n));
        ::close(fds[0]);
        ASSERT_NE(said.find("ready\n"), std::string::npos) << "the emulator did not come up";

        // Kept for the fixture's whole life so the session built below sees the emulator's device
        // folder.
        deviceDir_ = std::make_unique<testsupport::ScopedEnv>("TAVRO_DEVICE_DIR", dir + "/dev");
        // The settings file goes into the work folder, which becomes the current folder before the
        // session is built. Its Path puts the data files under the temporary folder's data/.
        std::ofstream(dir + "/work/InterfaceTavro.xml")
            << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << dir
            << "/data/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir + "/work");
        session::Environment env;
        env.hostExecutablePath = dir + "/work/pos";
        env.fixedFolderRoot = dir + "/root";
        env.registryFile = dir + "/reg.txt";
        session_ = std::make_unique<session::InterfaceCore>(std::move(env));
        queries::WireQueries(*session_);
        printerlink::PortParams port;
        port.port = 1;
        port.speed = 115200;
        ASSERT_EQ(printerlink::ToResult(session_->connection.OpenPort(port)), 0);
    }

    void TearDown() override {
        // The session is dropped first so its port is closed while the emulator still runs; the
        // child is then terminated and reaped. After a skipped SetUp, oldCwd_ is empty and pid_ is
        // -1, so nothing else runs.
        session_.reset();
        if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Downloads the range into Output() using the work folder. Letter X takes first and last as
    // COO numbers, and D takes them as DDMMYYYY dates, as the cases below use them.
    int Range(char letter, const std::string& first, const std::string& last) {
        DetailTapeDownloads::RangeRequest r;
        r.first = first;
        r.last = last;
        r.letter = letter;
        r.outputPath = Output();
        r.workFolder = folder_.Path() + "/work";
        r.progress = progress_;
        return DetailTapeDownloads(*session_).DownloadMfdRange(r);
    }
    std::string Output() const { return folder_.Path() + "/work/range.bin"; }

    testsupport::TempDir folder_{"tavro-range-emulator"};
    std::unique_ptr<testsupport::ScopedEnv> deviceDir_;
    std::unique_ptr<session::InterfaceCore> session_;
    std::filesystem::path oldCwd_;
    pid_t pid_ = -1;
    // The buffer handed to the download as its progress text; it starts as "x".
    char progress_[8] = "x";
};

TEST_P(RangeOnEmulator, ByCooAndByDate) {
    // Profiles starting with k600g are generation 4 and the others generation 3. The generation
    // decides the image's first five bytes and its tail.
    const bool generation4 = std::string(GetParam()).find("k600g") == 0;
    std::string counters;
    ASSERT_EQ(queries::StatusQueries(*session_).GetCounters(&counters), 0);
    // The first six digits of the counters text give the last COO. More than ten are required so
    // that the range starting at 2 spans several documents.
    const int lastCoo = std::atoi(counters.substr(0, 6).c_str());
    ASSERT_GT(lastCoo, 10);

    struct Case {
        char letter;
        std::string first, last;
    };
    const Case cases[] = {{'X', "2", std::to_string(lastCoo)}, {'D', Today(), Today()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letter);
        // Removed first so that a file left by the previous case cannot pass the checks.
        std::filesystem::remove(Output());
        ASSERT_EQ(Range(c.letter, c.first, c.last), 0);
        const std::string image = FileBytes(Output());
        // At least the 108 header bytes read below plus the 404-byte tail, so every substr and
        // index below stays inside the image.
        ASSERT_GT(image.size(), 108u + 404u);
        EXPECT_EQ(image.substr(0, 5), generation4 ? "PRD-C" : "ZEKTA");
        EXPECT_EQ(image[107], '2');
        // Header bytes 76 to 82 hold a seven-digit COO, which must match the counter read before
        // the download, for the COO range and the date range alike.
        EXPECT_EQ(std::atoi(image.substr(76, 7).c_str()), lastCoo);
        // Generation 3 ends on the end mark, followed by 404 zero bytes; generation 4 has none.
        const std::string tail = image.substr(image.size() - 404 - kEndMark.size());
        EXPECT_EQ(tail == kEndMark + std::string(404, '\0'), !generation4);
        // Several pages joined, each continued document without its mark.
        EXPECT_GT(image.size(), 3u * 4096u);
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, RangeOnEmulator, ::testing::Values("k28-lmiii", "k600g"));

}  // namespace
}  // namespace jobs
