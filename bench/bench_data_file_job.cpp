// The data-file job on given images (a 64 MiB generation-3 detail tape and a fiscal memory of
// 3,650 reductions, of one printer) with every output on (COTEPE of both memories with PAF-ECF,
// SINTEGRA, SPED, the XML export and the mirror), against a plain write of as many bytes as its
// outputs hold, flushed alike (the job's outputs are flushed before they take their names, as
// the plain write's close flushes it). Job and plain write alternate round by round in one
// process (paired_rounds.h); the job runs in a child process of its own that does nothing else,
// and its peak memory (job_peak_rss_MiB) is the high-water mark the child reads of itself before
// it ends: the fork's copy of this process, with what the job run here to learn the outputs' size
// left, counts in the resource usage wait4() gives, not in that mark. The images are made by a
// process of their own (`--make-image`). A second benchmark runs the job alone on tapes of 8 to
// 128 MiB: its peak memory and its processor time against the tape's size.
//
// `bench_data_file_job --write-outputs FOLDER` runs the job once into the folder and stops: the
// checksums of its outputs before and after a change to the job or the writers show whether any
// output byte moved. `--make-images FOLDER` writes the two images (mf.bin, tape.bin) into the
// folder; `--run-job FOLDER MF TAPE` runs the job alone on such images (the child's part here, and
// what a profiler should watch); it prints "job_peak_rss_KiB N", its own high-water mark.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "file_bench_support.h"
#include "filejobs/data_file_job.h"
#include "paired_rounds.h"
#include "platform/clock.h"
#include "session/interface_core.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"
#include "tape_bench_image.h"
#include "unit/detailtape/tape_image_fixture.h"

namespace {

constexpr const char* kSerial = "TV0123456789ABCDEF01";
constexpr int kReductions = 3650;
constexpr int kFirstDay = 9001;

std::string MakeFiscalMemory() {
    testsupport::MfImageBuilder b;
    b.Identification(kSerial, "QX-K28 LMIII").User(1, "12345678000190", 1, 0, 9000, 36000);
    int64_t grandTotal = 0;
    for (int i = 1; i <= kReductions; ++i) {
        testsupport::MfImageBuilder::Z z;
        z.crz = static_cast<uint16_t>(i);
        z.coo = static_cast<uint32_t>(i * 201);
        z.movementDay = static_cast<uint16_t>(kFirstDay + i);
        z.day = static_cast<uint32_t>(kFirstDay + i);
        z.gross = 300000;
        grandTotal += z.gross;
        z.grandTotal = grandTotal;
        b.Reduction(z).TaxRates(z.crz).Partial(z.crz, "01T1800", z.gross);
    }
    return b.Gen3(kSerial);
}

const benchsupport::ImageMakers kImages = {{"tape.bin",
                                            [](int mib) {
                                                return benchsupport::MakeCouponDaysTape(
                                                    mib, tapefixture::StreamHeader(3, kSerial),
                                                    kFirstDay);
                                            }},
                                           {"mf.bin", [](int) { return MakeFiscalMemory(); }}};

const benchsupport::BenchImage& TapeOf(int mib) {
    return benchsupport::CachedImage("tape.bin", mib);
}
const benchsupport::BenchImage& Tape() { return TapeOf(64); }
const benchsupport::BenchImage& FiscalMemory() {
    return benchsupport::CachedImage("mf.bin", kReductions);
}

// The bytes of the job's outputs ("job_...") in the folder.
int64_t OutputBytes(const std::string& folder) {
    int64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("job_", 0) == 0)
            bytes += static_cast<int64_t>(entry.file_size());
    }
    return bytes;
}

// One job run into the folder on the given images, its outputs named "job_..."; the bytes of its
// outputs, or -1.
int64_t RunJobIn(const std::string& folder, const std::string& mf, const std::string& tape) {
    platform::FakeClock clock;
    const auto in = [&folder](const char* name) { return folder + "/" + name; };
    session::InterfaceCore core{
        session::Environment{&clock, in("host/pos.exe"), in("root"), in("reg.txt"), {}}};
    const std::string base = in("job");
    if (jobs::DataFileJob(core).GetDataFiles("01012000", "01012038", 0, 0xFFFB, 11, 0x017F,
                                             base.c_str(), mf.c_str(), tape.c_str()) != 0)
        return -1;
    return OutputBytes(folder);
}

constexpr const char* kPeakLine = "job_peak_rss_KiB";

struct ChildJob {
    long peakKiB = -1;       // the job's own high-water mark
    double userSeconds = 0;  // its processor time, user and system
    double systemSeconds = 0;
};

