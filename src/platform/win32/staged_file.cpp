// What a staged file needs of Windows.

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "platform/fs.h"
#include "platform/staged_file_system.h"

namespace platform::staged {
namespace {

bool IsLink(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool FillRandom(unsigned char* bytes, size_t count) {
    return BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, static_cast<ULONG>(count),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

long CurrentProcess() { return static_cast<long>(GetCurrentProcessId()); }

// A process is gone when no process has its number any more, or when the one that has it has
// ended (a handle someone still holds keeps an ended process's number taken). A process we may
// not look at is taken as living.
bool ProcessIsGone(long process) {
    if (process <= 0) return false;
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(process));
    if (h == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    CloseHandle(h);
    return ended;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // A name that cannot be looked at is left alone, as a folder is.
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// No device is always full here: a handle that may only read makes every write fail the same way.
File DiskFullStandIn(const std::string& temporaryPath) {
    return File::Open(temporaryPath, File::Mode::Read);
}

// Puts the finished file in the target's place. An existing target is replaced with
// ReplaceFile, which keeps its access rules and attributes (a private file stays private);
// where that cannot be done (a link at the target, whose entry is replaced and never what it
// points to, or a file system without it), a write-through rename replaces it.
bool PutInPlace(const std::string& temporary, const std::string& target) {
    const DWORD attributes = GetFileAttributesA(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !IsLink(attributes) &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        ReplaceFileA(target.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
        return true;
    }
    return RenameFile(temporary, target);
}

}  // namespace platform::staged
