// Detail-tape images of generations 3 and 4 are outside input: any bytes must decode into
// documents or give one failure with its reason, never a read past the file. The first input byte
// chooses the generation's decoder and the range key.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "detailtape/mfd_image_decoder_gen34.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-tape");
    return folder;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string path = Folder().File("tape.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    CheckingSink sink;
    const int keyByCoo = (mode >> 1) & 1;
    const int result = (mode & 1) ? detailtape::MfdImageDecoderGen4(sink).Decode(path, keyByCoo)
                                  : detailtape::MfdImageDecoderGen3(sink).Decode(path, keyByCoo);
    if ((result == 0) != (sink.failures == 0)) std::abort();
    return 0;
}
