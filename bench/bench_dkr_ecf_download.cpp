// The second command set's block download (an 8 MiB image in blocks fetched by enquiry) against
// the printer emulator on its USB path, unpaced. The image is the transfer data of 69
// (TAVRO_DKR_ECF_Obter_Binario_TDM): the emulator hands it out as patterned bytes of any size,
// while its fiscal memory (67) and detail tape (68) are its real, small memories; the library runs
// the same block loop and staged file for all of them.
// - MB/s of image the library writes, against a bare client that sends the same command and the
//   same enquiries over the same device and only reads each block to its end, in pairs whose
//   first side alternates; the median share and its spread;
// - the processor time of the library while the printer holds its answer to an enquiry for a
//   second (the wait belongs in the kernel, not in a polling loop).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/emulator_child.h"
#include "bench/paired_rounds.h"
#include "support/frames.h"

namespace {

using bench::EmulatorChild;
namespace frames = testsupport::frames;

constexpr size_t kImageBytes = 8u << 20;
constexpr size_t kBlockBytes = 32768;

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

using Download = int(const char*, const char*, const char*, const char*);
using OpenPort = int(int, int);
using ClosePort = int();

struct Bench {
    EmulatorChild emulator;
    void* library = nullptr;
    Download* download = nullptr;
    std::string usbPath;

    bool Start(benchmark::State& state) {
        char pattern[] = "/tmp/tavro-dkr-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return Skip(state, "mkdtemp failed");
        const std::string folder = pattern;
        usbPath = folder + "/usb-printer";
        const std::string statePath = folder + "/emulator.state";
        std::ofstream(statePath) << "dkr_image_bytes=" << kImageBytes
                                 << "\ndkr_block_bytes=" << kBlockBytes << "\n";
        ::setenv("TAVRO_USB_DEVICE", usbPath.c_str(), 1);
        std::string error;
        if (!emulator.Start(error,
                            {"--usb", usbPath, "--usb-protocol", "dkr", "--state", statePath}) ||
            (library = bench::OpenLibraryOnEmulator(emulator, TAVRO_LIBRARY_DIR, error)) == nullptr)
            return Skip(state, error.c_str());
        bench::LibraryExport<ClosePort>(library, "TAVRO_Serial_Fechar_Porta")();
        auto* open = bench::LibraryExport<OpenPort>(library, "TAVRO_Serial_Abrir_Porta");
        download = bench::LibraryExport<Download>(library, "TAVRO_DKR_ECF_Obter_Binario_TDM");
        if (open == nullptr || download == nullptr || open(115200, 0) != 0)
            return Skip(state, "the USB printer did not open");
        return true;
    }
    static bool Skip(benchmark::State& state, const char* why) {
        state.SkipWithError(why);
        return false;
    }
    ~Bench() {
        if (library != nullptr) {
            if (auto* close = bench::LibraryExport<ClosePort>(library, "TAVRO_Serial_Fechar_Porta"))
                close();
            ::dlclose(library);
        }
        emulator.Stop();
    }
    std::string Target() const { return emulator.Folder() + "/work/tdm.bin"; }
};

// A bare client of the emulator's USB device: SYN, the command, then one enquiry per block.
class BareClient {
public:
    bool Open(const std::string& path) {
        fd_ = bench::OpenRawDevice(path);
        if (fd_ < 0) return false;
        const uint8_t syn = frames::kSyn;
        if (::write(fd_, &syn, 1) != 1) return false;
        std::vector<uint8_t> answer;
        if (!ReadExactly(2, answer)) return false;
        sequence_ = answer[1];
        return true;
    }
    ~BareClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The image's bytes, block by block; 0 when the printer stopped answering.
    size_t Download() {
        sequence_ = uint8_t(sequence_ + 1);
        const frames::Bytes request =
            frames::DkrRequest(sequence_, 0x69, 0x00,
                               {frames::ToBytes("0"), frames::ToBytes("1"), frames::ToBytes("2")});
        if (::write(fd_, request.data(), request.size()) != ssize_t(request.size())) return 0;
        std::vector<uint8_t> ack;
        if (!ReadExactly(1, ack) || ack[0] != 0x06) return 0;
        size_t total = 0;
        for (uint8_t counter = 0;; ++counter) {
            const uint8_t enq[2] = {0x05, counter};
            if (::write(fd_, enq, 2) != 2) return 0;
            std::vector<uint8_t> head;
            if (!ReadExactly(11, head)) return 0;
            const size_t length = head[9] | (size_t(head[10]) << 8);
            std::vector<uint8_t> rest;
            if (!ReadExactly(length + 1, rest)) return 0;
            total += length > 0 ? length - 1 : 0;
            if (head[5] & 0x01) return total;
        }
    }

private:
    bool ReadExactly(size_t n, std::vector<uint8_t>& out) {
        out.resize(n);
        size_t got = 0;
        while (got < n) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 3000) <= 0) return false;
            const ssize_t r = ::read(fd_, out.data() + got, n - got);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    }

    int fd_ = -1;
    uint8_t sequence_ = 0;
};

