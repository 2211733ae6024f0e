// The data-file job on given images (a 64 MiB generation-3 detail tape and a fiscal memory of
// 3,650 reductions, of one printer) with every output on (COTEPE of both memories with PAF-ECF,
// SINTEGRA, SPED, the XML export and the mirror), against a plain write of as many bytes as its
// outputs hold. Both rates are given in tape bytes, so that their ratio is the share of the plain
// write the job reaches; the job's outputs are flushed before they take their names, as the plain
// write's close flushes it.
//
// `bench_data_file_job --write-outputs FOLDER` runs the job once into the folder and stops: the
// checksums of its outputs before and after a change to the job or the writers show whether any
// output byte moved.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "file_bench_support.h"
#include "filejobs/data_file_job.h"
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

const benchsupport::BenchImage& Tape() {
    return benchsupport::CachedImage("tape.bin", 64, [] {
        return benchsupport::MakeCouponDaysTape(64, tapefixture::StreamHeader(3, kSerial),
                                                kFirstDay);
    });
}
const benchsupport::BenchImage& FiscalMemory() {
    return benchsupport::CachedImage("mf.bin", kReductions, [] { return MakeFiscalMemory(); });
}

// One job run into the folder, its outputs named "job_..."; the bytes of its outputs, or -1.
int64_t RunJobIn(const std::string& folder) {
    platform::FakeClock clock;
    const auto in = [&folder](const char* name) { return folder + "/" + name; };
    session::InterfaceCore core{
        session::Environment{&clock, in("host/pos.exe"), in("root"), in("reg.txt"), {}}};
    const std::string base = in("job");
    if (jobs::DataFileJob(core).GetDataFiles("01012000", "01012038", 0, 0xFFFB, 11, 0x017F,
                                             base.c_str(), FiscalMemory().path.c_str(),
                                             Tape().path.c_str()) != 0)
        return -1;
    int64_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.rfind("job_", 0) == 0)
            bytes += static_cast<int64_t>(entry.file_size());
    }
    return bytes;
}

int64_t RunJob(const testsupport::TempDir& dir) { return RunJobIn(dir.Path()); }

void BM_DataFileJob(benchmark::State& state) {
    int64_t bytes = 0;
    // The images are made before anything is measured.
    Tape();
    FiscalMemory();
    const long before = benchsupport::PeakRssKiB();
    for (auto _ : state) {
        testsupport::TempDir dir("tavro-bench-job");
        bytes = RunJob(dir);
        if (bytes < 0) {
            state.SkipWithError("the job failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Tape().bytes));
    state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] =
        static_cast<double>(benchsupport::PeakRssKiB() - before) / 1024;
}

// The ceiling: a plain write of as many bytes as the job's outputs hold.
void BM_PlainWriteOfJobOutputs(benchmark::State& state) {
    testsupport::TempDir dir("tavro-bench-job-plain");
    const int64_t bytes = RunJob(dir);
    if (bytes < 0) {
        state.SkipWithError("the job failed");
        return;
    }
    const std::string path = dir.File("plain.txt");
    for (auto _ : state) {
        if (!benchsupport::PlainWrite(path, bytes)) {
            state.SkipWithError("the plain file could not be written");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Tape().bytes));
    state.counters["output_MiB"] = static_cast<double>(bytes) / (1 << 20);
}

BENCHMARK(BM_DataFileJob)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PlainWriteOfJobOutputs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--write-outputs") {
        const int64_t bytes = RunJobIn(argv[2]);
        if (bytes < 0) {
            std::fprintf(stderr, "bench_data_file_job: the job failed\n");
            return 1;
        }
        std::printf("%lld output bytes in %s\n", static_cast<long long>(bytes), argv[2]);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
