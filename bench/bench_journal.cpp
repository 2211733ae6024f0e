// Delivery of every page of a saved 32 MiB generation-1/2 journal dump, against a plain read of
// the same file, the two alternating round by round (paired_rounds.h). The generation-III and IV
// rebuilds run the same way, with their texts written whole (second argument 0) and as references
// to the end table (1), as the downloads ask for date ranges. Every dump is written by the
// emulator program, so the reader runs on data it did not make, and no memory a case measures
// held its making. Peak memory is reported, each case's own (file_bench_support.h; run each alone
// with --benchmark_filter to compare them), to show whether it grows with the dump beyond the
// window cache.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"
#include "file_bench_support.h"
#include "journal/ej_interface_12.h"
#include "paired_rounds.h"

namespace {

using Dump = benchsupport::BenchImage;

// A journal dump of the generation (1 or 2, 3 or 4) of about mib MiB, with 60 coupons a day,
// written by the emulator program.
const Dump& DumpOf(int generation, int mib) {
    return benchsupport::CachedFile("journal" + std::to_string(generation) + ".bin", mib,
                                    [&](const std::string& path) {
                                        return std::vector<std::string>{TAVRO_EMULATOR_PATH,
                                                                        "journal-dump",
                                                                        "--generation",
                                                                        std::to_string(generation),
                                                                        "--coupons",
                                                                        "60",
                                                                        "--size-mib",
                                                                        std::to_string(mib),
                                                                        "--out",
                                                                        path};
                                    });
}

bool ReadPlain(const Dump& dump, std::string& error) {
    std::vector<char> buffer(1 << 16);
    std::FILE* f = std::fopen(dump.path.c_str(), "rb");
    if (f == nullptr) {
        error = "the dump does not open";
        return false;
    }
    size_t total = 0;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
    return true;
}

struct Delivery {
    uint64_t pages = 0;
    uint64_t streamBytes = 0;
};

// A request for every day of the journal, its pages from the first.
template <class Request, class Number>
void WholeRange(Request& d, Number journalNumber) {
    d.firstDay = 0;
    journal::EJToDayNumber(d.lastDay, 1, 1, 2038);
    d.journal = journalNumber;
    d.producePage = 1;
    d.firstPage = 1;
}

// Asks for page after page of the range until the last; false with the reader's reason.
template <class Reply, class Interface, class Request>
bool AllPages(Interface& ej, Request& d, Delivery& delivery, std::string& error) {
    delivery = {};
    for (;;) {
        Reply reply;
        if (ej.QueryDateRange(d, reply) != 0) {
            error = ej.LastError();
            return false;
        }
        ++delivery.pages;
        delivery.streamBytes += reply.length;
        if (reply.status == 0) return true;
        d.firstPage = 0;
    }
}

void Report(benchmark::State& state, const Dump& dump, const Delivery& last,
            const benchsupport::PeakMemoryWatch& memory) {
    state.counters["dump_MiB"] = static_cast<double>(dump.bytes) / (1 << 20);
    state.counters["pages"] = static_cast<double>(last.pages);
    state.counters["stream_MiB"] = static_cast<double>(last.streamBytes) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] = memory.GrowthKiB() / 1024;
}

// Every page of a generation-1/2 dump, against a plain read of it, alternating round by round.
void BM_DeliverAllPages(benchmark::State& state) {
    const Dump& dump = DumpOf(2, static_cast<int>(state.range(0)));
    Delivery last;
    const benchsupport::PeakMemoryWatch memory;
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            journal::EJInterface_12 ej;
            ej.OpenGen2Dump(dump.path);
            ej.SelectGeneration(2);
            journal::EJDateRangeRequest d;
            WholeRange(d, ej.ReadJournalNumber());
            const bool delivered = AllPages<journal::EJRangeReply>(ej, d, last, error);
            ej.Close();
            return delivered;
        },
        [&](std::string& error) { return ReadPlain(dump, error); });
    Report(state, dump, last, memory);
}

// Every page of a generation-3 or 4 rebuild (texts whole or as references, the second argument),
// against a plain read of its own dump, alternating round by round.
template <class Interface, class Dumper, class Reply>
void DeliverGen34(benchmark::State& state, int generation) {
    const Dump& dump = DumpOf(generation, static_cast<int>(state.range(0)));
    Delivery last;
    const benchsupport::PeakMemoryWatch memory;
    auto ej = std::make_unique<Interface>();
    Dumper dumper(*ej);
    ej->AttachDumper(&dumper);
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            ej->OpenDump(dump.path);
            if (ej->InitEngine() != 0) {
                error = ej->LastError();
                return false;
            }
            journal::EJDateRangeRequestIII d;
            WholeRange(d, dumper.ReadJournalNumber());
            d.reportRange = 1;
            d.textReferences = static_cast<uint8_t>(state.range(1));
            const bool delivered = AllPages<Reply>(*ej, d, last, error);
            ej->Close();
            return delivered;
        },
        [&](std::string& error) { return ReadPlain(dump, error); });
    Report(state, dump, last, memory);
}

void BM_DeliverAllPagesGen3(benchmark::State& state) {
    DeliverGen34<journal::EJInterface_III, journal::EJDocumentDumper_III, journal::EJRangeReply>(
        state, 3);
}
void BM_DeliverAllPagesGen4(benchmark::State& state) {
    DeliverGen34<journal::EJInterface_IV, journal::EJDocumentDumper_IV, journal::EJPageReply>(state,
                                                                                              4);
}

}  // namespace

// Times by the wall clock: every delivery builds documents on worker threads, so the calling
// thread's processor time would understate what a caller waits.
BENCHMARK(BM_DeliverAllPagesGen3)
    ->Args({32, 0})
    ->Args({32, 1})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DeliverAllPagesGen4)
    ->Args({32, 0})
    ->Args({32, 1})
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_DeliverAllPages)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_MAIN();
