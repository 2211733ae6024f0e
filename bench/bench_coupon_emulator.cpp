// A 100-item fiscal coupon through the shared library, as an application sells it, against the
// printer emulator over a pseudo-terminal: the library's processor time per item and the
// exchanges per item (the printer sees one request frame per command at best).

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

template <class Fn>
Fn* Export(const char* name) {
    return reinterpret_cast<Fn*>(dlsym(g_library, name));
}
#define EXPORT(entryPoint) Export<decltype(entryPoint)>(#entryPoint)

void BM_HundredItemCoupon(benchmark::State& state) {
    auto open = EXPORT(TAVRO_Fiscal_Abrir_Cupom);
    auto sell = EXPORT(TAVRO_Fiscal_Vender_Item);
    auto pay = EXPORT(TAVRO_Fiscal_Pagamento);
    auto close = EXPORT(TAVRO_Fiscal_Fechar_Cupom);
    if (!open || !sell || !pay || !close) {
        state.SkipWithError("an entry point is missing");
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
BENCHMARK(BM_HundredItemCoupon)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::EmulatorChild emulator;
    std::string error;
    if (!emulator.Start(error)) {
        std::fprintf(stderr, "bench_coupon_emulator: %s\n", error.c_str());
        return 1;
    }
    // A folder of its own with the configuration (no day log: the figures are the library's
    // work, not the log's file writes).
    const std::string work = emulator.Folder() + "/work";
    std::filesystem::create_directories(work + "/DataFiles");
    std::ofstream(work + "/InterfaceTavro.xml")
        << "<TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" << work
        << "/DataFiles/</Path><PortAuto>0</PortAuto></FISCAL></TAVRO>";
    if (::chdir(work.c_str()) != 0) return 1;
    ::setenv("TAVRO_DEVICE_DIR", emulator.DeviceDir().c_str(), 1);
    ::setenv("TAVRO_REGISTRY_FILE", (work + "/InterfaceTavro.reg").c_str(), 1);
    g_library = dlopen((std::string(TAVRO_LIBRARY_DIR) + "/libInterfaceTavro.so").c_str(),
                       RTLD_NOW | RTLD_LOCAL);
    if (g_library == nullptr) {
        std::fprintf(stderr, "bench_coupon_emulator: %s\n", dlerror());
        return 1;
    }
    g_emulator = &emulator;
    auto openPort = Export<decltype(TAVRO_Serial_Abrir_Porta)>("TAVRO_Serial_Abrir_Porta");
    if (openPort == nullptr || openPort(115200, 1) != 0) {
        std::fprintf(stderr, "bench_coupon_emulator: the port did not open\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Export<decltype(TAVRO_Serial_Fechar_Porta)>("TAVRO_Serial_Fechar_Porta")();
    dlclose(g_library);
    emulator.Stop();
    return 0;
}
