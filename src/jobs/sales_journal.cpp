// The sales journal file: set-up, header, opening with recovery and seal check, atomic changes,
// the log reader and the archive.

#include "jobs/sales_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "platform/zip_archive.h"

namespace jobs {
namespace {

using namespace journal;

// A change record carries a tag keyed with the integrity mask: only this library, holding the
// mask, makes a record that an opening applies. Records of the earlier format (and the change
// files of older versions) carry no such tag: anyone could have written them, so none is applied.
constexpr std::string_view kChangeMagic = "TVJCHG02";
constexpr std::string_view kUntaggedChangeMagic = "TVJCHG01";
// A change rewrites at most the slots and appends a document; a change file beyond this is not
// one of ours.
constexpr uint64_t kMaxChangeFileSize = 8u * 1024 * 1024;
constexpr uint64_t kMaxJournalSize = 0xFFFFFFFFu;  // the log end is a 32-bit offset
constexpr size_t kDigestPiece = 64 * 1024;
constexpr size_t kLogWindow = 64 * 1024;

std::string ErrorText(int error) { return std::strerror(error != 0 ? error : EIO); }

// Copies at most the field's text width (its size less the terminator where it has one) into
// the zeroed field.
void CopyField(char* header, Field field, std::string_view text, bool terminated) {
    std::memset(header + field.offset, 0, field.size);
    const size_t width = terminated ? field.size - 1 : field.size;
    std::memcpy(header + field.offset, text.data(), std::min(width, text.size()));
}

// A precision format such as "%6.6s": right-aligned to the width, cut to it, then a zero.
void FormatField(char* header, Field field, std::string_view text) {
    const size_t width = field.size - 1;
    const std::string_view cut = text.substr(0, std::min(width, text.size()));
    std::memset(header + field.offset, ' ', width - cut.size());
    std::memcpy(header + field.offset + (width - cut.size()), cut.data(), cut.size());
    header[field.offset + width] = '\0';
}

std::string FieldText(const char* header, Field field) {
    const char* p = header + field.offset;
    return std::string(p, strnlen(p, field.size));
}

void AppendU32(std::string& out, uint32_t v) {
    char b[4];
    WriteU32(b, v);
    out.append(b, 4);
}

void AppendU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

uint64_t ReadU64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

std::string NewJournalContent() {
    std::string content(kNewJournalSize, '\0');
    std::memcpy(content.data() + kMagicField.offset, kMagic.data(), kMagic.size());
    // No additional fiscal memory: the indicator is a blank, never a zero byte.
    content[kAdditionalMemoryField.offset] = ' ';
    std::memcpy(content.data() + kVersionField.offset, kVersionText.data(), kVersionText.size());
    WriteU32(content.data() + kLogEndOffset, kLogOffset);
    WriteU32(content.data() + kItemPositionOffset, kItemOffset);
    WriteU32(content.data() + kPaymentPositionOffset, kPaymentOffset);
    return content;
}

// The change record: magic, old and new size, old and new digest, the writes with the bytes they
// replace; then the keyed tag of the journal's path and all that, so that a record is applied
// only to the journal it was made for; then a digest of everything before it (a record that does
// not end in its own digest was not written whole, and is not used).
struct ChangeRecord {
    uint64_t oldSize = 0;
    uint64_t newSize = 0;
    Sha1Digest oldDigest{};
    Sha1Digest newDigest{};
    std::vector<JournalChange::Write> writes;
};

// What the tag covers: the journal's path (its length first), then the record up to the tag.
Sha1Digest ChangeTag(const JournalIntegrityMask& mask, std::string_view journalPath,
                     std::string_view body) {
    std::string tagged;
    AppendU32(tagged, static_cast<uint32_t>(journalPath.size()));
    tagged += journalPath;
    tagged += body;
    return KeyedTagOf(mask, tagged);
}

std::string EncodeChange(const ChangeRecord& record, const std::vector<std::string>& before,
                         const JournalIntegrityMask& mask, std::string_view journalPath) {
    std::string out(kChangeMagic);
    AppendU64(out, record.oldSize);
    AppendU64(out, record.newSize);
    out.append(reinterpret_cast<const char*>(record.oldDigest.data()), record.oldDigest.size());
    out.append(reinterpret_cast<const char*>(record.newDigest.data()), record.newDigest.size());
    AppendU32(out, static_cast<uint32_t>(record.writes.size()));
    for (size_t i = 0; i < record.writes.size(); ++i) {
        AppendU64(out, record.writes[i].offset);
        AppendU32(out, static_cast<uint32_t>(record.writes[i].bytes.size()));
        out += record.writes[i].bytes;
        out += before[i];
    }
    const Sha1Digest tag = ChangeTag(mask, journalPath, out);
    out.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    const Sha1Digest check = Sha1Of(out);
    out.append(reinterpret_cast<const char*>(check.data()), check.size());
    return out;
}

enum class ChangeTrust {
    Damaged,    // not a whole record of ours: nothing can be read from it
    Untrusted,  // whole, but its tag does not verify (or it has none): not ours to apply
    Ours,       // made by this library with this mask for this journal
};

ChangeTrust DecodeChange(const std::string& data, const JournalIntegrityMask& mask,
                         std::string_view journalPath, ChangeRecord* record) {
    const size_t fixed = kChangeMagic.size() + 8 + 8 + 20 + 20 + 4;
    if (data.size() < fixed + 20) return ChangeTrust::Damaged;
    const std::string_view magic = std::string_view(data).substr(0, kChangeMagic.size());
    const bool tagged = magic == kChangeMagic;
    if (!tagged && magic != kUntaggedChangeMagic) return ChangeTrust::Damaged;
    const std::string_view whole(data.data(), data.size() - 20);
    const Sha1Digest check = Sha1Of(whole);
    if (std::memcmp(check.data(), data.data() + whole.size(), 20) != 0) {
        return ChangeTrust::Damaged;
    }
    if (tagged && whole.size() < fixed + 20) return ChangeTrust::Damaged;
    const std::string_view body = tagged ? whole.substr(0, whole.size() - 20) : whole;
    size_t at = kChangeMagic.size();
    record->oldSize = ReadU64(data.data() + at);
    record->newSize = ReadU64(data.data() + at + 8);
    at += 16;
    std::memcpy(record->oldDigest.data(), data.data() + at, 20);
    std::memcpy(record->newDigest.data(), data.data() + at + 20, 20);
    at += 40;
    const uint32_t count = ReadU32(data.data() + at);
    at += 4;
    if (record->newSize > kMaxJournalSize || record->oldSize > record->newSize) {
        return ChangeTrust::Damaged;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (body.size() - at < 12) return ChangeTrust::Damaged;
        const uint64_t offset = ReadU64(data.data() + at);
        const uint32_t length = ReadU32(data.data() + at + 8);
        at += 12;
        if ((body.size() - at) / 2 < length) return ChangeTrust::Damaged;
        if (offset > record->newSize || record->newSize - offset < length) {
            return ChangeTrust::Damaged;
        }
        record->writes.push_back({offset, data.substr(at, length)});
        at += 2 * static_cast<size_t>(length);
    }
    if (at != body.size()) return ChangeTrust::Damaged;
    if (!tagged) return ChangeTrust::Untrusted;
    const Sha1Digest tag = ChangeTag(mask, journalPath, body);
    return SameTag(tag, reinterpret_cast<const uint8_t*>(data.data() + body.size()))
               ? ChangeTrust::Ours
               : ChangeTrust::Untrusted;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void AppendGenerationLog(std::string_view folder, std::string_view text) {
    platform::File log = platform::File::Open(
        platform::JoinPath(std::string(folder), std::string(kGenerationLogFileName)),
        platform::File::Mode::Append);
    if (log) {
        log.Write(text);
        log.Close();
    }
}

void JournalChange::PutU32(uint64_t offset, uint32_t value) {
    std::string bytes(4, '\0');
    WriteU32(bytes.data(), value);
    Put(offset, std::move(bytes));
}

bool JournalView::Read(uint64_t offset, char* out, size_t n) {
    std::memset(out, 0, n);
    const int64_t size = file_.Size();
    if (size < 0) return false;
    if (offset >= static_cast<uint64_t>(size)) return true;
    const size_t inside = static_cast<size_t>(std::min<uint64_t>(n, size - offset));
    return file_.ReadAt(offset, out, inside);
}

std::string JournalView::Read(uint64_t offset, size_t n) {
    std::string out(n, '\0');
    if (!Read(offset, out.data(), n)) out.clear();
    return out;
}

bool JournalLogReader::Fetch(uint64_t offset, char* out, size_t n) {
    if (offset < windowStart_ || offset + n > windowStart_ + window_.size()) {
        const size_t length = static_cast<size_t>(std::min<uint64_t>(kLogWindow, end_ - offset));
        if (length < n) return false;
        window_.resize(length);
        if (!view_.Read(offset, window_.data(), length)) {
            window_.clear();
            return false;
        }
        windowStart_ = offset;
    }
    std::memcpy(out, window_.data() + (offset - windowStart_), n);
    return true;
}

LogStep JournalLogReader::Next(JournalLogEntry* entry) {
    if (position_ >= end_) return LogStep::End;
    char tag = 0;
    if (!Fetch(position_, &tag, 1)) return LogStep::ReadFailed;
    if (tag == '\0') return LogStep::End;
    entry->tag = tag;
    entry->offset = position_;
    entry->record.clear();
    const uint32_t size = RecordSizeOfTag(tag);
    if (size == 0) {
        ++position_;
        return LogStep::UnknownByte;
    }
    if (end_ - position_ - 1 < size) return LogStep::Torn;
    entry->record.resize(size);
    if (!Fetch(position_ + 1, entry->record.data(), size)) return LogStep::ReadFailed;
    position_ += 1 + size;
    return LogStep::Record;
}

// ---------------------------------------------------------------------------------------------

SalesJournal::SalesJournal(platform::Clock& clock) : clock_(clock) {}

SalesJournal::~SalesJournal() {
    openDepth_ = std::min(openDepth_, 1);
    Close();
}

JournalStatus SalesJournal::Fail(JournalStatus status, std::string text) {
    lastError_ = std::move(text);
    return status;
}

JournalStatus SalesJournal::SavedFileOnly() {
    return Fail(JournalStatus::Unavailable,
                "the journal points at the saved journal " + journalPath_ + ", which is only read");
}

std::string SalesJournal::SealPath() const {
    // The seal lives in the folder of the journal it seals.
    return platform::JoinPath(platform::ParentFolder(journalPath_), kSealFileName);
}

JournalStatus SalesJournal::SetPaths(std::string_view baseFolder, std::string_view printerFolder,
                                     std::string_view workFolder, std::string_view journalPath) {
    // Whoever held the journal open, it is closed before it moves.
    openDepth_ = std::min(openDepth_, 1);
    Close();
    baseFolder_ = platform::WithTrailingSeparator(baseFolder);
    printerFolder_ = platform::WithTrailingSeparator(printerFolder);
    workFolder_ = platform::WithTrailingSeparator(workFolder);
    journalPath_ = journalPath.find_first_of(platform::kPathSeparators) == std::string_view::npos
                       ? platform::JoinPath(workFolder_, journalPath)
                       : std::string(journalPath);
    sealedStamp_ = {};
    lockFileDurable_ = false;
    savedFileOnly_ = false;
    return LoadPositions();
}

JournalStatus SalesJournal::SetJournalFile(std::string_view journalPath, std::string* serial) {
    // Whoever held the journal open, it is closed before it moves.
    openDepth_ = std::min(openDepth_, 1);
    Close();
    journalPath_ = std::string(journalPath);
    sealedStamp_ = {};
    sealValid_ = false;
    lockFileDurable_ = false;
    savedFileOnly_ = true;
    if (serial != nullptr) serial->clear();
    // The caller's file is only read: no lock file beside it, no change applied to it, no seal
    // written for it, whatever it holds; and only its header is read.
    if (journalPath_.empty()) return Fail(JournalStatus::NoPaths, "no journal path was set");
    platform::File saved = platform::File::Open(journalPath_, platform::File::Mode::Read);
    if (!saved) {
        return Fail(JournalStatus::Unavailable, "cannot open the saved journal " + journalPath_ +
                                                    ": " + ErrorText(saved.Error()));
    }
    if (!ReadHeaderOf(saved)) {
        header_.fill('\0');
        return Fail(JournalStatus::BadFile,
                    "the saved journal " + journalPath_ + " is not a journal of this version");
    }
    std::string why;
    if (!PositionsValid(&why)) return Fail(JournalStatus::BadFile, why);
    TakePositions();
    if (serial != nullptr) {
        // The 20 characters of the serial, without the terminator (the field is 21 bytes).
        *serial = std::string(header_.data() + kSerialField.offset,
                              strnlen(header_.data() + kSerialField.offset, 20));
    }
    lastError_.clear();
    return JournalStatus::Ok;
}

JournalStatus SalesJournal::LoadPositions() {
    const JournalStatus status = Open();
    Close();
    return status;
}

JournalStatus SalesJournal::Open() {
    if (openDepth_ > 0) {
        ++openDepth_;
        return JournalStatus::Ok;
    }
    const JournalStatus status = DoOpen();
    if (status == JournalStatus::Ok) {
        openDepth_ = 1;
        lastError_.clear();
    } else {
        file_.Close();
        lock_.Release();
    }
    return status;
}

void SalesJournal::Close() {
    if (openDepth_ == 0) return;
    if (--openDepth_ > 0) return;
    file_.Close();
    lock_.Release();
}

JournalStatus SalesJournal::DoOpen() {
    if (journalPath_.empty()) return Fail(JournalStatus::NoPaths, "no journal path was set");
    if (savedFileOnly_) return SavedFileOnly();
    lock_ = platform::FileLock::Acquire(LockFilePath());
    if (!lock_.Held()) {
        return Fail(JournalStatus::Unavailable, "cannot lock the journal (" + LockFilePath() +
                                                    "): " + ErrorText(lock_.Error()));
    }
    RemoveLeftovers();
    // A change that cannot be finished must not be overwritten by the next one.
    if (!Recover()) return Fail(JournalStatus::Unavailable, lastError_);
    const JournalStatus status = OpenOrCreate();
    if (status != JournalStatus::Ok) return status;
    if (std::string why; CutShort(&why)) {
        if (const JournalStatus replaced = ReplaceDamaged(why); replaced != JournalStatus::Ok) {
            return replaced;
        }
    }
    CheckSealIfChanged();
    std::string why;
    if (!PositionsValid(&why)) return Fail(JournalStatus::BadFile, why);
    TakePositions();
    return JournalStatus::Ok;
}

// The temporary files of a process killed before it renamed them: ".<name>.XXXXXX" beside the
// journal, its change file and its seal. Nothing of ours writes them while the lock is held.
void SalesJournal::RemoveLeftovers() {
    const std::string folder = platform::ParentFolder(journalPath_);
    const std::string name = platform::FileName(journalPath_);
    const std::string prefixes[] = {"." + name + ".", "." + name + ".redo.",
                                    "." + std::string(kSealFileName) + "."};
    for (const std::string& entry : platform::FolderEntries(folder.empty() ? "." : folder)) {
        for (const std::string& prefix : prefixes) {
            if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) {
                continue;
            }
            const bool ours = std::all_of(entry.begin() + prefix.size(), entry.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
            });
            if (ours) platform::RemoveFile(platform::JoinPath(folder, entry));
        }
    }
}

JournalStatus SalesJournal::OpenOrCreate() {
    file_ = platform::File::Open(journalPath_, platform::File::Mode::Update);
    if (!file_) {
        // Only a journal that is not there is created: one that cannot be opened for another
        // reason is left as it is, and recording stops.
        if (file_.Error() != ENOENT) {
            return Fail(JournalStatus::Unavailable, "cannot open the journal " + journalPath_ +
                                                        ": " + ErrorText(file_.Error()));
        }
        return Create();
    }
    if (ReadHeader()) return JournalStatus::Ok;
    file_.Close();
    if (!MoveBadJournalAside()) {
        return Fail(JournalStatus::Unavailable,
                    "the journal " + journalPath_ +
                        " is not a journal of this version and cannot be moved aside");
    }
    return Create();
}

bool SalesJournal::ReadHeader() { return ReadHeaderOf(file_); }

bool SalesJournal::ReadHeaderOf(platform::File& file) {
    const int64_t size = file.Size();
    if (size < static_cast<int64_t>(kHeaderSize)) return false;
    if (!file.ReadAt(0, header_.data(), header_.size())) return false;
    return std::memcmp(header_.data(), kMagic.data(), kMagic.size()) == 0 &&
           std::memcmp(header_.data() + kVersionField.offset, kVersionText.data(),
                       kVersionText.size()) == 0;
}

bool SalesJournal::MoveBadJournalAside() {
    // An older bad journal keeps its name: a newer one takes "temp_ctp.ERR" only while that is
    // free, else a name stamped with the moment it was found.
    const std::string folder = platform::ParentFolder(journalPath_);
    int rc =
        platform::MoveFileNoReplace(journalPath_, platform::JoinPath(folder, kBadJournalFileName));
    if (rc != EEXIST) return rc == 0;
    const platform::LocalTime now = clock_.Now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "temp_ctp_%04d%02d%02d_%02d%02d%02d", now.year % 10000,
                  now.month % 100, now.day % 100, now.hour % 100, now.minute % 100,
                  now.second % 100);
    for (int n = 1; n < 1000; ++n) {
        std::string name = stamp;
        if (n > 1) name += "_" + std::to_string(n);
        name += ".ERR";
        rc = platform::MoveFileNoReplace(journalPath_, platform::JoinPath(folder, name));
        if (rc != EEXIST) return rc == 0;
    }
    return false;
}

