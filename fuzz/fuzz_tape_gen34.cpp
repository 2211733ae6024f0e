// Detail-tape images of generations 3 and 4 are outside input: any bytes must decode into
// documents or give one failure with its reason, never a read past the file. The first input byte
// chooses the generation's decoder and the range key.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "detailtape/mfd_image_decoder_gen34.h"
#include "fuzz_tape_support.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-tape");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string path = Folder().File("tape.bin");
    if (!fuzztape::WriteImage(path, data + 1, size - 1)) return 0;

    fuzztape::CheckingSink sink;
    const int keyByCoo = (mode >> 1) & 1;
    const int result = (mode & 1) ? detailtape::MfdImageDecoderGen4(sink).Decode(path, keyByCoo)
                                  : detailtape::MfdImageDecoderGen3(sink).Decode(path, keyByCoo);
    if ((result == 0) != (sink.failures == 0)) std::abort();
    return 0;
}
