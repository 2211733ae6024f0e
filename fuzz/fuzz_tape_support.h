#pragma once
// What the detail-tape decoder targets share: the input written to a file of their own folder,
// and a sink that ends the run at the first broken promise of a decoder.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "detailtape/document_sink.h"
#include "support/temp_dir.h"

namespace fuzztape {

// Writes the input's bytes to the target's image file; false when it cannot be written.
inline bool WriteImage(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return true;
}

// Nothing follows a failure, and a printed line fits the printer's 56 columns.
struct CheckingSink : detailtape::DocumentSink {
    int failures = 0;
    void OnDocumentStart(const detailtape::DocumentHead&) override {
        if (failures != 0) std::abort();
    }
    void OnPrintedLine(const detailtape::DocumentHead&, std::string_view line) override {
        if (line.size() > 56) std::abort();
    }
    void OnImageEnd() override {
        if (failures != 0) std::abort();
    }
    void OnFailure(std::string_view why) override {
        if (why.empty() || ++failures > 1) std::abort();
    }
};

}  // namespace fuzztape
