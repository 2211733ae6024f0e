#pragma once
// The sales journal: the library's own record of the fiscal day, "temp_ctp.dat" in the
// per-printer work folder (layout in sales_journal_layout.h), sealed by "temp_jornal_info.dat".
//
// Every operation takes the journal's lock file, so that two processes on one data folder take
// turns, and stores its change as one atomic step: the bytes to write (and the bytes they replace)
// go first into a record at the start of the lock file, flushed; then the journal is written and
// flushed, the seal rewritten in place and flushed, and the record marked spent. A process killed
// at any point leaves a record that the next opening applies again (a spent record applied again
// changes nothing), and a seal of the journal before or after the change; a write that fails (a
// full disk) is undone and its record cleared. Every file is rewritten in place, so a change costs
// three flushes of data and no folder flush. So the journal always holds every operation that
// returned, whole, and a seal that matches it: a crash is not tampering. The record carries a tag
// keyed with the integrity mask over the journal's path and the whole change, so that whoever can
// write the lock file cannot pass a change of theirs off as one left by a crash: a whole record
// whose tag does not verify (and any record of a format without a tag, such as the change file an
// older version left beside the journal) is dropped unapplied, and the journal is not taken as
// sealed. A record not written whole is dropped unapplied; the journal is judged by its seal.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/durable_files.h"
#include "platform/file.h"
#include "salesjournal/journal_log_reader.h"
#include "salesjournal/journal_seal.h"
#include "salesjournal/sales_journal_layout.h"

namespace jobs {

// The generation log "temp_ctp.log" and the line a corrupt journal leaves there.
inline constexpr std::string_view kGenerationLogFileName = "temp_ctp.log";
inline constexpr std::string_view kCorruptJournalLogLine =
    "Arquivo COTEPE n\xE3o gerado. Arquivo de dados corrompido";
// Moves the entry at path to a free name in its folder without opening or following it:
// firstName while that is free (none when empty), else stem, the moment's stamp and ending
// ("temp_ctp_20260115_100000.ERR", then "_2" and on within one second). The name it took, or ""
// when it could not be moved.
std::string MoveEntryAside(const std::string& path, std::string_view firstName,
                           std::string_view stem, std::string_view ending,
                           const platform::LocalTime& now);
// Appends the text to "temp_ctp.log" in the folder. A link, FIFO or device at that name is moved
// aside first (never opened or followed: the line must neither vanish into it nor hang on it), and
// the log's new content begins by saying where; a log that cannot be opened is skipped. Returns
// what a day log should say of it: the entry set aside, or a line that could not be written
// because it could not be; empty when the name held a file or nothing.
std::string AppendGenerationLog(std::string_view folder, std::string_view text,
                                platform::Clock& clock = platform::GetClock());

enum class JournalStatus {
    Ok,
    NoPaths,        // no journal path was given
    Unavailable,    // the journal can be neither opened nor created (or its lock not taken)
    BadFile,        // the journal's header points outside its regions
    WriteFailed,    // the change was not stored; the journal holds what it held before
    ArchiveFailed,  // the archive was not written; the journal stays
    WrongDocument,  // the slots hold no document of the kind the record is for: not written
    DocumentLost,   // an earlier record of this document was not stored; nothing more is
                    // written for it
};

// The owner fields of the header that the day opening writes; each is copied into its field,
// at most the field's width.
struct JournalOwnerData {
    std::string serial;
    std::string ecfType;
    std::string brand;
    std::string model;
    std::string softwareVersion;
    std::string ecfNumber;
    std::string cnpj;
    std::string ie;
    std::string userName;
    std::string userAddress;
    std::string registrationDate;  // YYYYMMDD, "00000000" when unknown
    std::string zeroCounter = "000000";
    std::string cro;
    std::string userNumber;  // two digits
};

// The ten counters of the reduction's counter record, with grand total, date and time.
struct JournalDayCounters {
    std::string crz, cro, coo, gnf, ccf, cvc, cbp, grg, cmv, cfd;
    std::string grandTotal;
    std::string date;  // YYYYMMDD
    std::string time;  // HHMMSS
};

using JournalPafTexts = std::array<std::string, 8>;

// Byte ranges written into the journal as one atomic step.
class JournalChange {
public:
    struct Write {
        uint64_t offset;
        std::string bytes;
    };
    void Put(uint64_t offset, std::string bytes) { writes_.push_back({offset, std::move(bytes)}); }
    void PutU32(uint64_t offset, uint32_t value);
    const std::vector<Write>& Writes() const { return writes_; }
    bool Empty() const { return writes_.empty(); }

private:
    std::vector<Write> writes_;
};

// The moments of a change at which a process may stop; tests stop a writer at each in turn.
enum class JournalWritePoint {
    NewJournalSealed,      // a new journal's seal is written, the journal not yet
    ChangeFileWritten,     // the change file is on disk, the journal untouched
    JournalPartlyWritten,  // after each write into the journal
    JournalWritten,        // every write done, not yet flushed
    JournalFlushed,        // the journal flushed, the seal not yet replaced
    Sealed,                // the seal replaced, the change file still there
    ChangeFileRemoved,     // the change is complete
};

// The digest of the file's first oldSize bytes (zeros past them) with the writes laid over
// them, up to newSize bytes.
bool DigestWithWrites(platform::File& file, const std::vector<JournalChange::Write>& writes,
                      uint64_t oldSize, uint64_t newSize, Sha1Digest* out);

class SalesJournal {
public:
    explicit SalesJournal(platform::Clock& clock = platform::GetClock());
    ~SalesJournal();
    SalesJournal(const SalesJournal&) = delete;
    SalesJournal& operator=(const SalesJournal&) = delete;

