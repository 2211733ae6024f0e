#include "taxfiles/spool_set.h"

#include "platform/fs.h"

namespace taxfiles {

namespace {

// A group's appends are gathered up to this size before they are written: one write for many
// records, and no file I/O at all for a group read back before it grew this large (a day's 60I).
constexpr std::size_t kWriteChunk = 256 * 1024;
constexpr std::size_t kReadChunk = 256 * 1024;

}  // namespace

bool SpoolSet::Start(const std::string& outputPath, const std::string& workFolder) {
    RemoveAll();
    const std::string outputFolder = platform::ParentFolder(outputPath);
    const std::string folder = workFolder.empty() ? outputFolder : workFolder;
    const std::string name = platform::FileName(outputPath);
    stem_ = folder.empty() ? name : platform::JoinPath(folder, name);
    failed_ = !platform::CanCreateFileIn(outputFolder.empty() ? "." : outputFolder) ||
              !platform::CanCreateFileIn(folder.empty() ? "." : folder);
    return !failed_;
}

std::string SpoolSet::PathOf(std::string_view group) const {
    std::string path = stem_;
    path += '.';
    path += group;
    path += ".tmp";
    return path;
}

bool SpoolSet::Append(std::string_view group, std::string_view bytes) {
    if (failed_) return false;
    auto it = spools_.find(group);
    if (it == spools_.end()) {
        platform::File file = platform::File::Open(PathOf(group), platform::File::Mode::Write);
        if (!file.IsOpen()) {
            failed_ = true;
            return false;
        }
        it = spools_.emplace(std::string(group), Spool{std::move(file), {}}).first;
    }
    it->second.pending.append(bytes);
    if (it->second.pending.size() >= kWriteChunk && !WriteOut(it->second)) failed_ = true;
    return !failed_;
}

bool SpoolSet::WriteOut(Spool& spool) {
    if (spool.pending.empty()) return true;
    spool.written = true;
    const bool ok = spool.file.Write(spool.pending);
    spool.pending.clear();
    return ok;
}

bool SpoolSet::DrainChunks(std::string_view group, const PerChunk& perChunk) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    Spool spool = std::move(it->second);
    spools_.erase(it);
    const std::string path = PathOf(group);
    const bool ok = spool.file.Close() && ReadBack(path, spool, true, perChunk);
    platform::RemoveFile(path);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::ReplayChunks(std::string_view group, const PerChunk& perChunk) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    const bool ok = ReadBack(PathOf(group), it->second, false, perChunk);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::ReadBack(const std::string& path, Spool& spool, bool take,
                        const PerChunk& perChunk) {
    // chunk: whole lines for the callback, then the start of a line still being read.
    std::string chunk;
    std::string rest;
    if (spool.written) {
        platform::File in = platform::File::Open(path, platform::File::Mode::Read);
        if (!in.IsOpen()) return false;
        while (true) {
            const std::size_t at = chunk.size();
            chunk.resize(at + kReadChunk);
            const int64_t got = in.Read(chunk.data() + at, kReadChunk);
            if (got < 0) return false;
            chunk.resize(at + static_cast<std::size_t>(got));
            if (got == 0) break;
            const std::size_t end = chunk.rfind('\n');
            if (end == std::string::npos) continue;  // a line longer than what was read so far
            rest.assign(chunk, end + 1);
            chunk.resize(end + 1);
            if (!perChunk(chunk)) return false;
            chunk.swap(rest);
        }
    }
    if (take && chunk.empty()) {
        chunk.swap(spool.pending);
    } else {
        chunk += spool.pending;
    }
    return chunk.empty() || perChunk(chunk);
}

void SpoolSet::RemoveAll() {
    for (auto& [group, spool] : spools_) {
        spool.file.Close();
        platform::RemoveFile(PathOf(group));
    }
    spools_.clear();
}

}  // namespace taxfiles
