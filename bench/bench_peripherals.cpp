// Peripherals through the shared library against the emulator over pseudo-terminals:
// - a symbol of 556 parts (509 bytes each in 512-byte frames, 283 KB) read, decoded and assembled
//   from the emulator's symbol reader, against a plain read of the same bytes from the same kind
//   of reader (the goal: at least a quarter of the plain rate);
// - raw command lines per second against the same command as a native exchange of the library
//   (the goal: 90 %).
// Each measure alternates the library's side and its baseline round by round (paired_rounds.h).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/emulator_child.h"
#include "bench/paired_rounds.h"

#ifndef TAVRO_LIBRARY_DIR
#define TAVRO_LIBRARY_DIR ""
#endif

namespace {

bench::EmulatorChild* g_emulator = nullptr;
void* g_library = nullptr;

constexpr int kParts = 556;
constexpr int kFrame = 512;
constexpr int kData = kFrame - 3;
constexpr int kReaderPort = 9;

std::string SymbolFrames() {
    std::string frames;
    for (int p = 0; p < kParts; ++p) {
        std::string f(kFrame, '\0');
        const int n = p / 2 + 1, b = p % 2;
        const bool last = p == kParts - 1;
        f[0] = static_cast<char>((last ? 0x80 : 0) | ((n >> 4) & 0x7F));
        // The last frame counts the parts: 2n + a - 2 with a = 2 when the count is even.
        f[1] = static_cast<char>(((n & 0xF) << 4) | ((last ? 1 : 0) << 3) | (b << 2) |
                                 ((kData >> 8) & 3));
        f[2] = static_cast<char>(kData & 0xFF);
        for (int i = 0; i < kData; ++i) f[static_cast<size_t>(3 + i)] = static_cast<char>(p + i);
        frames += f;
    }
    return frames;
}

// The emulator's symbol reader on <dev>/COM9 sending the frames, one frame a write, with a pause
// of pauseMs after each (0: as fast as the line takes them).
class ReaderFeed {
public:
    explicit ReaderFeed(const std::string& framesFile, long pauseMs = 0) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        const std::string link = g_emulator->DeviceDir() + "/COM" + std::to_string(kReaderPort);
        const std::string fd = std::to_string(ready[1]), pause = std::to_string(pauseMs);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::execl(TAVRO_EMULATOR_PATH, TAVRO_EMULATOR_PATH, "symbol-reader", "--link",
                    link.c_str(), "--frames", framesFile.c_str(), "--chunk", "512", "--pause-ms",
                    pause.c_str(), "--ready-fd", fd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char text[16];
        ready_ = pid_ > 0 && ::read(ready[0], text, sizeof text) > 0;
        ::close(ready[0]);
        path_ = link;
    }
    ~ReaderFeed() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string path_;
};

std::string FramesFile() {
    static const std::string path = [] {
        const std::string p = g_emulator->Folder() + "/symbol.bin";
        std::ofstream(p, std::ios::binary) << SymbolFrames();
        return p;
    }();
    return path;
}

// The library's reader steps: open, then per frame read, decode and store; the timing starts
// with the first frame's bytes. Milliseconds, or -1. pauseMs: the reader's pause after each frame
// (1: a reader slower than the line, where the library should mostly sleep).
double SymbolAssembled(long pauseMs, std::string& error) {
    using Open = int(int, int, int, int, int);
    using NoArgs = int();
    using Decode = int(int*);
    using Output = int(unsigned char*, int*);
    auto* open = bench::LibraryExport<Open>(g_library, "TAVRO_Open_Scanner_Port");
    auto* close = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Close_Scanner_Port");
    auto* init = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Initialize_Aztec_Interface");
    auto* available = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Is_Scanner_Data_Available");
    auto* read = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Read_Aztec_Symbol");
    auto* decode = bench::LibraryExport<Decode>(g_library, "TAVRO_Decode_Symbol");
    auto* store = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Update_Output_Buffer");
    auto* complete = bench::LibraryExport<NoArgs>(g_library, "TAVRO_Is_Read_Completed");
    auto* output = bench::LibraryExport<Output>(g_library, "TAVRO_Get_Output_Buffer");
    std::vector<unsigned char> data(309136);
    ReaderFeed feed(FramesFile(), pauseMs);
    if (!feed.ready() || open(115200, kReaderPort, 8, 'n', 1) != 0) {
        error = "the reader did not open";
        return -1;
    }
    init();
    while (available() == 0) ::usleep(1000);
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < kParts; ++p) {
        read();
        int part = -1;
        if (decode(&part) != 0) break;
        store();
    }
    int length = 0;
    output(data.data(), &length);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    close();
    if (complete() != 1 || length != kParts * kData) {
        error = "the symbol did not come whole";
        return -1;
    }
    return ms;
}

