// Reading a saved journal dump through the journal-dump interface of its generation.

#include "downloads/journal_dump_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/text_helpers.h"
#include "platform/durable_files.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"

namespace jobs {

namespace {

// The one set of journal interfaces for the process. SetProcessJournalInterfaces overwrites it as
// a whole, and ProcessJournalInterfaces returns a reference to it, so a later set changes what
// every later caller sees.
JournalInterfaces g_interfaces;

// The whole journal asked as a date range.
constexpr const char* kWholeFirstDate = "01012000";
// SetUp asks for the whole journal as kWholeFirstDate..kWholeLastDate, and both dates go through
// RangeDay. This date must therefore stay within journal::kLastDay, or every whole-journal setup
// fails with "range dates not usable".
constexpr const char* kWholeLastDate = "01012038";
// The journal file path's field holds 1,024 characters and its terminator.
constexpr size_t kJournalPathMax = 1024;
// The linear file is written in pieces of this size.
constexpr size_t kWriteChunk = 1 << 20;

// A range number: decimal digits only, at most nine of them.
bool RangeNumber(const std::string& text, uint32_t& value) {
    // Nine digits keep the value at or below 999,999,999, which fits uint32_t, so the loop cannot
    // overflow. Empty text is refused. The value is built as digits are read, so "12a" leaves 12
    // in value and returns false.
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

// A range date DDMMYYYY as a journal day number; false for a text that is no date the journal
// can hold.
bool RangeDay(const std::string& text, ::journal::EJDayNumber& day) {
    // Exactly eight characters are required, so a seven-character "1012000" is refused before
    // DaysSince2000 sees it.
    if (text.size() != 8) return false;
    const int n = core::DaysSince2000(text);
    if (n < 0) return false;
    // The day of the month is also checked against the month's real length. For example,
    // "31022001" is refused because DaysInMonth gives 28 for February 2001.
    const int dayOfMonth = (text[0] - '0') * 10 + (text[1] - '0');
    if (dayOfMonth < 1 || dayOfMonth > core::DaysInMonth(std::string_view(text).substr(2, 2),
                                                         std::string_view(text).substr(4, 4)))
        return false;
    // A valid date past journal::kLastDay is refused, so the cast below only ever receives day
    // numbers the journal can hold.
    if (n < 0 || n > ::journal::kLastDay) return false;
    day = static_cast<::journal::EJDayNumber>(n);
    return true;
}

// The four bytes are read as a little-endian value: 01 02 00 00 gives 0x0201, which is 513.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A stream header field read as a number (blank-padded digits); 0 when it holds none.
uint64_t FieldNumber(const std::string& field) {
    // Blanks are skipped anywhere in the field, so " 12 3" reads as 123. Any other non-digit makes
    // the whole field 0, and so does an empty field.
    uint64_t value = 0;
    for (char c : field) {
        if (c == ' ') continue;
        if (c < '0' || c > '9') return 0;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

// Files are compared by device and inode, not by path text, so two spellings of one file match. A
// path that does not exist never matches anything.
bool IsSameFile(const std::string& a, const std::string& b) {
    const platform::FileStamp x = platform::StampOf(a);
    const platform::FileStamp y = platform::StampOf(b);
    return x.exists && y.exists && x.device == y.device && x.inode == y.inode;
}

void SetProcessJournalInterfaces(const JournalInterfaces& interfaces) { g_interfaces = interfaces; }
const JournalInterfaces& ProcessJournalInterfaces() { return g_interfaces; }

// ---- linearising ------------------------------------------------------------------------------

int LinearizeBlocks(const DumpBytesReader& read, uint64_t size, const LinearBytesWriter& write,
                    std::string* why) {
    // fail records the reason and returns 1. stopped, below, also records a reason, but the loop
    // only breaks and the result stays 0, so a dump cut short still yields the blocks read up to
    // that point.
    const auto fail = [&](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return 1;
    };
    const auto stopped = [&](std::string text) {
        if (why != nullptr) *why = std::move(text);
    };
    // After a clean run, why is empty. After a stop, it holds the reason even though the result is
    // 0.
    if (why != nullptr) why->clear();
    uint8_t tag[5] = {};
    // The five-byte tag at offset 4 selects the big-block layout. A dump shorter than 9 bytes, or
    // one whose tag read fails, is treated as the small layout.
    const bool big = size >= 4 + sizeof tag && read(4, tag, sizeof tag) &&
                     (std::memcmp(tag, "ZEKTA", 5) == 0 || std::memcmp(tag, "PRD-C", 5) == 0);
    const uint64_t blockBytes = big ? kBigBlockBytes : kSmallBlockBytes;
    const uint64_t fillerBytes = big ? kBigBlockBytes : kJournalUnitBytes;
    // A small block uses two numbers, so after block n the next expected number is n + 2. A big
    // block uses one number, so the next expected is n + 1.
    const uint32_t numbersPerBlock = big ? 1 : 2;
    const uint32_t lastBlock = big ? kLastBigBlock : kLastSmallBlock;

    std::string pending;
    // The buffer reserves room for one chunk plus a block, because append flushes only once the
    // pending size has reached kWriteChunk.
    pending.reserve(kWriteChunk + blockBytes);
    bool written = true;
    const auto flush = [&] {
        // Once a write fails, written stays false. Later flushes then discard pending without
        // writing, and the block and filler loops both stop.
        written = written && (pending.empty() || write(pending));
        pending.clear();
    };
    const auto append = [&](const char* data, size_t n) {
        pending.append(data, n);
        if (pending.size() >= kWriteChunk) flush();
    };

    std::string block(static_cast<size_t>(blockBytes), '\0');
    const std::string filler(static_cast<size_t>(fillerBytes), '\xFF');
    // Big dumps start reading block numbers at kBigBlocksFrom; small dumps start at the first
    // byte. Each block is a four-byte number followed by blockBytes of data.
    uint64_t at = big ? kBigBlocksFrom : 0;
    uint32_t expected = 0;
    while (written && at + 4 <= size) {
        uint8_t number[4];
        if (!read(at, number, sizeof number)) return fail("the dump cannot be read");
        const uint32_t n = Le32(number);
        // For example, in the small layout, block 6 sets expected to 8, so a following block
        // numbered 7 stops the run here.
        if (n < expected) {
            stopped("block numbers go back at offset " + std::to_string(at));
            break;
        }
        // A number from the file decides how much filler is written: never past the last block
        // the family's memory has (the dump's closing data read as a number lands here too).
        if (n > lastBlock) {
            stopped("block number " + std::to_string(n) + " beyond the memory at offset " +
                    std::to_string(at));
            break;
        }
        // A block whose data would run past the end of the file is not written at all, not even
        // partly.
        if (at + 4 + blockBytes > size) {
            stopped("block cut short at offset " + std::to_string(at));
            break;
        }
        if (!read(at + 4, block.data(), block.size())) return fail("the dump cannot be read");
        // One filler a missing number: a whole block for the big boards, a unit for the others.
        for (uint32_t missing = expected; missing < n && written; ++missing)
            append(filler.data(), filler.size());
        append(block.data(), block.size());
        expected = n + numbersPerBlock;
        at += 4 + blockBytes;
        // Reaching the family's last block ends the run, even when bytes follow it in the file.
        if (n == lastBlock) break;
        // In a big dump, a block numbered 0xFFFF or 0x7FFF that leaves exactly kDumpClosingBytes
        // after it ends the run. Those remaining bytes are not read.
        if (big && (n == 0xFFFF || n == 0x7FFF) && size - at == kDumpClosingBytes) break;
    }
    // The final flush writes the last partial chunk. written is tested only after it, so a failure
    // in this last write is still reported.
    flush();
    if (!written) return fail("the linear journal cannot be written");
    return 0;
}

int LinearizeNumberedBlockDump(const std::string& dumpPath, const std::string& linearPath,
                               std::string* why) {
    const auto fail = [&](std::string text) {
        if (why != nullptr) *why = std::move(text);
        return 1;
    };
    platform::File in = platform::File::Open(dumpPath, platform::File::Mode::Read);
    if (!in) return fail("the dump cannot be opened: " + dumpPath);
    // A negative size means the dump could not be measured, so nothing is read.
    const int64_t size = in.Size();
    if (size < 0) return fail("the dump cannot be read: " + dumpPath);
    // The linear file is written over: it must never be the dump itself.
    if (IsSameFile(dumpPath, linearPath)) return fail("the dump is the linear file itself");
    // Output goes through a staged file. Nothing replaces linearPath until Commit, and every early
    // return skips Commit.
    platform::StagedFile out(linearPath);
    if (!out.Begin()) return fail("the linear journal cannot be created: " + linearPath);
    const int r = LinearizeBlocks(
        [&](uint64_t at, void* buffer, size_t n) { return in.ReadAt(at, buffer, n); },
        static_cast<uint64_t>(size), [&](std::string_view bytes) { return out.Write(bytes); }, why);
    // A linearisation that stopped early returns 0 and is committed. Only read or write failures
    // skip the commit.
    if (r != 0) return r;
    if (!out.Commit()) return fail("the linear journal cannot be written: " + linearPath);
    return 0;
}

// ---- the dump reading ---------------------------------------------------------------------------

int JournalDumpReader::Fail(std::string why) {
    failure_ = std::move(why);
    return 1;
}

// failure_ is cleared on success, so no reason from an earlier call lingers.
int JournalDumpReader::Linearize(const std::string& dumpPath, const std::string& linearPath) {
    std::string why;
    const int r = LinearizeNumberedBlockDump(dumpPath, linearPath, &why);
    failure_ = r == 0 ? std::string() : why;
    return r;
}

int JournalDumpReader::SetUp(char letter, const std::string& dumpPath,
                             const std::string& workFolder, const images::ImageHeaderInfo& header,
                             int rangeKind, const std::string& first, const std::string& last) {
    // A reused reader first closes its previous journal and removes any linear file it made.
    Close();
    failure_.clear();
    if (rangeKind != kDumpRangeDates && rangeKind != kDumpRangeNumbers &&
        rangeKind != kDumpRangeWhole)
        return Fail("range kind " + std::to_string(rangeKind) + " is not served");
    // Every request and reply is reset, so no field from an earlier setup is carried into this
    // one.
    date12_ = {};
    range12_ = {};
    dateReply12_ = {};
    date34_ = {};
    range34_ = {};
    dateReply3_ = {};
    pageReply_ = {};
    rangeKind_ = rangeKind;
    firstText_ = first;
    lastText_ = last;
    foundFirst_ = foundLast_ = 0;
    family_ = Family::kNone;
    // Any letter other than 'T' returns 0 with family kNone. FirstPage and RunQuery then fail with
    // "the dump reading was not set up".
    if (letter != 'T') return 0;

    layout_ = header.layout;
    // Layouts 1 and 2 share the generation-1/2 interface. When the interface for the layout is
    // null, the family stays kNone and the check below fails.
    switch (header.layout) {
        case 1:
        case 2:
            family_ = ej_.gen12 != nullptr ? Family::kGen12 : Family::kNone;
            break;
        case 3:
            family_ = ej_.gen3 != nullptr ? Family::kGen3 : Family::kNone;
            break;
        case 4:
            family_ = ej_.gen4 != nullptr ? Family::kGen4 : Family::kNone;
            break;
        default:
            return Fail("no journal family for layout " + std::to_string(header.layout));
    }
    if (family_ == Family::kNone) return Fail("no journal interface for this generation");
    const bool gen4 = family_ == Family::kGen4;
    const bool gen34 = family_ != Family::kGen12;

    // The request of the family.
    if (rangeKind == kDumpRangeNumbers) {
        uint32_t a = 0;
        uint32_t b = 0;
        if (!RangeNumber(first, a) || !RangeNumber(last, b))
            return Fail("range numbers not usable: " + first + ".." + last);
        // Generations 3 and 4 share range34_; only generation 4 asks for text references.
        if (gen34) {
            range34_.first = a;
            range34_.last = b;
            range34_.keyKind = ::journal::kKeyNumbers;
            range34_.newPage = 1;
            range34_.firstPage = 1;
            range34_.fromStart = 0;
            range34_.textReferences = gen4 ? 1 : 0;
        } else {
            range12_.first = a;
            range12_.last = b;
            range12_.keyKind = ::journal::kKeyNumbers;
            range12_.newPage = 1;
            range12_.firstPage = 1;
            range12_.fromStart = 0;
        }
    } else {
        const bool whole = rangeKind == kDumpRangeWhole;
        ::journal::EJDayNumber d1 = 0;
        ::journal::EJDayNumber d2 = 0;
        // The whole range replaces first and last with the fixed dates, but a failure message
        // still shows the texts the caller gave.
        if (!RangeDay(whole ? kWholeFirstDate : first, d1) ||
            !RangeDay(whole ? kWholeLastDate : last, d2))
            return Fail("range dates not usable: " + first + ".." + last);
        // A date range always sets the report flag. The whole range sets it only on generation 4.
        const uint8_t report = whole ? (gen4 ? 1 : 0) : 1;
        if (gen34) {
            date34_.firstDay = d1;
            date34_.lastDay = d2;
            date34_.producePage = 1;
            date34_.firstPage = 1;
            date34_.reportRange = report;
            date34_.textReferences = 1;
        } else {
            date12_.firstDay = d1;
            date12_.lastDay = d2;
            date12_.producePage = 1;
            date12_.firstPage = 1;
            date12_.reportRange = report;
        }
    }
    // Generation 4 is reset to source mode 0 first, so a source kind other than the two handled
    // below leaves mode 0 rather than a mode from an earlier setup.
    if (gen4) ej_.gen4->SetSourceMode(0);

    // Where the engine reads the journal.
    journalPath_ = dumpPath;
    switch (header.sourceKind) {
        case images::kSourceNumberedBlocks:
            if (gen4) {
                ej_.gen4->SetSourceMode(1);
                const uint64_t f = FieldNumber(header.firstNumber);
                const uint64_t l = FieldNumber(header.lastNumber);
                const uint64_t fd = FieldNumber(header.firstDate);
                const uint64_t ld = FieldNumber(header.lastDate);
                // Areas are measured in journal units from the header's numbers. For example,
                // first 10 and last 20 give an area from 11 units to 20 units.
                ej_.gen4->SetFirstArea((f + 1) * kJournalUnitBytes, l * kJournalUnitBytes);
                ej_.gen4->SetSecondArea((fd + 1) * kJournalUnitBytes, ld * kJournalUnitBytes);
            } else {
                // The other families cannot read numbered blocks, so the dump is linearised into
                // the work folder. linearPath_ records the file so that Close removes it.
                const std::string linear = platform::JoinPath(workFolder, kLinearJournalFile);
                // Linearize has already set failure_, so the bare 1 still comes with a reason.
                if (Linearize(dumpPath, linear) != 0) return 1;
                linearPath_ = linear;
                journalPath_ = linear;
            }
            break;
        case images::kSourceDirect:
            // A file given as it is has no areas: none is kept from an earlier conversion.
            if (gen4) {
                ej_.gen4->SetSourceMode(2);
                ej_.gen4->SetFirstArea(0, 0);
                ej_.gen4->SetSecondArea(0, 0);
            }
            break;
        default:
            if (gen4) {
                ej_.gen4->SetFirstArea(0, 0);
                ej_.gen4->SetSecondArea(0, 0);
            }
            break;
    }
    // The length check runs after linearisation. When the path is too long, Close also removes the
    // linear file just written.
    if (journalPath_.size() > kJournalPathMax) {
        Close();
        return Fail("journal file path too long");
    }
    return 0;
}

int JournalDumpReader::CopyPage(const uint8_t* data, uint32_t n, uint8_t* page, size_t capacity,
                                size_t& length) {
    // A null pointer with a length of 0 is accepted as an empty page.
    if (n > 0 && data == nullptr) return Fail("the journal answered a page without data");
    // A page longer than the buffer fails rather than being cut short, and length keeps the 0 the
    // caller set.
    if (n > capacity)
        return Fail("a page of " + std::to_string(n) + " bytes does not fit the page buffer");
    if (n > 0) std::memcpy(page, data, n);
    length = n;
    return 0;
}

int JournalDumpReader::RunQuery(bool first, int& more, uint8_t* page, size_t capacity,
                                size_t& length) {
    // Whole-journal ranges are queried as date ranges too.
    const bool dates = rangeKind_ != kDumpRangeNumbers;
    int r = 0;
    const uint8_t* data = nullptr;
    uint32_t n = 0;
    uint8_t status = 0;
    // Generations 1/2 and III answer a date range with its own reply (the numbers found come with
    // the first page) and a number range with a plain page.
    auto query = [&](auto& ej, auto& dateRequest, auto& dateReply, auto& rangeRequest) {
        if (dates) {
            dateRequest.firstPage = first ? 1 : 0;
            dateReply = {};
            r = ej.QueryDateRange(dateRequest, dateReply);
            data = dateReply.page, n = dateReply.length, status = dateReply.status;
            // The numbers found are stored only when the first page is answered without error;
            // later pages never change them.
            if (r == 0 && first) {
                foundFirst_ = static_cast<int32_t>(dateReply.first);
                foundLast_ = static_cast<int32_t>(dateReply.last);
            }
        } else {
            rangeRequest.firstPage = first ? 1 : 0;
            pageReply_ = {};
            r = ej.QueryRange(rangeRequest, pageReply_);
            data = pageReply_.page, n = pageReply_.length, status = pageReply_.status;
        }
        // The interface's own error text replaces failure_ only when that text is not empty.
        if (r != 0 && !ej.LastError().empty()) failure_ = ej.LastError();
    };
    switch (family_) {
        case Family::kGen12:
            query(*ej_.gen12, date12_, dateReply12_, range12_);
            break;
        case Family::kGen3:
            query(*ej_.gen3, date34_, dateReply3_, range34_);
            break;
        // Generation 4 answers both kinds of range with the plain page reply, so it reports no
        // numbers found.
        case Family::kGen4: {
            ::journal::EJInterface_IV& ej = *ej_.gen4;
            pageReply_ = {};
            if (dates) {
                date34_.firstPage = first ? 1 : 0;
                r = ej.QueryDateRange(date34_, pageReply_);
            } else {
                range34_.firstPage = first ? 1 : 0;
                r = ej.QueryRange(range34_, pageReply_);
            }
            data = pageReply_.page, n = pageReply_.length, status = pageReply_.status;
            if (r != 0 && !ej.LastError().empty()) failure_ = ej.LastError();
            break;
        }
        case Family::kNone:
            return Fail("the dump reading was not set up");
    }
    // A refusal that came with no text gets a reason naming its code.
    if (r != 0) {
        if (failure_.empty())
            failure_ = "the journal refused the range (" + std::to_string(r) + ")";
        return r;
    }
    if (CopyPage(data, n, page, capacity, length) != 0) return 1;
    // The reply's status becomes more, which tells the caller whether to ask NextPage for another
    // page.
    more = status;
    return 0;
}

template <typename Interface>
int JournalDumpReader::StartGen34(Interface& ej) {
    // open_ is set before InitEngine, so the Close on failure also closes the dump opened just
    // before.
    open_ = true;
    if (int e = ej.InitEngine(); e != 0) {
        failure_ = ej.LastError();
        Close();
        return e;
    }
    // Both requests take the journal number from the dumper when there is one, and 0 otherwise.
    date34_.journal = range34_.journal =
        ej.Dumper() != nullptr ? ej.Dumper()->ReadJournalNumber() : 0;
    return 0;
}

int JournalDumpReader::FirstPage(const images::ImageHeaderInfo& header, int& more, uint8_t* page,
                                 size_t capacity, size_t& length, std::string& key) {
    (void)header;
    more = 0;
    length = 0;
    key.clear();
    failure_.clear();
    int r = 0;
    switch (family_) {
        case Family::kGen12: {
            ::journal::EJInterface_12& ej = *ej_.gen12;
            if (layout_ == 1)
                ej.OpenGen1Dump(journalPath_);
            else
                ej.OpenGen2Dump(journalPath_);
            // Generation 1/2 opens the dump that matches layout_ and then selects that same
            // generation.
            ej.SelectGeneration(static_cast<uint32_t>(layout_));
            open_ = true;
            const uint8_t journalNumber = ej.ReadJournalNumber();
            date12_.journal = range12_.journal = journalNumber;
            break;
        }
        case Family::kGen3: {
            ::journal::EJInterface_III& ej = *ej_.gen3;
            ej.OpenDump(journalPath_);
            if (int e = StartGen34(ej); e != 0) return e;
            break;
        }
        case Family::kGen4: {
            ::journal::EJInterface_IV& ej = *ej_.gen4;
            // If generation 4 fails to open the dump, Close still runs. open_ is false at that
            // point, so Close does not call the interface; it only removes any linear file.
            if (int e = ej.OpenDump(journalPath_); e != 0) {
                failure_ = "the journal dump cannot be opened";
                Close();
                return e;
            }
            if (int e = StartGen34(ej); e != 0) return e;
            break;
        }
        case Family::kNone:
            return Fail("the dump reading was not set up");
    }
    r = RunQuery(true, more, page, capacity, length);
    if (r != 0) {
        // The journal is not left open on a refused range, whatever the family.
        const std::string why = failure_;
        Close();
        failure_ = why;
        return r;
    }
    // Only generation 1/2 produces a key; other families return the key empty, as it was cleared
    // above. For example, dates 01032020..31032020 give "MFD000DATA0103202031032020".
    if (family_ == Family::kGen12) {
        switch (rangeKind_) {
            case kDumpRangeDates:
                key = "MFD000DATA" + firstText_ + lastText_;
                break;
            case kDumpRangeWhole:
                key = std::string("MFD000DATA") + kWholeFirstDate + kWholeLastDate;
                break;
            default:
                // Range numbers are appended as decimal text with no separator, so 5..12 gives
                // "MFD000COO512".
                key = "MFD000COO" + std::to_string(range12_.first) + std::to_string(range12_.last);
                break;
        }
    }
    return 0;
}

int JournalDumpReader::NextPage(const images::ImageHeaderInfo& header, int& more, uint8_t* page,
                                size_t capacity, size_t& length) {
    (void)header;
    more = 0;
    length = 0;
    failure_.clear();
    // NextPage requires a journal opened by a successful FirstPage. After any Close, it fails.
    if (!open_) return Fail("the journal is not open");
    return RunQuery(false, more, page, capacity, length);
}

void JournalDumpReader::Close(const images::ImageHeaderInfo& header) {
    (void)header;
    Close();
}

// Close can be called more than once. A second call finds open_ false and no linear path, so it
// does nothing.
void JournalDumpReader::Close() {
    if (open_) {
        switch (family_) {
            case Family::kGen12:
                ej_.gen12->Close();
                break;
            case Family::kGen3:
                ej_.gen3->Close();
                break;
            case Family::kGen4:
                ej_.gen4->Close();
                break;
            case Family::kNone:
                break;
        }
        open_ = false;
    }
    // The linear file is removed even when no journal was opened, for example after a path found
    // too long in SetUp.
    if (!linearPath_.empty()) {
        platform::RemoveFile(linearPath_);
        linearPath_.clear();
    }
}

}  // namespace jobs