JournalStatus SalesJournal::Create() {
    // A record of the journal this one replaces must never be applied to it.
    if (!RetireChangeRecord(true)) {
        return Fail(JournalStatus::Unavailable,
                    "cannot clear the change record in " + LockFilePath());
    }
    const std::string content = NewJournalContent();
    const Sha1Digest digest = Sha1Of(content);
    // The seal first: a crash between the two leaves a seal of the new journal and no journal,
    // and the next opening makes the same journal again, which the seal then matches.
    const bool sealed = WriteSealFor(digest);
    Reach(JournalWritePoint::NewJournalSealed);
    const int rc = platform::PublishNewFile(journalPath_, content);
    if (rc != 0 && rc != EEXIST) {
        return Fail(JournalStatus::Unavailable,
                    "cannot create the journal " + journalPath_ + ": " + ErrorText(rc));
    }
    file_ = platform::File::Open(journalPath_, platform::File::Mode::Update);
    if (!file_ || !ReadHeader()) {
        return Fail(JournalStatus::Unavailable, "cannot open the new journal " + journalPath_);
    }
    if (rc == 0) {
        sealValid_ = sealed;
        digest_ = digest;
        sealedStamp_ = platform::StampOf(journalPath_);
    }
    return JournalStatus::Ok;
}

