// The whole detail-tape memory dump (TAVRO_Obter_Arquivo_Binario_MFD) of a 256 KiB tape against
// the printer emulator:
// - with the emulator's line paced at 115,200 baud: the share of the line's time the dump keeps
//   busy (the payload it moves against the payload its frames could carry at that rate), with the
//   frame overhead (bytes on the line that are not payload) beside it;
// - unpaced over the pseudo-terminal: MB/s of payload, against a bare client that asks the
//   emulator for the same blocks with hand-made frames and only waits for each reply's end (the
//   emulator's own throughput over the same line), the two alternating round by round.
// Each benchmark starts its own emulator with the tape filled at start.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef TAVRO_EMULATOR_PATH
#define TAVRO_EMULATOR_PATH ""
#endif

#include "bench/emulator_child.h"
#include "bench/paired_rounds.h"
#include "support/frames.h"

namespace {

using bench::EmulatorChild;
namespace frames = testsupport::frames;

constexpr const char* kTapeKib = "256";
constexpr int kPacedBaud = 115200;
constexpr size_t kBlock = 4224;
constexpr size_t kClosing = 404;

using DumpToFile = int(const char*);

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Bytes the emulator sent (its frame log's OUT lines) from the given line on.
size_t BytesSent(const std::string& logPath, size_t fromLine, size_t& lines) {
    std::ifstream in(logPath);
    size_t n = 0;
    lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        if (lines < fromLine || line.rfind("OUT ", 0) != 0) continue;
        const size_t hex = line.find_last_of(' ');
        if (hex != std::string::npos) n += (line.size() - hex - 1) / 2;
    }
    return n;
}

// The emulator with a filled tape and the library open on it; skips the benchmark on failure.
struct Bench {
    EmulatorChild emulator;
    void* library = nullptr;
    DumpToFile* dump = nullptr;

    bool Start(benchmark::State& state, std::vector<std::string> extra) {
        extra.insert(extra.end(), {"--fill-mfd", kTapeKib});
        std::string error;
        if (!emulator.Start(error, extra) || (library = bench::OpenLibraryOnEmulator(
                                                  emulator, TAVRO_LIBRARY_DIR, error)) == nullptr) {
            state.SkipWithError(error.c_str());
            return false;
        }
        dump = bench::LibraryExport<DumpToFile>(library, "TAVRO_Obter_Arquivo_Binario_MFD");
        if (dump == nullptr) {
            state.SkipWithError("no dump entry point");
            return false;
        }
        return true;
    }
    ~Bench() {
        if (library != nullptr) {
            using ClosePort = int();
            if (auto* close = bench::LibraryExport<ClosePort>(library, "TAVRO_Serial_Fechar_Porta"))
                close();
            ::dlclose(library);
        }
        emulator.Stop();
    }
    std::string Target() const { return emulator.Folder() + "/work/mfd.bin"; }
};

void BM_DumpOnAPacedLine(benchmark::State& state) {
    Bench b;
    if (!b.Start(state, {"--baud", std::to_string(kPacedBaud)})) return;
    double busy = 0, elapsed = 0, payload = 0, onLine = 0;
    for (auto _ : state) {
        std::filesystem::remove(b.Target());
        size_t from = 0;
        BytesSent(b.emulator.LogPath(), 0, from);
        const auto start = std::chrono::steady_clock::now();
        if (b.dump(b.Target().c_str()) != 0) {
            state.SkipWithError("the dump failed");
            return;
        }
        elapsed += Seconds(start);
        size_t lines = 0;
        const double sent = double(BytesSent(b.emulator.LogPath(), from, lines));
        onLine += sent;
        payload += double(std::filesystem::file_size(b.Target()));
        busy += sent * 10.0 / kPacedBaud;
    }
    state.counters["payload_bytes"] = payload / double(state.iterations());
    state.counters["line_busy_pct"] = 100.0 * busy / elapsed;
    state.counters["frame_overhead_pct"] = 100.0 * (1.0 - payload / onLine);
    state.counters["payload_kB_per_s"] = payload / elapsed / 1e3;
    state.counters["payload_capacity_kB_per_s"] = kPacedBaud / 10.0 * payload / onLine / 1e3;
}
BENCHMARK(BM_DumpOnAPacedLine)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// ---- unpaced ------------------------------------------------------------------------------------

// A bare client of the emulator's COM1: a frame out, bytes in until the reply's checksum.
class BareClient {
public:
    bool Open(const std::string& path) {
        fd_ = bench::OpenRawDevice(path);
        if (fd_ < 0) return false;
        return true;
    }
    ~BareClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Sends 090E with the extension and parameter; the reply's byte count, 0 when none came.
    size_t Ask(uint16_t extension, const std::string& parameter) {
        // The native sequence bytes run 0x81..0xFF.
        sequence_ = sequence_ == 0xFF ? 0x81 : uint8_t(sequence_ + 1);
        const frames::Bytes request =
            frames::NativeRequest(sequence_, 0x090E, extension, {frames::ToBytes(parameter)});
        if (::write(fd_, request.data(), request.size()) != ssize_t(request.size())) return 0;
        return ReadReply();
    }

private:
    size_t ReadReply() {
        std::vector<uint8_t> got;
        size_t escapes = 0;
        bool inFrame = false;
        size_t tail = 0;
        uint8_t buffer[8192];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return 0;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return 0;
            for (ssize_t i = 0; i < n; ++i) {
                const uint8_t c = buffer[i];
                got.push_back(c);
                if (tail > 0) {
                    if (--tail == 0) return got.size();
                    continue;
                }
                if (!inFrame) {
                    inFrame = c == frames::kStx;
                    continue;
                }
                if (c == frames::kEtx && escapes % 2 == 0) tail = 4;
                escapes = c == frames::kEsc ? escapes + 1 : 0;
            }
        }
    }

