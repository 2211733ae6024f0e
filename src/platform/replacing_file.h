#pragma once
// A file written in full before it takes the place of another. The content goes into a work file
// beside the target ("<target>.part"); Commit flushes it to disk and renames it over the target,
// so that a reader, a crash or a failure in the middle sees either the complete old file or the
// complete new one, never half of either. A work file that is not committed is removed when the
// object goes.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

class ReplacingFile {
public:
    ReplacingFile() = default;
    ~ReplacingFile() { Abandon(); }
    ReplacingFile(ReplacingFile&& other) noexcept;
    ReplacingFile& operator=(ReplacingFile&& other) noexcept;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Starts the work file for the target (an old work file of the same name is emptied); false
    // when it cannot be created. The target is not touched.
    bool Begin(const std::string& target);
    // Appends every byte, or false (the work file then stays until Abandon or destruction).
    bool Write(std::string_view data);
    bool Write(const void* data, size_t n) {
        return Write(std::string_view(static_cast<const char*>(data), n));
    }
    // Flushes, closes and renames the work file over the target; false (work file removed,
    // target as it was) when any step fails.
    bool Commit();
    // Removes the work file; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return file_.IsOpen(); }
    const std::string& WorkPath() const { return work_; }

    static std::string WorkPathOf(const std::string& target) { return target + ".part"; }

private:
    File file_;
    std::string target_;
    std::string work_;
};

}  // namespace platform
