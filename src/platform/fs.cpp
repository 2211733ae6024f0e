#include "platform/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/file.h"
#include "platform/staged_file.h"

namespace platform {

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    while (!name.empty() && name.front() == kPathSeparator) name.remove_prefix(1);
    if (out.back() != kPathSeparator) out.push_back(kPathSeparator);
    out.append(name);
    return out;
}

std::string WithTrailingSeparator(std::string_view folder) {
    std::string out(folder);
    if (!out.empty() && out.back() != kPathSeparator) out.push_back(kPathSeparator);
    return out;
}

bool IsAbsolutePath(std::string_view path) {
    return !path.empty() && path.front() == kPathSeparator;
}

std::string ParentFolder(std::string_view path) {
    auto pos = path.find_last_of(kPathSeparator);
    if (pos == std::string_view::npos) return {};
    if (pos == 0) return "/";
    return std::string(path.substr(0, pos));
}

std::string FileName(std::string_view path) {
    auto pos = path.find_last_of(kPathSeparator);
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

bool PathExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

EntryKind EntryKindOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || lstat(path.c_str(), &st) != 0) return EntryKind::kNone;
    if (S_ISREG(st.st_mode)) return EntryKind::kFile;
    if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
    return EntryKind::kOther;
}

int MakeDirectory(const std::string& path) {
    if (path.empty()) return ENOENT;
    std::string p = path;
    while (p.size() > 1 && p.back() == kPathSeparator) p.pop_back();
    if (mkdir(p.c_str(), 0777) == 0) return 0;
    return errno;
}

bool MakeDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string partial;
    size_t i = 0;
    while (i <= path.size()) {
        size_t next = path.find(kPathSeparator, i);
        if (next == std::string::npos) next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && !IsDirectory(partial)) {
            int rc = MakeDirectory(partial);
            if (rc != 0 && rc != EEXIST) return false;
        }
        i = next + 1;
    }
    return IsDirectory(path);
}

bool RemoveFile(const std::string& path) { return !path.empty() && unlink(path.c_str()) == 0; }

bool RemoveFolder(const std::string& path) { return !path.empty() && rmdir(path.c_str()) == 0; }

bool RenameFile(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0;
}

std::string CurrentDirectory() {
    std::vector<char> buf(4096);
    if (getcwd(buf.data(), buf.size()) == nullptr) return {};
    return std::string(buf.data());
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool WriteFileAtomically(const std::string& path, std::string_view content) {
    struct stat before {};
    const bool replacing = stat(path.c_str(), &before) == 0;
    StagedFile file(path, 0644);
    if (!file.Begin()) return false;
    if (replacing && !file.SetPermissions(before.st_mode & 07777)) return false;
    return file.Write(content) && file.Commit();
}

bool SyncToDisk(const std::string& path, bool isFolder) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool CanCreateFileIn(const std::string& folder) {
    // A temporary name of our own pattern: a probe a killed process left is removed by the next
    // probe there, as every other leftover is.
    std::string name;
    File probe = CreateTemporaryBeside(JoinPath(folder, ".tavro-probe"), name);
    if (!probe) return false;
    probe.Close();
    RemoveFile(name);
    return true;
}

std::vector<std::string> DataFilesFallbacks(const std::string& fixedRoot,
                                            const std::string& hostFolder) {
    std::string root = fixedRoot;
    while (!root.empty() && root.back() == kPathSeparator) root.pop_back();
    std::vector<std::string> out{root + "/var/lib/tavro/InterfaceTavro/DataFiles/"};
    if (!hostFolder.empty()) out.push_back(JoinPath(hostFolder, "Tavro/InterfaceTavro/DataFiles/"));
    out.push_back(root + "/");
    return out;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = readdir(d)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    closedir(d);
    return names;
}

}  // namespace platform