void SalesJournal::CheckSealIfChanged() {
    const platform::FileStamp stamp = platform::StampOf(journalPath_);
    if (stamp.exists && stamp == sealedStamp_) return;
    Sha1Digest digest{};
    if (!Sha1OfStream(file_, &digest)) {
        sealValid_ = false;
        sealedStamp_ = {};
        return;
    }
    sealValid_ = CheckSeal(SealPath(), digest, mask_) == SealCheck::Matches;
    digest_ = digest;
    sealedStamp_ = stamp;
}

bool SalesJournal::PositionsValid(std::string* why) const {
    const uint32_t logEnd = ReadU32(header_.data() + kLogEndOffset);
    const uint32_t item = ReadU32(header_.data() + kItemPositionOffset);
    const uint32_t payment = ReadU32(header_.data() + kPaymentPositionOffset);
    if (logEnd < kLogOffset) {
        *why = "the journal's log end " + std::to_string(logEnd) + " lies before the log";
        return false;
    }
    if (item < kItemOffset || item > kItemOffset + kItemSlots * kItemSize ||
        (item - kItemOffset) % kItemSize != 0) {
        *why = "the journal's item write position " + std::to_string(item) + " is not an item slot";
        return false;
    }
    if (payment < kPaymentOffset || payment > kPaymentOffset + kPaymentSlots * kPaymentSize ||
        (payment - kPaymentOffset) % kPaymentSize != 0) {
        *why = "the journal's payment write position " + std::to_string(payment) +
               " is not a payment slot";
        return false;
    }
    return true;
}

