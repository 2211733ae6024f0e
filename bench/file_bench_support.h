#pragma once
// What the file benchmarks share: the images they measure, made once per process, the plain read
// and the plain write they are measured against, and the peak memory of one case, which shows
// whether a reader grows with the file.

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

// The image of that name and size key, made by make() and written into a folder of its own the
// first time it is asked for; kept until the process ends.
inline const BenchImage& CachedImage(const std::string& name, int key,
                                     const std::function<std::string()>& make) {
    struct Slot {
        testsupport::TempDir dir{"tavro-bench"};
        BenchImage image;
    };
    static std::map<std::pair<std::string, int>, std::unique_ptr<Slot>> slots;
    auto& slot = slots[{name, key}];
    if (!slot) {
        slot = std::make_unique<Slot>();
        const std::string bytes = make();
        slot->image.path = slot->dir.File(name);
        std::ofstream(slot->image.path, std::ios::binary) << bytes;
        slot->image.bytes = bytes.size();
    }
    return slot->image;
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
// above that it rose. Memory an earlier case freed and the allocator kept can still be reused
// unseen: a case's own figure comes from a process that runs it alone (--benchmark_filter).
class PeakMemoryWatch {
public:
    PeakMemoryWatch() {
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
