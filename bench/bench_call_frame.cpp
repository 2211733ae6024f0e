// Cost of one call through the frame of a no-printer entry point, at log levels 0, 1 and 2.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

void BM_VersionCall(benchmark::State& state) {
    Library& lib = Lib();
    lib.log(lib.dir.c_str(), static_cast<int>(state.range(0)));
    char out[32];
    for (auto _ : state) {
        benchmark::DoNotOptimize(lib.version(out));
    }
    lib.log(lib.dir.c_str(), 0);
}
BENCHMARK(BM_VersionCall)->Arg(0)->Arg(1)->Arg(2)->ArgName("log_level");

}  // namespace

BENCHMARK_MAIN();