bool SalesJournal::CutShort(std::string* why) {
    const int64_t size = file_.Size();
    if (size < 0) return false;
    const uint64_t have = static_cast<uint64_t>(size);
    const uint32_t logEnd = ReadU32(header_.data() + kLogEndOffset);
    // Every journal holds at least its slots; the log is empty only while its end is where the
    // log starts (the file may stop before that), else every record up to the end is there.
    if (have < kNewJournalSize) {
        *why = "the journal " + journalPath_ + " holds " + std::to_string(have) +
               " bytes, fewer than its slots";
        return true;
    }
    if (logEnd > kLogOffset && have < logEnd) {
        *why = "the journal " + journalPath_ + " ends at " + std::to_string(have) +
               " before its log end " + std::to_string(logEnd);
        return true;
    }
    return false;
}

JournalStatus SalesJournal::ReplaceDamaged(const std::string& why) {
    // Its records past the cut are gone: the day cannot make files from it. Kept in its archive
    // for whoever looks into it, never appended to.
    AppendGenerationLog(baseFolder_, std::string(kCorruptJournalLogLine) + "\n");
    if (const JournalStatus archived = ArchiveLocked(true); archived != JournalStatus::Ok) {
        return Fail(JournalStatus::Unavailable, why + "; " + lastError_);
    }
    const JournalStatus created = Create();
    if (created == JournalStatus::Ok) lastError_ = why + "; archived, a new journal begun";
    return created;
}

void SalesJournal::TakePositions() {
    logEnd_ = ReadU32(header_.data() + kLogEndOffset);
    itemPosition_ = ReadU32(header_.data() + kItemPositionOffset);
    paymentPosition_ = ReadU32(header_.data() + kPaymentPositionOffset);
}

bool SalesJournal::WriteSealFor(const Sha1Digest& digest) {
    const uint32_t seed =
        static_cast<uint32_t>(clock_.EpochSeconds()) ^ (++sealCount_ * 0x9E3779B1u);
    return WriteSeal(SealPath(), BuildSeal(digest, mask_, seed));
}

