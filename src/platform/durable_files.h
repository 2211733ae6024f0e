#pragma once
// Files that must survive a crash or a full disk whole: replaced by rename only once complete,
// created only where no file of that name exists, serialised between processes by a lock file,
// and told apart by a stamp that changes whenever anything writes them.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// What the file system says about a file: equal stamps mean that nothing wrote the file in
// between (the change time moves with every write, whatever the writer set the write time to).
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t writeTimeNs = 0;
    int64_t changeTimeNs = 0;

    bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);

// Writes the content to a new file of a fresh name beside the target (created exclusively, never
// through a symbolic link), flushes it to disk, renames it over the target and flushes the folder.
// A crash leaves the old or the new content; on failure the temporary file is gone and the target
// untouched. Returns 0, or the errno of the failing step.
int ReplaceFileDurably(const std::string& path, std::string_view content);

// Like ReplaceFileDurably, but the file appears under its name only when no file of that name
// exists: EEXIST then, and the existing file is left as it was.
int PublishNewFile(const std::string& path, std::string_view content);

// Gives a file a second name and removes the first, never replacing a file that has the new
// name (EEXIST then). Returns 0 or the errno.
int MoveFileNoReplace(const std::string& from, const std::string& to);

// An exclusive lock held on a lock file while the object lives; other processes (and other
// objects of this one) that ask for the same file wait. The lock file is created when missing and
// never removed.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    static FileLock Acquire(const std::string& path);
    bool Held() const { return fd_ >= 0; }
    int Error() const { return error_; }
    void Release();

private:
    int fd_ = -1;
    int error_ = 0;
};

}  // namespace platform