    // --- set-up and header operations
    // The three folders (a separator is appended) and the journal's path (a bare name is taken
    // inside the work folder); then LoadPositions.
    JournalStatus SetPaths(std::string_view baseFolder, std::string_view printerFolder,
                           std::string_view workFolder, std::string_view journalPath);
    // Points the journal at a saved journal (the data-file job) and reads its header; the serial
    // (20 characters at header offset 8, up to its first zero byte) comes back. The caller's file
    // is only read, never locked, changed or sealed: until SetPaths points the journal back at a
    // live one, every operation that would open it fails (Unavailable).
    JournalStatus SetJournalFile(std::string_view journalPath, std::string* serial);
    JournalStatus SetOwnerData(const JournalOwnerData& owner);
    JournalStatus SetDayDate(std::string_view date);
    JournalStatus SetReductionHeaderData(std::string_view grandTotal, std::string_view cro,
                                         std::string_view grossSale, std::string_view crz);
    // Kept in memory (for the counter record of the tax files) and written into the header.
    JournalStatus SetDayCounters(const JournalDayCounters& counters);
    JournalStatus SetDayOpeningCrz(uint32_t crz);
    // Kept in memory and written into the PAF-ECF block.
    JournalStatus SetPafData(const JournalPafTexts& texts);
    JournalStatus LoadDayCountersFromHeader();
    // Opens (creating a journal where none exists), reads the write positions, closes.
    JournalStatus LoadPositions();

    // --- opening and closing. Every operation opens and closes on its own; a caller that runs
    // several in a row may hold the journal (and its lock) open around them. Nested calls count.
    JournalStatus Open();
    void Close();

    // --- what the record writers build on
    // Runs `build` on the journal as it stands and stores the change it makes as one atomic step.
    // `build` returns false to change nothing.
    JournalStatus Update(const std::function<bool(JournalView&, JournalChange&)>& build);
    // Appends one tagged record at the log end and moves the log end past it.
    JournalStatus AppendLogRecord(char tag, std::string_view record);
    // Moves the document in the slots into the log (document, its items, its payments), clears
    // the slots and resets the write positions, all in one step.
    JournalStatus CommitDocument();
    // Adds that move to a change under way (so that opening the next document is one step with
    // it); false (the change untouched) when the slot holds no document.
    bool BuildCommit(JournalView& view, JournalChange& change);

    // --- reading
    // Walks the log from its start to the end of the file; `visit` returns false to stop. The
    // walk's last step comes back in *last (End, Torn or ReadFailed).
    JournalStatus WalkLog(const std::function<bool(const JournalLogEntry&)>& visit,
                          LogStep* last = nullptr);
    // The entries of the 'E' (non-fiscal totals) or 'U' (payment totals) region, up to the first
    // entry with another tag.
    JournalStatus ReadTotals(char tag, std::vector<std::string>* records);

    // --- seal and archive
    // True while the seal followed every change (false from the moment it was found broken).
    bool SealValid() const { return sealValid_; }
    // The check of a generation: the journal's digest now against the seal file.
    bool VerifySeal();
    // Zips the journal into the per-printer folder and deletes it once the archive is complete.
    JournalStatus ArchiveJournal();
    // The archive's file name that ArchiveJournal would use now (without the suffix a second
    // same-day error archive gets).
    std::string ArchiveName();
    void SetNoZip(bool noZip) { noZip_ = noZip; }
    void SetIntegrityMask(const JournalIntegrityMask& mask) { mask_ = mask; }
    // Told what the journal did on its own that its owner should log (a change record dropped).
    void SetNoticeHook(std::function<void(const std::string&)> hook) {
        noticeHook_ = std::move(hook);
    }
    // Called at each write point of a change (for the crash tests; empty otherwise).
    void SetWritePointHook(std::function<void(JournalWritePoint)> hook) {
        writePointHook_ = std::move(hook);
    }

