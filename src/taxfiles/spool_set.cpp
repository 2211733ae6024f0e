#include "taxfiles/spool_set.h"

#include "platform/fs.h"

namespace taxfiles {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// Appends are gathered up to this size before they are written, one write for many records.
constexpr std::size_t kWriteChunk = 64 * 1024;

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

std::string SpoolSet::PathOf(const std::string& group) const {
    return stem_ + "." + group + ".tmp";
}

bool SpoolSet::Append(const std::string& group, std::string_view bytes) {
    if (failed_) return false;
    auto it = spools_.find(group);
    if (it == spools_.end()) {
        platform::File file = platform::File::Open(PathOf(group), platform::File::Mode::Write);
        if (!file.IsOpen()) {
            failed_ = true;
            return false;
        }
        it = spools_.emplace(group, Spool{std::move(file), {}}).first;
    }
    it->second.pending.append(bytes);
    if (it->second.pending.size() >= kWriteChunk && !WriteOut(it->second)) failed_ = true;
    return !failed_;
}

bool SpoolSet::WriteOut(Spool& spool) {
    const bool ok = spool.pending.empty() || spool.file.Write(spool.pending);
    spool.pending.clear();
    return ok;
}

bool SpoolSet::Drain(const std::string& group,
                     const std::function<bool(std::string& line)>& perLine) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    // A replayed group was written out and closed already.
    bool ok = !it->second.file.IsOpen() || (WriteOut(it->second) && it->second.file.Close());
    spools_.erase(it);
    const std::string path = PathOf(group);
    ok = ok && ReadBack(path, perLine);
    platform::RemoveFile(path);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::Replay(const std::string& group,
                      const std::function<bool(std::string& line)>& perLine) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    // Closing flushes what was written; the entry stays so that Drain and RemoveAll find it.
    bool ok = WriteOut(it->second) && it->second.file.Close() && ReadBack(PathOf(group), perLine);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::ReadBack(const std::string& path,
                        const std::function<bool(std::string& line)>& perLine) {
    platform::File in = platform::File::Open(path, platform::File::Mode::Read);
    bool ok = in.IsOpen();
    std::string pending;
    std::string chunk(kReadChunk, '\0');
    while (ok) {
        const int64_t got = in.Read(chunk.data(), chunk.size());
        if (got < 0) ok = false;
        if (got <= 0) break;
        pending.append(chunk.data(), static_cast<std::size_t>(got));
        std::size_t start = 0;
        for (std::size_t end; ok && (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            std::string line = pending.substr(start, end + 1 - start);
            ok = perLine(line);
        }
        pending.erase(0, start);
    }
    if (ok && !pending.empty()) ok = perLine(pending);
    return ok;
}

void SpoolSet::RemoveAll() {
    for (auto& [group, spool] : spools_) {
        spool.file.Close();
        platform::RemoveFile(PathOf(group));
    }
    spools_.clear();
}

}  // namespace taxfiles
