// The printer link against the printer emulator over a pseudo-terminal: native status queries
// (0001) per second, the processor time the library itself spends on one of them, and the share
// of processor time it spends while it waits for a printer that stays silent. The emulator runs
// as a child process for the whole program and is stopped at the end.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "link/command_catalogue.h"
#include "link/printer_command.h"
#include "link/printer_link.h"

#ifndef TAVRO_EMULATOR_PATH
#define TAVRO_EMULATOR_PATH ""
#endif

#include "bench/emulator_child.h"

namespace {

using bench::EmulatorChild;
using bench::ThreadCpuSeconds;
using printerlink::PortParams;

EmulatorChild* g_emulator = nullptr;

// The benchmark's own link, as the library's session holds one.
printerlink::PrinterLink& Link() {
    static printerlink::PrinterLink link(platform::SystemClock());
    return link;
}

bool OpenCom1(benchmark::State& state) {
    Link().SetProtocolVariant(0);
    if (Link().Open(PortParams{1, 115200, 'n', 8, 1}) != printerlink::status::kSuccess) {
        state.SkipWithError("COM1 did not open");
        return false;
    }
    return true;
}

// The status command 0001 straight through the link; true when the printer answered it.
bool ExchangeStatus() {
    Link().BeginRequest();
    (void)Link().AddField("0001", 4, 1, 1);
    (void)Link().AddField("0000", 4, 1, 0);
    (void)Link().Exchange();
    return Link().GetLastStatus() == printerlink::status::kSuccess;
}

void ReportCounters(benchmark::State& state, double cpuSeconds) {
    const double n = double(state.iterations());
    state.counters["exchanges_per_s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["library_cpu_us_per_exchange"] = n > 0 ? cpuSeconds * 1e6 / n : 0.0;
}

// The bare exchange: frame the request, write it, read the reply byte by byte, check it.
void BM_StatusExchangeOverPty(benchmark::State& state) {
    if (!OpenCom1(state)) return;
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        if (!ExchangeStatus()) {
            state.SkipWithError("the exchange failed");
            break;
        }
    }
    ReportCounters(state, ThreadCpuSeconds() - cpuStart);
    (void)Link().Close();
}
BENCHMARK(BM_StatusExchangeOverPty)->UseRealTime()->MinTime(1.0);

// The same query as the library's operations run it: through the command object, with the
// reply's status words read back.
void BM_StatusCommandOverPty(benchmark::State& state) {
    if (!OpenCom1(state)) return;
    printerlink::PrinterCommand command(Link());
    const double cpuStart = ThreadCpuSeconds();
    for (auto _ : state) {
        printerlink::CommandParams params;
        printerlink::CommandReply reply;
        command.SetGroup(printerlink::catalogue::kNativeQueryGroup);
        command.SetIndex(printerlink::catalogue::kNativeStatus);
        command.SetParams(&params);
        command.SetReply(&reply);
        if (command.Execute() != 0) {
            state.SkipWithError("the status command failed");
            break;
        }
        benchmark::DoNotOptimize(reply.fiscalStatus);
    }
    ReportCounters(state, ThreadCpuSeconds() - cpuStart);
    (void)Link().Close();
}
BENCHMARK(BM_StatusCommandOverPty)->UseRealTime()->MinTime(1.0);

// A printer that drops one reply: the library waits its 2.5 s for the first byte and sends the
// request again. The wait belongs in the kernel, not in a spinning loop: cpu_per_wall is the
// library's processor time over the wall time of those exchanges (near 0 when it sleeps).
void BM_SilentPrinterWait(benchmark::State& state) {
    if (!OpenCom1(state)) return;
    double cpu = 0;
    double wall = 0;
    for (auto _ : state) {
        if (!g_emulator->SetFaults("match=0001\ndrop=1\n")) {
            state.SkipWithError("cannot write the emulator's control file");
            break;
        }
        const double cpuStart = ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const bool answered = ExchangeStatus();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += ThreadCpuSeconds() - cpuStart;
        if (!answered) {
            state.SkipWithError("the resent request got no answer");
            break;
        }
    }
    g_emulator->SetFaults("");
    const double n = double(state.iterations());
    state.counters["cpu_per_wall"] = wall > 0 ? cpu / wall : 0.0;
    state.counters["wait_s_per_exchange"] = n > 0 ? wall / n : 0.0;
    state.counters["library_cpu_ms_per_exchange"] = n > 0 ? cpu * 1e3 / n : 0.0;
    (void)Link().Close();
}
BENCHMARK(BM_SilentPrinterWait)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    EmulatorChild emulator;
    std::string error;
    if (!emulator.Start(error)) {
        std::fprintf(stderr, "bench_link_emulator: %s\n", error.c_str());
        return 1;
    }
    ::setenv("TAVRO_DEVICE_DIR", emulator.DeviceDir().c_str(), 1);
    g_emulator = &emulator;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    emulator.Stop();
    return 0;
}