// A change file left by a process that stopped in the middle of a change: the change is finished
// from it. Its digests tell a crash from tampering: the seal may hold the digest from before the
// change or after it, and the journal must come out with the digest after it.
bool SalesJournal::Recover() {
    // A change file beside the journal is what an older version of the library left; the
    // record in the lock file is this version's (or, untagged, the previous format's). Only a
    // record whose tag verifies is applied.
    const std::string path = ChangeFilePath();
    const int64_t size = platform::FileSize(path);
    const bool fromChangeFile = size >= 0;
    std::string data;
    if (fromChangeFile) {
        if (static_cast<uint64_t>(size) > kMaxChangeFileSize ||
            !platform::ReadWholeFile(path, data)) {
            data.clear();
        }
    } else if (!ReadChangeRecord(&data)) {
        return true;  // nothing recorded
    }
    auto drop = [&] {
        if (fromChangeFile) return platform::RemoveFile(path);
        return RetireChangeRecord(true);
    };
    ChangeRecord record;
    const ChangeTrust trust =
        data.empty() ? ChangeTrust::Damaged : DecodeChange(data, mask_, journalPath_, &record);
    const bool usable = trust != ChangeTrust::Damaged;
    platform::File journal = platform::File::Open(journalPath_, platform::File::Mode::Update);
    if (!usable || !journal) {
        // Not a whole record, or its journal is gone: nothing to finish.
        if (!usable) Notice("a damaged change record for " + journalPath_ + " was dropped");
        drop();
        return true;
    }
    if (trust == ChangeTrust::Untrusted) {
        // A whole record that this library did not make for this journal with this mask (or of a
        // format that carries no tag): applying it would let whoever wrote it change the journal
        // and have the change sealed. It is dropped unapplied, and the journal is not taken as
        // sealed, as when its seal is found broken.
        Sha1Digest digest{};
        const bool digested = Sha1OfStream(journal, &digest);
        journal.Close();
        sealValid_ = false;
        digest_ = digest;
        sealedStamp_ = digested ? platform::StampOf(journalPath_) : platform::FileStamp{};
        Notice("a change record for " + journalPath_ +
               " that this library cannot vouch for was not applied; the journal is not taken as "
               "sealed");
        drop();
        return true;
    }
    // Ours, and for this journal; but only a change that was under way applies: the journal must
    // stand before it or part way through it, so that its writes give exactly the state they
    // were made to give. One replayed after later changes would take the journal back.
    const int64_t present = journal.Size();
    Sha1Digest wouldBe{};
    if (present < 0 || static_cast<uint64_t>(present) > record.newSize ||
        !DigestWithWrites(journal, record.writes, static_cast<uint64_t>(present), record.newSize,
                          &wouldBe) ||
        wouldBe != record.newDigest) {
        journal.Close();
        Notice("a change record for " + journalPath_ +
               " made for another state of the journal was dropped unapplied");
        drop();
        return true;
    }
    bool written = true;
    for (const JournalChange::Write& w : record.writes) {
        // A record found again after its change went through rewrites nothing.
        std::string now(w.bytes.size(), '\0');
        const int64_t journalSize = journal.Size();
        const bool same = journalSize >= 0 &&
                          static_cast<uint64_t>(journalSize) >= w.offset + w.bytes.size() &&
                          journal.ReadAt(w.offset, now.data(), now.size()) && now == w.bytes;
        if (!same) written = written && journal.WriteAt(w.offset, w.bytes);
    }
    written = written && journal.Sync();
    if (!written) {
        // Left for the next opening to finish.
        lastError_ = "an interrupted change to " + journalPath_ +
                     " could not be finished: " + ErrorText(journal.Error());
        return false;
    }
    Sha1Digest digest{};
    const bool digested = Sha1OfStream(journal, &digest);
    journal.Close();
    if (digested && digest == record.newDigest) {
        const SealCheck after = CheckSeal(SealPath(), record.newDigest, mask_);
        const bool before = after != SealCheck::Matches &&
                            CheckSeal(SealPath(), record.oldDigest, mask_) == SealCheck::Matches;
        sealValid_ = after == SealCheck::Matches || (before && WriteSealFor(record.newDigest));
    } else {
        sealValid_ = false;
    }
    digest_ = digest;
    sealedStamp_ = platform::StampOf(journalPath_);
    drop();
    return true;
}

int SalesJournal::WriteChangeRecord(const std::string& encoded) {
    platform::File log = platform::File::Open(LockFilePath(), platform::File::Mode::Update);
    if (!log) return log.Error();
    std::string bytes;
    AppendU32(bytes, static_cast<uint32_t>(encoded.size()));
    bytes += encoded;
    if (!log.WriteAt(0, bytes) || !log.SyncData()) return log.Error();
    if (!lockFileDurable_) {
        // The lock file may be new: its name must be on disk before the journal is touched.
        const std::string folder = platform::ParentFolder(journalPath_);
        platform::SyncToDisk(folder.empty() ? "." : folder, true);
        lockFileDurable_ = true;
    }
    return 0;
}

bool SalesJournal::ReadChangeRecord(std::string* data) {
    platform::File log = platform::File::Open(LockFilePath(), platform::File::Mode::Read);
    if (!log) return false;
    const int64_t size = log.Size();
    char length[4] = {};
    if (size < 4 || !log.ReadAt(0, length, 4)) return false;
    const uint32_t n = ReadU32(length);
    if (n == 0) return false;
    data->clear();
    // A length beyond what the file holds or any change makes: a record that is not whole.
    if (n > kMaxChangeFileSize || static_cast<uint64_t>(size) - 4 < n) return true;
    data->assign(n, '\0');
    if (!log.ReadAt(4, data->data(), n)) data->clear();
    return true;
}

bool SalesJournal::RetireChangeRecord(bool durably) {
    platform::File log = platform::File::Open(LockFilePath(), platform::File::Mode::Update);
    if (!log) return log.Error() == ENOENT;
    // The whole record goes, not only its length: a spent record left readable could be
    // written back whole and offered as a change still to finish.
    const int64_t size = log.Size();
    const size_t n =
        size > 4 ? static_cast<size_t>(std::min<int64_t>(size, kMaxChangeFileSize + 4)) : 4;
    return log.WriteAt(0, std::string(n, '\0')) && (!durably || log.SyncData());
}

