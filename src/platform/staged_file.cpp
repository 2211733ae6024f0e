// Temporary files beside their targets, and the file put in its target's place when complete;
// what differs between systems is in staged_file_system.h.

#include "platform/staged_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

#include "platform/fs.h"
#include "platform/staged_file_system.h"

namespace platform {

namespace {

constexpr std::string_view kTemporaryMark = ".part~";
constexpr size_t kUniqueLetters = 6;
constexpr int kNameAttempts = 100;
constexpr size_t kCopyChunk = 64 * 1024;

// Six letters or digits no other writer can guess: from the system's random source, else from
// the clock and a counter of this process.
std::string UniqueLetters() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kUniqueLetters];
    if (!staged::FillRandom(bytes, sizeof bytes)) {
        static std::atomic<uint64_t> counter{0};
        uint64_t mix =
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            mix ^= mix >> 29;
            mix *= 0xBF58476D1CE4E5B9ull;
            b = static_cast<unsigned char>(mix >> 56);
        }
    }
    std::string letters;
    for (unsigned char b : bytes) letters += kAlphabet[b % (sizeof kAlphabet - 1)];
    return letters;
}

// 0: none; otherwise 1 + TemporaryFileFault::Kind.
std::atomic<int> g_fault{0};

bool IsLetterOrDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "<process>-<six letters>" at the start of the text: the process number, and the length taken;
// -1 when the text does not start so.
long ProcessAndLetters(std::string_view text, size_t& length) {
    const size_t dash = text.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return -1;
    long process = 0;
    for (char c : text.substr(0, dash)) {
        if (c < '0' || c > '9') return -1;
        process = process * 10 + (c - '0');
    }
    const std::string_view letters = text.substr(dash + 1, kUniqueLetters);
    if (letters.size() != kUniqueLetters ||
        !std::all_of(letters.begin(), letters.end(), IsLetterOrDigit))
        return -1;
    length = dash + 1 + kUniqueLetters;
    return process;
}

// The process number in one of our temporary names for the target, or -1 when the name is not
// one of them.
long ProcessOfTemporaryName(std::string_view target, std::string_view name,
                            std::string_view mark = kTemporaryMark) {
    const std::string base = FileName(target);
    if (base.empty() || name.size() <= base.size() + mark.size()) return -1;
    if (name.substr(0, base.size()) != base) return -1;
    name.remove_prefix(base.size());
    if (name.substr(0, mark.size()) != mark) return -1;
    name.remove_prefix(mark.size());
    size_t length = 0;
    const long process = ProcessAndLetters(name, length);
    return length == name.size() ? process : -1;
}

// The process of a name that carries our mark, whatever its target: one of our temporary names,
// or a name made from one (the last mark counts; what follows it must not go on with a letter
// or digit, as "<base>.part~12-abcdef_CTP.txt" does not). -1 for any other name.
long ProcessOfMarkedName(std::string_view name, std::string_view mark) {
    const size_t at = name.rfind(mark);
    if (at == std::string_view::npos || at == 0) return -1;
    const std::string_view rest = name.substr(at + mark.size());
    size_t length = 0;
    const long process = ProcessAndLetters(rest, length);
    if (process < 0) return -1;
    if (length < rest.size() && IsLetterOrDigit(rest[length])) return -1;
    return process;
}

constexpr std::string_view kSetRecordMark = ".set~";
constexpr std::string_view kSetRecordHead = "TAVRO FILE SET 1";
constexpr std::string_view kSetRecordEnd = "END";
constexpr int64_t kSetRecordLimit = 4 << 20;

std::string Absolute(const std::string& path) {
    return IsAbsolutePath(path) ? path : JoinPath(CurrentDirectory(), path);
}

// A record of our own that reads whole: the head line, the count, that many
// "<temporary>\t<target>" lines, the end line. A record cut short (a kill while it was written,
// before any rename) reads as none.
bool ParseSetRecord(const std::string& text, std::vector<StagedName>& files) {
    files.clear();
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) return false;
        lines.push_back(rest.substr(0, end));
        rest.remove_prefix(end + 1);
    }
    if (lines.size() < 3 || lines.front() != kSetRecordHead || lines.back() != kSetRecordEnd)
        return false;
    size_t count = 0;
    for (char c : lines[1]) {
        if (c < '0' || c > '9' || count > 100000) return false;
        count = count * 10 + static_cast<size_t>(c - '0');
    }
    if (lines[1].empty() || count != lines.size() - 3) return false;
    for (size_t i = 2; i + 1 < lines.size(); ++i) {
        const size_t tab = lines[i].find('\t');
        if (tab == std::string_view::npos) return false;
        StagedName file{std::string(lines[i].substr(0, tab)),
                        std::string(lines[i].substr(tab + 1))};
        // Only a temporary file of ours goes onto a name beside it: a record can move nothing else.
        if (file.target.empty() || file.temporary.empty() ||
            ParentFolder(file.temporary) != ParentFolder(file.target) ||
            ProcessOfMarkedName(FileName(file.temporary), kTemporaryMark) < 0)
            return false;
        files.push_back(std::move(file));
    }
    return true;
}

