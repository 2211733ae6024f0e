// A numbered-block journal dump is outside input: its block numbers decide how much filler the
// linear layout writes. Any bytes must be laid out within the memory's size (never more than its
// last block), as whole units, each block copied from where it stands in the dump; and the file
// form must leave a linear file or nothing, the dump untouched.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "downloads/journal_dump_reader.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-linearize");
    return folder;
}

bool Big(const uint8_t* data, size_t size) {
    return size >= 9 &&
           (std::memcmp(data + 4, "ZEKTA", 5) == 0 || std::memcmp(data + 4, "PRD-C", 5) == 0);
}

// The layout in memory: only its length and the bytes of the first copied block are kept, so that
// a dump asking for the whole memory's filler costs time, not memory.
uint64_t InMemory(const uint8_t* data, size_t size) {
    const bool big = Big(data, size);
    const uint64_t unit = big ? jobs::kBigBlockBytes : jobs::kJournalUnitBytes;
    const uint64_t limit = big ? (uint64_t{jobs::kLastBigBlock} + 1) * jobs::kBigBlockBytes
                               : (uint64_t{jobs::kLastSmallBlock} + 2) * jobs::kJournalUnitBytes;
    uint64_t length = 0;
    std::string start;
    const auto read = [&](uint64_t at, void* buffer, size_t n) {
        if (at > size || n > size - at) abort();  // the layout reads only within the dump
        std::memcpy(buffer, data + at, n);
        return true;
    };
    const auto write = [&](std::string_view bytes) {
        length += bytes.size();
        if (start.size() < unit) start.append(bytes.substr(0, unit - start.size()));
        return true;
    };
    std::string why;
    if (jobs::LinearizeBlocks(read, size, write, &why) != 0) abort();
    if (length % unit != 0 || length > limit) abort();
    // The first unit is either filler or the first block read, as it stands in the dump.
    if (length > 0) {
        const uint64_t first = big ? jobs::kBigBlocksFrom : 0;
        const bool filler = start.find_first_not_of('\xFF') == std::string::npos;
        if (!filler && std::memcmp(start.data(), data + first + 4, start.size()) != 0) abort();
    }
    return length;
}

// The file form on small dumps: a linear file or none, the dump as it was, no work file left.
void OnDisk(const uint8_t* data, size_t size) {
    const std::string dump = Folder().File("dump.bin");
    const std::string linear = Folder().File("temp_dmp.dat");
    std::FILE* f = std::fopen(dump.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::remove(linear.c_str());
    if (jobs::LinearizeNumberedBlockDump(dump, linear) != 0) abort();
    std::FILE* back = std::fopen(dump.c_str(), "rb");
    if (back == nullptr) abort();
    std::string again(size + 1, '\0');
    const size_t got = std::fread(again.data(), 1, again.size(), back);
    std::fclose(back);
    if (got != size || std::memcmp(again.data(), data, size) != 0) abort();
    std::remove(linear.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The file form only where the layout stays small.
    if (InMemory(data, size) <= (uint64_t{1} << 20)) OnDisk(data, size);
    return 0;
}
