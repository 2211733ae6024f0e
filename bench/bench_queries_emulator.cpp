// Printer queries through the shared library against the printer emulator over a pseudo-terminal:
// a full tax-table read and a full owner-data read, counted in exchanges per call against the
// commands they need, with the library's processor time per exchange; and the printer-data and
// owner-data reads repeated within the reply cache's ten seconds, which should cost no exchange.

#include <benchmark/benchmark.h>

#include <string>

#include "InterfaceTavro.h"
#include "bench/emulator_child.h"

#ifndef TAVRO_LIBRARY_DIR
#define TAVRO_LIBRARY_DIR ""
#endif

namespace {

bench::EmulatorChild* g_emulator = nullptr;
void* g_library = nullptr;

#define EXPORT(entryPoint) bench::LibraryExport<decltype(entryPoint)>(g_library, #entryPoint)

using TextQuery = int(char*);

// Exchanges and library processor time over a benchmark's measured calls.
struct Tally {
    long exchanges = 0;
    double cpu = 0;
    long calls = 0;

    void Report(benchmark::State& state, double requiredPerCall) const {
        state.counters["exchanges_per_call"] = calls > 0 ? double(exchanges) / double(calls) : 0.0;
        state.counters["required_per_call"] = requiredPerCall;
        state.counters["library_cpu_us_per_exchange"] =
            exchanges > 0 ? cpu * 1e6 / double(exchanges) : 0.0;
        state.counters["library_cpu_us_per_call"] = calls > 0 ? cpu * 1e6 / double(calls) : 0.0;
    }
};

// Runs `queries` once as one measured call, adding its exchanges and processor time.
template <class Queries>
bool Measure(Tally& tally, Queries queries) {
    const long before = g_emulator->RequestsReceived();
    const double start = bench::ThreadCpuSeconds();
    const bool ok = queries();
    tally.cpu += bench::ThreadCpuSeconds() - start;
    tally.exchanges += g_emulator->RequestsReceived() - before;
    ++tally.calls;
    return ok;
}

// The port closed and opened again, so that the printer's caches are forgotten, and one status
// read, so that the first call's own work after a connection is not counted in the query.
bool Reconnect() {
    EXPORT(TAVRO_Serial_Fechar_Porta)();
    char status[64] = {};
    return EXPORT(TAVRO_Serial_Abrir_Porta)(115200, 1) == 0 &&
           EXPORT(TAVRO_Obter_Estado_Impressora)(status) == 0;
}

// The tax table: its rate rows (0542) and its six summary rows from the day's totals (0906).
void BM_TaxTableRead(benchmark::State& state) {
    auto read = EXPORT(TAVRO_Obter_Tabela_Aliquotas);
    Tally tally;
    for (auto _ : state) {
        char table[1024] = {};
        if (!Measure(tally, [&] { return read(table) == 0; })) {
            state.SkipWithError("the tax table read failed");
            return;
        }
    }
    tally.Report(state, 2);
}
BENCHMARK(BM_TaxTableRead)->UseRealTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Every owner-data text: CNPJ/IE/IM, user number, cliché, ECF and store numbers. All of them come
// from the one owner-data reply (0507), read afresh after a reconnection.
void BM_OwnerDataReadAfterConnecting(benchmark::State& state) {
    TextQuery* const queries[] = {
        EXPORT(TAVRO_Obter_Dados_Usuario), EXPORT(TAVRO_Obter_Numero_Usuario),
        EXPORT(TAVRO_Obter_Cliche_Usuario), EXPORT(TAVRO_Obter_Numero_ECF_Loja)};
    Tally tally;
    for (auto _ : state) {
        state.PauseTiming();
        const bool connected = Reconnect();
        state.ResumeTiming();
        const bool ok = connected && Measure(tally, [&] {
                            for (TextQuery* query : queries) {
                                char text[1024] = {};
                                if (query(text) != 0) return false;
                            }
                            return true;
                        });
        if (!ok) {
            state.SkipWithError("the owner data read failed");
            return;
        }
    }
    tally.Report(state, 1);
}
BENCHMARK(BM_OwnerDataReadAfterConnecting)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

// The printer data (0402) and the owner data (0507) read again and again: after the first read of
// each, within ten seconds, the reply cache answers.
void BM_RepeatedPrinterAndOwnerData(benchmark::State& state) {
    auto printer = EXPORT(TAVRO_Obter_Dados_Impressora);
    auto owner = EXPORT(TAVRO_Obter_Dados_Usuario);
    char text[1024] = {};
    if (!Reconnect() || printer(text) != 0 || owner(text) != 0) {
        state.SkipWithError("the first reads failed");
        return;
    }
    Tally tally;
    for (auto _ : state) {
        if (!Measure(tally, [&] { return printer(text) == 0 && owner(text) == 0; })) {
            state.SkipWithError("a repeated read failed");
            return;
        }
    }
    tally.Report(state, 0);
}
BENCHMARK(BM_RepeatedPrinterAndOwnerData)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksOnEmulator(argc, argv, "bench_queries_emulator", TAVRO_LIBRARY_DIR,
                                          g_emulator, g_library);
}
