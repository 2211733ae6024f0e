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

// The process number in one of our temporary names for the target, or -1 when the name is not
// one of them.
long ProcessOfTemporaryName(std::string_view target, std::string_view name) {
    const std::string base = FileName(target);
    if (base.empty() || name.size() <= base.size() + kTemporaryMark.size()) return -1;
    if (name.substr(0, base.size()) != base) return -1;
    name.remove_prefix(base.size());
    if (name.substr(0, kTemporaryMark.size()) != kTemporaryMark) return -1;
    name.remove_prefix(kTemporaryMark.size());
    const size_t dash = name.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) return -1;
    long process = 0;
    for (char c : name.substr(0, dash)) {
        if (c < '0' || c > '9') return -1;
        process = process * 10 + (c - '0');
    }
    const std::string_view letters = name.substr(dash + 1);
    if (letters.size() != kUniqueLetters ||
        !std::all_of(letters.begin(), letters.end(), IsLetterOrDigit))
        return -1;
    return process;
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
