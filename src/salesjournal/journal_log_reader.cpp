// Reading the sales journal: the view an operation gets, the walk over the tagged log records
// and the totals regions.

#include "salesjournal/journal_log_reader.h"

#include <algorithm>
#include <cstring>

#include "salesjournal/sales_journal.h"

namespace jobs {

namespace {

using namespace journal;

// Bytes Fetch reads ahead at once; a record longer than this can never be fetched and reads as
// failed.
constexpr size_t kLogWindow = 64 * 1024;

}  // namespace

// Zeroes the buffer, then reads only the part inside the file: size 100, offset 90 and n 20 read
// ten bytes and leave ten zeros. An offset at or past the end gives all zeros and true.
bool JournalView::Read(uint64_t offset, char* out, size_t n) {
    std::memset(out, 0, n);
    const int64_t size = file_.Size();
    if (size < 0) return false;
    if (offset >= static_cast<uint64_t>(size)) return true;
    const size_t inside = static_cast<size_t>(std::min<uint64_t>(n, size - offset));
    return file_.ReadAt(offset, out, inside);
}

// A failed read gives an empty string, never n zeros, so callers tell failure by a length other
// than n.
std::string JournalView::Read(uint64_t offset, size_t n) {
    std::string out(n, '\0');
    if (!Read(offset, out.data(), n)) out.clear();
    return out;
}

// Refills the window from offset, up to kLogWindow bytes but never past end_, unless [offset,
// offset + n) already lies in it. False when fewer than n bytes remain before end_ or the read
// fails, which also clears the window.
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

// A zero byte ends the walk like the file's end, so zeroed space after the last record is never
// read as records. Torn and ReadFailed leave the position on the tag.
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

// Walks to the file's size, not the header's log end, and returns Ok whatever the walk met; a torn
// or unread record shows only in *last.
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

// Entries are a tag byte and a record, and the first entry without the tag ends the list. A short
// read of the region gives no records and still Ok.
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

}  // namespace jobs
