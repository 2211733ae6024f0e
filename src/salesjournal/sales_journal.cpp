// The sales journal file: set-up, the header and its fields, opening (with recovery, the seal
// check and the damaged journal set aside) and the operations the record writers build on.
// Its atomic changes are in sales_journal_changes.cpp, its log reader in
// journal_log_reader.cpp, its archive in sales_journal_archive.cpp.

#include "salesjournal/sales_journal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs.h"
#include "salesjournal/sales_journal_parts.h"

namespace jobs {

namespace journal {

std::string ErrorText(int error) { return std::strerror(error != 0 ? error : EIO); }

std::string FieldText(const char* header, Field field) {
    const char* p = header + field.offset;
    return std::string(p, strnlen(p, field.size));
}

}  // namespace journal

namespace {

using namespace journal;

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

}  // namespace

std::string MoveEntryAside(const std::string& path, std::string_view firstName,
                           std::string_view stem, std::string_view ending,
                           const platform::LocalTime& now) {
    const std::string folder = platform::ParentFolder(path);
    if (!firstName.empty()) {
        const int rc = platform::MoveFileNoReplace(path, platform::JoinPath(folder, firstName));
        if (rc != EEXIST) return rc == 0 ? std::string(firstName) : std::string();
    }
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d", now.year % 10000,
                  now.month % 100, now.day % 100, now.hour % 100, now.minute % 100,
                  now.second % 100);
    for (int n = 1; n < 1000; ++n) {
        std::string name = std::string(stem) + stamp;
        if (n > 1) name += "_" + std::to_string(n);
        name += ending;
        const int rc = platform::MoveFileNoReplace(path, platform::JoinPath(folder, name));
        if (rc != EEXIST) return rc == 0 ? name : std::string();
    }
    return {};
}

std::string AppendGenerationLog(std::string_view folder, std::string_view text,
                                platform::Clock& clock) {
    const std::string path =
        platform::JoinPath(std::string(folder), std::string(kGenerationLogFileName));
    std::string notice;
    std::string aside;
    if (platform::EntryKindOf(path) == platform::EntryKind::kOther) {
        aside = MoveEntryAside(path, {}, "temp_ctp_log", kNonFileJournalEnding, clock.Now());
        notice = std::string(kGenerationLogFileName) +
                 " nao era um arquivo comum (link, FIFO ou dispositivo); " +
                 (aside.empty() ? "nao pode ser movido, linha do resultado nao gravada"
                                : "movido para " + aside + " sem ser aberto");
    }
    platform::File log = platform::File::Open(path, platform::File::Mode::Append);
    if (!log) return notice;
    if (!aside.empty()) {
        log.Write(std::string(kGenerationLogFileName) +
                  " n\xE3o era um arquivo comum (link, FIFO ou dispositivo) e foi movido para " +
                  aside + " sem ser aberto\n");
    }
    log.Write(text);
    log.Close();
    return notice;
}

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
    // A link, a FIFO or a device at the journal's name is set aside before anything opens the
    // name: a link must not send our writes into another file, a FIFO must not hold us.
    if (platform::EntryKindOf(journalPath_) == platform::EntryKind::kOther) {
        if (const JournalStatus aside = SetNonFileAside(); aside != JournalStatus::Ok) {
            return aside;
        }
    }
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
    if (MoveJournalAside(kBadJournalFileName, ".ERR").empty()) {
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

std::string SalesJournal::MoveJournalAside(std::string_view firstName, std::string_view ending) {
    // What was set aside earlier keeps its name: the entry takes firstName only while that is
    // free, else a name stamped with the moment it was found.
    return MoveEntryAside(journalPath_, firstName, "temp_ctp", ending, clock_.Now());
}

void SalesJournal::AppendToGenerationLog(std::string_view folder, std::string_view text) {
    const std::string notice = AppendGenerationLog(folder, text, clock_);
    if (!notice.empty()) Notice(notice);
}

JournalStatus SalesJournal::SetNonFileAside() {
    const std::string name = platform::FileName(journalPath_);
    const std::string aside = MoveJournalAside({}, kNonFileJournalEnding);
    if (aside.empty()) {
        return Fail(JournalStatus::Unavailable,
                    "the journal " + journalPath_ + " is not a file and cannot be moved aside");
    }
    // Recording went nowhere while it stood there: say so where the day's files are looked for.
    AppendToGenerationLog(baseFolder_,
                          "Jornada de vendas substitu\xED"
                          "da: " +
                              name +
                              " n\xE3o era um arquivo comum (link, FIFO ou dispositivo)"
                              " e foi movido para " +
                              aside + " sem ser aberto; nova jornada iniciada\n");
    Notice(name + " nao era um arquivo comum (link, FIFO ou dispositivo); movido para " + aside +
           " sem ser aberto, nova jornada iniciada");
    return JournalStatus::Ok;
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
    AppendToGenerationLog(baseFolder_, std::string(kCorruptJournalLogLine) + "\n");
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

}  // namespace jobs