bool SalesJournal::ResealInPlace(const Sha1Digest& digest) {
    // The same 256 bytes rewritten where they stand (one sector of the disk); a seal file that is
    // missing or of another size is replaced by rename instead.
    const uint32_t seed =
        static_cast<uint32_t>(clock_.EpochSeconds()) ^ (++sealCount_ * 0x9E3779B1u);
    const JournalSealBytes seal = BuildSeal(digest, mask_, seed);
    platform::File file = platform::File::Open(SealPath(), platform::File::Mode::Update);
    if (file && file.Size() == static_cast<int64_t>(kSealSize) &&
        file.WriteAt(0, std::string_view(reinterpret_cast<const char*>(seal.data()), kSealSize)) &&
        file.SyncData()) {
        return true;
    }
    file.Close();
    return WriteSeal(SealPath(), seal);
}

bool SalesJournal::DigestWithChange(const JournalChange& change, uint64_t oldSize, uint64_t newSize,
                                    Sha1Digest* out) {
    return DigestWithWrites(file_, change.Writes(), oldSize, newSize, out);
}

bool DigestWithWrites(platform::File& file, const std::vector<JournalChange::Write>& writes,
                      uint64_t oldSize, uint64_t newSize, Sha1Digest* out) {
    Sha1 sha;
    std::string piece;
    for (uint64_t at = 0; at < newSize; at += kDigestPiece) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kDigestPiece, newSize - at));
        piece.assign(n, '\0');
        if (at < oldSize) {
            const size_t inside = static_cast<size_t>(std::min<uint64_t>(n, oldSize - at));
            if (!file.ReadAt(at, piece.data(), inside)) return false;
        }
        for (const JournalChange::Write& w : writes) {
            const uint64_t from = std::max(at, w.offset);
            const uint64_t to = std::min<uint64_t>(at + n, w.offset + w.bytes.size());
            if (from >= to) continue;
            std::memcpy(piece.data() + (from - at), w.bytes.data() + (from - w.offset), to - from);
        }
        sha.Update(piece.data(), n);
    }
    *out = sha.Finish();
    return true;
}

JournalStatus SalesJournal::Store(const JournalChange& change) {
    if (change.Empty()) return JournalStatus::Ok;
    const int64_t size = file_.Size();
    if (size < 0) return Fail(JournalStatus::WriteFailed, "cannot examine the journal");
    const uint64_t oldSize = static_cast<uint64_t>(size);
    uint64_t newSize = oldSize;
    for (const JournalChange::Write& w : change.Writes()) {
        if (w.offset > kMaxJournalSize || kMaxJournalSize - w.offset < w.bytes.size()) {
            return Fail(JournalStatus::WriteFailed, "the journal would pass 4 GiB");
        }
        newSize = std::max<uint64_t>(newSize, w.offset + w.bytes.size());
    }
    ChangeRecord record;
    record.oldSize = oldSize;
    record.newSize = newSize;
    record.oldDigest = digest_;
    record.writes = change.Writes();
    std::vector<std::string> before;
    before.reserve(change.Writes().size());
    JournalView view(file_);
    for (const JournalChange::Write& w : change.Writes()) {
        std::string old(w.bytes.size(), '\0');
        if (!view.Read(w.offset, old.data(), old.size())) {
            return Fail(JournalStatus::WriteFailed, "cannot read the journal");
        }
        before.push_back(std::move(old));
    }
    if (!DigestWithChange(change, oldSize, newSize, &record.newDigest)) {
        return Fail(JournalStatus::WriteFailed, "cannot read the journal");
    }
    if (const int rc = WriteChangeRecord(EncodeChange(record, before, mask_, journalPath_));
        rc != 0) {
        return Fail(JournalStatus::WriteFailed, "cannot write the change record in " +
                                                    LockFilePath() + ": " + ErrorText(rc) +
                                                    " (nothing was changed)");
    }
    Reach(JournalWritePoint::ChangeFileWritten);
    bool written = true;
    for (const JournalChange::Write& w : change.Writes()) {
        written = written && file_.WriteAt(w.offset, w.bytes);
        Reach(JournalWritePoint::JournalPartlyWritten);
    }
    Reach(JournalWritePoint::JournalWritten);
    written = written && file_.SyncData();
    if (!written) {
        const int error = file_.Error();
        const bool undone = Rollback(change.Writes(), before, oldSize);
        return Fail(JournalStatus::WriteFailed,
                    "cannot write the journal " + journalPath_ + ": " + ErrorText(error) +
                        (undone ? " (nothing was changed)"
                                : " (the change is finished at the next opening)"));
    }
    // The seal follows every change this process makes while it is valid, whatever the file
    // system's write time says.
    Reach(JournalWritePoint::JournalFlushed);
    if (sealValid_ && !ResealInPlace(record.newDigest)) {
        lastError_ = "cannot write the seal " + SealPath();
    }
    Reach(JournalWritePoint::Sealed);
    // The journal and the seal are on disk: the record is spent. Its end need not be: a record
    // found again is applied again, which changes nothing.
    RetireChangeRecord(false);
    Reach(JournalWritePoint::ChangeFileRemoved);
    digest_ = record.newDigest;
    sealedStamp_ = platform::StampOf(journalPath_);
    for (const JournalChange::Write& w : change.Writes()) {
        if (w.offset >= kHeaderSize) continue;
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(w.bytes.size(), kHeaderSize - w.offset));
        std::memcpy(header_.data() + w.offset, w.bytes.data(), n);
    }
    TakePositions();
    return JournalStatus::Ok;
}

bool SalesJournal::Rollback(const std::vector<JournalChange::Write>& writes,
                            const std::vector<std::string>& before, uint64_t oldSize) {
    bool undone = true;
    for (size_t i = writes.size(); i-- > 0;) {
        const uint64_t offset = writes[i].offset;
        if (offset >= oldSize) continue;
        const size_t inside =
            static_cast<size_t>(std::min<uint64_t>(before[i].size(), oldSize - offset));
        undone = undone && file_.WriteAt(offset, std::string_view(before[i]).substr(0, inside));
    }
    undone = undone && file_.Truncate(oldSize) && file_.Sync();
    // The change did not happen: its record must not be applied at the next opening.
    if (!undone || !RetireChangeRecord(true)) return false;
    // The content is the sealed one again; only the file's times moved.
    sealedStamp_ = platform::StampOf(journalPath_);
    return true;
}

