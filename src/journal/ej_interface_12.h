#pragma once
// The journal-dump interface of generation 1/2 printers: opens a saved dump, answers range
// requests by document number (COO), reduction or date, and delivers the rebuilt detail-tape image
// stream page by page (layout in docs/image-formats.md).

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "journal/ej_engine.h"
#include "journal/ej_ordered_pipeline.h"
#include "journal/ej_records.h"
#include "journal/ej_text_line.h"
#include "platform/durable_files.h"

namespace journal {

// Replay counters addressed by id, with the wrap rules of the generation-1/2 journal.
class EJCounters {
public:
    static constexpr uint8_t kRetries = 0x33;
    static constexpr uint8_t kLastCompanion = 0x20;
    static constexpr uint8_t kReduction = 0x1E;
    static constexpr size_t kCount = 64;

    void Set(uint8_t id, uint32_t value);
    uint32_t Get(uint8_t id) const { return id < kCount ? values_[id] : 0; }
    void Increment(uint8_t id) { Set(id, Get(id) + 1); }
    void Clear() { values_.fill(0); }

private:
    std::array<uint32_t, kCount> values_{};
};

class EJInterface_12 {
public:
    static constexpr uint16_t kPageLimit = 2048;
    static constexpr size_t kPageBuffer = 2176;
    static constexpr int kTries = 9;
    // A document with more records than this is taken as damage, not replayed page after page.
    static constexpr uint32_t kMaxDocumentRecords = 20000;

    EJInterface_12();
    ~EJInterface_12();
    EJInterface_12(const EJInterface_12&) = delete;
    EJInterface_12& operator=(const EJInterface_12&) = delete;

    // Long ranges have their documents rebuilt ahead of the pages on worker threads: a document's
    // stream does not depend on the page it lands on, so each is rebuilt on its own and the pages
    // are cut from the results in order. A document the workers could not rebuild cleanly (any
    // failure, retry or oddity) is rebuilt here in turn, so that results and texts stay those of
    // the walk one document after the other. Memory: `batches` items of `batchUnits` units.
    struct RebuildAhead {
        size_t workers = 0;         // 0: every document rebuilt here, in turn
        uint32_t batchUnits = 0;    // units whose documents one item rebuilds
        size_t batches = 0;         // items rebuilt ahead of the page
        uint32_t minDocuments = 0;  // a shorter range is rebuilt in turn
        static RebuildAhead Default();
    };
    void SetRebuildAhead(const RebuildAhead& ahead);

    // The dump paths are kept as strings; a path longer than the system's fields (1,024 and 520
    // characters) is refused here, and the query then reports the dump as unreadable.
    int OpenGen1Dump(const std::string& path);
    int OpenGen2Dump(const std::string& path);
    void SelectGeneration(uint32_t generation);
    uint32_t Generation() const { return generation_; }
    uint8_t ReadJournalNumber();
    int QueryRange(EJRangeRequest& request, EJPageReply& reply);
    int QueryDateRange(const EJDateRangeRequest& request, EJRangeReply& reply);
    int Close();

    // The record reader above the store, each access tried up to nine times.
    int LocateRecord(uint8_t journal, uint32_t number, uint8_t& found);
    int ReadRecordHeader(uint16_t& code, uint32_t& length, uint8_t& end);
    int ReadRecordBytes(uint8_t* buffer, uint16_t n, uint8_t& end);
    int NextRecord();
    int ReadStoredText(uint16_t key, uint8_t* buffer, size_t capacity, size_t& length,
                       uint8_t& end);
    void GetLastDocumentNumber(uint32_t& companion, uint32_t& last);
    void GetDocumentNumberRange(uint32_t& first, uint32_t& last, uint8_t journal);

    // Field writer: appends one field to the page (see the resume rule); answers page full.
    bool WriteField(const void* data, size_t n);
    // Fields one after the other, as WriteField each until the page is full; answers page full.
    struct Field {
        const void* data;
        size_t size;
    };
    [[gnu::always_inline]] bool WriteFields(std::initializer_list<Field> fields) {
        // Inline: a worker lane records the fields, their count and most sizes known here.
        if (recorder_ != nullptr) {
            RecordFields(fields.begin(), fields.size());
            return false;
        }
        return WriteFieldsToPage(fields);
    }
    void SetOutput(bool on) { outputOn_ = on; }

