// A COTEPE file handed to the breaker is outside input: its lines are read through a bounded
// reader and each field is checked before use. Any bytes must be read, parsed and split without
// harm; a split that succeeds leaves parts whose records each end with CR LF and whose E01 names
// the part.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/fs.h"
#include "support/temp_dir.h"
#include "taxfiles/cotepe_breaker.h"

namespace {

const std::string& Folder() {
    static testsupport::TempDir folder{"tavro-fuzz-cotepe"};
    return folder.Path();
}

// The reader alone, over reads of a size the input's first byte chooses, so that lines cross
// the reads at every place.
void ReadLines(const uint8_t* data, size_t size) {
    const size_t step = size == 0 ? 1 : 1 + data[0] % 97;
    size_t at = 0;
    taxfiles::CotepeLineReader reader([&](char* buffer, size_t n) -> int64_t {
        size_t take = n < step ? n : step;
        if (take > size - at) take = size - at;
        for (size_t i = 0; i < take; ++i) buffer[i] = static_cast<char>(data[at + i]);
        at += take;
        return static_cast<int64_t>(take);
    });
    std::string_view line;
    uint64_t offset = 0, raw = 0, expected = 0;
    while (reader.Next(line, offset, raw) == taxfiles::CotepeLineReader::Status::Line) {
        if (offset != expected || line.size() > raw || offset + raw > size) abort();
        if (line.size() > taxfiles::CotepeLineReader::kMaxLine) abort();
        expected += raw;
        taxfiles::CotepeLine parsed;
        std::string reason;
        if (!taxfiles::ParseCotepeLine(line, parsed, reason) && reason.empty()) abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadLines(data, size);

    const std::string input = platform::JoinPath(Folder(), "ato.txt");
    if (!platform::WriteFileAtomically(
            input, std::string_view(reinterpret_cast<const char*>(data), size))) {
        abort();
    }
    static taxfiles::CotepeBreaker breaker;
    breaker.SetMode(static_cast<int>(size & 1));  // the naming mode from the size
    if (breaker.Run(input) == 0) {
        for (const std::string& part : breaker.PartsWritten()) {
            std::string content;
            if (!platform::ReadWholeFile(part, content)) abort();
            if (content.compare(0, 3, "E01") != 0 || content.size() < 2 ||
                content.compare(content.size() - 2, 2, "\r\n") != 0) {
                abort();
            }
            platform::RemoveFile(part);
        }
    }
    // Nothing but the input may stay in the folder.
    for (const std::string& name : platform::FolderEntries(Folder())) {
        if (name != "ato.txt") abort();
    }
    return 0;
}
