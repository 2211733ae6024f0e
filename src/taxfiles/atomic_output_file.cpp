#include "taxfiles/atomic_output_file.h"

#include "platform/fs.h"

namespace taxfiles {

bool AtomicOutputFile::Open(const std::string& finalPath) {
    Discard();
    finalPath_ = finalPath;
    temporaryPath_ = finalPath + ".part";
    failed_ = false;
    file_ = platform::File::Open(temporaryPath_, platform::File::Mode::Write);
    return file_.IsOpen();
}

bool AtomicOutputFile::Write(std::string_view bytes) {
    if (!file_.IsOpen() || failed_) return false;
    if (!file_.Write(bytes)) failed_ = true;
    return !failed_;
}

bool AtomicOutputFile::Commit() {
    if (!file_.IsOpen()) return false;
    bool ok = !failed_ && file_.Sync();
    ok = file_.Close() && ok;
    ok = ok && platform::RenameFile(temporaryPath_, finalPath_);
    if (!ok) {
        platform::RemoveFile(temporaryPath_);
        return false;
    }
    std::string folder = platform::ParentFolder(finalPath_);
    platform::SyncToDisk(folder.empty() ? "." : folder, true);
    return true;
}

void AtomicOutputFile::Discard() {
    if (!file_.IsOpen()) return;
    file_.Close();
    platform::RemoveFile(temporaryPath_);
}

}  // namespace taxfiles
