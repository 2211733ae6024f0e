#include "taxfiles/atomic_output_file.h"

#include "platform/fs.h"

namespace taxfiles {

namespace {

constexpr std::size_t kWriteChunk = 256 * 1024;
// The disk is asked to take every so many bytes as they are written, not all at the commit.
constexpr uint64_t kWriteBackStep = 8 * 1024 * 1024;

}  // namespace

bool AtomicOutputFile::Open(const std::string& finalPath) {
    Discard();
    behind_.Reset();
    finalPath_ = finalPath;
    failed_ = false;
    pending_.clear();
    written_ = writeBackStart_ = 0;
    file_ = std::make_unique<platform::StagedFile>(finalPath);
    return file_->Begin();
}

bool AtomicOutputFile::Write(std::string_view bytes) {
    if (!IsOpen() || failed_) return false;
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
    return Settle() && WriteToFile(bytes);
}

bool AtomicOutputFile::Overwrite(uint64_t position, std::string_view bytes) {
    if (!IsOpen() || failed_ || !WriteOut() || !Settle()) return false;
    if (position + bytes.size() > written_ || !file_->WriteAt(position, bytes)) failed_ = true;
    return !failed_;
}

bool AtomicOutputFile::WriteOut() {
    if (pending_.empty()) return !failed_;
    // The chunk before this one is written by now; its storage gathers the next.
    const bool ok = Settle();
    inFlight_.swap(pending_);
    pending_.clear();
    if (!ok) return false;
    written_ += inFlight_.size();
    uint64_t writeBackFrom = 0, writeBackLength = 0;
    if (written_ - writeBackStart_ >= kWriteBackStep) {
        writeBackFrom = writeBackStart_;
        writeBackLength = written_ - writeBackStart_;
        writeBackStart_ = written_;
    }
    behind_.Submit([this, writeBackFrom, writeBackLength] {
        if (!file_->Write(inFlight_)) return false;
        if (writeBackLength > 0) file_->StartWriteBack(writeBackFrom, writeBackLength);
        return true;
    });
    return true;
}

bool AtomicOutputFile::Settle() {
    if (!behind_.Wait()) failed_ = true;
    return !failed_;
}

bool AtomicOutputFile::WriteToFile(std::string_view bytes) {
    if (!file_->Write(bytes)) {
        failed_ = true;
        return false;
    }
    written_ += bytes.size();
    if (written_ - writeBackStart_ >= kWriteBackStep) {
        file_->StartWriteBack(writeBackStart_, written_ - writeBackStart_);
        writeBackStart_ = written_;
    }
    return true;
}

bool AtomicOutputFile::Commit() {
    if (!IsOpen()) return false;
    if (!WriteOut() || !Settle()) {
        Discard();
        return false;
    }
    return file_->Commit();
}

void AtomicOutputFile::Discard() {
    pending_.clear();
    behind_.Wait();
    if (file_ != nullptr) file_->Abandon();
}

}  // namespace taxfiles
