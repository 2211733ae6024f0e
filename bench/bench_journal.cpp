// Delivery of every page of a saved 32 MiB generation-1/2 journal dump, against a plain read of
// the same file. The dump is written by the emulator's own journal writer (compiled in here), so
// the reader runs on data it did not make. Peak memory is reported to show that it does not grow
// with the dump beyond the window cache. The generation-III and IV rebuilds run the same way on
// dumps the emulator program writes, with their texts written whole (second argument 0) and as
// references to the end table (1), as the downloads ask for date ranges.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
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

// A generation-3 or 4 journal dump of about mib MiB, written by the emulator program.
const Dump& Gen34DumpOf(int generation, int mib) {
    static std::vector<std::pair<int, std::unique_ptr<Dump>>> dumps;
    for (const auto& [g, d] : dumps)
        if (g == generation) return *d;
    auto d = std::make_unique<Dump>();
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "tavro_bench_journal_XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    d->folder = tmpl;
    d->path = tmpl + "/journal34.bin";
    const std::string command = std::string("'") + TAVRO_EMULATOR_PATH +
                                "' journal-dump --generation " + std::to_string(generation) +
                                " --coupons 60 --size-mib " + std::to_string(mib) + " --out '" +
                                d->path + "' > /dev/null";
    if (std::string(TAVRO_EMULATOR_PATH).empty() || std::system(command.c_str()) != 0) std::abort();
    d->bytes = std::filesystem::file_size(d->path);
    dumps.emplace_back(generation, std::move(d));
    return *dumps.back().second;
}

long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void ReadPlain(benchmark::State& state, const Dump& dump) {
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

void BM_PlainRead(benchmark::State& state) {
    ReadPlain(state, DumpOf(static_cast<int>(state.range(0))));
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

template <class Interface, class Dumper, class Reply>
void DeliverGen34(benchmark::State& state, int generation) {
    const Dump& dump = Gen34DumpOf(generation, static_cast<int>(state.range(0)));
    uint64_t pages = 0;
    uint64_t streamBytes = 0;
    const long rssBefore = PeakRssKiB();
    auto ej = std::make_unique<Interface>();
    Dumper dumper(*ej);
    ej->AttachDumper(&dumper);
    for (auto _ : state) {
        ej->OpenDump(dump.path);
        if (ej->InitEngine() != 0) {
            state.SkipWithError(ej->LastError().c_str());
            return;
        }
        journal::EJDateRangeRequestIII d;
        d.firstDay = 0;
        journal::EJToDayNumber(d.lastDay, 1, 1, 2038);
        d.journal = dumper.ReadJournalNumber();
        d.producePage = 1;
        d.firstPage = 1;
        d.reportRange = 1;
        d.textReferences = static_cast<uint8_t>(state.range(1));
        pages = streamBytes = 0;
        for (;;) {
            Reply reply;
            if (ej->QueryDateRange(d, reply) != 0) {
                state.SkipWithError(ej->LastError().c_str());
                return;
            }
            ++pages;
            streamBytes += reply.length;
            if (reply.status == 0) break;
            d.firstPage = 0;
        }
        ej->Close();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dump.bytes));
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["stream_MiB"] = static_cast<double>(streamBytes) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(PeakRssKiB() - rssBefore) / 1024;
}

void BM_DeliverAllPagesGen3(benchmark::State& state) {
    DeliverGen34<journal::EJInterface_III, journal::EJDocumentDumper_III, journal::EJRangeReply>(
        state, 3);
}
void BM_DeliverAllPagesGen4(benchmark::State& state) {
    DeliverGen34<journal::EJInterface_IV, journal::EJDocumentDumper_IV, journal::EJPageReply>(state,
                                                                                              4);
}
void BM_PlainReadGen3(benchmark::State& state) {
    ReadPlain(state, Gen34DumpOf(3, static_cast<int>(state.range(0))));
}
// The IV rebuild is set against a read of its own dump, not of the III one.
void BM_PlainReadGen4(benchmark::State& state) {
    ReadPlain(state, Gen34DumpOf(4, static_cast<int>(state.range(0))));
}

}  // namespace

// Rates by the wall clock: every delivery builds documents on worker threads, so
// the calling thread's processor time would understate what a caller waits.
BENCHMARK(BM_PlainReadGen3)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeliverAllPagesGen3)
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainReadGen4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeliverAllPagesGen4)
    ->Args({32, 0})
    ->Args({32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PlainRead)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeliverAllPages)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