JournalStatus SalesJournal::Update(const std::function<bool(JournalView&, JournalChange&)>& build) {
    const JournalStatus opened = Open();
    if (opened != JournalStatus::Ok) return opened;
    JournalView view(file_);
    JournalChange change;
    JournalStatus status = JournalStatus::Ok;
    if (build(view, change)) status = Store(change);
    Close();
    return status;
}

JournalStatus SalesJournal::UpdateHeader(const std::function<void(char* header)>& edit) {
    return Update([&](JournalView&, JournalChange& change) {
        std::array<char, kHeaderSize> header = header_;
        edit(header.data());
        change.Put(0, std::string(header.data(), header.size()));
        return true;
    });
}

JournalStatus SalesJournal::SetOwnerData(const JournalOwnerData& o) {
    return UpdateHeader([&](char* h) {
        CopyField(h, kSerialField, o.serial, true);
        CopyField(h, kEcfTypeField, o.ecfType, false);
        CopyField(h, kBrandField, o.brand, false);
        CopyField(h, kModelField, o.model, false);
        CopyField(h, kSoftwareVersionField, o.softwareVersion, false);
        CopyField(h, kEcfNumberField, o.ecfNumber, true);
        CopyField(h, kCnpjField, o.cnpj, true);
        CopyField(h, kIeField, o.ie, true);
        CopyField(h, kUserNameField, o.userName, false);
        CopyField(h, kUserAddressField, o.userAddress, false);
        CopyField(h, kRegistrationDateField, o.registrationDate, true);
        CopyField(h, kZeroCounterField, o.zeroCounter, true);
        CopyField(h, kCroField, o.cro, true);
        CopyField(h, kUserNumberField, o.userNumber, true);
    });
}

JournalStatus SalesJournal::SetDayDate(std::string_view date) {
    return UpdateHeader([&](char* h) { CopyField(h, kDayDateField, date, true); });
}

JournalStatus SalesJournal::SetReductionHeaderData(std::string_view grandTotal,
                                                   std::string_view cro, std::string_view grossSale,
                                                   std::string_view crz) {
    return UpdateHeader([&](char* h) {
        FormatField(h, kGrandTotalField, grandTotal);
        CopyField(h, kCroField, cro, true);
        FormatField(h, kGrossSaleField, grossSale);
        FormatField(h, kCrzField, crz);
    });
}

JournalStatus SalesJournal::SetDayCounters(const JournalDayCounters& c) {
    counters_ = c;
    return UpdateHeader([&](char* h) {
        FormatField(h, kCrzField, c.crz);
        FormatField(h, kCroField, c.cro);
        FormatField(h, kCooField, c.coo);
        FormatField(h, kGnfField, c.gnf);
        FormatField(h, kCcfField, c.ccf);
        FormatField(h, kCvcField, c.cvc);
        FormatField(h, kCbpField, c.cbp);
        FormatField(h, kGrgField, c.grg);
        FormatField(h, kCmvField, c.cmv);
        FormatField(h, kCfdField, c.cfd);
        FormatField(h, kGrandTotalField, c.grandTotal);
        FormatField(h, kCounterDateField, c.date);
        FormatField(h, kCounterTimeField, c.time);
    });
}

JournalStatus SalesJournal::SetDayOpeningCrz(uint32_t crz) {
    return UpdateHeader([&](char* h) { WriteU32(h + kExpectedCrzOffset, crz); });
}

JournalStatus SalesJournal::SetPafData(const JournalPafTexts& texts) {
    paf_ = texts;
    return Update([&](JournalView&, JournalChange& change) {
        std::string block(kPafSize, '\0');
        for (size_t i = 0; i < texts.size(); ++i) {
            // Each text of its width is followed by a zero byte.
            CopyField(block.data(), Field{kPafFields[i].offset, kPafFields[i].size + 1}, texts[i],
                      true);
        }
        change.Put(kPafOffset, std::move(block));
        return true;
    });
}

JournalStatus SalesJournal::LoadDayCountersFromHeader() {
    const JournalStatus status = Open();
    if (status != JournalStatus::Ok) return status;
    const char* h = header_.data();
    counters_.crz = FieldText(h, kCrzField);
    counters_.cro = FieldText(h, kCroField);
    counters_.coo = FieldText(h, kCooField);
    counters_.gnf = FieldText(h, kGnfField);
    counters_.ccf = FieldText(h, kCcfField);
    counters_.cvc = FieldText(h, kCvcField);
    counters_.cbp = FieldText(h, kCbpField);
    counters_.grg = FieldText(h, kGrgField);
    counters_.cmv = FieldText(h, kCmvField);
    counters_.cfd = FieldText(h, kCfdField);
    counters_.grandTotal = FieldText(h, kGrandTotalField);
    counters_.date = FieldText(h, kCounterDateField);
    counters_.time = FieldText(h, kCounterTimeField);
    Close();
    return JournalStatus::Ok;
}

JournalStatus SalesJournal::AppendLogRecord(char tag, std::string_view record) {
    if (RecordSizeOfTag(tag) == 0 || record.size() != RecordSizeOfTag(tag)) {
        return Fail(JournalStatus::WriteFailed, "not a log record");
    }
    return Update([&](JournalView&, JournalChange& change) {
        std::string bytes(1, tag);
        bytes += record;
        const uint32_t end = logEnd_ + static_cast<uint32_t>(bytes.size());
        change.Put(logEnd_, std::move(bytes));
        change.PutU32(kLogEndOffset, end);
        return true;
    });
}

JournalStatus SalesJournal::CommitDocument() {
    return Update(
        [&](JournalView& view, JournalChange& change) { return BuildCommit(view, change); });
}

