#pragma once
// One open file, closed when the object goes. Every file the library reads or writes outside the
// platform layer goes through this type, in binary mode: the bytes written are the bytes stored,
// whatever the line endings.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class File;
namespace staged {
File DiskFullStandIn(const std::string& temporaryPath);
}

class File {
public:
    // Every mode but CreateExclusive opens only a plain file and never waits to do so: a FIFO,
    // a device or a folder at the name is refused (EINVAL, EISDIR for a folder), so a name
    // someone else controls can neither hang a caller nor hand it a stream instead of a file.
    enum class Mode {
        Read,             // an existing file, read only
        ReadNoLink,       // as Read, but not through a link (a file of our own folder)
        Append,           // written at its end, created when missing; never truncated; not
                          // through a link
        CreateExclusive,  // a new file only: fails when the name already exists, a link too
        Write,            // created when missing, emptied when present; never through a link
        Update,           // an existing file, read and written in place; not through a link
    };

    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // An open file, or a closed one whose Error() tells why it did not open. A file it creates
    // gets the given rights less the umask (by default those a C library "w" or "a" gives).
    static File Open(const std::string& path, Mode mode, unsigned permissions = 0666);

    bool IsOpen() const { return fd_ >= 0; }
    explicit operator bool() const { return IsOpen(); }
    // The errno of the last failure (0 while nothing failed).
    int Error() const { return error_; }

    // Reads up to n bytes at the file position; fewer only at the end of the file. -1 on failure.
    int64_t Read(void* buffer, size_t n);
    // Exactly n bytes at the file position, or false.
    bool ReadExactly(void* buffer, size_t n);
    // Exactly n bytes at a position, without moving the file position, or false.
    bool ReadAt(uint64_t position, void* buffer, size_t n);
    // Writes every byte, or false.
    bool Write(std::string_view data);
    // Writes every byte at a position, without moving the file position, or false.
    bool WriteAt(uint64_t position, std::string_view data);
    bool Write(const void* data, size_t n) {
        return Write(std::string_view(static_cast<const char*>(data), n));
    }

    bool Seek(uint64_t position);
    // The file position, or -1.
    int64_t Tell();
    // The size in bytes, or -1.
    int64_t Size();
    // Flushes the content to the disk.
    bool Sync();
    // Flushes the content and what is needed to read it back (the size), not the file's times:
    // cheaper for a file rewritten in place.
    bool SyncData();
    // Sets the access rights exactly (the umask does not apply).
    bool SetPermissions(unsigned permissions);
    // Cuts or extends the file to that size (an extension reads as zero bytes).
    bool Truncate(uint64_t size);
    // Asks the system to start writing that part of the file to the disk, without waiting for it:
    // a long write then overlaps its disk time with the work that follows, and the final Sync
    // finds little left to wait for. Nothing happens where the system has no such call.
    void StartWriteBack(uint64_t position, uint64_t length);
    // True when the file was open and closed cleanly: a write the system could only report at
    // closing shows here. The file is closed afterwards in any case.
    bool Close();

private:
#if defined(_WIN32)
    using Descriptor = intptr_t;  // a HANDLE; INVALID_HANDLE_VALUE is -1
#else
    using Descriptor = int;
#endif
    friend File staged::DiskFullStandIn(const std::string& temporaryPath);
    explicit File(Descriptor fd) : fd_(fd) {}
    bool Fail();

    Descriptor fd_ = -1;
    int error_ = 0;
};

}  // namespace platform
