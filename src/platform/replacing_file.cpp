#include "platform/replacing_file.h"

#include <utility>

#include "platform/fs.h"

namespace platform {

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : file_(std::move(other.file_)),
      target_(std::move(other.target_)),
      work_(std::exchange(other.work_, std::string())) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
    if (this != &other) {
        Abandon();
        file_ = std::move(other.file_);
        target_ = std::move(other.target_);
        work_ = std::exchange(other.work_, std::string());
    }
    return *this;
}

bool ReplacingFile::Begin(const std::string& target) {
    Abandon();
    if (target.empty()) return false;
    target_ = target;
    work_ = WorkPathOf(target);
    file_ = File::Open(work_, File::Mode::Write);
    if (!file_) {
        work_.clear();
        return false;
    }
    return true;
}

bool ReplacingFile::Write(std::string_view data) { return file_.IsOpen() && file_.Write(data); }

bool ReplacingFile::Commit() {
    if (!file_.IsOpen()) return false;
    const bool written = file_.Sync() && file_.Close();
    if (!written || !RenameFile(work_, target_)) {
        Abandon();
        return false;
    }
    work_.clear();
    // The rename itself must reach the disk, or a crash could bring the old name back.
    const std::string folder = ParentFolder(target_);
    SyncToDisk(folder.empty() ? "." : folder, true);
    return true;
}

void ReplacingFile::Abandon() {
    file_.Close();
    if (!work_.empty()) {
        RemoveFile(work_);
        work_.clear();
    }
}

}  // namespace platform
