#pragma once
// A file written beside its target under a temporary name, flushed and renamed onto the target
// only when it is complete: a download that fails half way leaves the previous file as it was,
// never a half image under the final name.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace jobs {

class StagedFile {
public:
    explicit StagedFile(std::string target);
    // A file that was neither committed nor abandoned is abandoned.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens the temporary file empty; false when it cannot be made.
    bool Begin();
    // Opens the temporary file holding the first `bytes` bytes of the target, to go on from
    // there; false when it cannot be made or the target does not hold that many bytes.
    bool BeginFromTarget(uint64_t bytes);
    // Appends every byte, or false (the file is then no longer committable).
    bool Write(std::string_view data);
    // Flushes the temporary file to disk and renames it onto the target; false (the temporary
    // file removed, the target untouched) when any step fails or a write failed before.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

    const std::string& TemporaryPath() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
    platform::File file_;
    bool failed_ = false;
    bool open_ = false;
};

}  // namespace jobs
