// The COTEPE file breaker on a 1,000-day file against a plain copy of the same file: the breaker
// reads the file twice (once to note each day's ranges, once to write the days one at a time) and
// writes every byte once more with the days' E01, header and blank records, each part flushed to
// the disk before the parts are renamed into place. Goal: at least a quarter of the copy's speed.
// The file is made in a process of its own (`--make-image`), so that the breaker's peak memory
// growth is its own (file_bench_support.h; run each case alone with --benchmark_filter).

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "file_bench_support.h"
#include "paired_rounds.h"
#include "support/cotepe_fixture.h"
#include "support/temp_dir.h"
#include "taxfiles/cotepe_breaker.h"

namespace {

constexpr int kCouponsPerDay = 20;

const benchsupport::ImageMakers kImages = {
    {"ato.txt", [](int days) {
         return testsupport::CotepeFixture().File(
             "TDM", testsupport::ConsecutiveDays(days, kCouponsPerDay));
     }}};

const benchsupport::BenchImage& FileOf(int days) {
    return benchsupport::CachedImage("ato.txt", days);
}

// Copies the file in 64 KiB blocks; with sync, flushes the copy to the disk at the end.
bool PlainCopy(const std::string& from, const std::string& to, bool sync) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(to.c_str(), "wb");
    bool ok = in && out;
    std::vector<char> block(64 * 1024);
    size_t n;
    while (ok && (n = std::fread(block.data(), 1, block.size(), in)) > 0) {
        ok = std::fwrite(block.data(), 1, n, out) == n;
    }
    if (out && sync) ok = std::fflush(out) == 0 && fsync(fileno(out)) == 0 && ok;
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    return ok;
}

// The breaker against a plain copy of the file (second argument 1: flushed before it is closed),
// alternating round by round.
void BM_Breaker(benchmark::State& state) {
    const benchsupport::BenchImage& file = FileOf(static_cast<int>(state.range(0)));
    testsupport::TempDir work("tavro-bench-cotepe-copy");
    const bool sync = state.range(1) != 0;
    const benchsupport::PeakMemoryWatch memory;
    taxfiles::CotepeBreaker breaker;
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            if (breaker.Run(file.path) == 0) return true;
            error = breaker.LastFailure();
            return false;
        },
        [&](std::string& error) {
            if (PlainCopy(file.path, work.File("copy.txt"), sync)) return true;
            error = "copy failed";
            return false;
        });
    state.counters["file_KiB"] = static_cast<double>(file.bytes) / 1024;
    state.counters["parts"] = static_cast<double>(breaker.PartsWritten().size());
    state.counters["peak_rss_growth_KiB"] = memory.GrowthKiB();
}

}  // namespace

BENCHMARK(BM_Breaker)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
int main(int argc, char** argv) { return benchsupport::FileBenchMain(argc, argv, kImages); }
