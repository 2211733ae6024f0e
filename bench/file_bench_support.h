#pragma once
// What the file benchmarks share: the images they measure, made once per process, the plain read
// and the plain write they are measured against, and the process's peak memory, which shows
// whether a reader grows with the file.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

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

// Writes that many bytes to the file in 64 KiB blocks, with nothing else to do; false when the
// file could not be written.
inline bool PlainWrite(const std::string& path, int64_t bytes) {
    static const std::vector<char> block(64 * 1024, 'x');
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (int64_t left = bytes; ok && left > 0; left -= static_cast<int64_t>(block.size())) {
        const auto n = static_cast<size_t>(std::min<int64_t>(left, block.size()));
        ok = std::fwrite(block.data(), 1, n, f) == n;
    }
    return std::fclose(f) == 0 && ok;
}

}  // namespace benchsupport
