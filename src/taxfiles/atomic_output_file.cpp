#include "taxfiles/atomic_output_file.h"

#include "platform/fs.h"

namespace taxfiles {

namespace {

constexpr std::size_t kWriteChunk = 64 * 1024;
// The disk is asked to take every so many bytes as they are written, not all at the commit.
constexpr uint64_t kWriteBackStep = 8 * 1024 * 1024;

}  // namespace

bool AtomicOutputFile::Open(const std::string& finalPath) {
    Discard();
    finalPath_ = finalPath;
    temporaryPath_ = finalPath + ".part";
    failed_ = false;
    pending_.clear();
    written_ = writeBackStart_ = 0;
    file_ = platform::File::Open(temporaryPath_, platform::File::Mode::Write);
    return file_.IsOpen();
}

bool AtomicOutputFile::Write(std::string_view bytes) {
    if (!file_.IsOpen() || failed_) return false;
    if (pending_.size() + bytes.size() < kWriteChunk) {
        pending_.append(bytes);
        return true;
    }
    // A piece as large as a chunk goes to the file as it is, after what was gathered before it.
    if (!WriteOut()) return false;
    if (bytes.size() < kWriteChunk) {
        pending_.append(bytes);
        return true;
    }
    return WriteToFile(bytes);
}

bool AtomicOutputFile::Overwrite(uint64_t position, std::string_view bytes) {
    if (!file_.IsOpen() || failed_ || !WriteOut()) return false;
    if (position + bytes.size() > written_ || !file_.WriteAt(position, bytes)) failed_ = true;
    return !failed_;
}

bool AtomicOutputFile::WriteOut() {
    if (!pending_.empty()) WriteToFile(pending_);
    pending_.clear();
    return !failed_;
}

bool AtomicOutputFile::WriteToFile(std::string_view bytes) {
    if (!file_.Write(bytes)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    if (written_ - writeBackStart_ >= kWriteBackStep) {
        file_.StartWriteBack(writeBackStart_, written_ - writeBackStart_);
        writeBackStart_ = written_;
    }
    return true;
}

bool AtomicOutputFile::Commit() {
    if (!file_.IsOpen()) return false;
    bool ok = WriteOut() && file_.Sync();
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
    pending_.clear();
    if (!file_.IsOpen()) return;
    file_.Close();
    platform::RemoveFile(temporaryPath_);
}

}  // namespace taxfiles
