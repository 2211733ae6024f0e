// The sales journal's archive: the journal zipped into the per-printer folder under its day's
// name, then deleted.

#include <cerrno>

#include "platform/fs.h"
#include "platform/zip_archive.h"
#include "salesjournal/sales_journal.h"
#include "salesjournal/sales_journal_parts.h"

namespace jobs {

using namespace journal;

std::string SalesJournal::ArchiveName() {
    return JournalArchiveName(std::string_view(header_.data() + kSerialField.offset, 20),
                              FieldText(header_.data(), Field{kDayDateField.offset, 8}),
                              clock_.Now());
}

JournalStatus SalesJournal::ArchiveJournal() {
    if (journalPath_.empty()) return Fail(JournalStatus::NoPaths, "no journal path was set");
    if (printerFolder_.empty()) return Fail(JournalStatus::NoPaths, "no printer folder was set");
    if (savedFileOnly_) return SavedFileOnly();
    // Held by the caller or taken here; either way no other process writes while the journal
    // is packed.
    platform::FileLock ownLock;
    if (openDepth_ == 0) {
        ownLock = platform::FileLock::Acquire(LockFilePath());
        if (!ownLock.Held()) {
            return Fail(JournalStatus::Unavailable,
                        "cannot lock the journal: " + ErrorText(ownLock.Error()));
        }
        if (!Recover()) return Fail(JournalStatus::ArchiveFailed, lastError_);
        // Never through a link: what a link at the name points to is not the journal.
        platform::File journal =
            platform::File::Open(journalPath_, platform::File::Mode::ReadNoLink);
        if (!journal) {
            if (journal.Error() == ENOENT) return JournalStatus::Ok;
            return Fail(JournalStatus::Unavailable,
                        "cannot open the journal: " + ErrorText(journal.Error()));
        }
        header_.fill('\0');
        if (journal.Size() >= static_cast<int64_t>(kHeaderSize)) {
            journal.ReadAt(0, header_.data(), header_.size());
        }
    }
    return ArchiveLocked();
}

JournalStatus SalesJournal::ArchiveLocked(bool damaged) {
    if (printerFolder_.empty()) return Fail(JournalStatus::NoPaths, "no printer folder was set");
    std::string name = ArchiveName();
    if (name.empty() && damaged) name = JournalArchiveName({}, {}, clock_.Now());
    if (name.empty()) {
        return Fail(JournalStatus::ArchiveFailed,
                    "the journal's serial or day date cannot make an archive name");
    }
    std::string zipPath = platform::JoinPath(printerFolder_, name);
    // A second archive of one name (an undated one of the same day, or the journal of a day
    // whose first journal was found damaged) gets a suffix instead of replacing the first.
    const std::string extension = name.substr(name.size() - 4);
    for (int n = 2; platform::PathExists(zipPath) && n < 1000; ++n) {
        zipPath = platform::JoinPath(
            printerFolder_, name.substr(0, name.size() - 4) + "_" + std::to_string(n) + extension);
    }
    if (!noZip_ &&
        !platform::ZipSingleFile(journalPath_, platform::FileName(journalPath_), zipPath)) {
        return Fail(JournalStatus::ArchiveFailed, "cannot write the archive " + zipPath);
    }
    // The journal goes only once its archive is complete on disk, and its change record (spent
    // by now) before it, so that no record is ever applied to a later journal.
    file_.Close();
    RetireChangeRecord(true);
    if (!platform::RemoveFile(journalPath_)) {
        return Fail(JournalStatus::ArchiveFailed,
                    "cannot delete the archived journal " + journalPath_);
    }
    const std::string folder = platform::ParentFolder(journalPath_);
    platform::SyncToDisk(folder.empty() ? "." : folder, true);
    sealedStamp_ = {};
    if (openDepth_ > 0) {
        // The holder's later operations start a new journal.
        file_ = platform::File();
        openDepth_ = 1;
        Close();
    }
    lastError_.clear();
    return JournalStatus::Ok;
}

}  // namespace jobs
