#include "taxfiles/spool_set.h"

#include <cstring>

#include "platform/fs.h"
#include "platform/staged_file.h"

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
    // Spool files a killed run left there go first: their names are of that run's outputs, which
    // no later run writes again.
    platform::SettleLeftoversIn(folder.empty() ? "." : folder);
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
    // Records of one group tend to come in runs: the group of the last append is tried first.
    auto it = last_ != spools_.end() && last_->first == group ? last_ : spools_.find(group);
    if (it == spools_.end()) {
        // A name of its own beside the group's, made afresh and never through a link.
        std::string path;
        platform::File file = platform::CreateTemporaryBeside(PathOf(group), path);
        if (!file.IsOpen()) {
            failed_ = true;
            return false;
        }
        it = spools_.emplace(std::string(group), Spool{std::move(file), {}, false, std::move(path)})
                 .first;
        it->second.pending.reserve(kWriteChunk);
    }
    last_ = it;
    // What is held goes to the file before it would pass the chunk: the storage of a group never
    // grows past one chunk (but for a single longer piece).
    Spool& spool = it->second;
    if (spool.pending.size() + bytes.size() > kWriteChunk && !WriteOut(spool)) failed_ = true;
    spool.pending.append(bytes);
    return !failed_;
}

bool SpoolSet::WriteOut(Spool& spool) {
    if (spool.pending.empty()) return true;
    spool.written = true;
    // The chunk before this one is written by now; its storage takes the group's next appends.
    const bool ok = behind_.Wait();
    inFlight_.swap(spool.pending);
    spool.pending.clear();
    if (!ok) return false;
    platform::File* file = &spool.file;
    behind_.Submit([this, file] { return file->Write(inFlight_); });
    return true;
}

bool SpoolSet::DrainChunks(std::string_view group, const PerChunk& perChunk) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    // Every chunk of the set is in its file before one is read back.
    const bool written = behind_.Wait();
    Spool spool = std::move(it->second);
    spools_.erase(it);
    last_ = spools_.end();
    const std::string path = spool.path;
    const bool ok = written && spool.file.Close() && ReadBack(path, spool, true, perChunk);
    platform::RemoveFile(path);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::ReplayChunks(std::string_view group, const PerChunk& perChunk) {
    auto it = spools_.find(group);
    if (it == spools_.end()) return true;
    const bool ok = behind_.Wait() && ReadBack(it->second.path, it->second, false, perChunk);
    if (!ok) failed_ = true;
    return ok;
}

bool SpoolSet::ReadBack(const std::string& path, Spool& spool, bool take,
                        const PerChunk& perChunk) {
    // What was read and not handed over yet: the start of a line still being read. It grows only
    // for a line longer than itself.
    std::string buffer;
    std::size_t used = 0;
    if (spool.written) {
        platform::File in = platform::File::Open(path, platform::File::Mode::Read);
        if (!in.IsOpen()) return false;
        buffer.resize(kReadChunk);
        while (true) {
            if (used == buffer.size()) buffer.resize(2 * buffer.size());
            const int64_t got = in.Read(buffer.data() + used, buffer.size() - used);
            if (got < 0) return false;
            if (got == 0) break;
            used += static_cast<std::size_t>(got);
            const std::size_t last = std::string_view(buffer.data(), used).rfind('\n');
            if (last == std::string_view::npos) continue;
            const std::size_t lines = last + 1;
            if (!perChunk({buffer.data(), lines})) return false;
            std::memmove(buffer.data(), buffer.data() + lines, used - lines);
            used -= lines;
        }
    }
    // Then what the group still holds in memory; a drain hands it over as it is.
    if (take && used == 0) return spool.pending.empty() || perChunk(spool.pending);
    buffer.resize(used);
    buffer += spool.pending;
    return buffer.empty() || perChunk(buffer);
}

void SpoolSet::RemoveAll() {
    // Nothing is written to a file once it is gone; a later start begins without the failure.
    behind_.Reset();
    for (auto& [group, spool] : spools_) {
        spool.file.Close();
        platform::RemoveFile(spool.path);
    }
    spools_.clear();
    last_ = spools_.end();
}

}  // namespace taxfiles