    // --- state
    // The header as the last operation found or left it (zero before the first one).
    const std::array<char, journal::kHeaderSize>& Header() const { return header_; }
    uint32_t LogEnd() const { return logEnd_; }
    uint32_t ItemWritePosition() const { return itemPosition_; }
    uint32_t PaymentWritePosition() const { return paymentPosition_; }
    const JournalDayCounters& DayCounters() const { return counters_; }
    const JournalPafTexts& PafTexts() const { return paf_; }
    const std::string& JournalPath() const { return journalPath_; }
    const std::string& BaseFolder() const { return baseFolder_; }
    const std::string& PrinterFolder() const { return printerFolder_; }
    const std::string& WorkFolder() const { return workFolder_; }
    // Why the last operation failed, in words (empty after success); never holds the mask.
    const std::string& LastError() const { return lastError_; }
    // Puts a reason back (or a record writer's own) after later operations cleared it.
    void SetLastError(std::string text) { lastError_ = std::move(text); }
    // Tells the day log (through the notice hook) what the journal did on its own; it is also
    // the last error's text.
    void Notice(const std::string& text) {
        lastError_ = text;
        if (noticeHook_) noticeHook_(text);
    }
    // Appends to "temp_ctp.log" in the folder (AppendGenerationLog); what it set aside is told to
    // the day log.
    void AppendToGenerationLog(std::string_view folder, std::string_view text);

private:
    void Reach(JournalWritePoint point) {
        if (writePointHook_) writePointHook_(point);
    }
    JournalStatus DoOpen();
    // A journal whose file ends before what its header says it holds (cut short by something
    // else than this library): it is no base to append to.
    bool CutShort(std::string* why);
    // Archives a journal found damaged at opening and starts a new one in its place.
    JournalStatus ReplaceDamaged(const std::string& why);
    // The archive itself, with the lock held and the header read. A damaged journal whose header
    // makes no archive name goes under the name of an undated one.
    JournalStatus ArchiveLocked(bool damaged = false);
    JournalStatus Fail(JournalStatus status, std::string text);
    void RemoveLeftovers();
    JournalStatus OpenOrCreate();
    JournalStatus Create();
    // Moves the entry at the journal's name aside (see the .cpp); its new name, or "" when it
    // could not be moved.
    std::string MoveJournalAside(std::string_view firstName, std::string_view ending);
    // Sets aside what is not a file at the journal's name, with a line in both logs.
    JournalStatus SetNonFileAside();
    bool ReadHeader();
    bool ReadHeaderOf(platform::File& file);
    JournalStatus SavedFileOnly();
    bool PositionsValid(std::string* why) const;
    void TakePositions();
    void CheckSealIfChanged();
    // Finishes a change a stopped process left; false when it cannot be finished now.
    bool Recover();
    JournalStatus Store(const JournalChange& change);
    bool Rollback(const std::vector<JournalChange::Write>& writes,
                  const std::vector<std::string>& before, uint64_t oldSize);
    bool DigestWithChange(const JournalChange& change, uint64_t oldSize, uint64_t newSize,
                          Sha1Digest* out);
    bool WriteSealFor(const Sha1Digest& digest);
    bool ResealInPlace(const Sha1Digest& digest);
    // The record of the change under way, at the start of the lock file: its length, then the
    // change; a length of 0 when no change is under way. 0 or the error.
    int WriteChangeRecord(const std::string& encoded);
    // False when no record is there; true with the record (empty when it is not whole).
    bool ReadChangeRecord(std::string* data);
    bool RetireChangeRecord(bool durably);
    JournalStatus UpdateHeader(const std::function<void(char* header)>& edit);
    // Where an older version of the library kept the change under way.
    std::string ChangeFilePath() const { return journalPath_ + ".redo"; }
    std::string LockFilePath() const { return journalPath_ + ".lck"; }
    std::string SealPath() const;

    platform::Clock& clock_;
    std::string baseFolder_;
    std::string printerFolder_;
    std::string workFolder_;
    std::string journalPath_;

    platform::FileLock lock_;
    platform::File file_;
    int openDepth_ = 0;
    std::array<char, journal::kHeaderSize> header_{};

    uint32_t logEnd_ = journal::kLogOffset;
    uint32_t itemPosition_ = journal::kItemOffset;
    uint32_t paymentPosition_ = journal::kPaymentOffset;

    JournalDayCounters counters_;
    JournalPafTexts paf_;

    JournalIntegrityMask mask_ = DefaultJournalIntegrityMask();
    bool sealValid_ = false;
    platform::FileStamp sealedStamp_;  // the journal as it was at the last seal or check
    Sha1Digest digest_{};              // its digest then
    uint32_t sealCount_ = 0;
    bool noZip_ = false;
    bool lockFileDurable_ = false;  // the lock file's name is known to be on disk
    bool savedFileOnly_ = false;    // pointed at a saved journal, which is only read
    std::string lastError_;
    std::function<void(JournalWritePoint)> writePointHook_;
    std::function<void(const std::string&)> noticeHook_;
};

}  // namespace jobs
