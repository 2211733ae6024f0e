#pragma once
// The record layer of a saved generation-1/2 journal dump (layout in docs/image-formats.md):
// a header unit, record units whose 512 data bytes carry one continuous stream of records, and a
// stored-text area. Every record has a 16-bit code and an 8-bit body length; a document starts
// with a record of length 0 whose code is its type, and its first body record starts with the
// document's three-byte key. Units carry in their spare bytes where documents start, so that a
// document is found by halving the units, with memory that does not grow with the dump.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace journal {

// Store results: 0 done, 8 end of the journal (or no such document), anything else a failure.
constexpr int kStoreDone = 0;
constexpr int kStoreEnd = 8;
constexpr int kStoreCorrupt = 0x8A;

namespace store_format {
constexpr size_t kUnitSize = 528;
constexpr size_t kUnitData = 512;
constexpr size_t kUnitSpare = 16;
constexpr char kTagGen1[] = "C_1.00TV";
constexpr char kTagGen2[] = "2.13TAVR";
constexpr uint8_t kFormatVersion = 1;
constexpr uint8_t kUnitMarker = 0x5A;
constexpr uint8_t kTextUnitMarker = 0x54;
constexpr size_t kTextSlot = 64;
constexpr size_t kTextSlotsPerUnit = kUnitData / kTextSlot;
constexpr size_t kTextMax = 61;
constexpr uint32_t kNoKey = 0xFFFFFF;
constexpr uint16_t kNoOffset = 0xFFFF;
// Header unit fields.
constexpr size_t kHeaderVersion = 8;
constexpr size_t kHeaderMaker = 9;
constexpr size_t kHeaderDevice = 10;
constexpr size_t kHeaderGeneration = 11;
constexpr size_t kHeaderRecordUnits = 12;
constexpr size_t kHeaderTextCount = 16;
constexpr size_t kHeaderSerial = 20;
// Spare fields of a unit.
constexpr size_t kSpareMarker = 0;
constexpr size_t kSpareUnit = 1;
constexpr size_t kSpareUsed = 4;
constexpr size_t kSpareFirstKey = 6;
constexpr size_t kSpareFirstOffset = 9;
constexpr size_t kSpareLastOffset = 11;
constexpr size_t kSpareCheck = 13;
// Record codes of the journal itself.
constexpr uint16_t kHeadRecord = 0x740;
constexpr uint16_t kIdentificationHead = 0x754;
constexpr uint16_t kEndDataRecord = 0x484;
constexpr size_t kHeadBody = 15;
constexpr size_t kIdentificationBody = 19;
}  // namespace store_format

// The three-byte key of document n of journal j: bit 7 of the first byte set for j >= 1.
uint32_t EJRecordKey(uint8_t journal, uint32_t number);
// CRC-16 (polynomial 0x1021, seed 0xFFFF) of the bytes; the second form always takes the tables,
// whatever the processor offers.
uint16_t EJCheckValue(const uint8_t* data, size_t n);
uint16_t EJCheckValueSliced(const uint8_t* data, size_t n);

class EJRecordStore {
public:
    // Units are read this many at a time, batches starting at units 1, 65, 129, ...
    static constexpr uint32_t kBatchUnits = 64;
    // Reads n bytes at a file position; false when they cannot all be read.
    using Reader = std::function<bool(uint64_t, uint8_t*, size_t)>;

    // Reads and checks the header unit. 0 ready, kStoreCorrupt with Error() saying why. The
    // probe, when given, reads the few spare bytes a search looks at far apart (default: reader).
    int Open(Reader reader, uint64_t fileSize, uint8_t expectedGeneration, Reader probe = nullptr);
    void Close();
    bool IsOpen() const { return open_; }
    uint8_t Generation() const { return generation_; }
    uint32_t RecordUnits() const { return recordUnits_; }
    const std::string& Serial() const { return serial_; }
    // The reason of the last failure ("" when none).
    const std::string& Error() const { return error_; }

