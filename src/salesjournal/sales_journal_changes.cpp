// The sales journal's atomic changes: the change record in the lock file (its keyed tag),
// the journal written and flushed, the seal rewritten in place; the recovery of a change a
// stopped process left, the undoing of a failed one, and the seal checks.

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/fs.h"
#include "salesjournal/sales_journal.h"
#include "salesjournal/sales_journal_parts.h"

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

void JournalChange::PutU32(uint64_t offset, uint32_t value) {
    std::string bytes(4, '\0');
    WriteU32(bytes.data(), value);
    Put(offset, std::move(bytes));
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
    // written back whole and offered as a change still to finish. Its length says how far it
    // reaches (the file may be longer, from a larger record before it, already cleared).
    const int64_t size = log.Size();
    char length[4] = {};
    uint64_t n = 4;
    if (size >= 4 && log.ReadAt(0, length, 4)) {
        n = std::min<uint64_t>(4 + static_cast<uint64_t>(ReadU32(length)),
                               static_cast<uint64_t>(size));
    }
    return log.WriteAt(0, std::string(static_cast<size_t>(n), '\0')) &&
           (!durably || log.SyncData());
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

}  // namespace jobs