    int fd_ = -1;
    uint8_t sequence_ = 0x80;
};

// The library's dump and the bare client's (the same blocks with hand-made frames, the library's
// port closed meanwhile) alternate round by round, each over the same emulator and line. Neither
// side's timing holds its device's opening or closing: the library's port is opened and closed
// between the sides, and the bare client's clock starts once its device is open and stops before
// it is closed.
void BM_DumpUnpaced(benchmark::State& state) {
    Bench b;
    if (!b.Start(state, {})) return;
    using OpenPort = int(int, int);
    using ClosePort = int();
    auto* open = bench::LibraryExport<OpenPort>(b.library, "TAVRO_Serial_Abrir_Porta");
    auto* close = bench::LibraryExport<ClosePort>(b.library, "TAVRO_Serial_Fechar_Porta");
    if (open == nullptr || close == nullptr) {
        state.SkipWithError("no port entry points");
        return;
    }
    size_t blocks = 0;
    const auto milliseconds = [](std::chrono::steady_clock::time_point since) {
        return Seconds(since) * 1e3;
    };
    benchsupport::PairedTimedRounds(
        state, benchsupport::Ratio::Share,
        [&](std::string& error) {
            const auto start = std::chrono::steady_clock::now();
            if (b.dump(b.Target().c_str()) != 0) {
                error = "the dump failed";
                return -1.0;
            }
            const double ms = milliseconds(start);
            blocks = (std::filesystem::file_size(b.Target()) - kClosing) / (kBlock + 4);
            return ms;
        },
        [&](std::string& error) {
            BareClient client;
            if (!client.Open(b.emulator.DeviceDir() + "/COM1")) {
                error = "COM1 did not open for the bare client";
                return -1.0;
            }
            const auto start = std::chrono::steady_clock::now();
            if (client.Ask(0x0002, "") == 0) {
                error = "the emulator did not answer the bare client";
                return -1.0;
            }
            client.Ask(0x0000, "1");
            for (size_t i = 1; i < blocks; ++i) client.Ask(0x0001, "");
            client.Ask(0x0003, "");
            return milliseconds(start);
        },
        // The port goes from one side to the other outside the timing: the library's is closed
        // while the bare client asks, and open again for the library's dump.
        [&, libraryHoldsPort = true](bool library) mutable {
            std::filesystem::remove(b.Target());
            if (library != libraryHoldsPort) {
                if (library) {
                    open(115200, 1);
                } else {
                    close();
                }
                libraryHoldsPort = library;
            }
        });
    const double payload = double(blocks * (kBlock + 4) + kClosing);
    state.counters["library_MB_per_s"] = payload / state.counters["library_ms"] / 1e3;
    state.counters["bare_client_MB_per_s"] = payload / state.counters["baseline_ms"] / 1e3;
    state.counters["blocks"] = double(blocks);
}
BENCHMARK(BM_DumpUnpaced)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
