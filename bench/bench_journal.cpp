// Delivery of every page of a saved 32 MiB generation-1/2 journal dump, against a plain read of
// the same file. The dump is written by the emulator's own journal writer (compiled in here), so
// the reader runs on data it did not make. Peak memory is reported to show that it does not grow
// with the dump beyond the window cache.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/ej_interface_12.h"
#include "tools/emulator/journal_dump_writer.cpp"  // the writer is self-contained code

namespace {

struct Dump {
    std::string folder;
    std::string path;
    uint64_t bytes = 0;
    ~Dump() {
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
};

const Dump& DumpOf(int mib) {
    static std::vector<std::unique_ptr<Dump>> dumps;
    for (const auto& d : dumps)
        if (d->bytes >> 20 >= static_cast<uint64_t>(mib) &&
            d->bytes >> 20 < static_cast<uint64_t>(mib) + 2)
            return *d;
    auto d = std::make_unique<Dump>();
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "tavro_bench_journal_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    d->folder = tmpl;
    d->path = tmpl + "/journal.bin";
    emulator::JournalDumpOptions o;
    o.out = d->path;
    o.couponsPerDay = 60;
    o.targetBytes = static_cast<uint64_t>(mib) << 20;
    emulator::JournalDumpSummary s;
    std::string error;
    if (!emulator::WriteJournalDump(o, s, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    d->bytes = s.bytes;
    dumps.push_back(std::move(d));
    return *dumps.back();
}

long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_PlainRead(benchmark::State& state) {
    const Dump& dump = DumpOf(static_cast<int>(state.range(0)));
    std::vector<char> buffer(1 << 16);
    for (auto _ : state) {
        std::FILE* f = std::fopen(dump.path.c_str(), "rb");
        size_t total = 0;
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
        std::fclose(f);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dump.bytes));
}

void BM_DeliverAllPages(benchmark::State& state) {
    const Dump& dump = DumpOf(static_cast<int>(state.range(0)));
    uint64_t pages = 0;
    uint64_t streamBytes = 0;
    const long rssBefore = PeakRssKiB();
    for (auto _ : state) {
        journal::EJInterface_12 ej;
        ej.OpenGen2Dump(dump.path);
        ej.SelectGeneration(2);
        journal::EJDateRangeRequest d;
        d.firstDay = 0;
        journal::EJToDayNumber(d.lastDay, 1, 1, 2038);
        d.journal = ej.ReadJournalNumber();
        d.producePage = 1;
        d.firstPage = 1;
        pages = streamBytes = 0;
        for (;;) {
            journal::EJRangeReply reply;
            if (ej.QueryDateRange(d, reply) != 0) {
                state.SkipWithError(ej.LastError().c_str());
                return;
            }
            ++pages;
            streamBytes += reply.length;
            if (reply.status == 0) break;
            d.firstPage = 0;
        }
        ej.Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dump.bytes));
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["stream_MiB"] = static_cast<double>(streamBytes) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024;
}

}  // namespace

BENCHMARK(BM_PlainRead)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliverAllPages)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
