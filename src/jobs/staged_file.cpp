// A file put in its target's place only when complete.

#include "jobs/staged_file.h"

#include <algorithm>
#include <vector>

#include "platform/fs.h"

namespace jobs {

namespace {
// The temporary file sits beside the target, under the target's path with this suffix added, so
// the rename in Commit stays within one folder.
constexpr const char* kTemporarySuffix = ".part~";
constexpr size_t kCopyChunk = 64 * 1024;
}  // namespace

StagedFile::StagedFile(std::string target)
    : target_(std::move(target)), temporary_(target_ + kTemporarySuffix) {}

StagedFile::~StagedFile() { Abandon(); }

bool StagedFile::Begin() {
    // Any temporary file still open is closed and removed first, so calling Begin again starts
    // from an empty file.
    Abandon();
    file_ = platform::File::Open(temporary_, platform::File::Mode::Write);
    open_ = file_.IsOpen();
    failed_ = !open_;
    return open_;
}

bool StagedFile::BeginFromTarget(uint64_t bytes) {
    platform::File source = platform::File::Open(target_, platform::File::Mode::Read);
    // A negative size counts as unreadable, and a target shorter than bytes is refused before any
    // temporary file is made.
    if (!source || source.Size() < 0 || static_cast<uint64_t>(source.Size()) < bytes) return false;
    if (!Begin()) return false;
    std::vector<char> chunk(kCopyChunk);
    uint64_t left = bytes;
    while (left > 0) {
        // Copies in chunks of at most 64 KiB; for example, 150000 bytes go as 65536, 65536 and
        // 18928.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!source.ReadExactly(chunk.data(), n) || !Write(std::string_view(chunk.data(), n))) {
            Abandon();
            return false;
        }
        left -= n;
    }
    return true;
}

bool StagedFile::Write(std::string_view data) {
    if (!open_ || failed_) return false;
    if (!file_.Write(data)) failed_ = true;
    return !failed_;
}

bool StagedFile::Commit() {
    if (!open_) return false;
    const bool written = !failed_ && file_.Sync() && file_.Close();
    // From here on Abandon does nothing, since Commit cleans up itself when a step fails.
    open_ = false;
    if (!written || !platform::RenameFile(temporary_, target_)) {
        // Closed again because Close is skipped when a write failed or Sync returned false.
        file_.Close();
        platform::RemoveFile(temporary_);
        return false;
    }
    const std::string folder = platform::ParentFolder(target_);
    // The parent folder is synced so that the rename itself reaches the disk; an empty parent
    // means the current folder.
    platform::SyncToDisk(folder.empty() ? "." : folder, true);
    return true;
}

void StagedFile::Abandon() {
    if (!open_) return;
    file_.Close();
    open_ = false;
    platform::RemoveFile(temporary_);
}

}  // namespace jobs
