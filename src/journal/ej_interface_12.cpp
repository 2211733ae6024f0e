/*
 * Reads an electronic journal from a dump of its record store and turns ranges of documents,
 * chosen by number or by day, into pages of fields served one at a time. After SelectGeneration
 * opens the dump, each query checks the journal number, settles its range, starts or continues a
 * page, and fills it document by document through RebuildDocument and WriteField. Pages share
 * state: the current document, how many of its fields were delivered, a resume point and a start
 * mark. For long ranges, worker lanes rebuild later documents ahead, and PackPiped copies them in
 * order.
 */
#include "journal/ej_interface_12.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/byte_order.h"
#include "journal/ej_fixed_texts.h"
#include "journal/ej_print_line.h"

namespace journal {
namespace sf = store_format;
using core::Be24;
using core::Le16;
using core::Le32;

namespace {

// Field kinds of the line records.
enum Kind : uint8_t { NC, N0, XC, X0, TC, T0, SC, S0, NLong };
// Bytes each field kind takes in a record, in enum order. C kinds carry a leading column byte and
// X kinds a suffix byte: NC is 1 + 31 packed bytes, XC is 1 + 1 + 31, TC is 1 + 61 text bytes and
// SC is 1 + a two-byte stored-text key. N0, X0, T0 and S0 drop the column byte, and NLong is 61
// packed bytes alone.
constexpr size_t kKindWidth[] = {32, 31, 33, 32, 62, 61, 3, 2, 61};
// The second and third kinds of a three-field record, indexed by its code minus its block's base.
// Blocks of 12 codes use every row; blocks of 8 use rows 0 to 7, whose first kind is NC or XC.
constexpr Kind kPairs[12][2] = {{NC, NC}, {NC, XC}, {NC, TC}, {NC, SC}, {XC, NC}, {XC, XC},
                                {XC, TC}, {XC, SC}, {TC, NC}, {TC, XC}, {SC, NC}, {SC, XC}};

// Tries single-field codes first, then two-field blocks of four, then three-field blocks, and
// returns false for a code in none of them. For example, 0x7E3 lies in the block from 0x7E1, so
// its kinds are XC then kSecond[2] (SC), count 2. Likewise 0x843 is offset 2 in the TC block from
// 0x841, giving TC then kPairs[2] (NC, TC), count 3.
bool LineRecordKinds(uint16_t code, Kind kinds[3], int& count) {
    static const struct {
        uint16_t code;
        Kind kind;
    } kSingle[] = {{0x7C8, NLong}, {0x7C9, TC}, {0x7CA, T0}, {0x7CB, NC}, {0x7CC, N0},
                   {0x7CD, SC},    {0x7CE, S0}, {0x7CF, XC}, {0x7D0, X0}};
    for (const auto& s : kSingle)
        if (s.code == code) {
            kinds[0] = s.kind;
            count = 1;
            return true;
        }
    static const struct {
        uint16_t base;
        Kind kind;
    } kTwo[] = {{0x7D1, NC}, {0x7D5, N0}, {0x7E1, XC}, {0x7E5, X0},
                {0x7F1, TC}, {0x7F5, T0}, {0x801, SC}, {0x805, S0}};
    static const Kind kSecond[] = {NC, XC, SC, TC};
    for (const auto& t : kTwo)
        if (code >= t.base && code < t.base + 4) {
            kinds[0] = t.kind;
            kinds[1] = kSecond[code - t.base];
            count = 2;
            return true;
        }
    static const struct {
        uint16_t base;
        Kind kind;
        int n;
    } kThree[] = {{0x811, NC, 12}, {0x81D, N0, 12}, {0x829, XC, 12}, {0x835, X0, 12},
                  {0x841, TC, 8},  {0x849, T0, 8},  {0x851, SC, 8},  {0x859, S0, 8}};
    for (const auto& t : kThree)
        if (code >= t.base && code < t.base + t.n) {
            kinds[0] = t.kind;
            kinds[1] = kPairs[code - t.base][0];
            kinds[2] = kPairs[code - t.base][1];
            count = 3;
            return true;
        }
    return false;
}

// These are the first and last codes LineRecordKinds can map. The last three-field block, 8 codes
// from 0x859, ends at 0x860, so the lookup table built over this range has 153 entries.
constexpr uint16_t kFirstLineRecord = 0x7C8;
constexpr uint16_t kLastLineRecord = 0x860;
// count stays 0 for a code inside the range that is no line record, and ComposeLineRecord then
// declines it.
struct LineKinds {
    Kind kinds[3] = {NC, NC, NC};
    int count = 0;
};

// Gives the code a document type's end record is written under, or 0 for a type it does not map,
// which RebuildDocument treats as a failure. Types 0x15 to 0x1E first fold onto 1 to 10. So 3 and
// 0x17 both give 0x493, 11 gives 0x49B, and 12 and 13 both give 0x49D.
uint16_t EndRecordOf(uint16_t type) {
    const uint16_t base =
        (type >= 0x15 && type <= 0x1E) ? static_cast<uint16_t>(type - 0x14) : type;
    if (base >= 1 && base <= 11) return static_cast<uint16_t>(0x490 + base);
    if (base == 12 || base == 13) return 0x49D;
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void EJCounters::Set(uint8_t id, uint32_t value) {
    // An id beyond the table is ignored. A value wider than its id allows rolls over to 0. Ids 1
    // to 4 and 7 to 13 hold at most 9999, so 10000 is stored as 0; ids 18 to 39 hold at most
    // 999999.
    if (id >= kCount) return;
    if (id >= 1 && id <= 4 && value > 9999) value = 0;
    if (id >= 18 && id <= 39 && value > 999999) value = 0;
    if (id >= 7 && id <= 13 && value > 9999) value = 0;
    values_[id] = value;
}

EJInterface_12::EJInterface_12() { onePartition_ = true; }

// Workers are stopped and joined first because their jobs capture this and use lanes_; none may
// still run while the object is torn down.
EJInterface_12::~EJInterface_12() { DropPipe(false); }

// Example: with 8 cores, 8 * 3 / 4 = 6 workers and 4 * 6 + 2 = 26 batches in flight; with 4 cores,
// 3 workers and 14 batches. With one core, or when hardware_concurrency reports 0, workers is 0
// and PipeWorthIt never starts the pipeline.
EJInterface_12::RebuildAhead EJInterface_12::RebuildAhead::Default() {
    RebuildAhead a;
    const unsigned cores = std::thread::hardware_concurrency();
    // Three cores in four, at most six: the calling thread cuts the pages and needs a core too.
    a.workers = std::min<size_t>(cores * 3 / 4, 6);
    a.batchUnits = 256;
    // A window wide enough that a worker the system holds back does not stop the pages.
    a.batches = 4 * a.workers + 2;
    a.minDocuments = 256;
    return a;
}

// The running pipeline and its lanes (one per worker plus one) were sized for the old settings.
// Dropping both lets PipedDocumentAt build them again with the new counts the next time it needs
// them.
void EJInterface_12::SetRebuildAhead(const RebuildAhead& ahead) {
    DropPipe(false);
    lanes_.clear();
    ahead_ = ahead;
}

// Uses the family-2 table whichever generation is selected; a number beyond its 21 texts gives the
// empty text.
void EJInterface_12::GetFixedText(uint16_t n, EJTextLine& line) { EJFixedTexts(2).Get(n, line); }

// Left-pads with zeros to digits characters and never cuts. So 42 with 4 digits gives "0042",
// 123456 with 4 stays "123456", and digits of 0 or less leaves the number plain.
void EJInterface_12::FormatNumberPadded(uint32_t value, int digits, EJTextLine& line) {
    std::string text = std::to_string(value);
    if (digits > 0 && text.size() < static_cast<size_t>(digits))
        text.insert(0, static_cast<size_t>(digits) - text.size(), '0');
    SetTextLine(line, text);
}

// Writes v in one to four bytes, and the first byte's top bits tell the length. Below 64 it is one
// byte, 0x40|v (5 gives 0x45). Below 16384 it is 0x80 plus the high six bits, then the low byte
// (300 gives 0x81 0x2C). Below 1000000 it is three bytes from 0xC0 (999999 gives 0xCF 0x42 0x3F).
// Otherwise it is 0xF0 and the low 24 bits, and higher bits are lost.
size_t EJInterface_12::CompactNumber(uint32_t v, uint8_t out[4]) {
    if (v < 64) {
        out[0] = static_cast<uint8_t>(v | 0x40);
        return 1;
    }
    if (v < 16384) {
        out[0] = static_cast<uint8_t>((v >> 8) + 0x80);
        out[1] = static_cast<uint8_t>(v);
        return 2;
    }
    if (v < 1000000) {
        out[0] = static_cast<uint8_t>((v >> 16) + 0xC0);
        out[1] = static_cast<uint8_t>(v >> 8);
        out[2] = static_cast<uint8_t>(v);
        return 3;
    }
    out[0] = 0xF0;
    out[1] = static_cast<uint8_t>(v >> 16);
    out[2] = static_cast<uint8_t>(v >> 8);
    out[3] = static_cast<uint8_t>(v);
    return 4;
}

// ---------------------------------------------------------------------------------------------
// Opening and the record reader

int EJInterface_12::OpenGen1Dump(const std::string& path) {
    // Always returns 0; a refused path is only remembered, and SelectGeneration reports it as the
    // error.
    pathRefused_ = !gen1_.SetDumpPath(path);
    return 0;
}

int EJInterface_12::OpenGen2Dump(const std::string& path) {
    pathRefused_ = !engine_.SetDumpPath(path);
    return 0;
}

// Every call first discards what was read from the previously selected dump, so caches never mix
// two dumps. Generation 1 opens through gen1_ and any other value through engine_, for which Init
// results 0 and 2 both count as open.
void EJInterface_12::SelectGeneration(uint32_t generation) {
    generation_ = generation;
    storeReady_ = false;
    lastError_.clear();
    journalNumber_ = 0;
    ForgetWhatWasRead();
    if (pathRefused_) {
        lastError_ = "journal dump path too long";
        return;
    }
    if (generation == 1) {
        storeReady_ = gen1_.Init() == kStoreDone;
        if (!storeReady_)
            lastError_ = gen1_.Store().Error().empty() ? "journal dump cannot be opened"
                                                       : gen1_.Store().Error();
    } else {
        const int r = engine_.Init();
        storeReady_ = r == 0 || r == 2;
        if (!storeReady_)
            lastError_ = engine_.Store().Error().empty() ? "journal dump cannot be opened"
                                                         : engine_.Store().Error();
    }
    // What the worker lanes must find at the name to read the same file (see RebuildAhead).
    openedStamp_ = storeReady_
                       ? platform::StampOf(generation == 1 ? gen1_.DumpPath() : engine_.DumpPath())
                       : platform::FileStamp{};
}

// The pipeline is dropped before lanes_ is cleared, since its running jobs still use their lanes.
// Every cache and paging mark cleared here describes only the dump that was open.
void EJInterface_12::ForgetWhatWasRead() {
    // The workers read the dump through files of their own: they go with what was read.
    DropPipe(false);
    lanes_.clear();
    pipeDrops_ = 0;
    pipeRetryAt_ = 0;
    journalKnown_ = false;
    rangeKnown_ = false;
    lastKnown_ = false;
    markValid_ = false;
    resume_.valid = false;
    cacheValid_ = false;
}

// Returns what the selected generation's store returns on closing. generation_ is kept, so the
// right store is closed even though Store() already gives null.
int EJInterface_12::Close() {
    storeReady_ = false;
    ForgetWhatWasRead();
    if (generation_ == 1) return gen1_.Close();
    return engine_.Close();
}

EJRecordStore* EJInterface_12::Store() {
    if (!storeReady_) return nullptr;
    return generation_ == 1 ? &gen1_.Store() : &engine_.Store();
}

// Only the first message is kept: a later failure sets failed_ but leaves lastError_ naming the
// earliest cause.
void EJInterface_12::NoteFailure() {
    failed_ = true;
    EJRecordStore* store = Store();
    if (lastError_.empty())
        lastError_ =
            store && !store->Error().empty() ? store->Error() : "journal dump not readable";
}

// Every store access is tried up to nine times, the retries counted from the second try on.
template <class Op>
static int Tried(EJCounters& counters, Op op, bool endStops, bool& gaveUp) {
    // Returns the first done result, or the end result when endStops, without trying again. After
    // kTries failures it returns the last result with gaveUp set. A call that succeeds on its
    // third try adds 2 to the retries counter, and RebuildBatch compares that counter to tell
    // whether a document was read without retries.
    int r = kStoreCorrupt;
    gaveUp = false;
    for (int t = 0; t < EJInterface_12::kTries; ++t) {
        if (t > 0) counters.Increment(EJCounters::kRetries);
        r = op();
        if (r == kStoreDone || (endStops && r == kStoreEnd)) return r;
    }
    gaveUp = true;
    return r;
}

// Returns 1 whenever the store answered, with found telling whether the key exists. It returns 0
// only after every try failed, and then the failure is noted.
int EJInterface_12::LocateRecord(uint8_t journal, uint32_t number, uint8_t& found) {
    EJRecordStore* store = Store();
    if (store == nullptr) {
        NoteFailure();
        return 0;
    }
    bool gaveUp;
    const int r = Tried(
        Counters(), [&] { return store->Locate(EJRecordKey(journal, number)); }, true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return 0;
    }
    found = r == kStoreDone;
    return 1;
}

// end is cleared at each try, so it reflects only the last one. code and length change only on a
// done read, so at the journal's end they keep their old values and callers test end first. A
// length of 0 is how callers recognise a document's start record.
int EJInterface_12::ReadRecordHeader(uint16_t& code, uint32_t& length, uint8_t& end) {
    EJRecordStore* store = Store();
    if (store == nullptr) {
        NoteFailure();
        return 0;
    }
    uint16_t c = 0;
    uint32_t l = 0;
    bool gaveUp;
    const int r = Tried(
        Counters(),
        [&] {
            end = 0;
            const int a = store->ReadHeader(c, l);
            if (a == kStoreEnd) end = 1;
            return a;
        },
        true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return 0;
    }
    if (r == kStoreDone) {
        code = c;
        length = l;
    }
    return 1;
}

// Reads n bytes, at most 65535, into buffer; returns 0 only after the tries failed, with the
// failure noted.
int EJInterface_12::ReadRecordBytes(uint8_t* buffer, uint16_t n, uint8_t& end) {
    EJRecordStore* store = Store();
    if (store == nullptr) {
        NoteFailure();
        return 0;
    }
    bool gaveUp;
    Tried(
        Counters(),
        [&] {
            end = 0;
            const int a = store->ReadBody(buffer, n);
            if (a == kStoreEnd) end = 1;
            return a;
        },
        true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return 0;
    }
    return 1;
}

// Returns 1 only when the store moved. At the journal's end it returns 0 with failed_ untouched,
// which is how callers tell the end from a failure (failed_ ? Failed : End).
int EJInterface_12::NextRecord() {
    EJRecordStore* store = Store();
    if (store == nullptr) {
        NoteFailure();
        return 0;
    }
    bool gaveUp;
    // The end of the journal is not a failure to retry: the next header read reports it.
    const int r = Tried(
        Counters(), [&] { return store->Next(); }, true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return 0;
    }
    return r == kStoreDone;
}

// length is zeroed before anything else, so a failure before any read leaves it 0. Returns 1 only
// on a done read; at the store's end it sets end and returns 0 without noting a failure.
int EJInterface_12::ReadStoredText(uint16_t key, uint8_t* buffer, size_t capacity, size_t& length,
                                   uint8_t& end) {
    EJRecordStore* store = Store();
    length = 0;
    if (store == nullptr) {
        NoteFailure();
        return 0;
    }
    bool gaveUp;
    const int r = Tried(
        Counters(),
        [&] {
            end = 0;
            const int a = store->ReadStoredText(key, buffer, capacity, length);
            if (a == kStoreEnd) end = 1;
            return a;
        },
        true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return 0;
    }
    return r == kStoreDone;
}

// The identity comes from the record after the start record of document (1, 0). Its body bytes 9
// to 16 give the firmware, cut at the first NUL, and byte 18 gives the journal number. Any step
// that finds another shape returns 0 with the number left 0, and the answer is cached only when no
// failure was noted.
uint8_t EJInterface_12::ReadJournalNumber() {
    // The dump is read-only: what it says once stays true until it is closed.
    if (journalKnown_) return journalNumber_;
    uint8_t found = 0;
    uint8_t end = 0;
    uint16_t code = 0;
    uint32_t length = 1;
    journalNumber_ = 0;
    if (!LocateRecord(1, 0, found) || !found) return 0;
    if (!ReadRecordHeader(code, length, end) || end || length != 0) return 0;
    if (!NextRecord()) return 0;
    if (!ReadRecordHeader(code, length, end) || end) return 0;
    if (code != 0x77F && code != sf::kIdentificationHead) return 0;
    uint8_t body[sf::kIdentificationBody];
    if (!ReadRecordBytes(body, sizeof body, end) || end) return 0;
    firmware_.assign(reinterpret_cast<const char*>(body + 9), 8);
    firmware_.erase(std::find(firmware_.begin(), firmware_.end(), '\0'), firmware_.end());
    journalNumber_ = body[18];
    journalKnown_ = !failed_;
    return journalNumber_;
}

// The last number is the 23-bit big-endian number at the head of the store's last record: bytes
// 0x80 0x01 0x02 give 0 * 65536 + 256 + 2 = 258. It stays 0 until ReadJournalNumber has found a
// journal, and it is cached only once read without a failure.
void EJInterface_12::GetLastDocumentNumber(uint32_t& companion, uint32_t& last) {
    companion = Counters().Get(EJCounters::kLastCompanion);
    last = 0;
    if (journalNumber_ == 0) return;
    // The dump does not change while it is open: every page asks again.
    if (lastKnown_) {
        last = knownLastNumber_;
        return;
    }
    EJRecordStore* store = Store();
    if (store == nullptr) return;
    bool gaveUp;
    const int r = Tried(
        Counters(), [&] { return store->SeekEnd(); }, true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return;
    }
    if (r != kStoreDone) return;
    uint16_t code = 0;
    uint32_t length = 0;
    uint8_t end = 0;
    if (!ReadRecordHeader(code, length, end) || end) return;
    uint8_t body[sf::kHeadBody];
    if (!ReadRecordBytes(body, sizeof body, end) || end) return;
    last = (body[0] & 0x7Fu) * 65536u + body[1] * 256u + body[2];
    if (!failed_) {
        lastKnown_ = true;
        knownLastNumber_ = last;
    }
}

// The first number is the head number of the document after the opening one (number 0). The loop
// passes the opening start record and its body records, and stops at the next record of length 0.
// If none is read but a last document exists, first becomes 1; if the last is 0 too, both stay 0,
// which callers take as an empty journal. The result is cached per journal only when no failure
// occurred.
void EJInterface_12::GetDocumentNumberRange(uint32_t& first, uint32_t& last, uint8_t journal) {
    if (rangeKnown_ && rangeJournal_ == journal) {
        first = knownFirst_;
        last = knownLast_;
        return;
    }
    first = last = 0;
    uint32_t companion;
    GetLastDocumentNumber(companion, last);
    if (failed_) return;
    uint8_t found = 0;
    if (LocateRecord(journal, 0, found) && found) {
        // Read through the opening document: up to the next document's start record.
        uint16_t code = 0;
        uint32_t length = 0;
        uint8_t end = 0;
        uint32_t records = 0;
        bool started = false;
        // records++ bounds the walk to kMaxDocumentRecords headers, so an opening document that
        // never ends stops the loop and leaves first at 0 (or 1 if a last exists).
        while (ReadRecordHeader(code, length, end) && !end && records++ < kMaxDocumentRecords) {
            if (length == 0 && started) break;
            started = true;
            if (!NextRecord()) break;
        }
        if (!failed_ && !end && length == 0 && started) {
            uint8_t body[sf::kHeadBody];
            if (ReadRecordBytes(body, sizeof body, end) && !end)
                first = (body[0] & 0x7Fu) * 65536u + body[1] * 256u + body[2];
        }
    }
    if (first == 0 && last != 0) first = 1;
    if (!failed_) {
        rangeKnown_ = true;
        rangeJournal_ = journal;
        knownFirst_ = first;
        knownLast_ = last;
    }
}

// mode 0 looks for exactly number, mode 1 for the nearest document at or below it, and mode 2 for
// the nearest at or above it. End means there is no such document. info.number is the number the
// store located, which replaces the number From read from the head.
EJInterface_12::Read EJInterface_12::ReadDocumentInfo(uint8_t journal, uint32_t number, int mode,
                                                      DocumentInfo& info) {
    EJRecordStore* store = Store();
    if (store == nullptr) {
        NoteFailure();
        return Read::Failed;
    }
    uint32_t found = 0;
    bool gaveUp;
    const uint32_t key = EJRecordKey(journal, number);
    const int r = Tried(
        Counters(),
        [&] {
            if (mode == 0) {
                found = number;
                return store->Locate(key);
            }
            return mode == 1 ? store->LocateFloor(key, found) : store->LocateCeiling(key, found);
        },
        true, gaveUp);
    if (gaveUp) {
        NoteFailure();
        return Read::Failed;
    }
    if (r != kStoreDone) return Read::End;
    uint16_t code = 0;
    uint32_t length = 0;
    uint8_t end = 0;
    if (!ReadRecordHeader(code, length, end)) return Read::Failed;
    if (end) return Read::End;
    uint8_t body[sf::kHeadBody];
    if (!ReadRecordBytes(body, sizeof body, end)) return Read::Failed;
    if (end) return Read::End;
    info.From(code, body);
    info.number = found;
    return Read::Ok;
}

// The head takes 14 bytes. The number is in bytes 0 to 2, big-endian with the top bit masked to 23
// bits. The day is in 3 and 4 and the seconds in 5 to 8, both little-endian. The link is in 9 to
// 11, read like the number, and the reduction is in 12 and 13, little-endian.
void EJInterface_12::DocumentInfo::From(uint16_t code, const uint8_t* head) {
    type = code;
    number = Be24(head) & 0x7FFFFF;
    day = Le16(head + 3);
    seconds = Le32(head + 5);
    link = Be24(head + 9) & 0x7FFFFF;
    reduction = Le16(head + 12);
}

bool EJInterface_12::NextDocumentAtCursor(DocumentInfo& info) {
    // Documents follow one another: mostly the next start record and its head lie in the unit at
    // hand and are read in one step.
    if (EJRecordStore* store = Store()) {
        uint16_t code = 0;
        uint8_t head[sf::kHeadBody];
        if (store->NextStartWithHead(code, head, sizeof head) == kStoreDone) {
            info.From(code, head);
            return !failed_;
        }
    }
    // Otherwise it steps to the next record the slow way and expects a start record there; the
    // journal's end or a failure gives false.
    if (!NextRecord()) return false;
    return NextDocumentAtCursorHere(info);
}

// Reads the document whose start record the store stands on. Gives false when the record there has
// a nonzero length (no start record), at the end, or on failure.
bool EJInterface_12::NextDocumentAtCursorHere(DocumentInfo& info) {
    uint16_t code = 0;
    uint32_t length = 0;
    uint8_t end = 0;
    if (!ReadRecordHeader(code, length, end) || end || length != 0) return false;
    uint8_t body[sf::kHeadBody];
    if (!ReadRecordBytes(body, sizeof body, end) || end) return false;
    info.From(code, body);
    return !failed_;
}

// ---------------------------------------------------------------------------------------------
// Field writer and the rebuild

bool EJInterface_12::WriteField(const void* data, size_t n) {
    if (recorder_ != nullptr) {
        const Field field{data, n};
        RecordFields(&field, 1);
        return false;
    }
    if (!outputOn_ || n == 0) return pageFull_;
    if (pageFull_) return true;
    if (fieldsCounted_ < fieldsDelivered_) {
        ++fieldsCounted_;
        resumed_ = true;
        return false;
    }
    // The resume mark and the field go in together, so that a page never passes its limit.
    const size_t need = n + (resumed_ ? 2 : 0);
    if (pageLength_ + need > kPageLimit) {
        pageFull_ = true;
        return true;
    }
    if (resumed_) {
        page_[pageLength_++] = 0xFF;
        page_[pageLength_++] = 0xFF;
        resumed_ = false;
    }
    EJCopyField(page_.data() + pageLength_, data, n);
    pageLength_ = static_cast<uint16_t>(pageLength_ + n);
    // Both counters move together, so fieldsDelivered_ remains the number of this document's
    // fields any page has taken, and a later rebuild skips exactly those.
    ++fieldsDelivered_;
    ++fieldsCounted_;
    return false;
}

// The fast path needs output on, a page not yet full, no fields left to skip, no empty field and
// room for every field. An empty field goes the slow way because WriteField neither writes nor
// counts it, which the bulk counts would not match. On the slow way, the fields before the one
// that does not fit stay on the page, so the document is cut inside the record.
bool EJInterface_12::WriteFieldsToPage(std::initializer_list<Field> fields) {
    // The fields of a record mostly go in whole: one check and one copy each.
    if (outputOn_ && !pageFull_ && fieldsCounted_ >= fieldsDelivered_) {
        size_t total = resumed_ ? 2 : 0;
        bool empty = false;
        for (const Field& f : fields) {
            total += f.size;
            empty = empty || f.size == 0;
        }
        if (!empty && pageLength_ + total <= kPageLimit) {
            // Written through a local end: a member length would be stored again after every
            // byte copy (the page's bytes may alias it).
            uint8_t* at = page_.data() + pageLength_;
            if (resumed_) {
                *at++ = 0xFF;
                *at++ = 0xFF;
                resumed_ = false;
            }
            for (const Field& f : fields) {
                EJCopyField(at, f.data, f.size);
                at += f.size;
            }
            pageLength_ = static_cast<uint16_t>(at - page_.data());
            fieldsDelivered_ += static_cast<uint32_t>(fields.size());
            fieldsCounted_ += static_cast<uint32_t>(fields.size());
            return false;
        }
    }
    for (const Field& f : fields)
        if (WriteField(f.data, f.size)) return true;
    return false;
}

// Turns a line record's fields into one text line. C kinds place their field at the column their
// first byte gives. Number kinds unpack 31 bytes (61 for NLong), and X kinds add their suffix
// character. Text kinds take up to 61 bytes, cut at a NUL, and stored-text kinds look up their
// two-byte little-endian key. breaks sums what each placing returns.
bool EJInterface_12::ComposeLineRecord(uint16_t code, const uint8_t* body, size_t size,
                                       std::string& line, int& breaks) {
    line.clear();
    breaks = 0;
    if (code < kFirstLineRecord || code > kLastLineRecord) return false;
    // The kinds of every line record, looked up once.
    static const auto kTable = [] {
        std::array<LineKinds, kLastLineRecord - kFirstLineRecord + 1> table{};
        for (size_t i = 0; i < table.size(); ++i)
            LineRecordKinds(static_cast<uint16_t>(kFirstLineRecord + i), table[i].kinds,
                            table[i].count);
        return table;
    }();
    const LineKinds& entry = kTable[code - kFirstLineRecord];
    const Kind* const kinds = entry.kinds;
    const int count = entry.count;
    if (count == 0) return false;
    size_t at = 0;
    for (int i = 0; i < count; ++i) {
        const Kind k = kinds[i];
        // Checked before each field, so a short body is refused without reading past size; a TC
        // field alone needs 62 bytes.
        if (at + kKindWidth[k] > size) return false;
        const uint8_t* p = body + at;
        at += kKindWidth[k];
        size_t column = 0;
        if (k == NC || k == XC || k == TC || k == SC) column = *p++;
        uint8_t suffix = 0;
        if (k == XC || k == X0) suffix = *p++;
        int b = 0;
        switch (k) {
            case NC:
            case N0:
            case XC:
            case X0:
            case NLong: {
                const size_t n = k == NLong ? 61 : 31;
                b = k == XC || k == X0 ? EJPlacePackedNumberWithSuffix(line, column, p, n,
                                                                       static_cast<char>(suffix))
                                       : EJPlacePackedNumber(line, column, p, n);
                break;
            }
            case TC:
            case T0:
                b = EJPlaceText(line, column, p, strnlen(reinterpret_cast<const char*>(p), 61));
                break;
            case SC:
            case S0: {
                uint8_t text[sf::kTextMax];
                size_t len = 0;
                uint8_t end = 0;
                ReadStoredText(Le16(p), text, sizeof text, len, end);
                b = EJPlaceText(line, column, text,
                                strnlen(reinterpret_cast<const char*>(text), len));
                break;
            }
        }
        breaks += b;
    }
    return true;
}

// Rebuilds the document whose start record the store stands on, writing its fields in order. The
// head comes first (type, compact number, day, seconds), then one group per body record, then the
// end group. It returns Ok with full set when the page filled inside the document. For documents
// other than the opening, resume_ then records where the next page goes on. The opening documents
// neither advance currentDocument_ nor leave a resume point.
EJInterface_12::Read EJInterface_12::RebuildDocument(uint8_t journal, uint32_t number, bool opening,
                                                     bool& full) {
    full = false;
    uint16_t code = 0;
    uint32_t length = 0;
    uint8_t end = 0;
    EJRecordStore* const store = Store();
    // Where the start record lies, taken before reading it, so that a later page can recognise
    // this same document in resume_.
    const EJRecordStore::Mark start = store != nullptr ? store->Tell() : EJRecordStore::Mark{};
    if (!ReadRecordHeader(code, length, end)) return Read::Failed;
    if (end) return Read::End;
    const uint16_t type = code;
    const uint16_t endCode = EndRecordOf(type);
    // A start record has length 0 and a type with an end code; anything else fails, keeping the
    // first error.
    if (length != 0 || endCode == 0) {
        failed_ = true;
        if (lastError_.empty())
            lastError_ = "document " + std::to_string(number) + ": unknown document type " +
                         std::to_string(type);
        return Read::Failed;
    }
    // Counting restarts at the document's first field, while fieldsDelivered_ keeps what earlier
    // pages took of it, so WriteField skips those again.
    resumed_ = false;
    fieldsCounted_ = 0;
    // The head record: number, day and time (in one step where it lies in the unit at hand).
    uint8_t head[sf::kHeadBody];
    if (store == nullptr || store->NextWithHead(code, length, head, sizeof head) != kStoreDone) {
        if (!NextRecord()) return failed_ ? Read::Failed : Read::End;
        if (!ReadRecordHeader(code, length, end)) return Read::Failed;
        if (end) return Read::End;
        if (!ReadRecordBytes(head, sizeof head, end)) return Read::Failed;
        if (end) return Read::End;
    }
    const uint32_t docNumber = Be24(head) & 0x7FFFFF;
    uint8_t typeField[2] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
    uint8_t compact[4];
    const size_t compactSize = CompactNumber(docNumber, compact);
    // The head fields are the type as two little-endian bytes, the number compacted (document 300
    // gives 0x81 0x2C), and then the raw day and seconds bytes.
    if ((full =
             WriteFields({{typeField, 2}, {compact, compactSize}, {head + 3, 2}, {head + 5, 4}})))
        return Read::Ok;
    // Reduction documents set the reduction counter only once their head fields are on the page.
    if (type == 3 || type == 0x17) Counters().Set(EJCounters::kReduction, docNumber);
    (void)journal;
    uint8_t bodyBytes[256];
    std::string& line = line_;
    uint32_t records = 0;
    // A document the last page cut goes on at the record that page ended in: the records before
    // it would give only fields already delivered.
    if (!opening && store != nullptr && resume_.valid && resume_.document == number &&
        resume_.start.unit == start.unit && resume_.start.offset == start.offset &&
        fieldsDelivered_ >= resume_.counted && fieldsCounted_ <= resume_.counted) {
        // This applies only when the same document, from the same start record, was cut before.
        // Every field counted before the cut record must already be delivered, and counting must
        // not have passed that record yet. The store then jumps to that record and counting
        // resumes there. The record's own fields are counted again and skipped as far as they were
        // delivered.
        store->Seek(resume_.before);
        fieldsCounted_ = resume_.counted;
        records = resume_.records;
    }
    // Cleared whether it was used or not, so a stale point never applies to a later rebuild.
    resume_.valid = false;
    EJRecordStore::Mark before;
    uint32_t countedBefore = 0;
    // The page is full inside this record: where to go on.
    const auto cut = [&] {
        // The saved point is the record being written when the page filled (before), with the
        // count taken before it, so the next page rereads that whole record.
        if (!opening && store != nullptr)
            resume_ = Resume{true, number, start, before, countedBefore, records};
        return Read::Ok;
    };
    for (;; ++records) {
        // A document with more records than kMaxDocumentRecords and no end record fails instead of
        // running on through the journal.
        if (records >= kMaxDocumentRecords) {
            failed_ = true;
            if (lastError_.empty())
                lastError_ = "document " + std::to_string(number) + ": no end record";
            return Read::Failed;
        }
        // A record with a body in one step; anything else through the tried reads one by one.
        if (store != nullptr) before = store->Tell();
        // Taken before each record so that cut() can point at the record the page fills in.
        countedBefore = fieldsCounted_;
        const uint8_t* body = nullptr;
        uint8_t shortLength = 0;
        if (store != nullptr && store->NextWithBody(code, shortLength, body) == kStoreDone) {
            length = shortLength;
        } else {
            if (!NextRecord()) return failed_ ? Read::Failed : Read::End;
            if (!ReadRecordHeader(code, length, end)) return Read::Failed;
            if (end || length == 0) return Read::End;  // the journal ends inside the document
            if (!ReadRecordBytes(bodyBytes, static_cast<uint16_t>(length), end))
                return Read::Failed;
            if (end) return Read::End;
            body = bodyBytes;
        }
        const uint8_t codeField[2] = {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
        // The end record closes the document. Its group carries the end code for this document's
        // type, not the code read, followed by the tail's first 2 bytes and its next 4.
        if (code == sf::kEndDataRecord) {
            const uint8_t endField[2] = {static_cast<uint8_t>(endCode),
                                         static_cast<uint8_t>(endCode >> 8)};
            // An end record shorter than its six bytes is taken with zeros for what it lacks.
            uint8_t tail[6] = {};
            std::memcpy(tail, body, std::min<size_t>(length, sizeof tail));
            if ((full = WriteFields({{endField, 2}, {tail, 2}, {tail + 2, 4}}))) return cut();
            // Once the end group is on the page the document is whole, so the counters restart for
            // the next one.
            if (!opening) ++currentDocument_;
            fieldsDelivered_ = 0;
            fieldsCounted_ = 0;
            resumed_ = false;
            return Read::Ok;
        }
        int breaks = 0;
        if (ComposeLineRecord(code, body, length, line, breaks)) {
            // The break count is capped to fit its one-byte field, and the line goes with its
            // terminator.
            const uint8_t breakField = static_cast<uint8_t>(std::min(breaks, 255));
            line.push_back('\0');
            if ((full =
                     WriteFields({{codeField, 2}, {&breakField, 1}, {line.data(), line.size()}})))
                return cut();
            continue;
        }
        // Not a line record: a store failure met while composing ends the document here; otherwise
        // the record is written according to its code.
        if (failed_) return Read::Failed;
        switch (code) {
            case 0x765:
            case 0x864:
                break;  // read and dropped
            case 0x6BA: {
                // Count byte, twenty '1'/'0' characters from the three head bytes, then twenty
                // names, each with its terminator (an absent name is the terminator alone).
                if (length < 4) break;
                char bits[20];
                // Bit n is taken from head byte 1 + n / 8, most significant bit first. So n = 0 is
                // body[1] & 0x80, n = 8 is body[2] & 0x80, and n = 19 is body[3] & 0x10.
                for (int n = 0; n < 20; ++n)
                    bits[n] = (body[1 + n / 8] & (0x80 >> (n % 8))) ? '1' : '0';
                if ((full = WriteField(codeField, 2)) || (full = WriteField(body, 1)) ||
                    (full = WriteField(bits, 20)))
                    return cut();
                size_t at = 4;
                // Names start at byte 4, and each ends at its NUL or at the body's end. Once at
                // passes the length, the rest are empty, so 20 name fields are written unless the
                // page fills.
                for (int n = 0; n < 20; ++n) {
                    const size_t len =
                        at < length ? strnlen(reinterpret_cast<const char*>(body + at), length - at)
                                    : 0;
                    std::string name(
                        reinterpret_cast<const char*>(body + std::min<size_t>(at, length)), len);
                    name.push_back('\0');
                    if ((full = WriteField(name.data(), name.size()))) return cut();
                    at += len + 1;
                }
                break;
            }
            case 0x745:
                // A shorter body is read and dropped.
                if (length < 10) break;
                if ((full = WriteFields({{codeField, 2}, {body, 2}, {body + 2, 8}}))) return cut();
                break;
            default: {
                // Other records travel with their length, so that a reader can pass over them.
                const uint8_t lengthField = static_cast<uint8_t>(length);
                if ((full = WriteFields({{codeField, 2}, {&lengthField, 1}, {body, length}})))
                    return cut();
                break;
            }
        }
    }
}

// Writes the journal's opening document (number 0). When the record right after it starts a
// type-13 document with length 0, that one is written too. It returns Ok when nothing follows or
// the next record is something else. full comes back when a page filled; ProducePage then writes
// the opening again on the next page, skipping the fields already delivered.
EJInterface_12::Read EJInterface_12::WriteOpening(uint8_t journal, bool& full) {
    full = false;
    uint8_t found = 0;
    if (!LocateRecord(journal, 0, found)) return Read::Failed;
    if (!found) return Read::Failed;
    Read r = RebuildDocument(journal, 0, true, full);
    if (r != Read::Ok || full) return r;
    // The journal-start document, when the journal keeps one after the identification.
    if (!NextRecord()) return failed_ ? Read::Failed : Read::Ok;
    uint16_t code = 0;
    uint32_t length = 0;
    uint8_t end = 0;
    if (!ReadRecordHeader(code, length, end)) return Read::Failed;
    if (end || code != 13 || length != 0) return Read::Ok;
    return RebuildDocument(journal, 0, true, full);
}

// Walks back from from one document at a time, through floor look-ups, to pick where a replay
// begins. The first type-8 document met is remembered and returned at the next reduction (type 3
// or 0x17). Before any type 8, a reduction whose link lies in [f, pos) sends the walk to that
// link. Otherwise the result is f. Example: from 500, reduction 480 linking 300, type 8 at 260,
// reduction at 200 gives 260.
uint32_t EJInterface_12::FindReplayStart(uint8_t journal, uint32_t from, uint32_t f) {
    uint32_t pos = from;
    uint32_t remembered = 0;
    bool haveRemembered = false;
    while (pos >= f) {
        DocumentInfo info;
        const Read r = ReadDocumentInfo(journal, pos, 1, info);
        if (r != Read::Ok || info.number < f) break;
        pos = info.number;
        if (info.type == 8 && !haveRemembered) {
            remembered = pos;
            haveRemembered = true;
        }
        if (info.type == 3 || info.type == 0x17) {
            if (haveRemembered) return remembered;
            if (info.link >= f && info.link < pos) {
                pos = info.link;  // over the reduction's day, to its start
                continue;
            }
        }
        if (pos == 0) break;
        --pos;
    }
    return f;
}

// Fills the current page and returns 1 when more pages follow. It returns 0 when the range is
// done, empty or already past, or on failure. Without fromStart, the first page carries only the
// opening and sets the replay start found by FindReplayStart. With fromStart, documents begin at
// F, or at 1 when F is 0.
uint8_t EJInterface_12::ProducePage(uint32_t F, uint32_t L, uint8_t journal, uint8_t firstPage,
                                    uint8_t fromStart) {
    pageFull_ = false;
    outputOn_ = false;
    uint32_t f = 0;
    uint32_t l = 0;
    GetDocumentNumberRange(f, l, journal);
    // currentDocument_ beyond L or beyond the last held document means the stream already ended.
    if (failed_ || (f == 0 && l == 0) || L < currentDocument_ || l < currentDocument_) return 0;
    outputOn_ = true;
    // The opening goes first when a first page is not from start, or when a from-start stream
    // begins at document 0. openingWritten_ keeps it to one copy, and a page it fills returns 1 so
    // the opening continues on the next page.
    if (((firstPage && !fromStart) || (F == 0 && fromStart)) && !openingWritten_) {
        bool full = false;
        const Read r = WriteOpening(journal, full);
        if (r != Read::Ok) return 0;
        if (full) return 1;
        openingWritten_ = true;
        fieldsDelivered_ = 0;
        fieldsCounted_ = 0;
        if (F == 0) {
            journalStartSeen_ = true;
            // F = 0 with L = 0 asks for the opening alone.
            if (L == 0) return 0;
        }
    }
    if (firstPage && !fromStart) {
        currentDocument_ = FindReplayStart(journal, F, f);
        fieldsDelivered_ = 0;
        return failed_ ? 0 : 1;
    }
    // Each page counts the current document's fields afresh against those already delivered.
    fieldsCounted_ = 0;
    if (firstPage && fromStart) {
        currentDocument_ = F ? F : 1;
        fieldsDelivered_ = 0;
    }
    const uint32_t bound = std::min(L, l);
    // Documents one after the other until the page is full or the range is done.
    bool atNext = false;
    AfterPiped after;
    while (currentDocument_ <= bound && !pageFull_) {
        DocumentInfo info;
        // Where the document starts when known without the store standing on it.
        bool startKnown = false;
        EJRecordStore::Mark start;
        const PipedDocument* piped = nullptr;
        Read located;
        if (atNext && after.valid && after.nextKnown) {
            // The workers read the next document's start right behind the last one already.
            info = after.nextInfo;
            start = after.nextStart;
            // The worker's answer is trusted only when it is not behind the document wanted;
            // otherwise a ceiling search finds it.
            startKnown = info.number >= currentDocument_;
            located = startKnown ? Read::Ok : ReadDocumentInfo(journal, currentDocument_, 2, info);
        } else if (atNext) {
            // After a whole document the next one normally starts right behind it.
            if (after.valid && Store() != nullptr) Store()->Seek(after.end);
            // If what follows is no start record, or is an older document, a ceiling search finds
            // the wanted one.
            located = NextDocumentAtCursor(info) && info.number >= currentDocument_
                          ? Read::Ok
                          : ReadDocumentInfo(journal, currentDocument_, 2, info);
        } else if (markValid_ && markDocument_ == currentDocument_ && Store() != nullptr) {
            // A document cut by the last page: back to its start record without a search.
            if ((piped = PipedDocumentAt(documentMark_, journal, std::min(L, l))) != nullptr) {
                info = piped->info;
                start = documentMark_;
                startKnown = true;
                located = Read::Ok;
            } else {
                // The pipeline had nothing for this document, so the store goes back to its start
                // record and reads it there.
                Store()->Seek(documentMark_);
                located = NextDocumentAtCursorHere(info)
                              ? Read::Ok
                              : ReadDocumentInfo(journal, currentDocument_, 2, info);
            }
        } else {
            located = ReadDocumentInfo(journal, currentDocument_, 2, info);
        }
        after.valid = false;
        if (located == Read::Failed) return 0;
        // No document is left in the range, so the walk ends past the bound and the reply says
        // done.
        if (located == Read::End || info.number > bound) {
            currentDocument_ = bound + 1;
            break;
        }
        // A gap in the numbering means the document found is a new one, so none of its fields were
        // delivered.
        if (info.number != currentDocument_) {
            currentDocument_ = info.number;
            fieldsDelivered_ = 0;
        }
        // The look-up left the store on the document's start record.
        if (EJRecordStore* store = Store()) {
            // Remembered so that a page cut inside this document finds its start again without a
            // search.
            documentMark_ = startKnown ? start : store->Tell();
            markDocument_ = currentDocument_;
            markValid_ = true;
            // Asked with the kind of mark the workers record for starts (TellFromUnitStart), so
            // the start comparison in PipedDocumentAt can match.
            if (piped == nullptr)
                piped = PipedDocumentAt(startKnown ? start : store->TellFromUnitStart(), journal,
                                        bound);
        }
        if (piped != nullptr) {
            // PackPiped returns true when it filled the page. The document then stays current with
            // its delivered count for the next page.
            if (PackPiped(*piped)) return 1;
            // The workers' end mark and next start let the next turn skip the search.
            after =
                AfterPiped{true, piped->nextKnown, piped->end, piped->nextStart, piped->nextInfo};
            ++batchDocument_;
            atNext = true;
            continue;
        }
        // When rebuilding in turn, the store goes back to the start the workers gave, as no
        // look-up stood on it.
        if (startKnown) Store()->Seek(start);
        bool full = false;
        const Read r = RebuildDocument(journal, currentDocument_, false, full);
        if (r != Read::Ok) return 0;
        if (full) return 1;
        atNext = true;
    }
    // More pages follow only while documents of the range remain.
    return currentDocument_ > L || currentDocument_ > l ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Documents rebuilt ahead

void EJInterface_12::GrowRecording(size_t bytes, size_t fields) {
    // Makes room for bytes more bytes and fields more field ends, at least doubling each time. A
    // byte store of 8 that needs 12 grows to 16; one that needs 20 grows to exactly 20.
    PipedBatch& b = *recorder_;
    if (b.used + bytes > b.bytes.size())
        b.bytes.resize(std::max<size_t>(2 * b.bytes.size(), b.used + bytes));
    if (b.fieldCount + fields > b.fieldEnds.size())
        b.fieldEnds.resize(std::max<size_t>(2 * b.fieldEnds.size(), b.fieldCount + fields));
}

// pipe_ is reset first, so no worker still writes into a batch when it is discarded. With
// back-off, the pipeline is not restarted before pipeRetryAt_. The first drop waits 64 << 1 = 128
// documents past the current one, the second 256, and from the tenth on 64 << 10 = 65536.
void EJInterface_12::DropPipe(bool backOff) {
    pipe_.reset();  // stops and joins the workers
    batch_ = PipedBatch{};
    batchDocument_ = 0;
    if (backOff) {
        // What the workers did was not what the walk needed (damage, or spare bytes that do not
        // match the records): the next documents go in turn for a while, longer each time.
        ++pipeDrops_;
        pipeRetryAt_ = currentDocument_ + (64u << std::min<uint32_t>(pipeDrops_, 10));
    }
}

// A running pipeline is always used. A new one needs workers configured, no failure, at least
// minDocuments left to the bound (256 by default), and a walk past the back-off point.
bool EJInterface_12::PipeWorthIt(uint32_t bound) const {
    if (pipe_) return true;
    return ahead_.workers > 0 && !failed_ && bound >= currentDocument_ &&
           bound - currentDocument_ >= ahead_.minDocuments && currentDocument_ >= pipeRetryAt_;
}

// Gives the worker-rebuilt copy of the document starting at start, or null to make the walk
// rebuild it itself. The pipeline is built on first need, and start, journal and bound stay fixed
// in its jobs for its whole life. Batches then come in index order and are walked document by
// document.
const EJInterface_12::PipedDocument* EJInterface_12::PipedDocumentAt(
    const EJRecordStore::Mark& start, uint8_t journal, uint32_t bound) {
    if (failed_ || !PipeWorthIt(bound)) return nullptr;
    if (!pipe_) {
        EJRecordStore* store = Store();
        if (store == nullptr) return nullptr;
        // Each lane reads the dump through an interface and a file of its own, opened on the
        // lane's thread; one that does not see the same dump rebuilds nothing.
        struct Source {
            std::string path;
            uint32_t generation;
            uint32_t units;
            std::string serial;
            uint32_t batchUnits;
            platform::FileStamp stamp;
        };
        const Source source{generation_ == 1 ? gen1_.DumpPath() : engine_.DumpPath(),
                            generation_,
                            store->RecordUnits(),
                            store->Serial(),
                            std::max<uint32_t>(ahead_.batchUnits, 1),
                            openedStamp_};
        // One lane slot per worker plus one, with lane numbers coming from the pipeline. The slots
        // are kept while the count matches, so a rebuilt pipeline reuses lanes already opened.
        if (lanes_.size() != ahead_.workers + 1) {
            lanes_.clear();
            lanes_.resize(ahead_.workers + 1);
        }
        pipe_ = std::make_unique<EJOrderedPipeline<PipedBatch>>(
            [this, source, start, journal, bound](uint64_t index, size_t lane, PipedBatch spare) {
                std::unique_ptr<EJInterface_12>& w = lanes_[lane];
                if (!w) {
                    auto made = std::make_unique<EJInterface_12>();
                    // workers 0 keeps a lane's own interface from ever starting a pipeline of its
                    // own.
                    made->ahead_.workers = 0;
                    made->engine_.SetReadsDirect(true);
                    if (source.generation == 1)
                        made->OpenGen1Dump(source.path);
                    else
                        made->OpenGen2Dump(source.path);
                    made->SelectGeneration(source.generation);
                    // The file at the name after the lane opened it is the one opened for
                    // the walk (not one put there since), or the lane reads nothing.
                    EJRecordStore* s = made->Store();
                    if (s == nullptr || s->RecordUnits() != source.units ||
                        s->Serial() != source.serial || !source.stamp.exists ||
                        platform::StampOf(source.path) != source.stamp) {
                        // The result is a batch marked last with no documents, so the walk drops
                        // the pipeline with back-off when it reaches it. The slot stays empty, and
                        // the next job on this lane tries to open the dump again.
                        PipedBatch none;
                        none.last = true;
                        return none;
                    }
                    w = std::move(made);
                }
                return w->RebuildBatch(std::move(spare), index, source.batchUnits, start, journal,
                                       bound);
            },
            ahead_.workers, std::max<size_t>(ahead_.batches, 1));
    }
    for (;;) {
        // A used-up batch goes back so its storage is reused, and the next one in order is taken.
        // A batch marked last ends the pipeline, and empty batches not marked last are passed
        // over.
        while (batchDocument_ >= batch_.documents.size()) {
            if (batch_.last) {
                DropPipe(true);
                return nullptr;
            }
            pipe_->GiveBack(std::move(batch_));
            batch_ = pipe_->Take();
            batchDocument_ = 0;
        }
        const PipedDocument& d = batch_.documents[batchDocument_];
        // Documents are matched by start mark, not number, so the walk and the workers agree on
        // where the document begins.
        if (d.start == start && d.clean) return &d;
        // Not the document the walk reached, or one the workers could not rebuild cleanly: it is
        // rebuilt here, in turn, and says what the walk meets.
        DropPipe(true);
        return nullptr;
    }
}

// Runs on a worker. It rebuilds, through this lane's own interface, the documents whose start
// records lie in item index's units, recording their fields into b instead of a page. A document
// is clean only if it was rebuilt whole with no failure, error or retry. Each clean document keeps
// its end and the next start so the walk can go on without a search.
EJInterface_12::PipedBatch EJInterface_12::RebuildBatch(PipedBatch b, uint64_t index,
                                                        size_t batchUnits,
                                                        EJRecordStore::Mark origin, uint8_t journal,
                                                        uint32_t bound) {
    // A batch given back keeps its storage, not its contents.
    b.documents.clear();
    b.used = 0;
    b.fieldCount = 0;
    b.last = false;
    EJRecordStore* store = Store();
    if (store == nullptr) {
        b.last = true;
        return b;
    }
    // Item 0 starts at the document the walk reached; item n at the first document the spare
    // bytes place in its units. Each holds the documents starting in its units, the units
    // counted from the start of the store's read batch the walk began in, so that an item reads
    // whole batches.
    const uint64_t base =
        origin.unit == 0
            ? 0
            : (origin.unit - 1) / EJRecordStore::kBatchUnits * EJRecordStore::kBatchUnits + 1;
    // With K = EJRecordStore::kBatchUnits and units counted from 1, base is the first unit of
    // origin's K-unit block: units 1 to K give 1, and K+1 to 2K give K+1. With base 1 and 256
    // units per item, item 1 covers units 257 to 512, and item 0 runs from origin's unit to unit
    // 256.
    const uint64_t from = index == 0 ? origin.unit : base + index * batchUnits;
    // An item past the store's last unit ends the stream of batches.
    if (from > store->RecordUnits()) {
        b.last = true;
        return b;
    }
    const uint32_t to =
        static_cast<uint32_t>(std::min<uint64_t>(base + (index + 1) * batchUnits, UINT32_MAX));
    EJRecordStore::Mark at = origin;
    // When no document starts in the item's units, the batch comes back empty but not last, and
    // the walk takes the next one.
    if (index > 0 && store->FirstDocumentIn(static_cast<uint32_t>(from), to, at) != kStoreDone)
        return b;
    // A lane's interface is reused across items, so a failure left from an earlier item is cleared
    // first.
    failed_ = false;
    lastError_.clear();
    store->Seek(at);
    DocumentInfo info;
    if (!NextDocumentAtCursorHere(info) || failed_) return b;
    // Sized on first use from the unit count: 256 units give 163840 bytes and 16384 field ends.
    // GrowRecording enlarges them when a batch needs more.
    if (b.bytes.empty()) b.bytes.resize(batchUnits * 640);
    if (b.fieldEnds.empty()) b.fieldEnds.resize(batchUnits * 64);
    // From here on WriteField records into b instead of writing a page, until recorder_ is reset
    // below.
    recorder_ = &b;
    outputOn_ = true;
    for (;;) {
        // The first document past the bound ends the work unrebuilt, and its batch is the last.
        if (info.number > bound) {
            b.last = true;
            break;
        }
        PipedDocument d;
        d.start = at;
        d.info = info;
        d.firstByte = b.used;
        d.firstField = b.fieldCount;
        // The retries counter is compared before and after; a document that needed retries is not
        // clean.
        const uint32_t retries = Counters().Get(EJCounters::kRetries);
        failed_ = false;
        lastError_.clear();
        resume_.valid = false;
        currentDocument_ = info.number;
        fieldsDelivered_ = 0;
        fieldsCounted_ = 0;
        bool full = false;
        const Read r = RebuildDocument(journal, info.number, false, full);
        d.fields = b.fieldCount - d.firstField;
        d.clean = r == Read::Ok && !full && !failed_ && lastError_.empty() &&
                  Counters().Get(EJCounters::kRetries) == retries;
        if (d.clean) {
            d.end = store->Tell();
            DocumentInfo next;
            d.nextKnown = NextDocumentAtCursor(next) && !failed_ &&
                          Counters().Get(EJCounters::kRetries) == retries;
            if (d.nextKnown) {
                d.nextStart = store->TellFromUnitStart();
                d.nextInfo = next;
                at = d.nextStart;
                info = next;
            }
        }
        b.documents.push_back(d);
        // An unclean document, an unknown next start, or a next start at unit to or beyond ends
        // the batch. A document starting beyond belongs to the next item.
        if (!d.clean || !d.nextKnown || at.unit >= to) break;
    }
    recorder_ = nullptr;
    return b;
}

// Copies a worker-rebuilt document's fields onto the page as RebuildDocument would write them. i
// is how many fields earlier pages took. A reduction document sets the reduction counter once its
// four head fields have reached a page.
bool EJInterface_12::PackPiped(const PipedDocument& d) {
    // As the walk would write the document's fields: those the last page delivered are counted
    // and passed over, the first one after them goes behind the resume mark.
    uint32_t i = std::min(fieldsDelivered_, d.fields);
    resumed_ = i > 0;
    const bool reduction = d.info.type == 3 || d.info.type == 0x17;
    // The reduction counter is set once the head's four fields are in.
    constexpr uint32_t kHeadFields = 4;
    if (reduction && i >= kHeadFields) Counters().Set(EJCounters::kReduction, d.info.number);
    const uint32_t* const ends = batch_.fieldEnds.data() + d.firstField;
    if (i < d.fields) {
        // The fields lie one after the other: as many as the page holds go in one copy.
        const uint32_t from = i == 0 ? d.firstByte : ends[i - 1];
        const size_t length = pageLength_;
        const size_t mark = resumed_ ? 2 : 0;
        const size_t room = length + mark < kPageLimit ? kPageLimit - length - mark : 0;
        // Field ends rise: the fields that fit end at most `room` bytes past `from`.
        const uint32_t k =
            static_cast<uint32_t>(std::upper_bound(ends + i, ends + d.fields, from + room) - ends);
        if (reduction && i < kHeadFields && k >= kHeadFields)
            Counters().Set(EJCounters::kReduction, d.info.number);
        if (k > i) {
            uint8_t* at = page_.data() + length;
            if (resumed_) {
                *at++ = 0xFF;
                *at++ = 0xFF;
                resumed_ = false;
            }
            const size_t n = ends[k - 1] - from;
            std::memcpy(at, batch_.bytes.data() + from, n);
            pageLength_ = static_cast<uint16_t>(at + n - page_.data());
            fieldsDelivered_ += k - i;
        }
        // Some fields did not fit, so the page is full and the document stays current with its
        // delivered count. resume_ is cleared since its point belongs to the walk's own rebuilds.
        if (k < d.fields) {
            fieldsCounted_ = k;
            pageFull_ = true;
            resume_.valid = false;
            return true;
        }
    }
    // All fields are on pages, so the next document starts afresh.
    ++currentDocument_;
    fieldsDelivered_ = 0;
    fieldsCounted_ = 0;
    resumed_ = false;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Requests

void EJInterface_12::BeginPage(const EJRangeRequest& R) {
    // Without newPage, the page goes on from its current length.
    if (!R.newPage) return;
    // The page's buffer beyond its bytes stays zero, as if cleared whole: what the last page
    // wrote past this one's end is cleared once this one is made (SettlePage).
    pageWritten_ = std::max<size_t>(pageWritten_, pageLength_);
    pageLength_ = 0;
    // A follow-up page starts empty and keeps the stream's paging state.
    if (!R.firstPage) return;
    // A new stream: what was rebuilt ahead for another one goes.
    DropPipe(false);
    pipeDrops_ = 0;
    pipeRetryAt_ = 0;
    currentDocument_ = 0;
    fieldsDelivered_ = 0;
    fieldsCounted_ = 0;
    markValid_ = false;
    resume_.valid = false;
    pageFull_ = false;
    resumed_ = false;
    openingWritten_ = false;
    journalStartSeen_ = false;
    // The stream header: the range key, then the dump's identity, blank-padded to 108 bytes.
    EJTextLine key;
    InitTextLine(key);
    EJTextLine part;
    InitTextLine(part);
    // Examples: reductions 12 to 15 give "MFD001RZ00120015", and documents 100 to 250 give
    // "MFD001COO000100000250".
    if (R.keyKind == kKeyReductions) {
        SetTextLine(key, "MFD001RZ");
        FormatNumberPadded(R.firstReduction, 4, part);
        AppendTextLine(key, part);
        FormatNumberPadded(R.lastReduction, 4, part);
        AppendTextLine(key, part);
    } else if (R.keyKind == kKeyDates) {
        SetTextLine(key, "MFD001DATA");
        if (EJDateText(part, R.firstDay, 2, 0)) AppendTextLine(key, part);
        if (EJDateText(part, R.lastDay, 2, 0)) AppendTextLine(key, part);
    } else {
        SetTextLine(key, "MFD001COO");
        FormatNumberPadded(R.first, 6, part);
        AppendTextLine(key, part);
        FormatNumberPadded(R.last, 6, part);
        AppendTextLine(key, part);
    }
    std::memset(page_.data(), ' ', kEJStreamHeaderSize);
    // The key takes the first 32 bytes, the serial up to 20 bytes from 32, and the firmware up to
    // 8 from 52. From byte 60 come the journal as two digits and the generation as one: journal 3
    // of generation 2 gives "032".
    GetTextLine(key, reinterpret_cast<char*>(page_.data()), 32);
    EJRecordStore* store = Store();
    const std::string serial = store ? store->Serial() : std::string();
    std::memcpy(page_.data() + 32, serial.data(), std::min<size_t>(serial.size(), 20));
    std::memcpy(page_.data() + 52, firmware_.data(), std::min<size_t>(firmware_.size(), 8));
    char tail[4];
    std::snprintf(tail, sizeof tail, "%02u%u", static_cast<unsigned>(R.journal % 100),
                  static_cast<unsigned>(generation_ % 10));
    std::memcpy(page_.data() + 60, tail, 3);
    pageLength_ = kEJStreamHeaderSize;
}

// pageWritten_ is the highest length the buffer held since it was last cleared, and the bytes from
// this page's length up to it are zeroed. Example: a 900-byte page followed by a 600-byte one
// zeroes bytes 600 to 899.
void EJInterface_12::SettlePage() {
    pageWritten_ = std::max<size_t>(pageWritten_, pageLength_);
    if (pageWritten_ > pageLength_)
        std::memset(page_.data() + pageLength_, 0, pageWritten_ - pageLength_);
    pageWritten_ = pageLength_;
}

// Every query starts here. It clears the failure flag, refuses when no dump is open, and accepts
// only a requested journal from 1 to 15 that equals the dump's own journal number.
int EJInterface_12::BeginQuery(uint8_t requestedJournal) {
    failed_ = false;
    if (!storeReady_) {
        if (lastError_.empty()) lastError_ = "journal dump not open";
        return kEJJournalUnreadable;
    }
    lastError_.clear();
    const uint8_t journal = ReadJournalNumber();
    if (failed_) return kEJJournalUnreadable;
    if (requestedJournal == 0 || requestedJournal > 15 || requestedJournal != journal)
        return kEJJournalMismatch;
    return kEJOk;
}

// Serves one page of a range by document numbers. The first page brings both bounds down through
// floor look-ups: a requested first of 100 with 98 the nearest held at or below starts at 98, and
// the last is kept at least the first. Follow-up pages take the bounds as given. The reply points
// into page_, which the next query overwrites.
int EJInterface_12::QueryRange(EJRangeRequest& R, EJPageReply& P) {
    if (int r = BeginQuery(R.journal); r != kEJOk) return r;
    // A first page starting at document 0 is refused unless it is from start.
    if (R.first == 0 && R.firstPage == 1 && R.fromStart == 0) return kEJRangeNotServable;
    if (R.first > R.last) return kEJRangeNotServable;
    uint32_t companion = 0;
    uint32_t l = 0;
    GetLastDocumentNumber(companion, l);
    if (failed_) return kEJJournalUnreadable;
    if (R.first > l) return kEJRangeNotServable;
    // A range running past the journal is cut to its last document.
    if (R.last > l) R.last = l;
    // Bring the bounds down to documents the journal holds (a follow-up page carries the bounds
    // its first page settled).
    DocumentInfo info;
    Read r = R.firstPage ? ReadDocumentInfo(R.journal, R.first, 1, info) : Read::Ok;
    if (!R.firstPage) info.number = R.first;
    if (r == Read::Failed) return kEJJournalUnreadable;
    if (r != Read::Ok) return kEJRangeNotServable;
    R.first = info.number;
    r = R.firstPage ? ReadDocumentInfo(R.journal, R.last, 1, info) : Read::Ok;
    if (!R.firstPage) info.number = R.last;
    if (r == Read::Failed) return kEJJournalUnreadable;
    if (r != Read::Ok) return kEJRangeNotServable;
    // The request is packed: its fields are read by value, never bound to a reference.
    R.last = std::max<uint32_t>(uint32_t{R.first}, info.number);

    busy_ = true;
    outputOn_ = true;
    BeginPage(R);
    const uint8_t status = ProducePage(R.first, R.last, R.journal, R.firstPage, R.fromStart);
    SettlePage();
    // The last page, or a failure: the workers have nothing more to do for this stream.
    if (status == 0 || failed_) DropPipe(false);
    outputOn_ = false;
    busy_ = false;
    if (failed_) return kEJJournalUnreadable;
    lastStatus_ = status;
    P.status = status;
    P.page = page_.data();
    P.length = pageLength_;
    return kEJOk;
}

uint32_t EJInterface_12::FindFirstOnOrAfter(uint8_t journal, uint32_t f, uint32_t l,
                                            EJDayNumber day, bool& failed) {
    // Days rise with the document numbers: halve [f, l] for the first document dated on or after.
    uint32_t lo = f;
    uint32_t hi = l + 1;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        DocumentInfo info;
        const Read r = ReadDocumentInfo(journal, mid, 2, info);
        if (r == Read::Failed) {
            failed = true;
            return 0;
        }
        // A ceiling look-up that ends, leaves the range, or lands on the day or later moves hi
        // down. Otherwise lo jumps past the document found, skipping gaps: with f 1 and l 100, mid
        // 51 found as document 53 dated earlier sets lo to 54.
        if (r == Read::End || info.number > l || info.day >= day) {
            hi = mid;
        } else {
            lo = info.number + 1;
        }
    }
    // lo past l means no document of the range is that late. Otherwise the answer is the document
    // at or above lo, or 0 when there is none.
    if (lo > l) return 0;
    DocumentInfo info;
    if (ReadDocumentInfo(journal, lo, 2, info) != Read::Ok || info.number > l) return 0;
    return info.number;
}

uint32_t EJInterface_12::FindLastOnOrBefore(uint8_t journal, uint32_t f, uint32_t l,
                                            EJDayNumber day, bool& failed) {
    uint32_t lo = f;
    uint32_t hi =
        l + 1;  // answer: the last n in [f, l] whose document (floor) is dated on or before
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        DocumentInfo info;
        const Read r = ReadDocumentInfo(journal, mid, 1, info);
        if (r == Read::Failed) {
            failed = true;
            return 0;
        }
        // The floor of mid counts when it is inside the range and dated no later than day, and
        // then the answer lies at mid or above.
        if (r == Read::Ok && info.number >= f && info.day <= day) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // lo == f means even f's floor is dated later, so there is no answer and 0 is returned.
    if (lo == f) return 0;
    DocumentInfo info;
    if (ReadDocumentInfo(journal, lo - 1, 1, info) != Read::Ok || info.number < f) return 0;
    return info.number;
}

// Turns a span of days into first and last document numbers. Follow-up pages of the same span
// reuse the cached answer. When the span covers both the first and the last document's day, the
// whole journal range is used without a search; otherwise two binary searches settle it. reporting
// turns every refusal into kEJReportFailure but keeps kEJJournalUnreadable as it is.
int EJInterface_12::ResolveDateRange(const EJDateRangeRequest& D, bool reporting, uint32_t& first,
                                     uint32_t& last) {
    const int refused = reporting ? kEJReportFailure : kEJRangeNotServable;
    if (D.lastDay < D.firstDay) return reporting ? kEJReportFailure : kEJDaysReversed;
    if (cacheValid_ && cacheFirstDay_ == D.firstDay && cacheLastDay_ == D.lastDay &&
        cacheProduce_ == D.producePage && D.firstPage != 1) {
        first = cacheFirst_;
        last = cacheLast_;
        return kEJOk;
    }
    cacheValid_ = false;
    // The look-ups that settle the bounds run with shadow_ set, after counters_[1] is copied from
    // counters_[0]. Every way out of them resets shadow_.
    counters_[1] = counters_[0];
    shadow_ = true;
    uint32_t f = 0;
    uint32_t l = 0;
    GetDocumentNumberRange(f, l, D.journal);
    if (failed_) {
        shadow_ = false;
        return kEJJournalUnreadable;
    }
    if (f == 0 && l == 0) {
        shadow_ = false;
        return reporting ? kEJReportFailure : kEJEmptyJournal;
    }
    DocumentInfo firstInfo;
    DocumentInfo lastInfo;
    const Read a = ReadDocumentInfo(D.journal, f, 2, firstInfo);
    const Read b = ReadDocumentInfo(D.journal, l, 1, lastInfo);
    shadow_ = false;
    if (a == Read::Failed || b == Read::Failed) return kEJJournalUnreadable;
    if (a != Read::Ok || b != Read::Ok) return refused;
    EJDayNumber today = kInvalidDay;
    EJSecondsOfDay now = 0;
    EJReadClock(today, now);
    // Refused when the span ends before the journal's first day, or, when the clock is readable,
    // starts after today.
    if (D.lastDay < firstInfo.day || (today != kInvalidDay && today < D.firstDay)) return refused;
    if (D.firstDay > firstInfo.day || D.lastDay < lastInfo.day) {
        bool failed = false;
        first =
            FindFirstOnOrAfter(D.journal, firstInfo.number, lastInfo.number, D.firstDay, failed);
        last = FindLastOnOrBefore(D.journal, firstInfo.number, lastInfo.number, D.lastDay, failed);
        if (failed) return kEJJournalUnreadable;
        // No document falls in the span, or the two searches cross, so the request is refused.
        if (first == 0 || last == 0 || first > last) return refused;
    } else {
        first = f;
        last = l;
    }
    cacheFirst_ = first;
    cacheLast_ = last;
    cacheFirstDay_ = D.firstDay;
    cacheLastDay_ = D.lastDay;
    cacheProduce_ = D.producePage;
    cacheValid_ = true;
    return kEJOk;
}

// Serves a request by days. It settles the document numbers, reports them when asked, and, when a
// page is wanted, runs it as a range request keyed by dates. Any failure invalidates the cache so
// the next request searches again.
int EJInterface_12::QueryDateRange(const EJDateRangeRequest& D, EJRangeReply& E) {
    if (int r = BeginQuery(D.journal); r != kEJOk) return r;
    const bool reporting = D.reportRange == 1;
    if (reporting) E.first = E.last = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    int r = ResolveDateRange(D, reporting, first, last);
    if (r != kEJOk) {
        cacheValid_ = false;
        return r;
    }
    if (reporting) {
        E.first = first;
        E.last = last;
    }
    // When neither reporting nor producing, only the range is settled and cached.
    if (!reporting && !D.producePage) return kEJOk;
    EJRangeRequest R;
    R.first = first;
    R.last = last;
    R.firstDay = D.firstDay;
    R.lastDay = D.lastDay;
    R.journal = D.journal;
    R.keyKind = kKeyDates;
    R.newPage = D.producePage;
    R.firstPage = D.firstPage;
    // fromStart 0 means a first page carries the opening and sets the replay start, as in
    // QueryRange.
    R.fromStart = 0;
    EJPageReply P;
    r = QueryRange(R, P);
    if (r != kEJOk) {
        cacheValid_ = false;
        return r;
    }
    if (D.producePage) {
        E.status = P.status;
        E.page = P.page;
        E.length = P.length;
    }
    return kEJOk;
}

}  // namespace journal
