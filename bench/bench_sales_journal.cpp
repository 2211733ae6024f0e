// The sales journal's cost per change (one record operation: the change made durable, the
// journal resealed), against what a change cannot do without: one fsync and one SHA-1 of the
// whole journal, measured in the same run on a file of the same size; and the seal check of a
// full day's journal against a plain SHA-1 of the file. The argument is the log's size in KiB
// (0: a new journal of 189,330 bytes; 1024: about a busy day).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "paired_rounds.h"
#include "salesjournal/journal_records.h"
#include "salesjournal/sales_journal.h"
#include "salesjournal/sales_journal_layout.h"
#include "support/temp_dir.h"

namespace {

struct Journal {
    testsupport::TempDir dir{"tavro-bench-journal"};
    jobs::SalesJournal journal;
    std::string path;
    explicit Journal(int logKiB) {
        const std::string work = dir.Path() + "/work";
        ::mkdir(work.c_str(), 0777);
        journal.SetPaths(dir.Path(), dir.Path(), work, "temp_ctp.dat");
        path = journal.JournalPath();
        // The day's log as one change: events of 37 bytes up to the size asked for.
        const uint32_t events = static_cast<uint32_t>(logKiB) * 1024 / 37;
        if (events == 0) return;
        std::string log;
        log.reserve(events * 37);
        for (uint32_t i = 0; i < events; ++i) {
            std::string record(36, '\0');
            jobs::journal::WriteU32(record.data(), i + 1);
            record.replace(20, 16, "LX20260309120000");
            log += 'T';
            log += record;
        }
        journal.Update([&](jobs::JournalView&, jobs::JournalChange& change) {
            const uint32_t end = jobs::journal::kLogOffset + static_cast<uint32_t>(log.size());
            change.Put(jobs::journal::kLogOffset, log);
            change.PutU32(jobs::journal::kLogEndOffset, end);
            return true;
        });
    }
    int64_t Bytes() const {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
    }
};

// SHA-1 of the file read in pieces of 64 KiB, by libcrypto.
std::string PlainSha1(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestInit_ex(context, EVP_sha1(), nullptr);
    std::vector<char> buffer(64 * 1024);
    ssize_t n;
    while ((n = ::read(fd, buffer.data(), buffer.size())) > 0) {
        EVP_DigestUpdate(context, buffer.data(), static_cast<size_t>(n));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    EVP_MD_CTX_free(context);
    ::close(fd);
    return std::string(reinterpret_cast<char*>(digest), length);
}

// A round of kChanges of each side.
constexpr int kChanges = 20;

// One record operation (the expected CRZ of the header, a new value each time), against what a
// change cannot do without: four bytes written, one fsync, one SHA-1 of the whole file;
// alternating round by round.
void BM_JournalChangeAgainstFsyncPlusSha1(benchmark::State& state) {
    Journal j(static_cast<int>(state.range(0)));
    Journal bare(static_cast<int>(state.range(0)));
    const int fd = ::open(bare.path.c_str(), O_RDWR);
    uint32_t crz = 0, value = 0;
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Times,
        [&](std::string& error) {
            for (int i = 0; i < kChanges; ++i)
                if (j.journal.SetDayOpeningCrz(++crz) != jobs::JournalStatus::Ok) {
                    error = j.journal.LastError();
                    return false;
                }
            return true;
        },
        [&](std::string& error) {
            for (int i = 0; i < kChanges; ++i) {
                ++value;
                if (::pwrite(fd, &value, sizeof value, jobs::journal::kExpectedCrzOffset) != 4 ||
                    ::fsync(fd) != 0) {
                    error = "write failed";
                    return false;
                }
                benchmark::DoNotOptimize(PlainSha1(bare.path));
            }
            return true;
        });
    ::close(fd);
    if (!j.journal.SealValid()) state.SkipWithError("the seal broke");
    state.counters["journal_KiB"] = static_cast<double>(j.Bytes()) / 1024;
    state.counters["change_ms"] = state.counters["library_ms"] / kChanges;
    state.counters["fsync_sha1_ms"] = state.counters["baseline_ms"] / kChanges;
}

// The seal of a day's journal checked (the journal digested, the seal read) against a plain
// SHA-1 of the file, alternating round by round.
void BM_SealCheckAgainstSha1(benchmark::State& state) {
    Journal j(static_cast<int>(state.range(0)));
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Times,
        [&](std::string& error) {
            if (j.journal.VerifySeal()) return true;
            error = "the seal does not match";
            return false;
        },
        [&](std::string&) {
            benchmark::DoNotOptimize(PlainSha1(j.path));
            return true;
        });
    state.counters["journal_KiB"] = static_cast<double>(j.Bytes()) / 1024;
}

}  // namespace

BENCHMARK(BM_JournalChangeAgainstFsyncPlusSha1)
    ->Arg(0)
    ->Arg(1024)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BM_SealCheckAgainstSha1)
    ->Arg(1024)
    ->Arg(8192)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK_MAIN();
