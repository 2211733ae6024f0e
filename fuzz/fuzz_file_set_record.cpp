// A file-set record is read back from a folder: whatever bytes stand there, settling the folder
// must not crash, and it may move only files of the folder itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "support/temp_dir.h"

namespace {

// The folder of the run, which goes when the run ends (libFuzzer leaves through exit(), so static
// objects are destroyed).
const std::string& Folder() {
    static testsupport::TempDir folder{"tavro-fuzz-set"};
    return folder.Path();
}

void Put(const std::string& path, std::string_view content) {
    platform::File f = platform::File::Open(path, platform::File::Mode::Write);
    if (f) f.Write(content);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& folder = Folder();
    // A process that no longer runs (pid 2^22 - 1 is above Linux's limit) left a record and one
    // temporary file the record may name.
    Put(platform::JoinPath(folder, "out_CTP.txt.set~4194303-abcdef"),
        std::string_view(reinterpret_cast<const char*>(data), size));
    Put(platform::JoinPath(folder, "out_CTP.txt.part~4194303-abcdef"), "staged");
    platform::SettleLeftoversIn(folder);
    for (const std::string& name : platform::FolderEntries(folder)) {
        const std::string path = platform::JoinPath(folder, name);
        if (platform::IsDirectory(path)) {
            platform::RemoveTemporaryFolder(path);
        } else {
            platform::RemoveFile(path);
        }
    }
    return 0;
}
