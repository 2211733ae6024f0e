// Decoding a generation-3 detail-tape dump (numbered 4,224-byte blocks) into every output of a
// file run, against a plain read of the same file. The image is written from the documented
// layout by the test fixture, not by the decoder. Peak memory growth is reported for an 8 MiB and
// a 64 MiB image: the same figure for both shows that nothing grows with the image.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_bench_support.h"
#include "jobs/decoder_shims.h"
#include "support/temp_dir.h"
#include "taxfiles/detail_tape_mirror.h"
#include "taxfiles/detail_tape_record_sink.h"
#include "unit/detailtape/tape_image_fixture.h"

namespace {

using namespace tapefixture;

struct Image {
    testsupport::TempDir dir{"tavro-bench-tape"};
    std::string path;
    uint64_t bytes = 0;
};

// Days of 200 coupons of 5 items each (with their printed lines and payments) and a reduction.
const Image& ImageOf(int mib) {
    static std::map<int, std::unique_ptr<Image>> images;
    auto& slot = images[mib];
    if (slot) return *slot;
    slot = std::make_unique<Image>();
    std::string memory = StreamHeader(3);
    uint32_t coo = 1;
    uint16_t crz = 1;
    int64_t grandTotal = 0;
    while (memory.size() < static_cast<size_t>(mib) << 20) {
        int64_t gross = 0;
        for (int c = 0; c < 200; ++c) {
            Document d;
            d.coo = coo++;
            d.crz = crz;
            d.day = static_cast<uint16_t>(9000 + crz);
            d.counter = static_cast<uint32_t>(c + 1);
            d.Line("                      CUPOM FISCAL");
            int64_t total = 0;
            for (uint16_t i = 1; i <= 5; ++i) {
                const int64_t amount = 100 * i + c;
                d.Add(0x0101,
                      ItemBody(i, "PRODUTO " + std::to_string(i), 1000, amount, "01T1800", amount));
                d.Line("00" + std::to_string(i) + " PRODUTO " + std::to_string(i));
                total += amount;
            }
            std::string t;
            I64(t, total), I64(t, total);
            d.Add(0x0130, t);
            std::string p;
            Text(p, "Dinheiro", 15), I64(p, total), Text(p, "N", 1), I64(p, 0);
            d.Add(0x0120, p);
            d.Line("TOTAL R$");
            memory += Encode(d, 3);
            gross += total;
        }
        grandTotal += gross;
        Document z;
        z.type = 3;
        z.coo = coo++;
        z.crz = crz;
        z.day = static_cast<uint16_t>(9000 + crz);
        std::string f;
        U16(f, crz), I64(f, gross), I64(f, grandTotal);
        z.Add(0x0180, f);
        memory += Encode(z, 3);
        ++crz;
    }
    const std::string image = Dump(memory, 4224, true);
    slot->path = slot->dir.File("tape.bin");
    std::ofstream(slot->path, std::ios::binary) << image;
    slot->bytes = image.size();
    return *slot;
}

using benchsupport::PeakRssKiB;

void BM_PlainRead(benchmark::State& state) {
    const Image& image = ImageOf(static_cast<int>(state.range(0)));
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) benchmark::DoNotOptimize(benchsupport::PlainRead(image.path, buffer));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bytes));
}

struct NullSink : detailtape::DocumentSink {
    void OnFailure(std::string_view) override {}
};

void BM_DecodeOnly(benchmark::State& state) {
    const Image& image = ImageOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        NullSink sink;
        if (jobs::DecodeDetailTape(&sink, image.path, 1, 3) != 0) {
            state.SkipWithError("decode failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bytes));
}

void BM_DecodeIntoAllOutputs(benchmark::State& state) {
    const Image& image = ImageOf(static_cast<int>(state.range(0)));
    testsupport::TempDir work("tavro-bench-tape-work");
    const long rssBefore = PeakRssKiB();
    for (auto _ : state) {
        taxfiles::ReportOutputMux mux(3);
        mux.SetCotepeMode(2);
        mux.SetPafEnabled(true);
        mux.SetSintegraSpedMask(0x010F);
        mux.SetXmlMask(0x8000);
        mux.SetEspMask(0xFF);
        auto mirror = std::make_unique<taxfiles::DetailTapeMirror>();
        taxfiles::DetailTapeRecordOptions options;
        options.mirror = mirror.get();
        mux.SetMirrorSink(std::move(mirror));
        const std::string base = work.File("run");
        if (mux.Open(base, work.Path()) != 0) {
            state.SkipWithError("open failed");
            return;
        }
        taxfiles::DetailTapeRecordSink sink(mux, options);
        std::string why;
        if (jobs::DecodeDetailTape(&sink, image.path, 1, 3, &why) != 0 ||
            mux.Close(base, "", "") != 0) {
            state.SkipWithError(why.empty() ? "close failed" : why.c_str());
            return;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bytes));
    state.counters["peak_rss_growth_KiB"] = static_cast<double>(PeakRssKiB() - rssBefore);
}

BENCHMARK(BM_PlainRead)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOnly)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeIntoAllOutputs)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
