// Generation-1/2 detail-tape images are outside input: any bytes must decode into documents or
// give one failure with its reason, never a read past the file. The first input byte chooses the
// range key.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "detailtape/mfd_image_decoder.h"
#include "fuzz_tape_support.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-tape12");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::string path = Folder().File("tape12.bin");
    if (!fuzztape::WriteImage(path, data + 1, size - 1)) return 0;

    fuzztape::CheckingSink sink;
    const int result = detailtape::MfdImageDecoder(sink).Decode(path, data[0] & 1);
    if ((result == 0) != (sink.failures == 0)) std::abort();
    return 0;
}
