#pragma once
// What the file benchmarks share: the inputs they measure, made by another process, the plain
// read and the plain write they are measured against, and the peak memory of one case, which shows
// whether a reader grows with the file.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/fs.h"
#include "support/temp_dir.h"

namespace benchsupport {

struct BenchImage {
    std::string path;
    uint64_t bytes = 0;
};

// Runs the program (args[0], a path) with its output left out and waits for it; true when it
// ended with status 0.
inline bool RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    const int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return failed == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The file of that name and key, written into a folder of its own by the program `command` gives
// for the file's path, the first time it is asked for; kept until the process ends. The input is
// made by another process, so what making it took is held by none a case measures (a string of a
// file's size, freed here, would be memory a case reuses unseen, and would raise the size the
// allocator serves from its heap). A file that cannot be made ends the run: no figure stands
// without its input.
inline const BenchImage& CachedFile(
    const std::string& name, int key,
    const std::function<std::vector<std::string>(const std::string& path)>& command) {
    struct Slot {
        testsupport::TempDir dir{"tavro-bench"};
        BenchImage image;
    };
    static std::map<std::pair<std::string, int>, std::unique_ptr<Slot>> slots;
    auto& slot = slots[{name, key}];
    if (!slot) {
        slot = std::make_unique<Slot>();
        slot->image.path = slot->dir.File(name);
        std::error_code ec;
        if (!RunProgram(command(slot->image.path)) ||
            !std::filesystem::is_regular_file(slot->image.path, ec)) {
            std::fprintf(stderr, "the input %s (%d) could not be made\n", name.c_str(), key);
            std::exit(1);
        }
        slot->image.bytes = std::filesystem::file_size(slot->image.path);
    }
    return slot->image;
}

// What makes each image of a program by name: its bytes for the size key.
using ImageMakers = std::map<std::string, std::function<std::string(int key)>>;

// The image of that name and key, made by this program run again as `--make-image NAME KEY FILE`
// (MakeImageCommand), which does nothing else.
inline const BenchImage& CachedImage(const std::string& name, int key) {
    return CachedFile(name, key, [&](const std::string& path) {
        return std::vector<std::string>{"/proc/self/exe", "--make-image", name, std::to_string(key),
                                        path};
    });
}

// `--make-image NAME KEY FILE`: writes that image and gives 0 (1 when it is not known or could
// not be written); -1 when the arguments ask for something else.
inline int MakeImageCommand(int argc, char** argv, const ImageMakers& makers) {
    if (argc != 5 || std::string_view(argv[1]) != "--make-image") return -1;
    const auto maker = makers.find(argv[2]);
    if (maker == makers.end()) return 1;
    const std::string bytes = maker->second(std::atoi(argv[3]));
    std::ofstream out(argv[4], std::ios::binary);
    out << bytes;
    out.close();
    return out ? 0 : 1;
}

// The main of a file benchmark: `--make-image` as above, else the benchmarks.
inline int FileBenchMain(int argc, char** argv, const ImageMakers& makers) {
    if (const int status = MakeImageCommand(argc, argv, makers); status >= 0) return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A figure of the process's memory from /proc/self/status ("VmHWM:" its high-water mark, "VmRSS:"
// what it holds now), in KiB; -1 when it cannot be read.
inline long StatusKiB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    long kib = -1;
    char line[256];
    const size_t length = std::strlen(field);
    while (kib < 0 && std::fgets(line, sizeof line, f) != nullptr) {
        if (std::strncmp(line, field, length) == 0) kib = std::strtol(line + length, nullptr, 10);
    }
    std::fclose(f);
    return kib;
}

// The peak memory of one case. A process's high-water mark only rises, so a case read against it
// after a larger one shows nothing of its own; the mark is set back to what the process holds now
// when the watch starts (Linux's /proc/self/clear_refs, "5"), and the case's growth is how far
// above that it rose. Start it before the operation's first run, a warm-up or a run that learns
// an output's size among them: what a first run takes and keeps is the case's too. Free memory
// the allocator kept from earlier cases is handed back first (malloc_trim), so that a case reusing
// it shows it; what the allocator learnt from them stays, so a case's own figure comes from a
// process that runs it alone (--benchmark_filter).
class PeakMemoryWatch {
public:
    PeakMemoryWatch() {
        malloc_trim(0);
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            reset_ = std::fputs("5", f) >= 0;
            reset_ = std::fclose(f) == 0 && reset_;
        }
        startKiB_ = StatusKiB("VmRSS:");
    }
    // KiB above the start at the case's highest; -1 when the mark could not be set back or read.
    double GrowthKiB() const {
        const long peak = StatusKiB("VmHWM:");
        if (!reset_ || startKiB_ < 0 || peak < 0) return -1;
        return static_cast<double>(peak - startKiB_);
    }

private:
    bool reset_ = false;
    long startKiB_ = -1;
};

// Reads the whole file through the buffer; the number of bytes read.
inline size_t PlainRead(const std::string& path, std::vector<char>& buffer) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    size_t total = 0;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) total += n;
    std::fclose(f);
    return total;
}

// Writes that many bytes to the file in 64 KiB blocks, with nothing else to do, flushed as the
// job flushes its outputs: the disk asked to take every 8 MiB as it goes, the file flushed before
// it is closed and its folder after; false when the file could not be written.
inline bool PlainWrite(const std::string& path, int64_t bytes) {
    static const std::vector<char> block(64 * 1024, 'x');
    constexpr uint64_t kWriteBackStep = 8 * 1024 * 1024;
    platform::File f = platform::File::Open(path, platform::File::Mode::Write);
    if (!f) return false;
    bool ok = true;
    uint64_t written = 0, writeBackStart = 0;
    for (int64_t left = bytes; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, block.size()));
        ok = f.Write(block.data(), n);
        written += n;
        if (written - writeBackStart >= kWriteBackStep) {
            f.StartWriteBack(writeBackStart, written - writeBackStart);
            writeBackStart = written;
        }
    }
    ok = f.Sync() && f.Close() && ok;
    const std::string folder = platform::ParentFolder(path);
    return platform::SyncToDisk(folder.empty() ? "." : folder, true) && ok;
}

// Removes everything in the folder and leaves it empty: what one side of a pair wrote goes
// before the next side, outside the timing, so that neither pays for the other's files.
inline void EmptyFolder(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace benchsupport
