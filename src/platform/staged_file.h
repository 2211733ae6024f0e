#pragma once
// A file written beside its target under a temporary name, flushed and renamed onto the target
// only when it is complete: a write that fails half way leaves the previous file as it was, never a
// half file under the final name.
//
// The temporary file gets a fresh name of its own ("<target>.part~<process>-<six letters>"), is
// created exclusively and never through a symbolic link, so a link planted beside the target
// cannot redirect the write. Every failure removes it; what a killed process left under that
// pattern for the same target is removed by the next write there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

class StagedFile {
public:
    // A new file gets the given rights less the umask (by default those a C library "w" gives).
    explicit StagedFile(std::string target, unsigned permissions = 0666);
    // A file that was neither committed nor abandoned is abandoned.
    ~StagedFile();
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Opens a temporary file empty; false when it cannot be made.
    bool Begin();
    // Opens a temporary file holding the first `bytes` bytes of the target, to go on from there;
    // false when it cannot be made or the target does not hold that many bytes.
    bool BeginFromTarget(uint64_t bytes);
    // Gives the temporary file these access rights (exactly, whatever the umask).
    bool SetPermissions(unsigned permissions);
    // Appends every byte, or false (the file is then no longer committable).
    bool Write(std::string_view data);
    // Writes over bytes already written; the same failures as Write.
    bool WriteAt(uint64_t position, std::string_view data);
    // Asks the disk to start taking that part of the file (see File::StartWriteBack).
    void StartWriteBack(uint64_t position, uint64_t length);
    // Flushes the temporary file to disk and renames it onto the target; false (the temporary
    // file removed, the target untouched) when any step fails or a write failed before.
    bool Commit();
    // Removes the temporary file; the target stays as it was.
    void Abandon();

    bool IsOpen() const { return open_; }
    const std::string& Target() const { return target_; }
    // The temporary file's name while one is open, else "".
    const std::string& TemporaryPath() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
    unsigned permissions_;
    File file_;
    bool failed_ = false;
    bool open_ = false;
};

// Creates a new, empty file of a fresh temporary name beside the target (never following a link,
// never reusing a name that exists), after removing the leftovers of killed processes for that
// target; its name goes to `temporaryPath`. A closed File when it cannot be made.
File CreateTemporaryBeside(const std::string& target, std::string& temporaryPath,
                           unsigned permissions = 0666);
// Whether a name in the target's folder is one of our temporary names for that target.
bool IsTemporaryNameOf(std::string_view target, std::string_view name);
// The paths of every temporary file of ours beside the target, whoever left it.
std::vector<std::string> TemporaryFilesOf(const std::string& target);
// Removes the temporary files that processes no longer running left for the target; files of
// living processes (a write going on now) and every other name stay.
void RemoveLeftoverTemporaries(const std::string& target);

// A folder of a fresh temporary name in the parent folder ("run.part~<process>-<letters>"), for
// the scratch files of one run; "" when it cannot be made. Removed with what it holds by
// RemoveTemporaryFolder, or after a kill by the next SettleLeftoversIn in the parent folder.
std::string CreateTemporaryFolder(const std::string& parent);
// Removes the files of the folder, then the folder.
void RemoveTemporaryFolder(const std::string& folder);

// The scratch files of one run in a temporary folder of their own, removed with them when the
// object goes: two runs in one work folder never read each other's scratch files.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& parent) : path_(CreateTemporaryFolder(parent)) {}
    ~TemporaryFolder() { RemoveTemporaryFolder(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // "" when it could not be made.
    const std::string& Path() const { return path_; }
    bool Made() const { return !path_.empty(); }

private:
    std::string path_;
};

// Removes what processes no longer running left in the folder: first every file set they had
// recorded is finished (see PublishFileSet), then every temporary file of theirs, whatever its
// target, is removed (one of our temporary names, or a name made from one: the files a set was
// written under). Files of living processes and every other name stay.
void SettleLeftoversIn(const std::string& folder);

// One finished temporary file and the name it goes to, in the same folder.
struct StagedName {
    std::string temporary;
    std::string target;
};
// Puts a set of finished temporary files onto their names so that the set appears whole or not at
// all, also across a kill: every target is checked first (a folder there refuses the set before
// anything is renamed), every temporary file is flushed, the set is recorded durably beside the
// first target ("<target>.set~<process>-<letters>"), then each file is renamed, the folders are
// flushed and the record removed. A run killed after the record was made has its set finished by
// the next SettleLeftoversIn there. 0; EINPROGRESS when a rename failed after the set was
// recorded (the record and the files left stay for SettleLeftoversIn to finish); otherwise the
// errno of a step before the first rename, and nothing has changed.
int PublishFileSet(const std::vector<StagedName>& files);

// Tests make every temporary file fail while one of these lives: none can be created, or every
// write to one fails as on a full disk.
class TemporaryFileFault {
public:
    enum class Kind { kCannotCreate, kDiskFull };
    explicit TemporaryFileFault(Kind kind);
    ~TemporaryFileFault();
    TemporaryFileFault(const TemporaryFileFault&) = delete;
    TemporaryFileFault& operator=(const TemporaryFileFault&) = delete;
};

}  // namespace platform
