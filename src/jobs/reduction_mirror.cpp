#include "jobs/reduction_mirror.h"

#include "images/image_header.h"
#include "jobs/decoder_shims.h"
#include "jobs/detail_tape_downloads.h"
#include "mirror/document_mirror_text.h"
#include "platform/fs.h"
#include "taxfiles/detail_tape_mirror.h"

namespace jobs {

int WriteReductionMirror(session::InterfaceCore& core, const std::string& coo,
                         const std::string& outputBase) {
    const std::string image = outputBase + "_mfd.bin";
    const size_t slash = outputBase.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? "" : outputBase.substr(0, slash + 1);
    DetailTapeDownloads::RangeRequest request;
    request.first = coo;
    request.last = coo;
    request.letter = kRangeByCoo;
    request.outputPath = image;
    request.workFolder = folder;
    int result = DetailTapeDownloads(core).DownloadMfdRange(request);
    images::ImageHeaderInfo header;
    if (result == 0 && images::ReadImageHeader(image, header) != 0) result = 1;
    if (result == 0) {
        taxfiles::DetailTapeMirror mirror;
        std::string why;
        if (!mirror.Open(outputBase + "_ESP.txt", folder, mirror::kMirrorReductionZ)) {
            result = 1;
        } else if (DecodeDetailTape(&mirror, image, 1, header.layout, &why) != 0) {
            core.Log("ESPELHO DA REDUCAO Z: " + why);
            mirror.Discard();
            result = 1;
        } else if (!mirror.Close()) {
            result = 1;
        }
    }
    platform::RemoveFile(image);
    return result == 0 ? 0 : 1;
}

void WireReductionMirror(session::InterfaceCore& core) {
    core.reports.writeReductionMirror = [&core](const std::string& coo,
                                                const std::string& outputBase) {
        return WriteReductionMirror(core, coo, outputBase);
    };
}

}  // namespace jobs
