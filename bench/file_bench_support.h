#pragma once
// What the file benchmarks share: the plain read they are measured against, and the process's
// peak memory, which shows whether a reader grows with the file.

#include <sys/resource.h>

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

}  // namespace benchsupport
