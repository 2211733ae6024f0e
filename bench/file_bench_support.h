#pragma once
// What the file benchmarks share: the images they measure, made once per process, the plain read
// and the plain write they are measured against, and the process's peak memory, which shows
// whether a reader grows with the file.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

inline long PeakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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