    // Why the last request failed on the dump itself ("" when it did not).
    const std::string& LastError() const { return lastError_; }
    const EJCounters& Counters() const { return counters_[shadow_ ? 1 : 0]; }
    EJCounters& Counters() { return counters_[shadow_ ? 1 : 0]; }
    uint32_t CurrentDocument() const { return currentDocument_; }

    // Fixed print texts and number texts of the rebuild.
    static void GetFixedText(uint16_t n, EJTextLine& line);
    static void FormatNumberPadded(uint32_t value, int digits, EJTextLine& line);
    // The compact number field of the stream: 1, 2 or 3 bytes below 1,000,000, else 0xF0 and the
    // number as three bytes, most significant first. Answers the byte count.
    static size_t CompactNumber(uint32_t value, uint8_t out[4]);

    // A line record placed on a line: answers whether the code is a line record; breaks out.
    bool ComposeLineRecord(uint16_t code, const uint8_t* body, size_t size, std::string& line,
                           int& breaks);

private:
    // What every query checks first: the dump is open and its journal is the one asked for.
    int BeginQuery(uint8_t requestedJournal);
    struct DocumentInfo {
        uint16_t type = 0;
        uint32_t number = 0;
        EJDayNumber day = kInvalidDay;
        EJSecondsOfDay seconds = kInvalidTime;
        uint32_t link = 0;
        uint16_t reduction = 0;
        // From a document's start code and the first bytes of its head record.
        void From(uint16_t code, const uint8_t* head);
    };
    enum class Read { Ok, End, Failed };

    EJRecordStore* Store();
    // What was learnt of the dump open till now (journal number, ranges, marks, date cache).
    void ForgetWhatWasRead();
    int Retry(int (EJRecordStore::*op)());
    void NoteFailure();
    // mode 0 the exact number, 1 the last document at or below it, 2 the first at or above it.
    Read ReadDocumentInfo(uint8_t journal, uint32_t number, int mode, DocumentInfo& info);
    bool NextDocumentAtCursor(DocumentInfo& info);
    bool NextDocumentAtCursorHere(DocumentInfo& info);
    uint8_t ProducePage(uint32_t first, uint32_t last, uint8_t journal, uint8_t firstPage,
                        uint8_t fromStart);
    // Writes the document at the cursor; Ok when written whole.
    Read RebuildDocument(uint8_t journal, uint32_t number, bool opening, bool& full);
    Read WriteOpening(uint8_t journal, bool& full);
    uint32_t FindReplayStart(uint8_t journal, uint32_t from, uint32_t f);
    int ResolveDateRange(const EJDateRangeRequest& request, bool reporting, uint32_t& first,
                         uint32_t& last);
    void BeginPage(const EJRangeRequest& request);
    void SettlePage();
    uint32_t FindFirstOnOrAfter(uint8_t journal, uint32_t f, uint32_t l, EJDayNumber day,
                                bool& failed);
    uint32_t FindLastOnOrBefore(uint8_t journal, uint32_t f, uint32_t l, EJDayNumber day,
                                bool& failed);

    uint32_t generation_ = 2;
    EJGen1Store gen1_;
    EJEngine engine_;
    bool storeReady_ = false;
    bool pathRefused_ = false;
    uint8_t journalNumber_ = 0;
    bool journalKnown_ = false;
    bool rangeKnown_ = false;
    uint8_t rangeJournal_ = 0;
    uint32_t knownFirst_ = 0;
    uint32_t knownLast_ = 0;
    bool lastKnown_ = false;
    uint32_t knownLastNumber_ = 0;
    // Where a document cut by a page goes on: the record before the one the page ended in, and
    // the fields counted up to it.
    struct Resume {
        bool valid = false;
        uint32_t document = 0;
        EJRecordStore::Mark start;
        EJRecordStore::Mark before;
        uint32_t counted = 0;
        uint32_t records = 0;
    };
    Resume resume_;
    std::string line_;  // the line being composed
    // Where the current document starts, for the next page.
    EJRecordStore::Mark documentMark_;
    uint32_t markDocument_ = 0;
    bool markValid_ = false;
    std::string firmware_;
    std::string lastError_;
    bool failed_ = false;

