#pragma once
// A generated tax file appears under its final name complete or not at all: it is written to a
// temporary file beside the final one, flushed to the disk and renamed over the final name only
// when everything was written. A crash, a full disk or a run given up leaves whatever the final
// name held before, never half a file.

#include <memory>
#include <string>
#include <string_view>

#include "platform/staged_file.h"
#include "taxfiles/write_behind.h"

namespace taxfiles {

class AtomicOutputFile {
public:
    AtomicOutputFile() = default;
    ~AtomicOutputFile() { Discard(); }
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    // Creates the temporary file for the final path; false when it cannot be made.
    bool Open(const std::string& finalPath);
    // Appends bytes; after a failure every later write fails too and Commit refuses.
    bool Write(std::string_view bytes);
    // Writes bytes over some already written (a header whose content is known only at the end,
    // for which room was written first); the same failures as Write.
    bool Overwrite(uint64_t position, std::string_view bytes);
    // Flushes, closes and renames the temporary file over the final path; false (and the
    // temporary file removed) when any of that, or an earlier write, failed.
    bool Commit();
    // Closes and removes the temporary file; the final path is left untouched.
    void Discard();

    bool IsOpen() const { return file_ != nullptr && file_->IsOpen(); }
    const std::string& FinalPath() const { return finalPath_; }

private:
    // Hands what was gathered to the worker.
    bool WriteOut();
    bool WriteToFile(std::string_view bytes);
    // Waits for the batch under way; false (and the file failed) when a write failed.
    bool Settle();

    std::unique_ptr<platform::StagedFile> file_;
    // Written bytes not yet handed to the file: one write for many records.
    std::string pending_;
    // Bytes handed to the file, and how many of them the disk was asked to take already.
    uint64_t written_ = 0;
    uint64_t writeBackStart_ = 0;
    std::string finalPath_;
    bool failed_ = false;
    // Gathered chunks go to the file on a worker while the next is gathered; the chunk under way
    // is kept here.
    WriteBehind behind_;
    std::string inFlight_;
};

}  // namespace taxfiles