bool SalesJournal::BuildCommit(JournalView& view, JournalChange& change) {
    std::string document = view.Read(kDocumentOffset, kDocumentSize);
    if (document.size() != kDocumentSize) return false;
    const int32_t coo = static_cast<int32_t>(ReadU32(document.data() + kDocCoo));
    // An empty slot: nothing to move (the pending consumer data waits in the slot).
    if (coo == 0) return false;
    const bool coupon = ReadU32(document.data() + kDocCcf) != 0;
    const char tag = coupon ? kTagCoupon : kTagOtherDocument;

    std::string logged = document;
    const int32_t consumerCoo = static_cast<int32_t>(ReadU32(document.data() + kDocConsumerCoo));
    const int32_t mode = static_cast<int32_t>(ReadU32(document.data() + kDocConsumerMode));
    const bool foreign = consumerCoo != coo || mode == 1;
    if (foreign || (!coupon && mode == 3)) {
        std::memset(logged.data() + kDocConsumerName.offset, 0, kDocConsumerName.size);
        std::memset(logged.data() + kDocConsumerTaxId.offset, 0, kDocConsumerTaxId.size);
        std::memset(logged.data() + kDocConsumerTaxId.offset, '0', 14);
    }
    std::string bytes(1, tag);
    bytes += logged;

    const std::string items = view.Read(kItemOffset, kItemSlots * kItemSize);
    // A slot holds an item when it carries a number or a description: an item sold with an
    // empty description does not hide the items after it.
    uint32_t itemCount = 0;  // the slots up to the last one used
    for (uint32_t i = 0; i < kItemSlots && items.size() == kItemSlots * kItemSize; ++i) {
        const char* slot = items.data() + i * kItemSize;
        if (ReadU32(slot) == 0 && slot[kItemDescriptionOffset] == '\0') continue;
        bytes += coupon ? kTagCouponItem : kTagOtherItem;
        bytes.append(slot, kItemSize);
        itemCount = i + 1;
    }
    const std::string payments = view.Read(kPaymentOffset, kPaymentSlots * kPaymentSize);
    if (items.size() != kItemSlots * kItemSize || payments.size() != kPaymentSlots * kPaymentSize) {
        return false;
    }
    uint32_t paymentCount = 0;
    while (paymentCount < kPaymentSlots - 1 && payments[paymentCount * kPaymentSize] != '\0') {
        bytes += kTagPayment;
        bytes.append(payments, paymentCount * kPaymentSize, kPaymentSize);
        ++paymentCount;
    }

    // The slot keeps only the pending consumer data, now the current one.
    std::string cleared(kDocumentSize, '\0');
    std::memcpy(cleared.data() + kDocConsumerName.offset, document.data() + kDocPendingName.offset,
                kDocPendingName.size);
    std::memcpy(cleared.data() + kDocConsumerTaxId.offset,
                document.data() + kDocPendingTaxId.offset, kDocPendingTaxId.size);
    std::memcpy(cleared.data() + kDocConsumerCoo, document.data() + kDocPendingCoo, 4);
    std::memcpy(cleared.data() + kDocConsumerMode, document.data() + kDocPendingMode, 4);

    const uint32_t end = logEnd_ + static_cast<uint32_t>(bytes.size());
    change.Put(logEnd_, std::move(bytes));
    change.Put(kDocumentOffset, std::move(cleared));
    if (itemCount > 0) change.Put(kItemOffset, std::string(itemCount * kItemSize, '\0'));
    if (paymentCount > 0) {
        change.Put(kPaymentOffset, std::string(paymentCount * kPaymentSize, '\0'));
    }
    change.PutU32(kLogEndOffset, end);
    change.PutU32(kItemPositionOffset, kItemOffset);
    change.PutU32(kPaymentPositionOffset, kPaymentOffset);
    return true;
}

JournalStatus SalesJournal::WalkLog(const std::function<bool(const JournalLogEntry&)>& visit,
                                    LogStep* last) {
    const JournalStatus status = Open();
    if (status != JournalStatus::Ok) return status;
    JournalView view(file_);
    const int64_t size = view.Size();
    JournalLogReader reader(view, kLogOffset, size < 0 ? 0 : static_cast<uint64_t>(size));
    JournalLogEntry entry;
    LogStep step;
    for (;;) {
        step = reader.Next(&entry);
        if (step != LogStep::Record && step != LogStep::UnknownByte) break;
        if (!visit(entry)) break;
    }
    if (last != nullptr) *last = step;
    Close();
    return JournalStatus::Ok;
}

JournalStatus SalesJournal::ReadTotals(char tag, std::vector<std::string>* records) {
    records->clear();
    const uint32_t region = tag == kTagNonFiscalTotal ? kNonFiscalTotalsOffset
                            : tag == kTagPaymentTotal ? kPaymentTotalsOffset
                                                      : 0;
    if (region == 0) return Fail(JournalStatus::BadFile, "not a totals region");
    const JournalStatus status = Open();
    if (status != JournalStatus::Ok) return status;
    JournalView view(file_);
    const std::string entries = view.Read(region, kTotalEntries * kTotalEntrySize);
    for (uint32_t i = 0; i < kTotalEntries && entries.size() == kTotalEntries * kTotalEntrySize;
         ++i) {
        if (entries[i * kTotalEntrySize] != tag) break;
        records->push_back(entries.substr(i * kTotalEntrySize + 1, kTotalRecordSize));
    }
    Close();
    return JournalStatus::Ok;
}

bool SalesJournal::VerifySeal() {
    if (Open() != JournalStatus::Ok) return false;
    // A seal once found broken (or a change record found forged) is not vouched for again by
    // a seal file that happens to match.
    Sha1Digest digest{};
    const bool verified = sealValid_ && Sha1OfStream(file_, &digest) &&
                          CheckSeal(SealPath(), digest, mask_) == SealCheck::Matches;
    Close();
    return verified;
}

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
        platform::File journal = platform::File::Open(journalPath_, platform::File::Mode::Read);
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
