#pragma once
// The ZIP writer: one file packed into a new archive.

#include <string>

namespace platform {

// Packs the file at sourcePath (deflated, under entryName) into the archive zipPath. The archive
// is built under zipPath + ".part", flushed to disk and only then renamed onto zipPath, so an
// interrupted or failed run never leaves a broken archive under the final name (nor replaces a
// good one). The entry is a Unix regular file readable and writable by its owner only, on every
// system. False when any step failed; the ".part" file is gone then.
bool ZipSingleFile(const std::string& sourcePath, const std::string& entryName,
                   const std::string& zipPath);

}  // namespace platform