// Renames every recorded file still under its temporary name; true when none is left.
bool FinishSet(const std::vector<StagedName>& files) {
    bool finished = true;
    std::vector<std::string> folders;
    for (const StagedName& file : files) {
        if (File::Open(file.temporary, File::Mode::ReadNoLink).IsOpen() &&
            !staged::PutInPlace(file.temporary, file.target))
            finished = false;
        const std::string folder = ParentFolder(file.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) SyncToDisk(folder.empty() ? "." : folder, true);
    return finished;
}

bool GoneOrThisProcess(long process) {
    return process > 0 && (process == staged::CurrentProcess() || staged::ProcessIsGone(process));
}

}  // namespace

bool IsTemporaryNameOf(std::string_view target, std::string_view name) {
    return ProcessOfTemporaryName(target, name) >= 0;
}

std::vector<std::string> TemporaryFilesOf(const std::string& target) {
    const std::string folder = ParentFolder(target);
    std::vector<std::string> paths;
    for (const std::string& name : FolderEntries(folder)) {
        if (IsTemporaryNameOf(target, name)) paths.push_back(JoinPath(folder, name));
    }
    return paths;
}

void RemoveLeftoverTemporaries(const std::string& target) {
    const std::string folder = ParentFolder(target);
    for (const std::string& name : FolderEntries(folder)) {
        const long process = ProcessOfTemporaryName(target, name);
        if (process <= 0 || !staged::ProcessIsGone(process)) continue;
        const std::string path = JoinPath(folder, name);
        // A folder of that name is none of ours; a file or a link is removed (a link itself,
        // never what it points to).
        if (!staged::IsFolder(path)) RemoveFile(path);
    }
}

std::string CreateTemporaryFolder(const std::string& parent) {
    const std::string stem = JoinPath(parent.empty() ? "." : parent, "run") +
                             std::string(kTemporaryMark) +
                             std::to_string(staged::CurrentProcess()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = stem + UniqueLetters();
        const int e = MakeDirectory(candidate);
        if (e == 0) return candidate;
        if (e != EEXIST) return {};
    }
    return {};
}

void RemoveTemporaryFolder(const std::string& folder) {
    if (folder.empty()) return;
    // Only files are inside (a link among them is removed itself, never what it points to).
    for (const std::string& name : FolderEntries(folder)) RemoveFile(JoinPath(folder, name));
    RemoveFolder(folder);
}

void SettleLeftoversIn(const std::string& folder) {
    const std::vector<std::string> names = FolderEntries(folder);
    std::vector<std::string> unfinished;
    // The recorded sets first: their files are still under temporary names.
    for (const std::string& name : names) {
        const size_t mark = name.rfind(kSetRecordMark);
        if (mark == std::string::npos || mark == 0) continue;
        if (!GoneOrThisProcess(ProcessOfTemporaryName(name.substr(0, mark), name, kSetRecordMark)))
            continue;
        const std::string path = JoinPath(folder, name);
        File record = File::Open(path, File::Mode::ReadNoLink);
        const int64_t size = record ? record.Size() : -1;
        if (size < 0 || size > kSetRecordLimit) {
            if (record.Error() == ELOOP) RemoveFile(path);
            continue;
        }
        std::string text(static_cast<size_t>(size), '\0');
        if (!record.ReadExactly(text.data(), text.size())) continue;
        record.Close();
        std::vector<StagedName> files;
        if (!ParseSetRecord(text, files) || FinishSet(files)) {
            RemoveFile(path);
            continue;
        }
        // A set that could not be finished yet keeps its files for the next try.
        for (const StagedName& file : files) unfinished.push_back(FileName(file.temporary));
    }
    for (const std::string& name : FolderEntries(folder)) {
        const long process = ProcessOfMarkedName(name, kTemporaryMark);
        if (process <= 0 || !staged::ProcessIsGone(process)) continue;
        if (std::find(unfinished.begin(), unfinished.end(), name) != unfinished.end()) continue;
        const std::string path = JoinPath(folder, name);
        if (!staged::IsFolder(path)) {
            RemoveFile(path);
        } else if (ProcessOfTemporaryName(JoinPath(folder, "run"), name) > 0 && IsDirectory(path)) {
            RemoveTemporaryFolder(path);
        }
    }
}

