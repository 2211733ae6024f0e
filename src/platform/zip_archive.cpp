#include "platform/zip_archive.h"

#include <zip.h>

#include "platform/fs.h"

namespace platform {

namespace {

// The entry's attributes as a Unix system reads them: a regular file that only its owner may read
// and write. Set the same on every system: left to libzip, they are the source file's mode on
// Linux (whatever the umask gave it) and "everyone may write" on Windows, which has no such modes,
// so that an archive of the journal made on Windows would unpack world-writable.
constexpr zip_uint32_t kEntryMode = 0100600;

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The ZIP library writes the archive through "<part>.XXXXXX" (six letters or digits); a process
// killed in the archive's close leaves that file, which nothing else would ever remove.
void RemoveLeftoverArchiveFiles(const std::string& partPath) {
    const std::string folder = ParentFolder(partPath);
    const std::string stem = FileName(partPath) + ".";
    for (const std::string& name : FolderEntries(folder)) {
        if (name.size() != stem.size() + 6 || name.compare(0, stem.size(), stem) != 0) continue;
        bool letters = true;
        for (size_t i = stem.size(); i < name.size(); ++i)
            letters = letters && IsLetterOrDigit(name[i]);
        if (letters) RemoveFile(JoinPath(folder, name));
    }
}

}  // namespace

bool ZipSingleFile(const std::string& sourcePath, const std::string& entryName,
                   const std::string& zipPath) {
    const std::string partPath = zipPath + ".part";
    RemoveFile(partPath);
    RemoveLeftoverArchiveFiles(partPath);

    int error = 0;
    zip_t* archive = zip_open(partPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    zip_source_t* source = zip_source_file(archive, sourcePath.c_str(), 0, -1);
    if (source == nullptr) {
        zip_discard(archive);
        return false;
    }
    const zip_int64_t index =
        zip_file_add(archive, entryName.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) !=
            0 ||
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         ZIP_OPSYS_UNIX, kEntryMode << 16) != 0 ||
        zip_close(archive) != 0) {
        zip_discard(archive);
        RemoveFile(partPath);
        return false;
    }
    if (!SyncToDisk(partPath, false) || !RenameFile(partPath, zipPath)) {
        RemoveFile(partPath);
        return false;
    }
    const std::string folder = ParentFolder(zipPath);
    SyncToDisk(folder.empty() ? "." : folder, true);
    return true;
}

}  // namespace platform
