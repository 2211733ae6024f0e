// Cost of the day log on the call path: a line at level 0 (logging off for the call) must cost
// next to nothing; a line at level 1 pays an open, a write and a close; a frame dump pays the
// formatting as well.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/daily_log.h"

namespace {

class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/tavro_bench_log_XXXXXX";
        if (mkdtemp(tmpl) != nullptr) path = tmpl;
    }
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void BM_WriteLineLevel0(benchmark::State& state) {
    TempFolder folder;
    core::DailyLog log;
    log.Start(folder.path);
    for (auto _ : state) log.WriteLine("TAVRO_Abre_Cupom", 0);
}
BENCHMARK(BM_WriteLineLevel0);

void BM_WriteLineLevel1(benchmark::State& state) {
    TempFolder folder;
    core::DailyLog log;
    log.Start(folder.path);
    for (auto _ : state) log.WriteLine("TAVRO_Abre_Cupom", 1);
}
BENCHMARK(BM_WriteLineLevel1);

void BM_FormatHexDump(benchmark::State& state) {
    std::vector<uint8_t> frame(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>(i);
    for (auto _ : state) {
        std::string text = core::DailyLog::FormatHexDump("LLI", frame.data(),
                                                         static_cast<int>(frame.size()), true);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FormatHexDump)->Arg(16)->Arg(512)->Arg(65536);

}  // namespace

BENCHMARK_MAIN();
