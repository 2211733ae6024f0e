#include "detailtape/decode_diagnostic.h"

#include "platform/file.h"
#include "platform/fs.h"

namespace detailtape {

std::string DiagnosticPathFor(const std::string& imagePath) {
    return platform::JoinPath(platform::ParentFolder(imagePath), kDiagnosticFileName);
}

bool WriteDecodeDiagnostic(const std::string& imagePath, std::string_view why) {
    std::string text = "image: " + imagePath + "\r\n";
    const int64_t size = platform::FileSize(imagePath);
    text += "size: " + (size < 0 ? std::string("unreadable") : std::to_string(size)) + "\r\n";
    text += "failure: ";
    text += why;
    text += "\r\n";
    // A plain write: a diagnostic needs no flush to the disk, and fuzzing writes thousands.
    platform::File file =
        platform::File::Open(DiagnosticPathFor(imagePath), platform::File::Mode::Write);
    return file && file.Write(text) && file.Close();
}

}  // namespace detailtape
