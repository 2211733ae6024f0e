// A coupon item through the shared library on the same emulator in both command sets: the
// native item (TAVRO_Fiscal_Vender_Item on COM1) against the second set's item
// (TAVRO_DKR_ECF_Fiscal_Vender_ItemEX on the USB printer). Items per second of each, in one run;
// the second set's goal is at least 0.8 of the native rate.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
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
std::string g_usbPath;

#define EXPORT(entryPoint) bench::LibraryExport<decltype(entryPoint)>(g_library, #entryPoint)

// Reopens the library's port on COM1 (1) or the USB printer (0).
bool SwitchPort(int port) {
    auto close = EXPORT(TAVRO_Serial_Fechar_Porta);
    auto open = EXPORT(TAVRO_Serial_Abrir_Porta);
    if (!close || !open) return false;
    close();
    return open(115200, port) == 0;
}

void Report(benchmark::State& state, double cpu) {
    const double items = double(state.iterations()) * kItems;
    state.counters["library_cpu_us_per_item"] = items > 0 ? cpu * 1e6 / items : 0.0;
    state.counters["items_per_s"] =
        benchmark::Counter(items, benchmark::Counter::kIsRate | benchmark::Counter::kAvgThreads);
}

void BM_NativeCouponItems(benchmark::State& state) {
    auto open = EXPORT(TAVRO_Fiscal_Abrir_Cupom);
    auto sell = EXPORT(TAVRO_Fiscal_Vender_Item);
    auto pay = EXPORT(TAVRO_Fiscal_Pagamento);
    auto close = EXPORT(TAVRO_Fiscal_Fechar_Cupom);
    if (!open || !sell || !pay || !close || !SwitchPort(1)) {
        state.SkipWithError("the native printer is not at hand");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        bool ok = open("", "", "", "", 0) == 0;
        const double start = bench::ThreadCpuSeconds();
        for (int i = 0; ok && i < kItems; ++i)
            ok = sell("7891000100103", "Item de teste", "1000", 3, "un", "199", 2, "F", 1) == 0;
        cpu += bench::ThreadCpuSeconds() - start;
        state.PauseTiming();
        ok = ok && pay("01", "100000", 2, "", "") == 0 && close(0, 0) == 0;
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the native coupon failed");
            break;
        }
    }
    Report(state, cpu);
}

void BM_DkrEcfCouponItems(benchmark::State& state) {
    auto open = EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX);
    auto sell = EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX);
    auto pay = EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX);
    auto close = EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX);
    if (!open || !sell || !pay || !close || !SwitchPort(0)) {
        state.SkipWithError("the DKR/ECF printer is not at hand");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        bool ok = open("", "", "") == 0;
        const double start = bench::ThreadCpuSeconds();
        for (int i = 0; ok && i < kItems; ++i)
            ok = sell("7891000100103", "Item de teste", "F", "un", "1000", "3", "199", "2", "A") ==
                 0;
        cpu += bench::ThreadCpuSeconds() - start;
        state.PauseTiming();
        ok = ok && pay("1", "100000", "1", "", "1") == 0 && close("0", "0", "") == 0;
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("the DKR/ECF coupon failed");
            break;
        }
    }
    Report(state, cpu);
}

BENCHMARK(BM_NativeCouponItems)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_DkrEcfCouponItems)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    // The USB printer beside COM1, in a folder of this run's own.
    char pattern[] = "/tmp/tavro-bench-usb-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string folder = pattern;
    g_usbPath = folder + "/usb-printer";
    ::setenv("TAVRO_USB_DEVICE", g_usbPath.c_str(), 1);
    const int status = bench::RunBenchmarksOnEmulator(
        argc, argv, "bench_dkr_coupon_emulator", TAVRO_LIBRARY_DIR, g_emulator, g_library,
        {"--usb", g_usbPath, "--usb-protocol", "dkr"});
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return status;
}