// The job in a child process that runs nothing else, on the tape given; false when it failed. The
// child tells its peak memory on its standard output, which comes here through a pipe.
bool RunJobInChild(const std::string& folder, const std::string& tape, ChildJob& job) {
    const std::string& mf = FiscalMemory().path;
    int out[2];
    if (pipe(out) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (child == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/proc/self/exe", "bench_data_file_job", "--run-job", folder.c_str(), mf.c_str(),
              tape.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string told;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            told.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const size_t at = told.find(kPeakLine);
    if (at == std::string::npos) return false;
    job.peakKiB = std::strtol(told.c_str() + at + std::strlen(kPeakLine), nullptr, 10);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    job.userSeconds = seconds(usage.ru_utime);
    job.systemSeconds = seconds(usage.ru_stime);
    return job.peakKiB > 0;
}

void BM_DataFileJobAgainstPlainWrite(benchmark::State& state) {
    // The images are made, and the output size learnt, before anything is measured.
    Tape();
    FiscalMemory();
    testsupport::TempDir sizing("tavro-bench-job");
    const int64_t bytes = RunJobIn(sizing.Path(), FiscalMemory().path, Tape().path);
    if (bytes < 0) {
        state.SkipWithError("the job failed");
        return;
    }
    std::vector<double> peakMiB;
    const std::string plain = sizing.File("plain.txt");
    std::unique_ptr<testsupport::TempDir> jobDir;
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            jobDir = std::make_unique<testsupport::TempDir>("tavro-bench-job");
            ChildJob job;
            if (!RunJobInChild(jobDir->Path(), Tape().path, job) ||
                OutputBytes(jobDir->Path()) != bytes) {
                error = "the job failed in its child process";
                return false;
            }
            peakMiB.push_back(static_cast<double>(job.peakKiB) / 1024);
            return true;
        },
        [&](std::string& error) {
            if (benchsupport::PlainWrite(plain, bytes)) return true;
            error = "the plain file could not be written";
            return false;
        },
        // What a side wrote goes before the next side, outside the timing.
        [&](bool) {
            jobDir.reset();
            std::filesystem::remove(plain);
        });
    state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["tape_MiB"] = static_cast<double>(Tape().bytes) / (1 << 20);
    if (!peakMiB.empty()) {
        state.counters["job_peak_rss_MiB"] = *std::max_element(peakMiB.begin(), peakMiB.end());
    }
}

BENCHMARK(BM_DataFileJobAgainstPlainWrite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

// The job alone on a tape of the given MiB (the same fiscal memory each time): its wall time, its
// peak memory (the highest of the rounds) and the medians of its user and system processor time.
// Memory that stays where it is while the tape grows sixteenfold, and processor time in step with
// the tape, show a job that streams its input.
void BM_DataFileJobScaling(benchmark::State& state) {
    const benchsupport::BenchImage& tape = TapeOf(static_cast<int>(state.range(0)));
    FiscalMemory();
    const double load = benchsupport::LoadAverage();
    std::vector<double> peakMiB, user, system;
    int64_t bytes = 0;
    for (auto _ : state) {
        testsupport::TempDir folder("tavro-bench-job");
        ChildJob job;
        const auto start = std::chrono::steady_clock::now();
        if (!RunJobInChild(folder.Path(), tape.path, job)) {
            state.SkipWithError("the job failed in its child process");
            return;
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes = OutputBytes(folder.Path());
        peakMiB.push_back(static_cast<double>(job.peakKiB) / 1024);
        user.push_back(job.userSeconds);
        system.push_back(job.systemSeconds);
    }
    state.counters["tape_MiB"] = static_cast<double>(tape.bytes) / (1 << 20);
    state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["job_peak_rss_MiB"] = *std::max_element(peakMiB.begin(), peakMiB.end());
    state.counters["user_s"] = benchsupport::Median(user);
    state.counters["system_s"] = benchsupport::Median(system);
    state.counters["load"] = load;
}

BENCHMARK(BM_DataFileJobScaling)
    ->Arg(8)
    ->Arg(32)
    ->Arg(128)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string_view(argv[1]) == "--run-job") {
        if (RunJobIn(argv[2], argv[3], argv[4]) < 0) return 1;
        std::printf("%s %ld\n", kPeakLine, benchsupport::StatusKiB("VmHWM:"));
        return 0;
    }
    if (argc == 3 && std::string_view(argv[1]) == "--make-images") {
        const std::string mf = std::string(argv[2]) + "/mf.bin";
        const std::string tape = std::string(argv[2]) + "/tape.bin";
        std::filesystem::copy_file(FiscalMemory().path, mf);
        std::filesystem::copy_file(Tape().path, tape);
        std::printf("%s %s\n", mf.c_str(), tape.c_str());
        return 0;
    }
    if (argc >= 3 && std::string_view(argv[1]) == "--write-outputs") {
        const int64_t bytes = RunJobIn(argv[2], FiscalMemory().path, Tape().path);
        if (bytes < 0) {
            std::fprintf(stderr, "bench_data_file_job: the job failed\n");
            return 1;
        }
        std::printf("%lld output bytes in %s\n", static_cast<long long>(bytes), argv[2]);
        return 0;
    }
    return benchsupport::FileBenchMain(argc, argv, kImages);
}