    // Positions at the start record of the document with this key. 0, 8 when there is none.
    int Locate(uint32_t key);
    // Positions at the document with the greatest key not above the given one; its number out.
    int LocateFloor(uint32_t key, uint32_t& number);
    // Positions at the document with the smallest key not below the given one; its number out.
    int LocateCeiling(uint32_t key, uint32_t& number);
    // Reads the code and length of the record at the cursor (the cursor stays on it).
    int ReadHeader(uint16_t& code, uint32_t& length);
    // Reads the next n bytes of the current record's body, zero-filling what the body lacks; after
    // a document's start record (length 0) the body read is that of the document's first record.
    int ReadBody(uint8_t* buffer, size_t n);
    // Moves to the record after the current one.
    int Next();
    // Next, ReadHeader and a read of the whole body in one step, for a record with a body: the
    // body is handed out in place (valid until the next call on the store). Anything else (the
    // end, a start record, a failure) leaves the store as it was and answers not done, so that the
    // caller takes the three steps one by one.
    int NextWithBody(uint16_t& code, uint8_t& length, const uint8_t*& body);
    // Next, ReadHeader and ReadBody of n bytes in one step, for a record with a body lying, with
    // the current record, inside the unit at hand (a document's head, read once per document).
    // Anything else leaves the store as it was and answers not done.
    int NextWithHead(uint16_t& code, uint32_t& length, uint8_t* out, size_t n);
    // Next, ReadHeader and ReadBody of n bytes in one step, where the next record is a document's
    // start record and it and its head record lie, with the current record, inside the unit at
    // hand: the cursor stays on the start record, the head's first n bytes out (zeros for what it
    // lacks). Anything else leaves the store as it was and answers not done.
    int NextStartWithHead(uint16_t& code, uint8_t* out, size_t n);
    // Positions at the start record of the last document.
    int SeekEnd();
    // Where the cursor stands, to come back to it without a search.
    struct Mark {
        uint32_t unit = 0;
        uint32_t offset = 0;
        bool operator==(const Mark&) const = default;
    };
    Mark Tell() const;
    void Seek(const Mark& mark);
    // Where the cursor stands, a record starting right at the end of the unit at hand named as
    // the start of the next unit (the form a unit's spare bytes give).
    Mark TellFromUnitStart();
    // The start record of the first document that the spare bytes of units [from, to) place in
    // them: 0 with the place, 8 when none of them holds one (or they lie beyond the journal).
    int FirstDocumentIn(uint32_t from, uint32_t to, Mark& at);
    // A stored text (at most 61 bytes) by its key.
    int ReadStoredText(uint16_t key, uint8_t* buffer, size_t capacity, size_t& length);

private:
    struct Pos {
        uint32_t unit = 1;
        uint32_t offset = 0;
    };
    struct UnitInfo {
        uint16_t used = 0;
        uint32_t firstKey = store_format::kNoKey;
        uint16_t firstOffset = store_format::kNoOffset;
        uint16_t lastOffset = store_format::kNoOffset;
    };
    // The unit at hand answers at once (records are walked by the thousand); any other is looked
    // for among the batches or read.
    int LoadUnit(uint32_t unit) {
        if (open_ && unit == loadedUnit_) return kStoreDone;
        return LoadOtherUnit(unit);
    }
    int LoadOtherUnit(uint32_t unit);
    int InfoOf(uint32_t unit, UnitInfo& info);
    int ReadStream(Pos& pos, uint8_t* out, size_t n);
    int Fail(const std::string& why);
    int ScanFrom(Pos start, uint32_t key, int mode, uint32_t& number);
    int FindStart(uint32_t key, Pos& start);
    // Most records lie inside the unit at hand: read there in place; others through the stream.
    int ReadRecordAt(Pos pos, uint16_t& code, uint8_t& length, Pos& body) {
        if (pos.unit == loadedUnit_ && loadedUnit_ != 0 && pos.offset + 3 <= info_.used) {
            const uint8_t* head = unit_ + pos.offset;
            code = static_cast<uint16_t>(head[0] | head[1] << 8);
            length = head[2];
            body = Pos{pos.unit, pos.offset + 3};
            return kStoreDone;
        }
        return ReadRecordAcross(pos, code, length, body);
    }
    int ReadRecordAcross(Pos pos, uint16_t& code, uint8_t& length, Pos& body);
    // The cursor's record header lies in the unit at hand.
    bool CursorInUnitAtHand() const;
    // The record at offset `record` of the unit at hand becomes the current one, as ReadHeader
    // and a body read of n bytes from `body` (bodyLength bytes there, zeros beyond) leave it.
    void SettleOn(uint32_t record, uint8_t length, uint32_t body, uint8_t bodyLength, uint8_t* out,
                  size_t n);

    Reader reader_;
    Reader probe_;
    bool open_ = false;
    uint8_t generation_ = 0;
    uint64_t fileSize_ = 0;
    uint32_t recordUnits_ = 0;
    uint32_t textCount_ = 0;
    std::string serial_;
    std::string error_;

    // The unit in the buffer.
    uint32_t loadedUnit_ = 0;
    // The loaded unit's bytes: one of the recent units, never copied.
    const uint8_t* unit_ = nullptr;
    UnitInfo info_;

    // What the halving search learnt of units: a fixed number of entries, so that memory does
    // not grow with the dump.
    struct CachedInfo {
        uint32_t unit = 0;
        UnitInfo info;
    };
    std::array<CachedInfo, 1024> infoCache_{};
    // Units are read a batch at a time (one read for many of the small ones a walk needs) and
    // checked when first used; a few batches are kept, the one used longest ago read over, so
    // that walking back and forth does not read or check units again.
    struct Batch {
        uint32_t first = 0;
        uint32_t count = 0;  // 0: empty
        uint64_t used = 0;
        std::array<bool, kBatchUnits> checked{};
        std::array<UnitInfo, kBatchUnits> info{};
        std::vector<uint8_t> bytes;
    };
    std::array<Batch, 4> batches_{};
    uint64_t batchUses_ = 0;
    uint64_t textUnitNumber_ = 0;
    uint8_t textUnit_[store_format::kUnitSize] = {};

    // The current record.
    Pos cursor_;
    bool haveRecord_ = false;
    uint16_t code_ = 0;
    uint8_t length_ = 0;
    Pos bodyPos_;
    size_t bodyRead_ = 0;
    uint8_t bodyLength_ = 0;
    uint8_t bodyCopy_[256] = {};  // a body that spans units, joined
};

}  // namespace journal
