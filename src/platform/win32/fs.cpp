#include "platform/fs.h"

#include <windows.h>

#include <atomic>
#include <vector>

#include "platform/file.h"
#include "platform/staged_file.h"
#include "platform/win32/win_error.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the part of a path that names a drive or a share ("C:", "C:\", "\\server\share\"),
// which a folder walk never tries to create.
size_t RootLength(std::string_view path) {
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
    }
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t at = 2;
        for (int part = 0; part < 2 && at <= path.size(); ++part) {
            while (at < path.size() && !IsSeparator(path[at])) ++at;
            if (at < path.size()) ++at;
        }
        return at;
    }
    return path.size() >= 1 && IsSeparator(path[0]) ? 1 : 0;
}

DWORD Attributes(const std::string& path) {
    return path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(path.c_str());
}

// A name of our own beside a target, unique in this process and among processes.
std::string UniqueName(const std::string& base, const char* tag) {
    static std::atomic<unsigned> counter{0};
    return base + tag + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(GetTickCount()) + "-" + std::to_string(counter.fetch_add(1));
}

}  // namespace

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    if (!IsSeparator(out.back())) out.push_back(kPathSeparator);
    out.append(name);
    return out;
}

std::string WithTrailingSeparator(std::string_view folder) {
    std::string out(folder);
    if (!out.empty() && !IsSeparator(out.back())) out.push_back(kPathSeparator);
    return out;
}

bool IsAbsolutePath(std::string_view path) {
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') return true;
    if (path.size() >= 3 && IsLetter(path[0]) && path[2] == '\\') return true;
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

std::string ParentFolder(std::string_view path) {
    const size_t root = RootLength(path);
    size_t pos = path.find_last_of("\\/");
    if (pos == std::string_view::npos || pos < root) {
        // Only the drive or the share is left: that is the parent ("C:\x" gives "C:\").
        return root > 0 && root < path.size() ? std::string(path.substr(0, root)) : std::string();
    }
    if (pos + 1 == root) return std::string(path.substr(0, root));
    return std::string(path.substr(0, pos));
}

std::string FileName(std::string_view path) {
    auto pos = path.find_last_of("\\/:");
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool PathExists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsRegularFile(const std::string& path) {
    const DWORD a = Attributes(path);
    return a != INVALID_FILE_ATTRIBUTES &&
           (a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

EntryKind EntryKindOf(const std::string& path) {
    // The attributes of the name itself: a link or junction shows as a reparse point.
    const DWORD a = Attributes(path);
    if (a == INVALID_FILE_ATTRIBUTES) return EntryKind::kNone;
    if ((a & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) return EntryKind::kOther;
    if ((a & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::kFolder;
    return EntryKind::kFile;
}

int MakeDirectory(const std::string& path) {
    if (path.empty()) return ENOENT;
    std::string p = path;
    while (p.size() > RootLength(p) && p.size() > 1 && IsSeparator(p.back())) p.pop_back();
    if (CreateDirectoryA(p.c_str(), nullptr)) return 0;
    const DWORD error = GetLastError();
    // A drive root cannot be created: it counts as existing when it is there.
    if (error == ERROR_ACCESS_DENIED && p.size() <= RootLength(p) && IsDirectory(p + "\\")) {
        return EEXIST;
    }
    return win32::ErrnoOf(error);
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    size_t i = RootLength(path);
    while (i <= path.size()) {
        size_t next = path.find_first_of("\\/", i);
        if (next == std::string::npos) next = path.size();
        const std::string partial = path.substr(0, next);
        if (next > i && !IsDirectory(partial)) {
            const int rc = MakeDirectory(partial);
            if (rc != 0 && rc != EEXIST) return false;
        }
        i = next + 1;
    }
    return IsDirectory(path);
}

bool RemoveFile(const std::string& path) { return !path.empty() && DeleteFileA(path.c_str()); }

bool RemoveFolder(const std::string& path) {
    return !path.empty() && RemoveDirectoryA(path.c_str());
}

bool RenameFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

std::string CurrentDirectory() {
    const DWORD n = GetCurrentDirectoryA(0, nullptr);
    if (n == 0) return {};
    std::string buffer(n, '\0');
    const DWORD got = GetCurrentDirectoryA(n, buffer.data());
    if (got == 0 || got >= n) return {};
    buffer.resize(got);
    return buffer;
}

int64_t FileSize(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
        return -1;
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    // The staged file replaces an existing target keeping its access rules, as the POSIX body
    // keeps its rights.
    StagedFile file(path);
    return file.Begin() && file.Write(content) && file.Commit();
}

bool SyncToDisk(const std::string& path, bool isFolder) {
    if (isFolder) {
        // A folder's entries are flushed with the write-through renames that change them.
        return IsDirectory(path);
    }
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

bool CanCreateFileIn(const std::string& folder) {
    const std::string name = UniqueName(JoinPath(folder, ".tavro-probe-"), "");
    HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
}

std::vector<std::string> DataFilesFallbacks(const std::string& fixedRoot,
                                            const std::string& hostFolder) {
    std::string root = fixedRoot;
    while (!root.empty() && IsSeparator(root.back())) root.pop_back();
    std::vector<std::string> out{root.empty()
                                     ? std::string("C:\\Tavro\\InterfaceTavro\\DataFiles\\")
                                     : root + "\\Tavro\\InterfaceTavro\\DataFiles\\"};
    if (!hostFolder.empty()) {
        out.push_back(JoinPath(hostFolder, "Tavro\\InterfaceTavro\\DataFiles\\"));
    }
    out.push_back(root + "\\");
    return out;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    HANDLE h = FindFirstFileA(JoinPath(folder.empty() ? "." : folder, "*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string_view name = found.cFileName;
        if (name != "." && name != "..") names.emplace_back(name);
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return names;
}

}  // namespace platform
