#pragma once
// The journal storage of a generation-III/IV journal dump (docs/image-formats.md, "Journal dumps
// of generations 3 and 4"): documents addressed by position, each a run of records of code and
// length, a table of their places and the stored texts. The dump is outside input: every read is
// bounded by the file and by the storage head's counts, and a place that does not hold what the
// layout says makes the storage fail with a text naming it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "journal/ej_dates.h"
#include "journal/ej_engine.h"

namespace journal {

// Positions of the opening documents and of the first document of the journal proper.
constexpr uint32_t kEJIdentificationPosition = 0;
constexpr uint32_t kEJJournalStartPosition = 1;
constexpr uint32_t kEJFirstDocumentPosition = 2;

// The printer's COO has six digits: 999,999 is followed by 1.
constexpr uint32_t kEJCooCycle = 1000000;
// A number on a journal's line of numbers, which runs on across the COO's new starts: a document
// printed after the COO began again stands one cycle on.
constexpr uint32_t EJNumberLine(uint32_t number, bool cycleOn) {
    return cycleOn ? number + kEJCooCycle : number;
}

// Record codes of the storage.
constexpr uint16_t kEJHeadRecord = 0x740;
constexpr uint16_t kEJIdentificationRecord = 0x754;
constexpr uint16_t kEJSerialRecord = 0x75B;
constexpr uint16_t kEJDeviceSerialRecord = 0x75C;
constexpr uint16_t kEJEndDataRecord = 0x484;
constexpr uint16_t kEJStoredLineRecord = 0x0171;
// A run of printed lines kept as one long text (u8 length and text per line), named by a 3-byte
// key.
constexpr uint16_t kEJStoredLinesRecord = 0x0172;

// Bytes of the dump before the storage in its plain form, and of each numbered block.
constexpr size_t kEJHeaderArea = 4224;
// The longest stored text.
constexpr size_t kEJStoredTextMax = 61;
// The longest long text.
constexpr size_t kEJLongTextMax = 512;

struct EJStoredDocument {
    uint32_t position = 0;
    uint16_t type = 0;
    uint32_t number = 0;
    EJDayNumber day = 0;
    uint32_t seconds = 0;
    uint32_t link = 0;  // position of the previous dated document it names, 0 none
    uint16_t crz = 0;
    uint32_t counter = 0;
    uint64_t records = 0;  // the first record after the head
    uint64_t end = 0;      // one past the document's last byte
};

struct EJStorageRecord {
    uint16_t code = 0;
    uint16_t length = 0;
    uint64_t body = 0;
};

class EJJournalStorage {
public:
    // Reads the storage head of the dump open in file. true when usable; otherwise Failure().
    bool Open(EJDumpFile& file, int generation);
    void Close() { file_ = nullptr; }
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Failure() const { return failure_; }
    // Forgets a failure, before the reader tries a read again.
    void ClearFailure() {
        failure_.clear();
        misplaced_.clear();
    }
    // Asked before every read of the storage; a true answer fails that read as a failing memory
    // would. Tests use it to make the record reader try again; kept across openings.
    void SetReadFault(std::function<bool()> fault) { fault_ = std::move(fault); }

    uint32_t Documents() const { return documents_; }
    uint32_t FirstAreaDocuments() const { return firstArea_; }
    uint32_t StoredTexts() const { return texts_; }
    uint32_t LongTexts() const { return longTexts_; }
    uint32_t Capacity() const { return capacity_; }
    uint32_t Used() const { return used_; }
    // Where the storage's bytes lie: 0 plain (after the header area), 1 numbered blocks, 2 the
    // storage alone (a linear file).
    int Form() const { return form_; }
    // The dump's own stream header (108 bytes) when the file holds one.
    bool HasStreamHeader() const { return hasHeader_; }
    const uint8_t* StreamHeader() const { return header_; }
    // What tells this storage from another: its head, form and size as Open read them (two
    // openings of one dump give the same).
    const std::string& Layout() const { return layout_; }

    // The document at a position with its start record and head. false when it cannot be read.
    bool ReadDocument(uint32_t position, EJStoredDocument& d);
    // The type of the document at a position from its start record alone (its head unread);
    // false when not even that can be read.
    bool ReadDocumentType(uint32_t position, uint16_t& type);
    // The record at `at` of the document ending at `end`; moves `at` past it.
    bool ReadRecord(uint64_t& at, uint64_t end, EJStorageRecord& r);
    // n bytes of a record's body (n at most its length).
    bool ReadBody(const EJStorageRecord& r, void* buffer, size_t n);
    // Stored text number k (at most 61 bytes) into text.
    bool ReadStoredText(uint32_t k, char* text, size_t capacity, size_t& length);
    // The same text where it is kept (valid until the next read of the storage), not copied.
    bool StoredText(uint32_t k, const char*& text, size_t& length);
    // Every stored text at once, for the readers of one storage to share (each would read and
    // keep them anew); nullptr where they cannot be read whole, or where they are not read as
    // they are (numbered blocks, whose numbers a read checks on its way; reads failed on
    // purpose) or are more than the family's table holds.
    std::shared_ptr<const std::vector<uint8_t>> AllTexts();
    // The texts AllTexts gave for the same storage (its layout): StoredText reads them there
    // until the next opening. Texts of another size are not taken.
    void ShareTexts(std::shared_ptr<const std::vector<uint8_t>> texts);
    // Long text `key` (at most 512 bytes) into text.
    bool ReadLongText(uint32_t key, char* text, size_t capacity, size_t& length);

