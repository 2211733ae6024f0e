/*
 * Reads a journal dump of fixed-size units: header unit 0, record units 1 to recordUnits_, then
 * text units, each guarded by a CRC-16 in its spare bytes. Record units are read in batches and
 * replaced least recently used first; searches read only spare bytes, through the probe when no
 * batch holds them. Records are a 3-byte head (code, body length) and a body that may run across
 * unit ends; a zero-length record starts a document, and the next record's body opens with its
 * 24-bit key. Open must succeed first, and the reading methods share one cursor and held record.
 */
#include "journal/ej_record_store.h"

#include <algorithm>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "core/byte_order.h"

namespace journal {
namespace sf = store_format;
using core::Be24;
using core::Le16;
using core::Le32;

// Bit 23 tells the journals apart (set for any journal of 1 or more) and the low 23 bits hold the
// number, higher bits dropped: journal 1, number 5 gives 0x800005; number 0x800001 in journal 0
// gives 0x000001.
uint32_t EJRecordKey(uint8_t journal, uint32_t number) {
    return (journal >= 1 ? 0x800000u : 0u) | (number & 0x7FFFFFu);
}

namespace {
// Tables of the check value, eight bytes a step: values[k][b] is what byte b followed by k zero
// bytes adds to the register.
struct CheckTables {
    // values[0] is the most-significant-bit-first byte table of the polynomial 0x1021.
    uint16_t values[8][256];
    CheckTables() {
        for (int i = 0; i < 256; ++i) {
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
            values[0][i] = crc;
        }
        // Each further table is the previous one pushed through one more zero byte: shift out its
        // high byte and fold that back through values[0].
        for (int k = 1; k < 8; ++k)
            for (int i = 0; i < 256; ++i) {
                const uint16_t v = values[k - 1][i];
                values[k][i] = static_cast<uint16_t>(v << 8 ^ values[0][v >> 8]);
            }
    }
};

// Built once on first use; function-local static initialisation is thread-safe.
const CheckTables& Tables() {
    static const CheckTables tables;
    return tables;
}

// Slicing by eight: the register's two bytes are xored into the step's first two data bytes, each
// of the eight bytes is looked up in the table for the number of bytes after it, and the results
// are xored; a tail under eight bytes goes byte by byte. Starting from crc continues an earlier
// value, so split data chains.
uint16_t SlicedFrom(uint16_t crc, const uint8_t* data, size_t n) {
    const auto& t = Tables().values;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const uint8_t* d = data + i;
        crc = static_cast<uint16_t>(t[7][(crc >> 8 ^ d[0]) & 0xFF] ^ t[6][(crc ^ d[1]) & 0xFF] ^
                                    t[5][d[2]] ^ t[4][d[3]] ^ t[3][d[4]] ^ t[2][d[5]] ^ t[1][d[6]] ^
                                    t[0][d[7]]);
    }
    for (; i < n; ++i) crc = static_cast<uint16_t>(crc << 8 ^ t[0][(crc >> 8 ^ data[i]) & 0xFF]);
    return crc;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Makes EJCheckValue call Folded and CanFold, which exist only for these processors and compilers.
#define TAVRO_FOLDED_CHECK 1

// x^k modulo the polynomial x^16 + x^12 + x^5 + 1.
uint64_t PowerMod(int k) {
    // Shift and reduce one bit at a time; 0x11021 includes the x^16 term, so the result stays
    // below 0x10000. Example: k = 16 gives 0x10000 xor 0x11021 = 0x1021.
    uint32_t r = 1;
    for (int i = 0; i < k; ++i) {
        r <<= 1;
        if (r & 0x10000) r ^= 0x11021;
    }
    return r;
}

// The check value with carry-less multiplication: the bytes are taken as one polynomial (first
// byte highest), four 16-byte lanes are folded 64 bytes at a time (a lane times x^512 modulo the
// polynomial plus the next 64 bytes' lane keeps the remainder), the lanes are folded into one,
// and its 16 bytes and the tail go through the tables. The seed is the first two bytes inverted.
#define TAVRO_FOLD_TARGET __attribute__((target("pclmul,ssse3")))

// 16 bytes as a polynomial, the first byte highest.
TAVRO_FOLD_TARGET inline __m128i LoadLane(const uint8_t* p) {
    // pshufb takes result byte j from source byte 15 - j, so the first loaded byte lands highest.
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), reverse);
}

// A lane times x^k modulo the polynomial, k's two powers in the constant (high half: k + 64).
TAVRO_FOLD_TARGET inline __m128i FoldLane(__m128i x, __m128i k) {
    // With x split into 64-bit halves H and L, x·x^k = H·x^(k+64) + L·x^k; each product stays
    // under 80 bits, so the xor fits 128 bits and keeps the remainder though not reduced.
    return _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00));
}