int PublishFileSet(const std::vector<StagedName>& given) {
    if (given.empty()) return 0;
    std::vector<StagedName> files;
    for (const StagedName& file : given) {
        StagedName absolute{Absolute(file.temporary), Absolute(file.target)};
        if (absolute.temporary.find_first_of("\t\n") != std::string::npos ||
            absolute.target.find_first_of("\t\n") != std::string::npos ||
            ParentFolder(absolute.temporary) != ParentFolder(absolute.target))
            return EINVAL;
        // Every name is checked before anything moves: a folder at a target refuses the set.
        if (IsDirectory(absolute.target)) return EISDIR;
        File written = File::Open(absolute.temporary, File::Mode::ReadNoLink);
        if (!written) return written.Error() != 0 ? written.Error() : EIO;
        if (!written.Sync()) return written.Error() != 0 ? written.Error() : EIO;
        files.push_back(std::move(absolute));
    }
    std::string text(kSetRecordHead);
    text += '\n';
    text += std::to_string(files.size());
    text += '\n';
    for (const StagedName& file : files) text += file.temporary + '\t' + file.target + '\n';
    text += kSetRecordEnd;
    text += '\n';

    std::string recordPath;
    const std::string stem = files.front().target + std::string(kSetRecordMark) +
                             std::to_string(staged::CurrentProcess()) + "-";
    File record;
    for (int attempt = 0; attempt < kNameAttempts && !record; ++attempt) {
        recordPath = stem + UniqueLetters();
        record = File::Open(recordPath, File::Mode::CreateExclusive);
        if (!record && record.Error() != EEXIST) return record.Error();
    }
    if (!record) return EEXIST;
    const std::string recordFolder = ParentFolder(recordPath);
    if (!record.Write(text) || !record.Sync() || !record.Close() ||
        !SyncToDisk(recordFolder.empty() ? "." : recordFolder, true)) {
        const int error = record.Error() != 0 ? record.Error() : EIO;
        record.Close();
        RemoveFile(recordPath);
        return error;
    }
    // From here the set is finished, now or by the next settling there.
    if (!FinishSet(files)) return EINPROGRESS;
    RemoveFile(recordPath);
    return 0;
}

File CreateTemporaryBeside(const std::string& target, std::string& temporaryPath,
                           unsigned permissions) {
    temporaryPath.clear();
    if (target.empty() || FileName(target).empty()) return File();
    const int fault = g_fault.load();
    if (fault == 1 + static_cast<int>(TemporaryFileFault::Kind::kCannotCreate)) return File();
    RemoveLeftoverTemporaries(target);
    const std::string stem =
        target + std::string(kTemporaryMark) + std::to_string(staged::CurrentProcess()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = stem + UniqueLetters();
        File file = File::Open(candidate, File::Mode::CreateExclusive, permissions);
        if (file) {
            temporaryPath = std::move(candidate);
            if (fault == 1 + static_cast<int>(TemporaryFileFault::Kind::kDiskFull)) {
                return staged::DiskFullStandIn(temporaryPath);
            }
            return file;
        }
        if (file.Error() != EEXIST) return file;
    }
    return File();
}

// ---- StagedFile

StagedFile::StagedFile(std::string target, unsigned permissions)
    : target_(std::move(target)), permissions_(permissions) {}

StagedFile::~StagedFile() { Abandon(); }

bool StagedFile::Begin() {
    Abandon();
    file_ = CreateTemporaryBeside(target_, temporary_, permissions_);
    open_ = file_.IsOpen();
    failed_ = !open_;
    return open_;
}

bool StagedFile::BeginFromTarget(uint64_t bytes) {
    File source = File::Open(target_, File::Mode::Read);
    if (!source || source.Size() < 0 || static_cast<uint64_t>(source.Size()) < bytes) return false;
    if (!Begin()) return false;
    std::vector<char> chunk(kCopyChunk);
    uint64_t left = bytes;
    while (left > 0) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!source.ReadExactly(chunk.data(), n) || !Write(std::string_view(chunk.data(), n))) {
            Abandon();
            return false;
        }
        left -= n;
    }
    return true;
}

bool StagedFile::SetPermissions(unsigned permissions) {
    if (!open_ || failed_) return false;
    if (!file_.SetPermissions(permissions)) failed_ = true;
    return !failed_;
}

bool StagedFile::Write(std::string_view data) {
    if (!open_ || failed_) return false;
    if (!file_.Write(data)) failed_ = true;
    return !failed_;
}

bool StagedFile::WriteAt(uint64_t position, std::string_view data) {
    if (!open_ || failed_) return false;
    if (!file_.WriteAt(position, data)) failed_ = true;
    return !failed_;
}

void StagedFile::StartWriteBack(uint64_t position, uint64_t length) {
    if (open_) file_.StartWriteBack(position, length);
}

bool StagedFile::Commit() {
    if (!open_) return false;
    const bool written = !failed_ && file_.Sync() && file_.Close();
    open_ = false;
    if (!written || !staged::PutInPlace(temporary_, target_)) {
        file_.Close();
        RemoveFile(temporary_);
        temporary_.clear();
        return false;
    }
    temporary_.clear();
    const std::string folder = ParentFolder(target_);
    SyncToDisk(folder.empty() ? "." : folder, true);
    return true;
}

void StagedFile::Abandon() {
    if (!open_) return;
    file_.Close();
    open_ = false;
    RemoveFile(temporary_);
    temporary_.clear();
}

TemporaryFileFault::TemporaryFileFault(Kind kind) { g_fault = 1 + static_cast<int>(kind); }

TemporaryFileFault::~TemporaryFileFault() { g_fault = 0; }

}  // namespace platform
