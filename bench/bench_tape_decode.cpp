// Decoding a generation-3 detail-tape dump (numbered 4,224-byte blocks) into every output of a
// file run, against a plain read of the same file and a plain write of as many bytes as the
// outputs hold, each alternating with its baseline round by round (paired_rounds.h). The image
// is written from the documented layout by the test fixture, not by the decoder, in a process of
// its own (`--make-image`). Peak memory growth is reported for an 8 MiB and a 64 MiB image, each
// case's own (file_bench_support.h; run each alone with --benchmark_filter to compare them).
//
// `bench_tape_decode --write-outputs FOLDER [IMAGE]` writes the outputs of one run (of the 8 MiB
// image, or of the generation-3 image given) into the folder and stops: their checksums before
// and after a change to the decoder or the writers show whether any output byte moved.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "downloads/decoder_shims.h"
#include "file_bench_support.h"
#include "paired_rounds.h"
#include "platform/fs.h"
#include "support/every_output.h"
#include "support/temp_dir.h"
#include "tape_bench_image.h"
#include "taxfiles/detail_tape_mirror.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "unit/detailtape/tape_image_fixture.h"

namespace {

using namespace tapefixture;

const benchsupport::ImageMakers kImages = {
    {"tape.bin",
     [](int mib) { return benchsupport::MakeCouponDaysTape(mib, StreamHeader(3), 9000); }}};

const benchsupport::BenchImage& ImageOf(int mib) {
    return benchsupport::CachedImage("tape.bin", mib);
}

struct NullSink : detailtape::DocumentSink {
    void OnFailure(std::string_view) override {}
};

// The decoding alone (no output), against a plain read of the image, alternating round by round.
void BM_DecodeOnly(benchmark::State& state) {
    const benchsupport::BenchImage& image = ImageOf(static_cast<int>(state.range(0)));
    std::vector<char> buffer(1 << 16);
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            NullSink sink;
            if (jobs::DecodeDetailTape(&sink, image.path, 1, 3) == 0) return true;
            error = "decode failed";
            return false;
        },
        [&](std::string& error) {
            if (benchsupport::PlainRead(image.path, buffer) == image.bytes) return true;
            error = "the plain read failed";
            return false;
        });
    state.counters["image_MiB"] = static_cast<double>(image.bytes) / (1 << 20);
}

// Decodes the image into every output of a run under the base name; the bytes the outputs hold,
// or -1 with why set.
int64_t DecodeIntoAllOutputs(const std::string& imagePath, const std::string& base,
                             const std::string& workFolder, std::string& why) {
    taxfiles::ReportOutputMux mux(3);
    const taxfiles::DetailTapeRecordOptions options = testsupport::SetEveryOutput(mux);
    if (mux.Open(base, workFolder) != 0) {
        why = "open failed";
        return -1;
    }
    taxfiles::DetailTapeRecordSink sink(mux, options);
    if (jobs::DecodeDetailTape(&sink, imagePath, 1, 3, &why) != 0) return -1;
    if (mux.Close(base, "", "") != 0) {
        why = "close failed";
        return -1;
    }
    int64_t bytes = 0;
    for (const std::string& name :
         {taxfiles::ReportOutputMux::CotepeName(base), taxfiles::ReportOutputMux::PafName(base),
          taxfiles::ReportOutputMux::MirrorName(base), taxfiles::ReportOutputMux::XmlName(base),
          taxfiles::ReportOutputMux::SintegraName(base),
          taxfiles::ReportOutputMux::SpedName(base)}) {
        bytes += platform::FileSize(name);
    }
    return bytes;
}

// The decoding into every output, against a plain write of as many bytes as its outputs hold
// (measured by one run first, which the memory watch sees), in 64 KiB blocks, alternating round
// by round.
void BM_DecodeIntoAllOutputs(benchmark::State& state) {
    const benchsupport::BenchImage& image = ImageOf(static_cast<int>(state.range(0)));
    testsupport::TempDir work("tavro-bench-tape-work");
    const benchsupport::PeakMemoryWatch memory;
    std::string why;
    const int64_t outputBytes =
        DecodeIntoAllOutputs(image.path, work.File("run"), work.Path(), why);
    if (outputBytes < 0) {
        state.SkipWithError(why.c_str());
        return;
    }
    testsupport::TempDir plainDir("tavro-bench-tape-plain");
    const std::string plain = plainDir.File("plain.txt");
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            return DecodeIntoAllOutputs(image.path, work.File("run"), work.Path(), error) >= 0;
        },
        [&](std::string& error) {
            if (benchsupport::PlainWrite(plain, outputBytes)) return true;
            error = "the plain file could not be written";
            return false;
        },
        [&](bool) {
            benchsupport::EmptyFolder(work.Path());
            std::filesystem::remove(plain);
        });
    state.counters["output_MiB"] = static_cast<double>(outputBytes) / (1 << 20);
    state.counters["peak_rss_growth_KiB"] = memory.GrowthKiB();
}

// The --write-outputs mode: 0 when every output was written.
int WriteOutputs(const std::string& folder, const char* imagePath) {
    const std::string image = imagePath != nullptr ? imagePath : ImageOf(8).path;
    std::string why;
    const int64_t bytes =
        DecodeIntoAllOutputs(image, platform::JoinPath(folder, "run"), folder, why);
    if (bytes < 0) {
        std::fprintf(stderr, "bench_tape_decode: %s\n", why.c_str());
        return 1;
    }
    std::printf("%lld output bytes in %s\n", static_cast<long long>(bytes), folder.c_str());
    return 0;
}

// Times by the wall clock: a run's outputs are flushed to the disk before they take their names,
// and that wait is part of what a file run costs.
BENCHMARK(BM_DecodeOnly)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DecodeIntoAllOutputs)
    ->Arg(8)
    ->Arg(64)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--write-outputs") {
        return WriteOutputs(argv[2], argc >= 4 ? argv[3] : nullptr);
    }
    return benchsupport::FileBenchMain(argc, argv, kImages);
}
