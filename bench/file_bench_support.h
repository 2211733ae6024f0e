#pragma once
// What the file benchmarks share: the plain read and the plain write they are measured against,
// and the process's peak memory, which shows whether a reader grows with the file.

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace benchsupport {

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