// _mm_set_epi64x takes the high half first.
TAVRO_FOLD_TARGET __m128i Powers(int k) {
    return _mm_set_epi64x(static_cast<long long>(PowerMod(k + 64)),
                          static_cast<long long>(PowerMod(k)));
}

// The check value with carry-less multiplication: the bytes are taken as one polynomial (first
// byte highest), four 16-byte lanes are folded 64 bytes at a time (a lane times x^512 modulo the
// polynomial plus the next 64 bytes' lane keeps the remainder), the lanes are folded into one,
// and its 16 bytes and the tail go through the tables. The seed is the first two bytes inverted.
TAVRO_FOLD_TARGET uint16_t Folded(const uint8_t* data, size_t n) {
    // Built once; each loop step moves a lane 64 bytes (x^512), and the final merge needs x^384,
    // x^256 and x^128 for lanes three, two and one lane widths before the last.
    static const __m128i k512 = Powers(512);
    static const __m128i k384 = Powers(384);
    static const __m128i k256 = Powers(256);
    static const __m128i k128 = Powers(128);
    const auto load = LoadLane;
    const auto fold = FoldLane;
    // Xoring 0xFFFF into the top 16 bits seeds the register as 0xFFFF does in the sliced form;
    // four lanes load unchecked, so n must be at least 64.
    __m128i x0 = _mm_xor_si128(load(data), _mm_set_epi32(static_cast<int>(0xFFFF0000u), 0, 0, 0));
    __m128i x1 = load(data + 16);
    __m128i x2 = load(data + 32);
    __m128i x3 = load(data + 48);
    size_t i = 64;
    // Each step moves every lane 64 bytes further on and adds the lane 64 bytes later; n = 200
    // runs twice (to i = 192) and leaves 8 bytes for the tables.
    for (; i + 64 <= n; i += 64) {
        x0 = _mm_xor_si128(fold(x0, k512), load(data + i));
        x1 = _mm_xor_si128(fold(x1, k512), load(data + i + 16));
        x2 = _mm_xor_si128(fold(x2, k512), load(data + i + 32));
        x3 = _mm_xor_si128(fold(x3, k512), load(data + i + 48));
    }
    // x0 lies 48 bytes before x3, so it needs x^384, x1 x^256 and x2 x^128; the sum is congruent
    // to the polynomial of all bytes folded so far.
    const __m128i r = _mm_xor_si128(_mm_xor_si128(fold(x0, k384), fold(x1, k256)),
                                    _mm_xor_si128(fold(x2, k128), x3));
    alignas(16) uint8_t bytes[16];
    _mm_store_si128(
        reinterpret_cast<__m128i*>(bytes),
        _mm_shuffle_epi8(r, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
    // Stored first byte first and fed from seed 0, the 16 bytes give their polynomial times x^16
    // modulo the polynomial, which is the register so far; the tail continues from it.
    return SlicedFrom(SlicedFrom(0, bytes, sizeof bytes), data + i, n - i);
}

bool CanFold() {
    // Asked once and kept; the folded path must not run without these instructions.
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return can;
}
#endif
}  // namespace

// CRC-16 with the polynomial 0x1021, seeded 0xFFFF, eight bytes a step through tables.
uint16_t EJCheckValueSliced(const uint8_t* data, size_t n) { return SlicedFrom(0xFFFF, data, n); }

// The same value; units are checked by the thousand, so where the processor multiplies without
// carries they are folded 64 bytes a step.
uint16_t EJCheckValue(const uint8_t* data, size_t n) {
#ifdef TAVRO_FOLDED_CHECK
    // Below 64 bytes Folded cannot load its four lanes.
    if (n >= 64 && CanFold()) return Folded(data, n);
#endif
    return EJCheckValueSliced(data, n);
}

// Keeps the reason in error_ and answers kStoreCorrupt, so callers can return it directly.
int EJRecordStore::Fail(const std::string& why) {
    error_ = why;
    return kStoreCorrupt;
}

int EJRecordStore::Open(Reader reader, uint64_t fileSize, uint8_t expectedGeneration,
                        Reader probe) {
    // Close drops any earlier reader; error_ is cleared so a later text belongs to this dump.
    Close();
    error_.clear();
    reader_ = std::move(reader);
    // Without a probe, InfoOf's spare-byte reads use the main reader.
    probe_ = probe ? std::move(probe) : reader_;
    fileSize_ = fileSize;
    uint8_t header[sf::kUnitSize];
    if (fileSize < sf::kUnitSize || !reader_(0, header, sizeof header))
        return Fail("journal dump shorter than its header unit");
    uint8_t generation = 0;
    // Neither tag matching leaves generation 0, which fails.
    if (std::memcmp(header, sf::kTagGen1, 8) == 0) generation = 1;
    if (std::memcmp(header, sf::kTagGen2, 8) == 0) generation = 2;
    if (generation == 0) return Fail("not a generation-1/2 journal dump (unknown tag)");
    // expectedGeneration 0 accepts either generation.
    if (expectedGeneration != 0 && generation != expectedGeneration)
        return Fail("journal dump of generation " + std::to_string(generation) + ", expected " +
                    std::to_string(expectedGeneration));
    if (header[sf::kHeaderVersion] != sf::kFormatVersion)
        return Fail("unknown journal dump format version");
    // The header's check value covers its kUnitData data bytes, like every other unit's.
    if (Le16(header + sf::kUnitData + sf::kSpareCheck) != EJCheckValue(header, sf::kUnitData))
        return Fail("header unit: check value mismatch");
    recordUnits_ = Le32(header + sf::kHeaderRecordUnits);
    textCount_ = Le32(header + sf::kHeaderTextCount);
    // Texts fill whole units rounded up: one text more than a multiple of kTextSlotsPerUnit takes
    // another unit.
    const uint64_t textUnits =
        (static_cast<uint64_t>(textCount_) + sf::kTextSlotsPerUnit - 1) / sf::kTextSlotsPerUnit;
    // Header, record and text units must all lie in the file; counted in 64 bits so large counts
    // cannot wrap.
    const uint64_t units = 1 + static_cast<uint64_t>(recordUnits_) + textUnits;
    if (units * sf::kUnitSize > fileSize)
        return Fail("journal dump truncated: header names " + std::to_string(units) +
                    " units, file holds " + std::to_string(fileSize / sf::kUnitSize));
    // The serial field is 20 bytes, cut at its first NUL.
    serial_.assign(reinterpret_cast<const char*>(header + sf::kHeaderSerial), 20);
    serial_.erase(std::find(serial_.begin(), serial_.end(), '\0'), serial_.end());
    generation_ = generation;
    // Unit 0 is the header, never a record or text unit, so it marks an empty cache slot and no
    // held text unit; batches are emptied so nothing from an earlier dump answers.
    for (CachedInfo& c : infoCache_) c.unit = 0;
    for (Batch& b : batches_) b.count = 0;
    textUnitNumber_ = 0;
    open_ = true;
    loadedUnit_ = 0;
    cursor_ = Pos{};
    haveRecord_ = false;
    return kStoreDone;
}

// Batches and the info cache are kept here; Open empties them.
void EJRecordStore::Close() {
    open_ = false;
    loadedUnit_ = 0;
    haveRecord_ = false;
    reader_ = nullptr;
    probe_ = nullptr;
}

int EJRecordStore::LoadOtherUnit(uint32_t unit) {
    if (!open_) return Fail("journal not open");
    if (unit == loadedUnit_) return kStoreDone;
    // An out-of-range unit is the stream's end, not a failure.
    if (unit < 1 || unit > recordUnits_) return kStoreEnd;
    Batch* batch = nullptr;
    Batch* oldest = &batches_[0];
    // A count of 0 marks an empty batch; while searching, the batch with the smallest use stamp is
    // kept for replacement in case none holds the unit.
    for (Batch& b : batches_) {
        if (b.count != 0 && unit >= b.first && unit - b.first < b.count) {
            batch = &b;
            break;
        }
        if (b.used < oldest->used) oldest = &b;
    }
    // Cleared before any read so a failure leaves no unit loaded, since unit_ may point into the
    // batch about to be overwritten.
    loadedUnit_ = 0;
    if (batch == nullptr) {
        // The batch of units the unit belongs to, read over the one used longest ago; when that
        // read fails, the unit alone, so that the failure names the unit that cannot be read.
        batch = oldest;
        batch->count = 0;
        batch->bytes.resize(kBatchUnits * sf::kUnitSize);
        // Batches are aligned from unit 1: with a batch size of 16, unit 20 falls in units 17 to
        // 32, cut short at the last record unit. The read starts at first * kUnitSize because unit
        // 0 is the header.
        const uint32_t first = (unit - 1) / kBatchUnits * kBatchUnits + 1;
        const uint32_t count = std::min(kBatchUnits, recordUnits_ - first + 1);
        if (reader_(static_cast<uint64_t>(first) * sf::kUnitSize, batch->bytes.data(),
                    count * sf::kUnitSize)) {
            batch->first = first;
            batch->count = count;
        } else if (reader_(static_cast<uint64_t>(unit) * sf::kUnitSize, batch->bytes.data(),
                           sf::kUnitSize)) {
            batch->first = unit;
            batch->count = 1;
        } else {
            return Fail("unit " + std::to_string(unit) + ": cannot be read");
        }
        // A fresh read clears every check mark, the single-unit fallback included.
        batch->checked.fill(false);
    }
    batch->used = ++batchUses_;
    const uint32_t index = unit - batch->first;
    const uint8_t* bytes = batch->bytes.data() + size_t{index} * sf::kUnitSize;
    // Each unit is checked once per batch read; later loads reuse its kept info.
    if (!batch->checked[index]) {
        const uint8_t* spare = bytes + sf::kUnitData;
        // The text is made only for a unit that fails: units load by the thousand.
        const auto where = [unit] { return "unit " + std::to_string(unit) + ": "; };
        if (spare[sf::kSpareMarker] != sf::kUnitMarker) return Fail(where() + "not a record unit");
        // The spare bytes carry the unit's own number, so a unit read from the wrong place fails.
        if (Be24(spare + sf::kSpareUnit) != unit) return Fail(where() + "unit number out of order");
        if (Le16(spare + sf::kSpareCheck) != EJCheckValue(bytes, sf::kUnitData))
            return Fail(where() + "check value mismatch");
        UnitInfo info;
        info.used = Le16(spare + sf::kSpareUsed);
        info.firstKey = Be24(spare + sf::kSpareFirstKey);
        info.firstOffset = Le16(spare + sf::kSpareFirstOffset);
        info.lastOffset = Le16(spare + sf::kSpareLastOffset);
        if (info.used > sf::kUnitData) return Fail(where() + "used length above 512");
        const bool noFirst = info.firstOffset == sf::kNoOffset;
        const bool noLast = info.lastOffset == sf::kNoOffset;
        // Either both offsets are absent (no document starts in the unit) or both lie below used
        // with the first not after the last.
        if (noFirst != noLast ||
            (!noFirst && (info.firstOffset >= info.used || info.lastOffset >= info.used ||
                          info.lastOffset < info.firstOffset)))
            return Fail(where() + "document offsets out of range");
        batch->info[index] = info;
        batch->checked[index] = true;
    }
    info_ = batch->info[index];
    loadedUnit_ = unit;
    // unit_ points into the batch and stays valid until that batch is replaced.
    unit_ = bytes;
    return kStoreDone;
}

int EJRecordStore::InfoOf(uint32_t unit, UnitInfo& info) {
    // Direct-mapped: a unit takes the slot of its number modulo the cache size, replacing
    // whichever unit was there.
    CachedInfo& slot = infoCache_[unit % infoCache_.size()];
    if (slot.unit == unit) {
        info = slot.info;
        return kStoreDone;
    }
    if (!open_) return Fail("journal not open");
    if (unit < 1 || unit > recordUnits_) return kStoreEnd;
    // The search needs only the spare bytes; the data's check is made when the data is read.
    uint8_t spare[sf::kUnitSpare];
    // A unit in a read batch takes its spare bytes from memory, saving a read.
    const Batch* held = nullptr;
    for (const Batch& b : batches_)
        if (b.count != 0 && unit >= b.first && unit - b.first < b.count) held = &b;
    if (held != nullptr) {
        std::memcpy(spare,
                    held->bytes.data() + size_t{unit - held->first} * sf::kUnitSize + sf::kUnitData,
                    sizeof spare);
    } else if (!probe_(static_cast<uint64_t>(unit) * sf::kUnitSize + sf::kUnitData, spare,
                       sizeof spare)) {
        return Fail("unit " + std::to_string(unit) + ": cannot be read");
    }
    // The text is made only for a unit that fails: units load by the thousand.
    const auto where = [unit] { return "unit " + std::to_string(unit) + ": "; };
    // Document offsets are not range-checked here, and a failing unit leaves its slot unchanged.
    if (spare[sf::kSpareMarker] != sf::kUnitMarker) return Fail(where() + "not a record unit");
    if (Be24(spare + sf::kSpareUnit) != unit) return Fail(where() + "unit number out of order");
    info.used = Le16(spare + sf::kSpareUsed);
    info.firstKey = Be24(spare + sf::kSpareFirstKey);
    info.firstOffset = Le16(spare + sf::kSpareFirstOffset);
    info.lastOffset = Le16(spare + sf::kSpareLastOffset);
    if (info.used > sf::kUnitData) return Fail(where() + "used length above 512");
    slot.unit = unit;
    slot.info = info;
    return kStoreDone;
}

EJRecordStore::Mark EJRecordStore::Tell() const { return Mark{cursor_.unit, cursor_.offset}; }

EJRecordStore::Mark EJRecordStore::TellFromUnitStart() {
    // The last unit is left alone, so the answer never names a unit past the end.
    if (!open_ || cursor_.unit < 1 || cursor_.unit >= recordUnits_) return Tell();
    UnitInfo info;
    if (cursor_.unit == loadedUnit_) {
        info = info_;
    } else {
        // Only a question: a unit that cannot say leaves no failure behind.
        const std::string error = error_;
        // error_ is restored whatever InfoOf answers.
        const int r = InfoOf(cursor_.unit, info);
        error_ = error;
        if (r != kStoreDone) return Tell();
    }
    // The used end of a unit is the same stream place as offset 0 of the next: used 500, offset
    // 500 in unit 7 answers unit 8, offset 0.
    return cursor_.offset == info.used ? Mark{cursor_.unit + 1, 0} : Tell();
}

int EJRecordStore::FirstDocumentIn(uint32_t from, uint32_t to, Mark& at) {
    // Units from `from` (at least 1) up to but not including `to`, and no further than the last
    // record unit; an empty range answers kStoreEnd.
    for (uint32_t u = std::max<uint32_t>(from, 1); u < to && u <= recordUnits_; ++u) {
        UnitInfo info;
        const int r = InfoOf(u, info);
        if (r != kStoreDone) return r;
        if (info.firstOffset != sf::kNoOffset) {
            at = Mark{u, info.firstOffset};
            return kStoreDone;
        }
    }
    return kStoreEnd;
}

// Dropping the held record makes the next body read read the head at the new place.
void EJRecordStore::Seek(const Mark& mark) {
    cursor_ = Pos{mark.unit, mark.offset};
    haveRecord_ = false;
}

int EJRecordStore::ReadStream(Pos& pos, uint8_t* out, size_t n) {
    // The whole read lies in the loaded unit: a copy and no load.
    if (pos.unit == loadedUnit_ && loadedUnit_ != 0 && pos.offset + n <= info_.used) {
        std::memcpy(out, unit_ + pos.offset, n);
        pos.offset += static_cast<uint32_t>(n);
        return kStoreDone;
    }
    while (n > 0) {
        // Running past the last unit answers kStoreEnd with pos and out partly advanced.
        if (pos.unit < 1 || pos.unit > recordUnits_) return kStoreEnd;
        const int r = LoadUnit(pos.unit);
        if (r != kStoreDone) return r;
        // Bytes past used are not in the stream, so reaching used moves to the next unit's start;
        // records straddle units this way.
        if (pos.offset >= info_.used) {
            ++pos.unit;
            pos.offset = 0;
            continue;
        }
        const size_t take = std::min<size_t>(n, info_.used - pos.offset);
        std::memcpy(out, unit_ + pos.offset, take);
        out += take;
        n -= take;
        pos.offset += static_cast<uint32_t>(take);
    }
    return kStoreDone;
}

// pos is a copy; body may lie in a later unit when the head straddles.
int EJRecordStore::ReadRecordAcross(Pos pos, uint16_t& code, uint8_t& length, Pos& body) {
    uint8_t head[3];
    const int r = ReadStream(pos, head, 3);
    if (r != kStoreDone) return r;
    code = Le16(head);
    length = head[2];
    body = pos;
    return kStoreDone;
}

// Mode 1 answers, failing an equal key, the last document below it with the same journal bit; mode
// 2 the first above it with the same bit; other modes only an equal key. Keys are taken to rise
// along the stream: the first above the key ends the scan. On success the cursor is on the
// document's start record and number holds the key's low 23 bits.
int EJRecordStore::ScanFrom(Pos pos, uint32_t key, int mode, uint32_t& number) {
    const bool floor = mode == 1;
    bool haveFloor = false;
    Pos floorPos;
    uint32_t floorKey = 0;
    for (;;) {
        uint16_t code;
        uint8_t length;
        Pos body;
        int r = ReadRecordAt(pos, code, length, body);
        if (r == kStoreCorrupt) return r;
        if (r != kStoreDone) break;
        // A zero-length record starts a document; the next record, its head, carries the document
        // key in its first 3 bytes.
        if (length == 0) {
            uint16_t headCode;
            uint8_t headLength;
            Pos headBody;
            r = ReadRecordAt(body, headCode, headLength, headBody);
            if (r == kStoreCorrupt) return r;
            if (r != kStoreDone) break;
            uint8_t k[3] = {0, 0, 0};
            // A head shorter than 3 bytes gives no key, and the document is passed over.
            if (headLength >= 3) {
                Pos p = headBody;
                r = ReadStream(p, k, 3);
                if (r == kStoreCorrupt) return r;
                if (r != kStoreDone) break;
                const uint32_t docKey = Be24(k);
                if (docKey == key) {
                    cursor_ = pos;
                    haveRecord_ = false;
                    number = docKey & 0x7FFFFF;
                    return kStoreDone;
                }
                if (docKey > key) {
                    // Example, key 0x800010 with documents 0x80000E then 0x800012: floor answers
                    // 14, ceiling 18. A document of the other journal above the key ends the scan
                    // with nothing for the ceiling.
                    if (mode == 2 && (docKey & 0x800000) == (key & 0x800000)) {
                        cursor_ = pos;
                        haveRecord_ = false;
                        number = docKey & 0x7FFFFF;
                        return kStoreDone;
                    }
                    break;
                }
                // Each later lower document replaces the earlier, so the last below the key is
                // kept.
                if (floor && (docKey & 0x800000) == (key & 0x800000)) {
                    haveFloor = true;
                    floorPos = pos;
                    floorKey = docKey;
                }
            }
        }
        // For a start record length is 0, so next is its head, which the loop then reads as an
        // ordinary record.
        Pos next = body;
        // Skip the body through the stream so that unit boundaries are honoured.
        uint32_t skip = length;
        // length fits a byte, so one step reads it all.
        while (skip > 0) {
            uint8_t scratch[256];
            const size_t step = std::min<size_t>(skip, sizeof scratch);
            r = ReadStream(next, scratch, step);
            if (r != kStoreDone) break;
            skip -= static_cast<uint32_t>(step);
        }
        if (r == kStoreCorrupt) return r;
        // End of stream ends the scan with whatever floor was seen.
        if (r != kStoreDone) break;
        pos = next;
    }
    if (floor && haveFloor) {
        cursor_ = floorPos;
        haveRecord_ = false;
        number = floorKey & 0x7FFFFF;
        return kStoreDone;
    }
    return kStoreEnd;
}

int EJRecordStore::LocateFloor(uint32_t key, uint32_t& number) {
    Pos start;
    const int r = FindStart(key, start);
    if (r != kStoreDone) return r;
    return ScanFrom(start, key, 1, number);
}

int EJRecordStore::LocateCeiling(uint32_t key, uint32_t& number) {
    Pos start;
    const int r = FindStart(key, start);
    if (r != kStoreDone) return r;
    return ScanFrom(start, key, 2, number);
}

int EJRecordStore::FindStart(uint32_t key, Pos& start) {
    if (!open_) return Fail("journal not open");
    // The last unit whose first document lies below the key: the document is at or after it.
    uint32_t best = 0;
    uint16_t bestOffset = 0;
    uint32_t lo = 1;
    uint32_t hi = recordUnits_;
    while (lo <= hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        uint32_t u = mid;
        UnitInfo info;
        // A mid unit with no document start is stepped back to the nearest unit that has one, not
        // below lo.
        for (;;) {
            const int r = InfoOf(u, info);
            if (r != kStoreDone) return r == kStoreEnd ? Fail("unit out of range") : r;
            if (info.firstOffset != store_format::kNoOffset || u == lo) break;
            --u;
        }
        // No document starts in lo..mid, so the start sought lies above mid.
        if (info.firstOffset == store_format::kNoOffset) {
            lo = mid + 1;
            continue;
        }
        // Strictly below, since a document equal to the key may begin a unit. Example, first keys
        // 10, 20, none, 30, 40 in units 1 to 5, key 30: mid 3 steps back to unit 2 (best 2, lo 4),
        // mid 4 holds 30 (hi 3), so the scan starts at unit 2's first document.
        if (info.firstKey < key) {
            best = u;
            bestOffset = info.firstOffset;
            lo = mid + 1;
        } else {
            if (u == 0) break;
            hi = u - 1;
        }
    }
    // With no unit starting below the key, the scan starts at the stream's beginning.
    start = best ? Pos{best, bestOffset} : Pos{1, 0};
    return kStoreDone;
}

int EJRecordStore::Locate(uint32_t key) {
    uint32_t number = 0;
    const int r = LocateFloor(key, number);
    if (r != kStoreDone) return r;
    // The floor has the key's journal bit, so equal low 23 bits means the key itself; otherwise
    // kStoreEnd, the cursor left on the lower document.
    if (number != (key & 0x7FFFFF)) return kStoreEnd;
    return kStoreDone;
}

int EJRecordStore::ReadHeader(uint16_t& code, uint32_t& length) {
    if (!open_) return Fail("journal not open");
    uint8_t len = 0;
    // code_, bodyPos_ and the lengths become the held record that ReadBody reads from.
    const int r = ReadRecordAt(cursor_, code_, len, bodyPos_);
    if (r != kStoreDone) {
        haveRecord_ = false;
        return r;
    }
    length_ = len;
    bodyLength_ = len;
    bodyRead_ = 0;
    haveRecord_ = true;
    if (len == 0) {
        // A document's start record has no body: a body read takes its first record's body.
        uint16_t nextCode;
        uint8_t nextLength;
        Pos nextBody;
        // If that next record cannot be read the body stays empty, with no failure; the length
        // answered stays 0.
        if (ReadRecordAt(bodyPos_, nextCode, nextLength, nextBody) == kStoreDone) {
            bodyPos_ = nextBody;
            bodyLength_ = nextLength;
        }
    }
    code = code_;
    length = length_;
    return kStoreDone;
}

int EJRecordStore::ReadBody(uint8_t* buffer, size_t n) {
    // Without a held record, the head at the cursor is read first.
    if (!haveRecord_) {
        uint16_t c;
        uint32_t l;
        const int r = ReadHeader(c, l);
        if (r != kStoreDone) return r;
    }
    const size_t available = bodyRead_ < bodyLength_ ? bodyLength_ - bodyRead_ : 0;
    const size_t take = std::min(n, available);
    if (take > 0) {
        const int r = ReadStream(bodyPos_, buffer, take);
        if (r != kStoreDone) return r;
        bodyRead_ += take;
    }
    // A body of 10 read into 16 bytes gives 10 bytes and 6 zeros; the next call gives 16 zeros,
    // since reads continue where the last stopped.
    if (n > take) std::memset(buffer + take, 0, n - take);
    return kStoreDone;
}

int EJRecordStore::Next() {
    if (!open_) return Fail("journal not open");
    uint16_t code;
    uint8_t length;
    Pos body;
    const int r = ReadRecordAt(cursor_, code, length, body);
    if (r != kStoreDone) return r;
    Pos next = body;
    // A start record has length 0, so Next steps onto its head, not past the document.
    next.offset += length;
    // Normalise across units lazily: ReadStream moves on when the offset passes a unit's used end,
    // but an offset far beyond it must carry into the following units.
    while (next.unit <= recordUnits_) {
        const int l = LoadUnit(next.unit);
        if (l == kStoreCorrupt) return l;
        // An offset equal to used stays; past the last unit the offset stays as computed. Example:
        // used 500, body at 490 with length 20 gives 510, so unit + 1, offset 10.
        if (l != kStoreDone || next.offset <= info_.used) break;
        next.offset -= info_.used;
        ++next.unit;
    }
    cursor_ = next;
    haveRecord_ = false;
    return kStoreDone;
}

bool EJRecordStore::CursorInUnitAtHand() const {
    // The cursor's 3-byte head lies wholly in the loaded unit.
    return open_ && cursor_.unit == loadedUnit_ && loadedUnit_ != 0 &&
           cursor_.offset + 3 <= info_.used;
}

// The caller must have checked that the record and take bytes of body lie in the loaded unit; body
// position and read count move past the copy, so a later ReadBody continues there.
void EJRecordStore::SettleOn(uint32_t record, uint8_t length, uint32_t body, uint8_t bodyLength,
                             uint8_t* out, size_t n) {
    const size_t take = std::min<size_t>(n, bodyLength);
    cursor_.offset = record;
    haveRecord_ = true;
    code_ = Le16(unit_ + record);
    length_ = length;
    bodyLength_ = bodyLength;
    std::memcpy(out, unit_ + body, take);
    if (n > take) std::memset(out + take, 0, n - take);
    bodyPos_ = Pos{cursor_.unit, static_cast<uint32_t>(body + take)};
    bodyRead_ = take;
}

// kStoreEnd here means the next record is a start record or not wholly in the loaded unit, and
// nothing changes; only min(n, l) body bytes need to be there.
int EJRecordStore::NextWithHead(uint16_t& code, uint32_t& length, uint8_t* out, size_t n) {
    if (!CursorInUnitAtHand()) return kStoreEnd;
    const uint32_t next = cursor_.offset + 3 + unit_[cursor_.offset + 2];
    if (next + 3 > info_.used) return kStoreEnd;
    const uint8_t l = unit_[next + 2];
    if (l == 0 || next + 3 + std::min<size_t>(n, l) > info_.used) return kStoreEnd;
    SettleOn(next, l, next + 3, l, out, n);
    code = code_;
    length = l;
    return kStoreDone;
}

int EJRecordStore::NextStartWithHead(uint16_t& code, uint8_t* out, size_t n) {
    if (!CursorInUnitAtHand()) return kStoreEnd;
    // The record after the cursor must be a start record (length byte 0) directly followed by its
    // head, both and the needed head body within the unit.
    const uint32_t start = cursor_.offset + 3 + unit_[cursor_.offset + 2];
    const uint32_t head = start + 3;
    if (head + 3 > info_.used || unit_[start + 2] != 0) return kStoreEnd;
    const uint8_t l = unit_[head + 2];
    if (head + 3 + std::min<size_t>(n, l) > info_.used) return kStoreEnd;
    // A start record has no body: its body read is the head's.
    SettleOn(start, 0, head + 3, l, out, n);
    code = code_;
    return kStoreDone;
}

// body points into the unit's batch or bodyCopy_, valid until that batch is replaced or bodyCopy_
// rewritten.
int EJRecordStore::NextWithBody(uint16_t& code, uint8_t& length, const uint8_t*& body) {
    // Mostly the current record, the next one and its body lie in the unit at hand.
    if (cursor_.unit == loadedUnit_ && loadedUnit_ != 0 && cursor_.offset + 3 <= info_.used) {
        const uint32_t next = cursor_.offset + 3 + unit_[cursor_.offset + 2];
        if (next + 3 <= info_.used) {
            const uint8_t l = unit_[next + 2];
            if (l != 0 && next + 3 + l <= info_.used) {
                // bodyRead_ equal to the length marks the body read, so a ReadBody afterwards
                // gives zeros.
                cursor_.offset = next;
                haveRecord_ = true;
                code_ = Le16(unit_ + next);
                length_ = bodyLength_ = l;
                bodyPos_ = Pos{cursor_.unit, next + 3 + l};
                bodyRead_ = l;
                code = code_;
                length = l;
                body = unit_ + next + 3;
                return kStoreDone;
            }
        }
    }
    // Saved so that a failure or a start record leaves cursor and held record as they were.
    const Pos cursor = cursor_;
    const bool haveRecord = haveRecord_;
    const uint16_t recordCode = code_;
    const uint8_t recordLength = length_;
    const Pos bodyPos = bodyPos_;
    const size_t bodyRead = bodyRead_;
    const uint8_t bodyLength = bodyLength_;
    uint16_t c = 0;
    uint32_t l = 0;
    int r = Next();
    if (r == kStoreDone) r = ReadHeader(c, l);
    // ReadHeader answers length 0 for a start record, which is refused here.
    if (r == kStoreDone && l != 0) {
        if (bodyPos_.unit == loadedUnit_ && loadedUnit_ != 0 && bodyPos_.offset + l <= info_.used) {
            body = unit_ + bodyPos_.offset;
            bodyPos_.offset += l;
        } else {
            // A body crossing into a later unit is gathered into bodyCopy_.
            r = ReadStream(bodyPos_, bodyCopy_, l);
            body = bodyCopy_;
        }
        if (r == kStoreDone) {
            bodyRead_ = l;
            code = c;
            length = static_cast<uint8_t>(l);
            return kStoreDone;
        }
    }
    cursor_ = cursor;
    haveRecord_ = haveRecord;
    code_ = recordCode;
    length_ = recordLength;
    bodyPos_ = bodyPos;
    bodyRead_ = bodyRead;
    bodyLength_ = bodyLength;
    // A start record turns Done into kStoreEnd; error_ from a failure is not restored.
    return r == kStoreDone ? kStoreEnd : r;
}

int EJRecordStore::SeekEnd() {
    if (!open_) return Fail("journal not open");
    // From the last record unit down, the first unit with a document start gives the last
    // document; u reaching 0 ends the loop, so a dump without record units answers kStoreEnd. A
    // unit that fails to load ends the search with its failure.
    for (uint32_t u = recordUnits_; u >= 1; --u) {
        const int r = LoadUnit(u);
        if (r != kStoreDone) return r;
        if (info_.lastOffset != store_format::kNoOffset) {
            cursor_ = Pos{u, info_.lastOffset};
            haveRecord_ = false;
            return kStoreDone;
        }
    }
    return kStoreEnd;
}

int EJRecordStore::ReadStoredText(uint16_t key, uint8_t* buffer, size_t capacity, size_t& length) {
    length = 0;
    if (!open_) return Fail("journal not open");
    if (key >= textCount_) return kStoreEnd;
    // Key k lies in unit 1 + recordUnits_ + k / kTextSlotsPerUnit, slot k % kTextSlotsPerUnit.
    const uint64_t unit = 1 + static_cast<uint64_t>(recordUnits_) + key / sf::kTextSlotsPerUnit;
    uint8_t* data = textUnit_;
    if (textUnitNumber_ != unit) {
        // Cleared first so a failed read or check leaves no text unit held.
        textUnitNumber_ = 0;
        if (!reader_(unit * sf::kUnitSize, data, sf::kUnitSize))
            return Fail("text unit cannot be read");
        const uint8_t* spare = data + sf::kUnitData;
        if (spare[sf::kSpareMarker] != sf::kTextUnitMarker ||
            Be24(spare + sf::kSpareUnit) != unit ||
            Le16(spare + sf::kSpareCheck) != EJCheckValue(data, sf::kUnitData))
            return Fail("text unit " + std::to_string(unit) + ": damaged");
        textUnitNumber_ = unit;
    }
    // A slot is a length byte followed by its text.
    const uint8_t* slot = data + (key % sf::kTextSlotsPerUnit) * sf::kTextSlot;
    if (slot[0] > sf::kTextMax)
        return Fail("stored text " + std::to_string(key) + ": length above 61");
    // The length is cut to capacity; with a null buffer only the length is answered.
    length = std::min<size_t>(slot[0], capacity);
    if (buffer != nullptr) std::memcpy(buffer, slot + 1, length);
    return kStoreDone;
}

}  // namespace journal
