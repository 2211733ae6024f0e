// Splitting a fiscal-memory image of a printer's whole life (3,650 reductions, each with its
// totals) and writing its reading text into a file, against a plain read of the same image. The
// image is written from the documented layout by the test fixture, not by the reader, in a process
// of its own (`--make-image`). Peak memory growth is reported for 365 and 3,650 reductions, each
// case's own (file_bench_support.h; run each alone with --benchmark_filter to compare them).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "downloads/decoder_shims.h"
#include "file_bench_support.h"
#include "fiscalmemory/mf_image_splitter.h"
#include "paired_rounds.h"
#include "support/mf_image_fixture.h"
#include "support/temp_dir.h"

namespace {

constexpr const char* kSerial = "TV0123456789ABCDEF01";

// A generation-4 image: per day the reduction, six partial totals, two payments, a non-fiscal
// total, the tax-rate list and the day opening; a version change every 100 days.
std::string MakeImage(int reductions) {
    testsupport::MfImageBuilder b;
    b.Identification(kSerial, "QX-K600G").User(1, "11222333000181", 1, 0, 1000, 36000);
    b.Version("01.00.00", 1000, 36000).Coding("ABCDEFGHIJ");
    int64_t grandTotal = 0;
    for (int i = 1; i <= reductions; ++i) {
        const uint16_t crz = static_cast<uint16_t>(i);
        const uint32_t day = static_cast<uint32_t>(1000 + i);
        const int64_t gross = 100000 + i * 37;
        grandTotal += gross;
        b.Reduction({.crz = crz,
                     .coo = static_cast<uint32_t>(i * 40),
                     .movementDay = static_cast<uint16_t>(day),
                     .gross = gross,
                     .grandTotal = grandTotal,
                     .day = day});
        for (const char* code : {"01T1800", "02T1200", "03T0700", "F1", "I1", "N1"}) {
            b.Partial(crz, code, gross / 6);
        }
        b.NonFiscal(crz, "Sangria", 1000, 1).Payment(crz, "Dinheiro", gross / 2);
        b.Payment(crz, "Cartao", gross - gross / 2).TaxRates(crz);
        b.DayOpening(static_cast<uint16_t>(crz + 1), static_cast<uint32_t>(i * 40 + 1), day + 1);
        if (i % 100 == 0) b.Version("01.00.0" + std::to_string(i / 100 % 10), day, 40000);
    }
    return b.Gen4(kSerial);
}

const benchsupport::ImageMakers kImages = {{"mf.bin", MakeImage}};

const benchsupport::BenchImage& ImageOf(int reductions) {
    return benchsupport::CachedImage("mf.bin", reductions);
}

bool PlainReadOf(const benchsupport::BenchImage& image, std::string& error) {
    std::vector<char> buffer(1 << 16);
    if (benchsupport::PlainRead(image.path, buffer) == image.bytes) return true;
    error = "the plain read failed";
    return false;
}

// The split alone, against a plain read of the image, alternating round by round.
void BM_SplitOnly(benchmark::State& state) {
    const benchsupport::BenchImage& image = ImageOf(static_cast<int>(state.range(0)));
    testsupport::TempDir work("tavro-bench-mf-work");
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            if (jobs::SplitMfImage(image.path, work.Path(), 4) == 0) return true;
            error = "split failed";
            return false;
        },
        [&](std::string& error) { return PlainReadOf(image, error); });
    fiscalmemory::DeleteRecordFiles(work.Path());
    state.counters["image_KiB"] = static_cast<double>(image.bytes) / 1024;
}

// The split with the reading text written, against a plain read of the image, alternating
// round by round.
void BM_SplitAndWriteReadingText(benchmark::State& state) {
    const benchsupport::BenchImage& image = ImageOf(static_cast<int>(state.range(0)));
    testsupport::TempDir work("tavro-bench-mf-work");
    const benchsupport::PeakMemoryWatch memory;
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            return jobs::WriteMfReadingText(image.path, work.Path(), work.File("lmf.txt"), 0, {},
                                            &error) == 0;
        },
        [&](std::string& error) { return PlainReadOf(image, error); });
    state.counters["image_KiB"] = static_cast<double>(image.bytes) / 1024;
    state.counters["text_KiB"] =
        static_cast<double>(std::filesystem::file_size(work.File("lmf.txt"))) / 1024;
    state.counters["peak_rss_growth_KiB"] = memory.GrowthKiB();
}

}  // namespace

BENCHMARK(BM_SplitOnly)
    ->Arg(365)
    ->Arg(3650)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SplitAndWriteReadingText)
    ->Arg(365)
    ->Arg(3650)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
int main(int argc, char** argv) { return benchsupport::FileBenchMain(argc, argv, kImages); }
