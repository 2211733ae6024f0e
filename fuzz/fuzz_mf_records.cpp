// Fiscal-memory images are outside input: any bytes must be counted, split and read back into the
// reading text and the tax records, or refused, without a read past the end. The first input byte
// chooses the generation whose splitter reads the rest.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fiscalmemory/mf_image_splitter.h"
#include "fiscalmemory/mf_report_builder.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-mf");
    return folder;
}

// Every reading line fits the printer's 56 columns and is one line.
struct CheckingSink : fiscalmemory::MfReportSink {
    void OnReadingLine(std::string_view line) override {
        if (line.size() > 56 || line.find('\n') != std::string_view::npos) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string folder = Folder().Path();
    const std::string path = Folder().File("mf.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    fiscalmemory::MfImageSplitter gen12;
    fiscalmemory::MfImageSplitterGen3 gen3;
    fiscalmemory::MfImageSplitterGen4 gen4;
    fiscalmemory::MfImageSplitter& splitter =
        (mode % 3 == 0)   ? gen12
        : (mode % 3 == 1) ? static_cast<fiscalmemory::MfImageSplitter&>(gen3)
                          : gen4;
    const int count = splitter.CountRecords(path);
    const int split = splitter.Split(path, folder);
    // A stream the count accepts is one the split accepts.
    if (count > 0 && split != 0) std::abort();
    if (split == 0) {
        CheckingSink sink;
        fiscalmemory::MfReportBuilder builder(&sink);
        builder.SetFolder(folder);
        int32_t coo = 0, crz = 0;
        builder.FindLastReductionUpTo(static_cast<int32_t>(mode) * 100, coo, crz);
        builder.FindReductionCoo(mode & 7, coo);
        if (mode & 8) {
            fiscalmemory::MfReadingRange range{(mode >> 4) & 3, 1, 5000};
            builder.BuildReadingMirror(folder, mode & 2, range);
        } else {
            builder.BuildTaxRecords(folder);
        }
        fiscalmemory::DeleteRecordFiles(folder);
    }
    std::remove(path.c_str());
    return 0;
}
