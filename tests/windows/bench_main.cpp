// The Windows figures of `./run bench` (tools/windows/bench_under_wine.sh puts them beside the
// Linux library's): the cost of one call of a no-printer entry point of the DLL, loaded by name
// and called through GetProcAddress at log level 0, and the native status exchanges a second
// that the library's printer link makes through "\\.\COM<n>" with the emulator behind it.
//   win_bench <InterfaceTavro.dll> <COM port> <emulator folder>
// Prints "call_ns <value>" and "exchanges_per_s <value>".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "link/printer_link.h"
#include "machine_key.h"
#include "platform/clock.h"
#include "test_program.h"

namespace {

double Seconds() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

// Calls in rounds until a second has passed; the mean cost of a call, as Google Benchmark gives
// the Linux figure.
double CallNs(HMODULE module) {
    using VersionFn = int(__stdcall*)(char*);
    auto version = reinterpret_cast<VersionFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "TAVRO_Obter_Versao_DLL")));
    if (version == nullptr) return -1;
    char out[32];
    long long calls = 0;
    const double start = Seconds();
    while (Seconds() - start < 1.0) {
        for (int i = 0; i < 100000; ++i) {
            if (version(out) != 0) return -1;
        }
        calls += 100000;
    }
    return (Seconds() - start) * 1e9 / double(calls);
}

double ExchangesPerSecond(int port) {
    printerlink::PrinterLink link(platform::SystemClock());
    link.SetProtocolVariant(0);
    if (link.Open(printerlink::PortParams{port, 115200, 'n', 8, 1}) !=
        printerlink::status::kSuccess) {
        return -1;
    }
    int exchanges = 0;
    const double start = Seconds();
    while (Seconds() - start < 1.0) {
        link.BeginRequest();
        (void)link.AddField("0001", 4, 1, 1);
        (void)link.AddField("0000", 4, 1, 0);
        (void)link.Exchange();
        if (link.GetLastStatus() != printerlink::status::kSuccess) return -1;
        ++exchanges;
    }
    const double rate = exchanges / (Seconds() - start);
    (void)link.Close();
    return rate;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: win_bench <InterfaceTavro.dll> <COM port> [emulator folder]\n");
        return 2;
    }
    const std::string dll = WindowsPath(argv[1]);
    // Log level 0, as the Linux figure is taken.
    if (!ClearMachineKey()) return 1;
    HKEY key = nullptr;
    const DWORD level = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\TAVRO\\InterfaceTavro", 0, nullptr, 0,
                        KEY_SET_VALUE | KEY_WOW64_32KEY, nullptr, &key, nullptr) != ERROR_SUCCESS ||
        RegSetValueExA(key, "Log", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&level),
                       sizeof level) != ERROR_SUCCESS) {
        fprintf(stderr, "cannot write the log level\n");
        return 1;
    }
    RegCloseKey(key);
    HMODULE module = LoadLibraryA(dll.c_str());
    if (module == nullptr) {
        fprintf(stderr, "cannot load %s\n", dll.c_str());
        return 1;
    }
    const double callNs = CallNs(module);
    FreeLibrary(module);
    const double rate = ExchangesPerSecond(std::atoi(argv[2]));
    printf("call_ns %.2f\nexchanges_per_s %.1f\n", callNs, rate);
    return callNs > 0 && rate > 0 ? 0 : 1;
}
