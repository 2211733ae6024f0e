/*
 * Keeps a backup of the printer's detail memory on disk, in a file named after the printer's
 * serial, in one of two layouts. The range layout has a header naming the first and last COO it
 * holds, and missing documents are appended to it. The stream layout's header carries the board
 * tag, the last COO and a crz field; the file is started over when it falls too far behind or when
 * the crz changes. Each printer reading is first gathered into a ".tmp" work file, and every write
 * goes through platform::StagedFile, committed only after all earlier steps succeeded.
 * SessionSpreadBackupPrinter answers the keeper's queries from the session, and WireSpreadBackup
 * puts the keeper's steps into the session's seams.
 */
#include "filejobs/spread_backup.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/safe_names.h"
#include "core/text_helpers.h"
#include "downloads/detail_tape_downloads.h"
#include "operations/coupon_lookups.h"
#include "operations/detail_memory_readings.h"
#include "operations/reports.h"
#include "platform/file.h"
#include "platform/fs.h"
#include "platform/staged_file.h"
#include "queries/identity_queries.h"
#include "queries/status_queries.h"
#include "queries/totals_queries.h"

namespace jobs {

namespace {

// From this firmware on, syncLayout keeps the stream layout; below it, the range layout.
constexpr int kStreamLayoutFirmware = 300;
// A reading is tagged only from this firmware on, and only when the printer also reports
// tagged-reading support.
constexpr int kTaggedReadingFirmware = 297;
// Reading modes passed through to ReadPart: FreshDownload uses the first, DownloadRange and
// MergeStream use the second.
constexpr int kModeBuffer = 2;
constexpr int kModeBufferSecondSet = 4;
// A reading that keeps saying "more" beyond this many parts is not a reading of a few documents.
constexpr int kMaxParts = 20000;
// AppendFrom copies in pieces of this size, so a large work file is never held whole in memory.
constexpr size_t kCopyPiece = 61440;
// Range-layout header sizes. The six-digit form reads first and last COO at 9 and 15 in 21 bytes;
// the seven-digit form reads them at 10 and 17 in 23 bytes (see RangeHeaderCoos).
constexpr size_t kSixDigitHeader = 21;
constexpr size_t kSevenDigitHeader = 23;
constexpr size_t kCountersChars = 84;
// Fiscal-day data must be at least this long: its first eight characters are the date DatedName
// takes, and byte 64 is the day-open flag.
constexpr size_t kFiscalDayDataChars = 67;
constexpr size_t kDayOpenFlagAt = 64;
constexpr int64_t kRangeGapMax = 10;  // range layout: a gap above it is not fetched
constexpr int64_t kStreamGapMax = 9;  // stream layout: a gap above it starts the file over
// Stream-layout header fields: the last COO (six digits) at 77, and the crz (four digits) at 83
// and again at 87.
constexpr size_t kStreamLastCooAt = 77;
constexpr size_t kStreamCrzAt = 83;
constexpr size_t kStreamCrzAgainAt = 87;
// A stream-layout file begins with these five bytes; StreamSync starts any other file over.
constexpr std::string_view kBoardTag = "ZEKTA";

// Whole decimal value of n characters; false for anything that is not all digits.
bool Digits(std::string_view text, size_t at, size_t n, int64_t& value) {
    // The length is checked before any byte is read, so a short header is refused rather than read
    // past its end. Signs and blanks are not digits: "00012A" fails, while "000120" gives 120.
    if (text.size() < at + n || n == 0) return false;
    value = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (!core::IsDigitChar(static_cast<unsigned char>(text[i]))) return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Pads to at least six digits and never cuts: 42 gives "000042", and 1234567 stays seven digits.
std::string Format6(int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(value));
    return text;
}

// Zero-pads to width and, when the result is longer, keeps only its last width characters.
// Examples: 42 at width 7 gives "0000042", and 12345678 at width 6 gives "345678". A header field
// therefore never runs into the next one.
std::string FormatWidth(int64_t value, int width) {
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", width, static_cast<long long>(value));
    return std::string(text).substr(std::strlen(text) > static_cast<size_t>(width)
                                        ? std::strlen(text) - static_cast<size_t>(width)
                                        : 0);
}

// The first n bytes of a file (fewer when it is shorter); false when it cannot be read.
bool ReadHead(const std::string& path, size_t n, std::string& out) {
    // Makes a single read call: out keeps what it returned, which may be fewer than n bytes, so
    // callers check its size.
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return false;
    out.assign(n, '\0');
    const int64_t got = file.Read(out.data(), n);
    if (got < 0) return false;
    out.resize(static_cast<size_t>(got));
    return true;
}

// The six-digit form: bytes 3..5 "001".
bool SixDigitForm(std::string_view header) { return header.substr(3, 3) == "001"; }

// The last COO the header of a range-layout file names; false for a header that is not one.
bool RangeHeaderCoos(std::string_view header, int64_t& first, int64_t& last) {
    // At least six bytes are needed before SixDigitForm looks at bytes 3..5.
    if (header.size() < 6) return false;
    if (SixDigitForm(header))
        return header.size() >= kSixDigitHeader && Digits(header, 9, 6, first) &&
               Digits(header, 15, 6, last);
    return header.size() >= kSevenDigitHeader && Digits(header, 10, 6, first) &&
           Digits(header, 17, 6, last);
}

// Appends bytes [from, end) of a file to the staged file, in bounded pieces.
bool AppendFrom(platform::StagedFile& target, const std::string& path, uint64_t from) {
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return false;
    const int64_t size = file.Size();
    // A source larger than kSpreadFileMax, or shorter than the offset, is refused before anything
    // is written.
    if (size < 0 || size > kSpreadFileMax || static_cast<uint64_t>(size) < from) return false;
    if (!file.Seek(from)) return false;
    std::vector<char> piece(kCopyPiece);
    for (;;) {
        const int64_t got = file.Read(piece.data(), piece.size());
        if (got < 0) return false;
        // A read of zero bytes marks the end of the source; the staged target is left for the
        // caller to commit.
        if (got == 0) return true;
        if (!target.Write(std::string_view(piece.data(), static_cast<size_t>(got)))) return false;
    }
}

}  // namespace

// ---- the session's printer ------------------------------------------------------------------

int SessionSpreadBackupPrinter::Counters(std::string& text) {
    // Each query builds a fresh query object on the session and passes its result word through;
    // the keeper treats anything other than 0 as failure.
    return queries::StatusQueries(session_).GetCounters(&text);
}
int SessionSpreadBackupPrinter::FiscalDayData(std::string& text) {
    return queries::StatusQueries(session_).GetJournalData(&text);
}
int SessionSpreadBackupPrinter::LastDocument(std::string& text) {
    return queries::StatusQueries(session_).GetLastDocumentInfo(&text);
}
int SessionSpreadBackupPrinter::GrandTotal(std::string& text) {
    return queries::TotalsQueries(session_).GetGrandTotal(&text);
}
int SessionSpreadBackupPrinter::Clock(std::string& text) {
    return queries::StatusQueries(session_).GetRealTimeClock(&text);
}
int SessionSpreadBackupPrinter::Firmware(int& number) {
    return operations::SessionCouponLookups(session_).Firmware(number);
}
bool SessionSpreadBackupPrinter::TaggedReading() {
    // True only when the session's cache holds 'T'; any other value gives an untagged reading.
    return session_.caches.taggedJournalSupport == 'T';
}
int SessionSpreadBackupPrinter::Folder(std::string& folder) {
    // The folder is copied only after the session has resolved it; otherwise the call gives 1.
    if (!session_.ResolvePrinterFolder()) return 1;
    folder = session_.printerFolder;
    return 0;
}
int SessionSpreadBackupPrinter::Serial(std::string& serial) {
    return queries::IdentityQueries(session_).GetSerialNumber(&serial);
}
int SessionSpreadBackupPrinter::ReadPart(const std::string& first, const std::string& last,
                                         const std::string& tag, int mode, int requestType,
                                         uint8_t* buffer, size_t capacity, int32_t& length,
                                         int32_t& more) {
    operations::DetailMemoryReadings readings(session_);
    // The buffer forms write no file; the name only has to be there.
    static const char kNoFile[] = "-";
    operations::DetailMemoryOutput out;
    out.hexFile = kNoFile;
    out.buffer = buffer;
    out.capacity = capacity;
    // ReadIntoWorkFile takes length as the number of bytes placed in buffer, and more == 1 as
    // another part still to come.
    out.offset = &length;
    out.more = &more;
    // A non-empty tag chooses the tagged reading; ReadIntoWorkFile passes a tag only under the
    // conditions it checks.
    if (!tag.empty())
        return readings.ReadDetailMemoryTagged(first.c_str(), last.c_str(), tag.c_str(), mode,
                                               requestType, out);
    return readings.ReadDetailMemory(first.c_str(), last.c_str(), mode, requestType, out);
}
int SessionSpreadBackupPrinter::ReadingX() {
    return operations::ReportOperations(session_).PrintReadingX();
}

// ---- the keeper ------------------------------------------------------------------------------

void SpreadBackup::Attach(SpreadBackupPrinter* printer, bool enabled) {
    // Clears the cached path so the next Path() builds it for this printer. The cached tag and the
    // expected first COO are kept.
    printer_ = printer;
    path_.clear();
    enabled_ = enabled;
}

const std::string& SpreadBackup::Path() {
    // The path is built once and then cached. While it is empty, every call tries again, so a
    // printer that answers later still gets a path.
    if (!path_.empty() || printer_ == nullptr) return path_;
    std::string folder, serial;
    if (printer_->Folder(folder) != 0 || printer_->Serial(serial) != 0) return path_;
    // The serial's first 20 characters without the blanks that pad it: a name that could leave
    // the folder or is empty builds no path.
    serial = serial.substr(0, 20);
    core::TrimLeadingBlanks(serial);
    core::TrimTrailingBlanks(serial);
    if (!core::IsSafeFileNameComponent(serial)) return path_;
    // Example: a serial "  AB12  " joins the folder with "AB12.bin".
    path_ = platform::JoinPath(folder, serial + ".bin");
    return path_;
}

std::string SpreadBackup::WorkPath() {
    const std::string& path = Path();
    // The backup path with its ".bin" replaced by ".tmp", giving the work file that
    // ReadIntoWorkFile fills beside the backup.
    return path.substr(0, path.size() - 4) + ".tmp";
}

std::string SpreadBackup::DatedName(const std::string& date, bool error) {
    // The printer's date becomes part of the name: eight digits or no name.
    int64_t digits = 0;
    if (!Digits(date, 0, 8, digits)) return std::string();
    const std::string& path = Path();
    // DDMMYYYY to _YYYYMMDD
    std::string name = path.substr(0, path.size() - 4) + "_" + date.substr(4, 4) +
                       date.substr(2, 2) + date.substr(0, 2);
    // GapCheck uses the error name to set a lagging file aside; CloseDay uses the plain name for a
    // closed day.
    return name + (error ? "_ERROR.ERR" : ".bin");
}

int SpreadBackup::PrinterCoo(int64_t& coo, std::string* counters) {
    std::string text;
    // The COO is the first six characters of the counters text; anything other than digits there
    // fails the query.
    if (printer_->Counters(text) != 0 || !Digits(text, 0, 6, coo)) return 1;
    if (counters != nullptr) *counters = text;
    return 0;
}

int SpreadBackup::FileLastCoo(int64_t& coo) {
    std::string header;
    int64_t first = 0;
    if (!ReadHead(Path(), kSevenDigitHeader, header)) return 1;
    // Reads only the header; the first COO it gives is dropped.
    return RangeHeaderCoos(header, first, coo) ? 0 : 1;
}

// Gathers the printer's reading of first..last, part by part, into the work file. The file is
// committed only when the reading finished: either the printer reported no more parts, or, with
// endMarkStops, a part ended with the journal end mark. An end mark or zeros appends
// kMfdClosingBlockBytes zero bytes.
int SpreadBackup::ReadIntoWorkFile(const std::string& first, const std::string& last, int mode,
                                   bool endMarkStops, bool zeros) {
    int firmware = 0;
    if (printer_->Firmware(firmware) != 0) return 1;
    std::string tag;
    // The range "0".."0" is never tagged. The tag is characters 2..9 of the last document, taken
    // once and kept in tag_. It stays empty, and the reading untagged, when that query fails or
    // returns fewer than ten characters.
    if (first != "0" && firmware >= kTaggedReadingFirmware && printer_->TaggedReading()) {
        if (tag_.empty()) {
            std::string document;
            if (printer_->LastDocument(document) == 0 && document.size() >= 10)
                tag_ = document.substr(2, 8);
        }
        tag = tag_;
    }
    platform::StagedFile work(WorkPath());
    if (!work.Begin()) return 1;
    std::vector<uint8_t> buffer(kSpreadReadingBuffer);
    int32_t more = 0;
    bool endMark = false;
    for (int part = 0; part < kMaxParts; ++part) {
        int32_t length = 0;
        more = 0;
        // The first part is requested with request type 1, every later part with 0.
        if (printer_->ReadPart(first, last, tag, mode, part == 0 ? 1 : 0, buffer.data(),
                               buffer.size(), length, more) != 0)
            return 1;
        // A length outside the buffer fails the whole reading instead of copying past it.
        if (length < 0 || static_cast<size_t>(length) > buffer.size()) return 1;
        size_t skip = 0;
        // A later part that opens with two 0xFF bytes has them dropped, so the parts join without
        // them.
        if (part > 0 && length >= 2 && buffer[0] == 0xFF && buffer[1] == 0xFF) skip = 2;
        const auto* data = reinterpret_cast<const char*>(buffer.data());
        if (!work.Write(std::string_view(data + skip, static_cast<size_t>(length) - skip)))
            return 1;
        // The mark stops the reading only when it sits at the very end of this part.
        const size_t n = sizeof kJournalReadingEndMark;
        if (endMarkStops && static_cast<size_t>(length) >= n &&
            std::memcmp(buffer.data() + length - n, kJournalReadingEndMark, n) == 0) {
            endMark = true;
            break;
        }
        if (more != 1) break;
    }
    if (more == 1 && !endMark) return 1;  // the printer never finished
    if ((endMark || zeros) && !work.Write(std::string(kMfdClosingBlockBytes, '\0'))) return 1;
    return work.Commit() ? 0 : 1;
}

// Reads from..to into the work file and adds it to a backup that must already exist. When to is 0,
// the range "0".."0" is read and the whole work file is written with "SFD" over its first three
// bytes. For any other range, only the records after the work file's header are appended. The
// header's last COO then becomes to, and its first COO becomes from if it held none.
int SpreadBackup::DownloadRange(int64_t from, int64_t to) {
    const std::string first = to == 0 ? "0" : Format6(from);
    const std::string last = to == 0 ? "0" : Format6(to);
    if (ReadIntoWorkFile(first, last, kModeBufferSecondSet, false, false) != 0) return 1;
    const std::string& path = Path();
    const int64_t size = platform::FileSize(path);
    if (size < 0 || size > kSpreadFileMax) return 1;
    std::string workHead;
    if (!ReadHead(WorkPath(), kSevenDigitHeader, workHead) || workHead.size() < 6) return 1;
    // The work file's header form sets the header size and field widths used on the backup as
    // well.
    const bool six = SixDigitForm(workHead);
    const size_t headerBytes = six ? kSixDigitHeader : kSevenDigitHeader;
    if (workHead.size() < headerBytes) return 1;

    platform::StagedFile file(path);
    if (!file.BeginFromTarget(static_cast<uint64_t>(size))) return 1;
    if (to == 0) {
        // A backup shorter than three bytes cannot take "SFD" in place, so "SFD" is appended
        // instead.
        if (!(size >= 3 ? file.WriteAt(0, "SFD") : file.Write("SFD"))) return 1;
        if (!AppendFrom(file, WorkPath(), 3)) return 1;
    } else if (!AppendFrom(file, WorkPath(), headerBytes)) {
        return 1;
    }
    // The header names the range the file now holds.
    std::string head;
    // A backup that was empty has no header on disk yet, so the new header is the work file's, led
    // by "SFD". Otherwise the header is read back from the backup's path.
    if (to == 0 && size == 0) {
        head = "SFD" + workHead.substr(3);
    } else if (!ReadHead(path, kSevenDigitHeader, head)) {
        return 1;
    }
    int64_t fileFirst = 0;
    const int width = six ? 6 : 7;
    // Example in the six-digit form: after DownloadRange(121, 123), bytes 15..20 read "000123". In
    // the seven-digit form the field is seven characters wide, starting at 16.
    if (!file.WriteAt(six ? 15 : 16, FormatWidth(to, width))) return 1;
    // Only a header whose first COO is missing or 0 takes from. An existing first COO is kept, so
    // a backup holding 101..120 and grown by 121..123 reads 101..123.
    if (!Digits(head, six ? 9 : 10, 6, fileFirst) || fileFirst == 0) {
        if (!file.WriteAt(9, FormatWidth(from, width))) return 1;
    }
    return file.Commit() ? 0 : 1;
}

// Brings a range-layout backup up to the printer's COO after a document. Nothing is written until
// the backup has begun: either it holds a non-zero last COO, or the last document is of type "03"
// at the COO that GapCheck expected first.
int SpreadBackup::SyncRangeLayout() {
    if (!enabled_ || printer_ == nullptr) return 0;
    if (Path().empty()) return 1;
    int64_t printer = 0, file = 0;
    std::string last;
    if (PrinterCoo(printer) != 0 || FileLastCoo(file) != 0) return 1;
    if (printer_->LastDocument(last) != 0 || last.size() < 2) return 1;
    const std::string type = last.substr(0, 2);
    if (tag_.empty() && last.size() >= 10) tag_ = last.substr(2, 8);
    const bool started = file != 0 || (type == "03" && printer == expectedFirstCoo_);
    // An equal COO is up to date unless the last document is of type "27", in which case that COO
    // is read again below.
    if (!started || (file == printer && type != "27")) return 0;
    if (file == 0) return DownloadRange(printer, printer);
    // A gap above ten is not fetched here: with file 120 and printer 135 the two stay apart until
    // GapCheck sets the file aside. File 120 and printer 125 fetch 121..125.
    if (printer - file > kRangeGapMax) return 0;
    if (file < printer) return DownloadRange(file + 1, printer);
    // A backup level with or ahead of the printer has only the printer's COO read again.
    return DownloadRange(printer, printer);
}

// A backup within ten COOs of the printer is caught up. One further behind, or holding no COO, is
// renamed aside under the day's error name. After that, unless the day is open, either a reading X
// is printed, or, when called before one, a new backup is begun.
int SpreadBackup::GapCheck(bool beforeReadingX) {
    if (!enabled_ || printer_ == nullptr) return 0;
    const std::string path = Path();
    if (path.empty()) return 1;
    std::string dayData;
    if (platform::PathExists(path)) {
        int64_t printer = 0, file = 0;
        if (PrinterCoo(printer) != 0 || FileLastCoo(file) != 0) return 1;
        // Example: printer 130 and file 120 fetch 121..130, while printer 131 sets the file aside.
        // A printer COO not above the file's returns 0 without looking at the day.
        if (printer - file < kRangeGapMax + 1 && file != 0)
            return printer > file ? DownloadRange(file + 1, printer) : 0;
        // Too far behind to catch up: set aside under the day's error name.
        if (printer_->FiscalDayData(dayData) != 0 || dayData.size() < kFiscalDayDataChars) return 1;
        const std::string aside = DatedName(dayData.substr(0, 8), true);
        if (aside.empty()) return 1;
        // An earlier file under the same aside name is replaced.
        if (platform::PathExists(aside)) platform::RemoveFile(aside);
        if (!platform::RenameFile(path, aside)) return 1;
    }
    if (dayData.empty() &&
        (printer_->FiscalDayData(dayData) != 0 || dayData.size() < kFiscalDayDataChars))
        return 1;
    // A '1' at byte 64 leaves everything as it is.
    if (dayData[kDayOpenFlagAt] == '1') return 0;
    if (!beforeReadingX) return printer_->ReadingX() == 0 ? 0 : 1;
    // A new day: an empty file, the range "0".."0" for its header, the next COO its first.
    {
        platform::StagedFile empty(path);
        if (!empty.Begin() || !empty.Commit()) return 1;
    }
    // The new header gets the range "0".."0", and expectedFirstCoo_ lets SyncRangeLayout start the
    // file at the next document. If the COO cannot be read, expectedFirstCoo_ stays as it was and
    // the step still succeeds.
    if (DownloadRange(0, 0) != 0) return 1;
    int64_t printer = 0;
    if (PrinterCoo(printer) == 0) expectedFirstCoo_ = printer + 1;
    return 0;
}

// Appends the day trailer to the backup and renames the file to the day's closed name. Every
// printer query runs before anything is written, so a failed query leaves the backup untouched.
int SpreadBackup::CloseDay() {
    if (!enabled_ || printer_ == nullptr) return 0;
    const std::string path = Path();
    if (path.empty()) return 1;
    std::string dayData, grandTotal, counters, clock;
    if (printer_->FiscalDayData(dayData) != 0 || dayData.size() < kFiscalDayDataChars) return 1;
    const std::string closedName = DatedName(dayData.substr(0, 8), false);
    if (closedName.empty()) return 1;
    const int64_t size = platform::FileSize(path);
    if (size < 0 || size > kSpreadFileMax) return 1;
    if (printer_->GrandTotal(grandTotal) != 0 || printer_->Counters(counters) != 0 ||
        printer_->Clock(clock) != 0)
        return 1;
    // The trailer opens with two zero bytes. Each field's precision equals its width, so shorter
    // values are padded with spaces on the left and longer ones are cut. This keeps GT at 2,
    // COUNTERS at 22 and DATETIME at 114, where ReadDayTrailer looks for them.
    char trailer[kSpreadTrailerBytes + 1];
    trailer[0] = trailer[1] = '\0';
    std::snprintf(trailer + 2, sizeof trailer - 2, "GT%18.18sCOUNTERS%84.84sDATETIME%14.14s",
                  grandTotal.c_str(), counters.c_str(), clock.c_str());
    platform::StagedFile file(path);
    if (!file.BeginFromTarget(static_cast<uint64_t>(size)) ||
        !file.Write(std::string_view(trailer, kSpreadTrailerBytes)) || !file.Commit())
        return 1;
    // A name that cannot be taken leaves the closed file under its own name; the next day opening
    // finds it too far behind and sets it aside.
    platform::RenameFile(path, closedName);
    return 0;
}

// Reads the last trailer-sized bytes of any file. It returns the three fields only when the zero
// bytes and the three labels sit where CloseDay puts them; a shorter file fails.
int SpreadBackup::ReadDayTrailer(const std::string& path, std::string& grandTotal,
                                 std::string& counters, std::string& dateTime) {
    platform::File file = platform::File::Open(path, platform::File::Mode::Read);
    if (!file) return 1;
    const int64_t size = file.Size();
    if (size < static_cast<int64_t>(kSpreadTrailerBytes)) return 1;
    std::string trailer(kSpreadTrailerBytes, '\0');
    if (!file.ReadAt(static_cast<uint64_t>(size) - kSpreadTrailerBytes, trailer.data(),
                     trailer.size()))
        return 1;
    const std::string_view t(trailer);
    if (t[0] != '\0' || t[1] != '\0' || t.substr(2, 2) != "GT" || t.substr(22, 8) != "COUNTERS" ||
        t.substr(114, 8) != "DATETIME")
        return 1;
    grandTotal = trailer.substr(4, 18);
    counters = trailer.substr(30, kCountersChars);
    dateTime = trailer.substr(122, 14);
    return 0;
}

int SpreadBackup::DeleteFile() {
    // A disabled keeper, or one without a printer, deletes nothing and gives 0.
    if (!enabled_ || printer_ == nullptr) return 0;
    const std::string path = Path();
    if (path.empty()) return 1;
    return platform::RemoveFile(path) ? 0 : 1;
}

// Starts the stream-layout backup over from the single document coo. The reading stops at the
// journal end mark and, when it ends on that mark, closes with zero bytes. The whole work file
// becomes the backup, and the counters' crz (characters 8..11) is written into both header fields.
int SpreadBackup::FreshDownload(int64_t coo, const std::string& counters) {
    const std::string number = Format6(coo);
    if (ReadIntoWorkFile(number, number, kModeBuffer, true, false) != 0) return 1;
    const std::string& path = Path();
    platform::StagedFile file(path);
    if (!file.Begin() || !AppendFrom(file, WorkPath(), 0)) return 1;
    // counters must hold at least 12 characters; StreamSync checks this before calling.
    const std::string crz = counters.substr(6 + 2, 4);
    // A work file shorter than the header has nowhere to hold the crz, so nothing is committed.
    if (platform::FileSize(WorkPath()) < static_cast<int64_t>(kStreamHeaderBytes)) return 1;
    if (!file.WriteAt(kStreamCrzAt, crz) || !file.WriteAt(kStreamCrzAgainAt, crz)) return 1;
    return file.Commit() ? 0 : 1;
}

// Adds from..to to a current stream backup. The backup's last kSpreadStreamTailBytes are cut, then
// the work file's records after its header, closed by zero bytes, are appended, and the header's
// last COO becomes to. The crz field is left as it was, since StreamSync has already matched it.
int SpreadBackup::MergeStream(int64_t from, int64_t to) {
    if (ReadIntoWorkFile(Format6(from), Format6(to), kModeBufferSecondSet, false, true) != 0)
        return 1;
    const std::string& path = Path();
    const int64_t size = platform::FileSize(path);
    const int64_t work = platform::FileSize(WorkPath());
    if (size < static_cast<int64_t>(kStreamHeaderBytes + kSpreadStreamTailBytes) ||
        size > kSpreadFileMax || work < static_cast<int64_t>(kStreamHeaderBytes))
        return 1;
    platform::StagedFile file(path);
    if (!file.BeginFromTarget(static_cast<uint64_t>(size) - kSpreadStreamTailBytes) ||
        !AppendFrom(file, WorkPath(), kStreamHeaderBytes) ||
        !file.WriteAt(kStreamLastCooAt, Format6(to)))
        return 1;
    return file.Commit() ? 0 : 1;
}

int SpreadBackup::StreamSync(bool readCooFirst) {
    if (!enabled_ || printer_ == nullptr) return 0;
    const std::string path = Path();
    if (path.empty()) return 1;
    int64_t printer = 0;
    std::string counters;
    // With readCooFirst, the counters are asked for one extra time first, and a failure there
    // fails the step.
    if (readCooFirst && PrinterCoo(printer) != 0) return 1;
    if (PrinterCoo(printer, &counters) != 0 || counters.size() < 12) return 1;
    if (!platform::PathExists(path)) return FreshDownload(printer, counters);

    std::string header;
    if (!ReadHead(path, kStreamHeaderBytes, header)) return 1;
    const int64_t size = platform::FileSize(path);
    int64_t file = -1, fileCrz = -1, printerCrz = -1;
    // A file that does not begin as a stream, or is too short to hold its end mark and zeros, is
    // not current: it is started over.
    const bool current =
        header.size() == kStreamHeaderBytes && header.compare(0, 5, kBoardTag) == 0 &&
        size >= static_cast<int64_t>(kStreamHeaderBytes + kSpreadStreamTailBytes) &&
        Digits(header, kStreamLastCooAt, 6, file) && Digits(header, kStreamCrzAt, 4, fileCrz);
    // A crz that is not four digits stays -1 and never matches, so the file is started over.
    Digits(counters, 6 + 2, 4, printerCrz);
    // Example: file 200, printer 205 and an equal crz merge 201..205. Printer 212, or a different
    // crz, removes the file and downloads the printer's COO alone.
    if (current && printerCrz == fileCrz) {
        if (printer <= file) return 0;
        if (printer - file <= kStreamGapMax) return MergeStream(file + 1, printer);
    }
    // If the file cannot be removed, the step ends with 1 and no download is made.
    if (!platform::RemoveFile(path)) return 1;
    return FreshDownload(printer, counters);
}

int SpreadBackup::SyncStreamLayout() { return StreamSync(false); }
int SpreadBackup::AdjustStreamLayout() { return StreamSync(true); }

// ---- wiring ----------------------------------------------------------------------------------

namespace {

// The keeper's queries leave their words in the last-error record; the operation that ran the
// keeper reports its own.
template <class Fn>
int KeepingLastError(session::InterfaceCore& session, Fn fn) {
    const core::LastErrorRecord saved = session.lastError;
    const int r = fn();
    session.lastError = saved;
    return r;
}

}  // namespace

// Both session and keeper are captured by reference and must outlive every seam set here. The
// coupon, non-fiscal and syncLayout seams drop the keeper's result;
// detailTapeKeeper.checkAtDayOpening and reports.spreadBackup return it.
void WireSpreadBackup(session::InterfaceCore& session, SpreadBackup& keeper) {
    session.coupon.syncSpreadBackup = [&session, &keeper](bool streamLayout) {
        KeepingLastError(session, [&] {
            return streamLayout ? keeper.SyncStreamLayout() : keeper.SyncRangeLayout();
        });
    };
    session.nonFiscal.spreadBackupDayOpeningCheck = [&session, &keeper] {
        KeepingLastError(session, [&] { return keeper.CheckAtDayOpening(); });
    };
    session.detailTapeKeeper.checkAtDayOpening = [&session, &keeper] {
        return KeepingLastError(session, [&] { return keeper.CheckAtDayOpening(); });
    };
    session.detailTapeKeeper.syncLayout = [&session, &keeper](int firmware) {
        KeepingLastError(session, [&] {
            return firmware >= kStreamLayoutFirmware ? keeper.SyncStreamLayout()
                                                     : keeper.SyncRangeLayout();
        });
    };
    session.reports.spreadBackup = [&session, &keeper](session::SpreadBackupStep step) {
        return KeepingLastError(session, [&] {
            switch (step) {
                case session::SpreadBackupStep::kCheckBeforeReading:
                    return keeper.CheckBeforeReadingX();
                case session::SpreadBackupStep::kCheckAtDayOpening:
                    return keeper.CheckAtDayOpening();
                case session::SpreadBackupStep::kSyncRangeLayout:
                    return keeper.SyncRangeLayout();
                case session::SpreadBackupStep::kSyncStreamLayout:
                    return keeper.SyncStreamLayout();
                case session::SpreadBackupStep::kCloseDay:
                    return keeper.CloseDay();
                case session::SpreadBackupStep::kDeleteFile:
                    return keeper.DeleteFile();
            }
            // A step value that is not one of the listed cases gives 1.
            return 1;
        });
    };
}

}  // namespace jobs
