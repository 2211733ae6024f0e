#pragma once
// What a staged file needs of the system, with one body per system (staged_file_posix.cpp,
// win32/staged_file.cpp); the rest of staged_file.h is written once, in staged_file.cpp.

#include <cstddef>
#include <string>

#include "platform/file.h"

namespace platform::staged {

// Fills the bytes from the system's random source; false when it has none to give.
bool FillRandom(unsigned char* bytes, size_t count);
// This process's number, as temporary names carry it.
long CurrentProcess();
// Whether the process of that number has ended (one we may not look at counts as living).
bool ProcessIsGone(long process);
// Whether the name is a folder, not following a link at it.
bool IsFolder(const std::string& path);
// A file standing in for a temporary file on a full disk: every write to it fails.
File DiskFullStandIn(const std::string& temporaryPath);
// Puts the finished temporary file in the target's place, replacing a file there.
bool PutInPlace(const std::string& temporary, const std::string& target);

}  // namespace platform::staged
