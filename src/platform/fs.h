#pragma once
// Files and folders. The library was designed around '\'-joined paths and drive letters; on POSIX
// systems the separator is '/', and an absolute POSIX path plays the role of a drive-letter path.
// On Windows the separator is '\' and the drive-letter rules apply as they are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

#if defined(_WIN32)
constexpr char kPathSeparator = '\\';
// Windows takes '/' between components as well as '\\'.
constexpr const char* kPathSeparators = "\\/";
#else
constexpr char kPathSeparator = '/';
constexpr const char* kPathSeparators = "/";
#endif

// Joins two path parts with exactly one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);
// Appends the separator unless the text is empty or already ends with one.
std::string WithTrailingSeparator(std::string_view folder);
// POSIX: a path that starts with '/'. Windows: a letter followed by ':', or by any character and
// '\' (the rule the system has always applied to the names it is given), or a "\\server" path.
bool IsAbsolutePath(std::string_view path);
// The folder part of a path ("" when it has none), and the last component.
std::string ParentFolder(std::string_view path);
std::string FileName(std::string_view path);

bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);
// What stands at the name itself, a link not followed and nothing opened.
enum class EntryKind {
    kNone,    // nothing (or it cannot be examined)
    kFile,    // a plain file
    kFolder,  // a folder
    kOther,   // a symbolic link (dangling or not), a FIFO, a socket or a device
};
EntryKind EntryKindOf(const std::string& path);
// 0 when created, EEXIST when it already exists, otherwise the errno of the failure.
int MakeDirectory(const std::string& path);
// Creates every missing folder of the path; true when the folder exists afterwards.
bool MakeDirectories(const std::string& path);
bool RemoveFile(const std::string& path);
// Removes an empty folder.
bool RemoveFolder(const std::string& path);
// Renames, replacing the target.
bool RenameFile(const std::string& from, const std::string& to);
std::string CurrentDirectory();
// Size in bytes, or -1 when the file cannot be examined.
int64_t FileSize(const std::string& path);

// Writes the whole content to a temporary file beside the target, flushes it to disk and renames
// it over the target, so that a crash leaves either the old or the new content. The new file keeps
// the access rights of the one it replaces (a file holding a password stays private).
bool WriteFileAtomically(const std::string& path, std::string_view content);
// Flushes a file, or a folder's entries, to disk.
bool SyncToDisk(const std::string& path, bool isFolder);
// Creates and removes a file of a fresh name of our own in the folder: whether files can be made
// there, without touching any file that is already there.
bool CanCreateFileIn(const std::string& folder);
// The DataFiles fallbacks, in the order they are tried: the fixed folder, the host program's
// folder followed by the fixed tail, and the root of the drive. POSIX:
// /var/lib/tavro/InterfaceTavro/DataFiles/, <host>/Tavro/InterfaceTavro/DataFiles/ and "/";
// Windows: C:\Tavro\InterfaceTavro\DataFiles\, <host>\Tavro\InterfaceTavro\DataFiles\ and "\". A
// non-empty fixedRoot (tests) stands for the machine's root; an empty hostFolder is left out.
std::vector<std::string> DataFilesFallbacks(const std::string& fixedRoot,
                                            const std::string& hostFolder);
// Reads a whole file; false when it cannot be opened or read, or when it holds more than
// maxBytes (when not negative): the read then stops there, however large the file is or grows.
bool ReadWholeFile(const std::string& path, std::string& content, int64_t maxBytes = -1);
// The names in a folder, without "." and ".."; empty when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& folder);

}  // namespace platform