// The same bytes read plainly from the reader's port, as fast as they come; milliseconds or -1.
double SymbolPlainTransfer(std::string& error) {
    std::vector<char> buffer(65536);
    ReaderFeed feed(FramesFile());
    const int fd = feed.ready() ? ::open(feed.path().c_str(), O_RDONLY | O_NOCTTY) : -1;
    if (fd < 0) {
        error = "the reader did not open";
        return -1;
    }
    long got = 0;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 5000);
    const auto start = std::chrono::steady_clock::now();
    while (got < long(kParts) * kFrame) {
        if (::poll(&p, 1, 2000) <= 0) break;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0) break;
        got += n;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ::close(fd);
    if (got != long(kParts) * kFrame) {
        error = "the bytes did not come whole";
        return -1;
    }
    return ms;
}

// The symbol read and assembled by the library against the plain read of its bytes, alternating
// round by round.
void BM_SymbolAssembledAgainstPlainRead(benchmark::State& state) {
    const long pauseMs = long(state.range(0));
    benchsupport::PairedTimedRounds(
        state, benchsupport::Ratio::Share,
        [pauseMs](std::string& error) { return SymbolAssembled(pauseMs, error); },
        [](std::string& error) { return SymbolPlainTransfer(error); });
    state.counters["library_MB_per_s"] =
        double(kParts) * kFrame / state.counters["library_ms"] / 1e3;
    state.counters["plain_MB_per_s"] =
        double(kParts) * kFrame / state.counters["baseline_ms"] / 1e3;
}
BENCHMARK(BM_SymbolAssembledAgainstPlainRead)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("reader_pause_ms")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// One paper feed of a line as a raw command line, against the library's own paper-feed command:
// the same request on the wire. A round is kCommands of one kind; the two alternate.
constexpr int kCommands = 50;

void BM_RawLineAgainstPaperFeed(benchmark::State& state) {
    using Line = int(const char*);
    using Feed = int(int);
    auto* send = bench::LibraryExport<Line>(g_library, "TAVRO_Send_From_File");
    auto* feed = bench::LibraryExport<Feed>(g_library, "TAVRO_Impressora_Avancar_Papel");
    benchsupport::PairedRounds(
        state, benchsupport::Ratio::Share,
        [send](std::string& error) {
            for (int i = 0; i < kCommands; ++i)
                if (send("0701|0000|1") != 0) {
                    error = "the line failed";
                    return false;
                }
            return true;
        },
        [feed](std::string& error) {
            for (int i = 0; i < kCommands; ++i)
                if (feed(1) != 0) {
                    error = "the feed failed";
                    return false;
                }
            return true;
        });
    state.counters["raw_lines_per_s"] = kCommands / state.counters["library_ms"] * 1e3;
    state.counters["paper_feeds_per_s"] = kCommands / state.counters["baseline_ms"] * 1e3;
}
BENCHMARK(BM_RawLineAgainstPaperFeed)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarksOnEmulator(argc, argv, "bench_peripherals", TAVRO_LIBRARY_DIR,
                                          g_emulator, g_library);
}
