// A coupon item through the shared library on the same emulator in both command sets: the
// native item (TAVRO_Fiscal_Vender_Item on COM1) against the second set's item
// (TAVRO_DKR_ECF_Fiscal_Vender_ItemEX on the USB printer), a whole coupon of each alternating
// round by round in one run; the second set's goal is at least 0.8 of the native rate. Single
// rounds move with the machine's load several times over, so a run is many rounds, and its
// figure the median ratio with its 95 % interval (paired_rounds.h).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "InterfaceTavro.h"
#include "bench/emulator_child.h"
#include "bench/paired_rounds.h"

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

// What one side's coupons took beyond their wall time: the printer's request frames and the
// library's processor time (the calling thread's), each counted outside the timing.
struct SideTally {
    long exchanges = 0;
    double cpuSeconds = 0;
    long coupons = 0;
    double PerItem(double total) const { return coupons > 0 ? total / (coupons * kItems) : 0; }
};

// Times one coupon (sell, a function that sells it; false when a call failed) by the wall clock,
// and adds its exchanges and processor time to the side's tally; -1 when the coupon failed.
template <class Sell>
double TimedCoupon(const Sell& sell, SideTally& tally, const char* failure, std::string& error) {
    const long before = g_emulator->RequestsReceived();
    const double cpuStart = bench::ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = sell();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    tally.cpuSeconds += bench::ThreadCpuSeconds() - cpuStart;
    tally.exchanges += g_emulator->RequestsReceived() - before;
    ++tally.coupons;
    if (ok) return ms;
    error = failure;
    return -1;
}

// A coupon of kItems items, opened, paid and closed, in the second set over USB (the library's
// side) and in the native set over COM1 (the baseline), alternating round by round; the port
// changes hands outside the timing. Beside the ratio: each side's exchanges and the library's
// processor time per item, which the machine's load hardly moves, so that a ratio whose interval
// holds the goal can be read against what each item costs.
void BM_DkrEcfCouponAgainstNative(benchmark::State& state) {
    auto openNative = EXPORT(TAVRO_Fiscal_Abrir_Cupom);
    auto sellNative = EXPORT(TAVRO_Fiscal_Vender_Item);
    auto payNative = EXPORT(TAVRO_Fiscal_Pagamento);
    auto closeNative = EXPORT(TAVRO_Fiscal_Fechar_Cupom);
    auto openDkr = EXPORT(TAVRO_DKR_ECF_Fiscal_Abrir_CupomEX);
    auto sellDkr = EXPORT(TAVRO_DKR_ECF_Fiscal_Vender_ItemEX);
    auto payDkr = EXPORT(TAVRO_DKR_ECF_Fiscal_PagamentoEX);
    auto closeDkr = EXPORT(TAVRO_DKR_ECF_Fiscal_Fechar_CupomEX);
    if (!openNative || !sellNative || !payNative || !closeNative || !openDkr || !sellDkr ||
        !payDkr || !closeDkr) {
        state.SkipWithError("an entry point is missing");
        return;
    }
    bool portOpened = true;
    SideTally dkr, native;
    benchsupport::PairedTimedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            return TimedCoupon(
                [&] {
                    bool ok = portOpened && openDkr("", "", "") == 0;
                    for (int i = 0; ok && i < kItems; ++i)
                        ok = sellDkr("7891000100103", "Item de teste", "F", "un", "1000", "3",
                                     "199", "2", "A") == 0;
                    return ok && payDkr("1", "100000", "1", "", "1") == 0 &&
                           closeDkr("0", "0", "") == 0;
                },
                dkr, "the DKR/ECF coupon failed", error);
        },
        [&](std::string& error) {
            return TimedCoupon(
                [&] {
                    bool ok = portOpened && openNative("", "", "", "", 0) == 0;
                    for (int i = 0; ok && i < kItems; ++i)
                        ok = sellNative("7891000100103", "Item de teste", "1000", 3, "un", "199", 2,
                                        "F", 1) == 0;
                    return ok && payNative("01", "100000", 2, "", "") == 0 &&
                           closeNative(0, 0) == 0;
                },
                native, "the native coupon failed", error);
        },
        [&](bool library) { portOpened = SwitchPort(library ? 0 : 1); });
    state.counters["dkr_items_per_s"] = kItems / state.counters["library_ms"] * 1e3;
    state.counters["native_items_per_s"] = kItems / state.counters["baseline_ms"] * 1e3;
    state.counters["dkr_exchanges_per_item"] = dkr.PerItem(static_cast<double>(dkr.exchanges));
    state.counters["native_exchanges_per_item"] =
        native.PerItem(static_cast<double>(native.exchanges));
    state.counters["dkr_cpu_us_per_item"] = dkr.PerItem(dkr.cpuSeconds * 1e6);
    state.counters["native_cpu_us_per_item"] = native.PerItem(native.cpuSeconds * 1e6);
}

BENCHMARK(BM_DkrEcfCouponAgainstNative)
    ->Iterations(101)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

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
