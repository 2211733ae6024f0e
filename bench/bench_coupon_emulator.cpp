// A 100-item fiscal coupon through the shared library, as an application sells it, against the
// printer emulator over a pseudo-terminal: the library's processor time per item and the
// exchanges per item (the printer sees one request frame per command at best). The argument
// switches CAT52, and with it the sales journal, off (0) or on (1).

#include <benchmark/benchmark.h>

#include <string>

#include "InterfaceTavro.h"
#include "bench/emulator_child.h"

#ifndef TAVRO_LIBRARY_DIR
#define TAVRO_LIBRARY_DIR ""
#endif

namespace {

constexpr int kItems = 100;

bench::EmulatorChild* g_emulator = nullptr;
void* g_library = nullptr;

#define EXPORT(entryPoint) bench::LibraryExport<decltype(entryPoint)>(g_library, #entryPoint)

void BM_HundredItemCoupon(benchmark::State& state) {
    auto open = EXPORT(TAVRO_Fiscal_Abrir_Cupom);
    auto sell = EXPORT(TAVRO_Fiscal_Vender_Item);
    auto pay = EXPORT(TAVRO_Fiscal_Pagamento);
    auto close = EXPORT(TAVRO_Fiscal_Fechar_Cupom);
    auto cat52 = EXPORT(TAVRO_Config_Habilita_CAT52_Auto);
    if (!open || !sell || !pay || !close || !cat52) {
        state.SkipWithError("an entry point is missing");
        return;
    }
    if (cat52(static_cast<int>(state.range(0))) != 0) {
        state.SkipWithError("CAT52 was not switched");
        return;
    }
    double cpu = 0;
    long exchanges = 0;
    for (auto _ : state) {
        const long before = g_emulator->RequestsReceived();
        const double start = bench::ThreadCpuSeconds();
        bool ok = open("", "", "", "", 0) == 0;
        for (int i = 0; ok && i < kItems; ++i) {
            const char* tax = (i % 4 == 0) ? "1800" : (i % 4 == 1) ? "F" : (i % 4 == 2) ? "I" : "N";
            ok = sell("7891000100103", "Item de teste", "1000", 3, "un", "199", 2, tax, 1) == 0;
        }
        ok = ok && pay("01", "100000", 2, "", "") == 0 && close(0, 0) == 0;
        cpu += bench::ThreadCpuSeconds() - start;
        exchanges += g_emulator->RequestsReceived() - before;
        if (!ok) {
            state.SkipWithError("the coupon failed");
            break;
        }
    }
    const double items = double(state.iterations()) * kItems;
    state.counters["library_cpu_us_per_item"] = items > 0 ? cpu * 1e6 / items : 0.0;
    state.counters["exchanges_per_item"] = items > 0 ? double(exchanges) / items : 0.0;
    state.counters["items_per_s"] =
        benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}
BENCHMARK(BM_HundredItemCoupon)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksOnEmulator(argc, argv, "bench_coupon_emulator", TAVRO_LIBRARY_DIR,
                                          g_emulator, g_library);
}