// The library's download and the bare client's alternate round by round, which goes first
// changing from round to round (paired_rounds.h), so that a machine whose load comes and goes
// weighs on both alike; each round gives one share (the bare client's time over the library's, for
// the same bytes), and the median of them is reported with their spread. Each side opens and
// closes its device outside its timing. A first round of each is a warm-up and not counted.
void BM_DkrEcfImageDownload(benchmark::State& state) {
    Bench b;
    if (!b.Start(state)) return;
    auto* open = bench::LibraryExport<OpenPort>(b.library, "TAVRO_Serial_Abrir_Porta");
    auto* close = bench::LibraryExport<ClosePort>(b.library, "TAVRO_Serial_Fechar_Porta");
    size_t libraryBytes = 0, bareBytes = 0;
    // Milliseconds of one library download, or -1.
    auto libraryRound = [&](std::string& error) -> double {
        std::filesystem::remove(b.Target());
        if (open(115200, 0) != 0) {
            error = "the USB printer did not open";
            return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        const int r = b.download("0", "1", "2", b.Target().c_str());
        const double seconds = Seconds(start);
        close();
        if (r != 0) {
            error = "the download failed";
            return -1;
        }
        libraryBytes = size_t(std::filesystem::file_size(b.Target()));
        return seconds * 1e3;
    };
    // Milliseconds of one bare-client download, or -1.
    auto bareRound = [&](std::string& error) -> double {
        BareClient client;
        if (!client.Open(b.usbPath)) {
            error = "the bare client could not open the device";
            return -1;
        }
        const auto start = std::chrono::steady_clock::now();
        bareBytes = client.Download();
        const double seconds = Seconds(start);
        if (bareBytes == 0) {
            error = "the bare client got nothing";
            return -1;
        }
        return seconds * 1e3;
    };
    close();
    std::string error;
    if (libraryRound(error) < 0 || bareRound(error) < 0) {
        state.SkipWithError(("warm-up: " + error).c_str());
        return;
    }
    if (libraryBytes != bareBytes) {
        state.SkipWithError("the library and the bare client moved different bytes");
        return;
    }
    benchsupport::PairedTimedRounds(state, benchsupport::Ratio::Share, libraryRound, bareRound);
    if (state.counters.count("library_ms") == 0) return;
    const double mb = double(libraryBytes) / 1e6;
    state.counters["library_MB_per_s"] = mb / (state.counters["library_ms"] / 1e3);
    state.counters["bare_client_MB_per_s"] = mb / (state.counters["baseline_ms"] / 1e3);
}
BENCHMARK(BM_DkrEcfImageDownload)->Iterations(9)->Unit(benchmark::kMillisecond)->UseManualTime();

// The printer holds each answer to an enquiry for a second: the library's processor time over
// that wait.
void BM_DkrEcfEnquiryWait(benchmark::State& state) {
    Bench b;
    if (!b.Start(state)) return;
    using GetData = int(const char*, const char*, char*);
    auto* getData = bench::LibraryExport<GetData>(b.library, "TAVRO_DKR_ECF_Obter_Dados");
    static char out[36863];
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        if (!b.emulator.SetFaults("match=1A\nack_enquiry=1\nstall_ms=1000\n")) {
            state.SkipWithError("cannot write the emulator's control file");
            return;
        }
        const double cpuStart = bench::ThreadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        const int r = getData("15", "04", out);
        wall += Seconds(start);
        cpu += bench::ThreadCpuSeconds() - cpuStart;
        if (r != 0) {
            state.SkipWithError("the held answer did not arrive");
            return;
        }
    }
    b.emulator.SetFaults("");
    state.counters["cpu_pct_of_a_core"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
    state.counters["wait_s"] = wall / double(state.iterations());
}
BENCHMARK(BM_DkrEcfEnquiryWait)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
