// Cost of one call through the frame of a no-printer entry point, at log levels 0, 1 and 2,
// against a bare call that does the same work without the frame: an out-of-line function, called
// through a pointer as the entry point is, that copies the same version text into the same
// buffer. The two alternate round by round (paired_rounds.h), a round being many calls of one.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "paired_rounds.h"

namespace {

using VersionFn = int (*)(char*);
using LogFn = int (*)(const char*, int);

struct Library {
    void* handle = nullptr;
    VersionFn version = nullptr;
    LogFn log = nullptr;
    std::string dir;

    Library() {
        char tmpl[] = "/tmp/tavro-bench-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string xml =
            "<?xml version=\"1.0\"?><TAVRO><FISCAL><Version>100</Version><Log>0</Log><Path>" + dir +
            "/</Path></FISCAL></TAVRO>";
        FILE* f = fopen((dir + "/InterfaceTavro.xml").c_str(), "wb");
        fwrite(xml.data(), 1, xml.size(), f);
        fclose(f);
        setenv("TAVRO_REGISTRY_FILE", (dir + "/InterfaceTavro.reg").c_str(), 1);
        if (chdir(dir.c_str()) != 0) abort();
        handle = dlopen(TAVRO_LIBRARY_DIR "/libInterfaceTavro.so", RTLD_NOW);
        if (!handle) abort();
        version = reinterpret_cast<VersionFn>(dlsym(handle, "TAVRO_Obter_Versao_DLL"));
        log = reinterpret_cast<LogFn>(dlsym(handle, "TAVRO_Log"));
    }
};

Library& Lib() {
    static Library lib;
    return lib;
}

// The bare call: the entry point's copy and nothing else.
char bareVersion[32];
__attribute__((noinline)) int BareVersionCopy(char* out) {
    std::strcpy(out, bareVersion);
    return 0;
}
VersionFn volatile bareCall = &BareVersionCopy;

void BM_VersionCall(benchmark::State& state) {
    Library& lib = Lib();
    char out[32];
    lib.version(bareVersion);
    lib.log(lib.dir.c_str(), static_cast<int>(state.range(0)));
    // Enough calls a round for the clock's own cost to vanish; the logging levels write a line
    // to the day log per call, and take a hundred times as long.
    const int calls = state.range(0) == 0 ? 20000 : 200;
    const auto repeat = [calls, &out](VersionFn fn) {
        return [calls, &out, fn](std::string& error) {
            for (int i = 0; i < calls; ++i)
                if (fn(out) != 0) {
                    error = "the call failed";
                    return false;
                }
            return true;
        };
    };
    benchsupport::PairedRounds(state, benchsupport::Ratio::Times, repeat(lib.version),
                               repeat(bareCall));
    state.counters["call_us"] = state.counters["library_ms"] * 1000 / calls;
    state.counters["bare_call_us"] = state.counters["baseline_ms"] * 1000 / calls;
    lib.log(lib.dir.c_str(), 0);
}
BENCHMARK(BM_VersionCall)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->ArgName("log_level")
    ->Iterations(15)
    ->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