    // Reads the bytes of the documents at positions first..last at once, for a walk over all of
    // them (a worker's batch): their reads are then served from memory until the next call. Nothing
    // is kept where they do not lie together within kSpanMax bytes, where the storage lies in
    // numbered blocks (whose numbers are checked as they are read) or reads are failed on purpose.
    static constexpr size_t kSpanMax = size_t{1} << 20;
    void LoadDocuments(uint32_t first, uint32_t last);

    // The first position of the journal proper whose number is at least n (Documents() when
    // none); the first whose day is at least the day. The documents from position `cycleOn` on
    // count their numbers one cycle of the six-digit COO (1,000,000) on: those of a journal whose
    // numbers passed 999,999 and began again at 1.
    uint32_t LowerBoundNumber(uint32_t n, uint32_t cycleOn = UINT32_MAX);
    uint32_t LowerBoundDay(EJDayNumber day);
    // The first position of the journal proper numbered below n (Documents() when none), of a
    // journal whose numbers rise but for one new start below n.
    uint32_t FirstNumberedBelow(uint32_t n);

    // Raw access, for the readers of the two opening documents.
    bool Read(uint64_t at, void* buffer, size_t n);
    // The n bytes at `at` where they already lie in memory whole; nullptr when they must be read.
    // They stay valid through later reads (stored texts) until the next View, the next document
    // read or Open.
    const uint8_t* View(uint64_t at, size_t n);
    // The n bytes at `at` where a Read would copy them from memory, for the reader to take them
    // there at once; nullptr where Read must serve them (among others while reads are failed on
    // purpose). Valid until the next read.
    const uint8_t* Held(uint64_t at, size_t n) const;

private:
    // The place of a document's records after its start record, its end and its type.
    bool ReadDocumentStart(uint32_t position, uint64_t& at, uint64_t& end, uint16_t& type);
    bool Fail(std::string why);
    bool ReadBlocks(uint64_t at, uint8_t* buffer, size_t n);
    // Bytes of the file through one chunk kept in memory: the records are read a few bytes at a
    // time, mostly one after the other.
    bool ReadFile(uint64_t position, uint8_t* buffer, size_t n);
    // A few places in a row of a table of places (the documents', the long texts'), kept from
    // one read: a walk reads them one after the other, between reads elsewhere.
    struct PlaceWindow {
        uint64_t at = 0;
        size_t length = 0;
        uint8_t bytes[256] = {};
    };
    // n bytes at `at` of the table that ends at `tableEnd`, through its window where the storage
    // lies in the file as it is and no read is being failed on purpose; as Read otherwise.
    bool ReadPlaces(PlaceWindow& w, uint64_t tableEnd, uint64_t at, void* buffer, size_t n);
    template <class Key>
    uint32_t LowerBound(Key key);

    EJDumpFile* file_ = nullptr;
    std::function<bool()> fault_;
    std::string failure_;
    std::string misplaced_;  // numbered form: the block found out of place
    std::string layout_;
    int form_ = 0;
    bool hasHeader_ = false;
    uint8_t header_[108] = {};
    uint64_t base_ = 0;       // linear form: where the storage starts
    uint64_t available_ = 0;  // storage bytes the file can hold
    size_t headSize_ = 40;
    uint32_t longTexts_ = 0;
    uint32_t longAt_ = 0;
    uint32_t documents_ = 0;
    uint32_t firstArea_ = 0;
    uint32_t tableAt_ = 0;
    uint32_t texts_ = 0;
    uint32_t textsAt_ = 0;
    uint32_t capacity_ = 0;
    uint32_t used_ = 0;
    uint64_t checkedBlocks_ = 0;  // numbered form: blocks whose numbers were checked
    // A few chunks, the one used longest ago loaded over: the document table and the documents
    // are read side by side.
    struct Chunk {
        std::vector<uint8_t> bytes;
        uint64_t at = 0;
        size_t length = 0;
        uint64_t used = 0;
    };
    Chunk chunks_[8];
    size_t lastChunk_ = 0;
    // The documents LoadDocuments read: the file's bytes from spanAt_.
    std::vector<uint8_t> span_;
    uint64_t spanAt_ = 0;
    size_t spanLength_ = 0;
    PlaceWindow documentPlaces_;
    PlaceWindow longTextPlaces_;
    static constexpr size_t kNoChunk = SIZE_MAX;
    size_t pinned_ = kNoChunk;  // the chunk the last view lies in
    // The n bytes at `at` where they lie in memory whole, in the span or the last chunk read
    // (`chunk`: which, kNoChunk for the span; left alone where the place is outside the
    // storage); nullptr when neither holds them.
    const uint8_t* InMemory(uint64_t at, size_t n, size_t& chunk) const;
    uint64_t reads_ = 0;
    // The stored texts of the family's reference table at most, kept once read.
    static constexpr size_t kKeptTexts = 4500;
    std::vector<uint8_t> keptTexts_;
    std::vector<uint8_t> keptText_;  // 1: the text is in keptTexts_
    uint8_t farText_[64] = {};       // a text beyond the kept ones, as last read
    std::shared_ptr<const std::vector<uint8_t>> sharedTexts_;  // every text, or none
};

}  // namespace journal
