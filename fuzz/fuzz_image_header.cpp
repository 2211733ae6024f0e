// Any file can be handed to the image header reader: any bytes must give an identified image or a
// refusal with a reason, never a read past the file. The first input byte chooses the file's name
// (the generation-4 dump tag depends on it) and what the sales journal answers.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "images/image_header.h"
#include "support/temp_dir.h"

namespace {

const testsupport::TempDir& Folder() {
    static testsupport::TempDir folder("tavro-fuzz-header");
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const std::string path = Folder().File((mode & 1) ? "image_0.MFD" : "image.bin");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    images::ImageHeaderServices services;
    if (mode & 2) {
        services.pointSalesJournalAt = [mode](const std::string&, std::string& serial) {
            serial = (mode & 4) ? "TV0123456789ABCDEF01" : "TV../../../etc/passw";
            return 0;
        };
    }
    images::ImageHeaderInfo info;
    const int result = images::ReadImageHeader(path, info, services);
    if (result == 0) {
        if (info.layout < 0 || info.layout > 4 || info.memoryKind < 0 || info.memoryKind > 5 ||
            info.sourceKind < 0 || info.sourceKind > 2 || info.eadFlag > 1 ||
            info.serialNumber.size() > 20 || info.serialNumber.find('/') != std::string::npos) {
            std::abort();
        }
    } else if (result != 1 || info.failure.empty()) {
        std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