    // Documents rebuilt ahead (see RebuildAhead).
    struct PipedDocument {
        EJRecordStore::Mark start;  // its start record
        DocumentInfo info;
        uint32_t firstByte = 0;   // its fields in the batch's bytes
        uint32_t firstField = 0;  // and in its field ends
        uint32_t fields = 0;
        bool clean = false;       // rebuilt whole with no failure or retry
        EJRecordStore::Mark end;  // its end record
        // The next document's start, as the walk would find it right behind this one.
        bool nextKnown = false;
        EJRecordStore::Mark nextStart;
        DocumentInfo nextInfo;
    };
    struct PipedBatch {
        std::vector<PipedDocument> documents;
        std::vector<uint8_t> bytes;  // the first `used` hold the fields
        uint32_t used = 0;
        std::vector<uint32_t> fieldEnds;  // the first `fieldCount` end the fields
        uint32_t fieldCount = 0;
        bool last = false;  // nothing after it is needed
    };
    // Where the walk stands after a document taken from the batches.
    struct AfterPiped {
        bool valid = false;
        bool nextKnown = false;
        EJRecordStore::Mark end;
        EJRecordStore::Mark nextStart;
        DocumentInfo nextInfo;
    };
    bool PipeWorthIt(uint32_t bound) const;
    const PipedDocument* PipedDocumentAt(const EJRecordStore::Mark& start, uint8_t journal,
                                         uint32_t bound);
    // On a worker lane's own interface: the documents of item `index` (see RebuildAhead), in the
    // storage of a batch given back when there is one (no fresh memory to fault in per batch).
    PipedBatch RebuildBatch(PipedBatch b, uint64_t index, size_t batchUnits,
                            EJRecordStore::Mark origin, uint8_t journal, uint32_t bound);
    // Writes what is left of a rebuilt document; answers page full.
    bool PackPiped(const PipedDocument& document);
    void DropPipe(bool backOff);
    bool WriteFieldsToPage(std::initializer_list<Field> fields);
    [[gnu::always_inline]] void RecordFields(const Field* fields, size_t count) {
        PipedBatch& b = *recorder_;
        size_t total = 0;
        for (size_t i = 0; i < count; ++i) total += fields[i].size;
        if (b.used + total > b.bytes.size() || b.fieldCount + count > b.fieldEnds.size())
            GrowRecording(total, count);
        // Locals, not the batch's members: a byte store may alias anything.
        uint8_t* const base = b.bytes.data();
        uint32_t* const ends = b.fieldEnds.data();
        uint32_t used = b.used;
        uint32_t n = b.fieldCount;
        for (size_t i = 0; i < count; ++i) {
            const size_t size = fields[i].size;
            // As WriteField: an empty field is neither written nor counted.
            if (size == 0) continue;
            EJCopyField(base + used, fields[i].data, size);
            used += static_cast<uint32_t>(size);
            ends[n++] = used;
        }
        b.used = used;
        b.fieldCount = n;
    }
    void GrowRecording(size_t bytes, size_t fields);

    RebuildAhead ahead_ = RebuildAhead::Default();
    std::vector<std::unique_ptr<EJInterface_12>> lanes_;  // outlive the pipeline
    std::unique_ptr<EJOrderedPipeline<PipedBatch>> pipe_;
    PipedBatch batch_;
    size_t batchDocument_ = 0;
    PipedBatch* recorder_ = nullptr;   // a worker lane's fields go here, not to a page
    platform::FileStamp openedStamp_;  // the dump's file as opened
    uint32_t pipeRetryAt_ = 0;
    uint32_t pipeDrops_ = 0;

    EJCounters counters_[2];
    bool shadow_ = false;

    // Page state.
    uint32_t currentDocument_ = 0;
    uint32_t fieldsDelivered_ = 0;
    uint32_t fieldsCounted_ = 0;
    uint16_t pageLength_ = 0;
    size_t pageWritten_ = 0;  // bytes of the page buffer that may be other than zero
    bool pageFull_ = false;
    uint8_t lastStatus_ = 0;
    std::array<uint8_t, kPageBuffer> page_{};

    // Date-range cache.
    uint32_t cacheFirst_ = 0;
    uint32_t cacheLast_ = 0;
    EJDayNumber cacheFirstDay_ = 0;
    EJDayNumber cacheLastDay_ = 0;
    bool cacheValid_ = false;
    uint8_t cacheProduce_ = 0;

    bool onePartition_ = true;
    bool journalStartSeen_ = false;
    bool openingWritten_ = false;
    bool outputOn_ = false;
    bool busy_ = false;
    bool resumed_ = false;
};

}  // namespace journal
