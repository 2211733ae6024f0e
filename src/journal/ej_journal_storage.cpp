/*
 * Reads a journal storage out of a saved dump that comes in one of three layouts: storage after a
 * header area, storage split over numbered blocks, or a plain linear file. Open works out the
 * layout and checks the storage head and every table's bounds, and each later read goes through
 * Read, which turns a storage offset into a file position for that layout. File bytes come through
 * a small cache of chunks, an optional preloaded span of documents (LoadDocuments) and windows
 * over the place tables. A document is found by its entry in the document table, and its start and
 * head records are parsed into an EJStoredDocument. Each failure returns false and leaves its
 * reason in failure_, built by Fail.
 */
#include "journal/ej_journal_storage.h"

#include <algorithm>
#include <cstring>

#include "journal/ej_records.h"

namespace journal {

namespace {

// Size of the version 1 storage head: the tag, generation byte, version byte and seven 32-bit
// fields ending at offset 40.
constexpr size_t kStorageHead = 40;
// Format version 2 adds the long texts: their count and the offset of their table.
constexpr size_t kStorageHeadV2 = 48;
constexpr size_t kNumberBytes = 4;
// Each stored text takes one fixed slot: a length byte followed by the text.
constexpr size_t kTextSlot = 64;
// Body sizes the head record must have: 20 bytes for ordinary documents, 21 for an identification
// (type 12) document.
constexpr size_t kHeadBody = 20;
constexpr size_t kIdentificationBody = 21;
constexpr char kStorageTag[] = "EJ34JRNL";
// In a linear file, offset of block number 2 when blocks sit at block number times kEJHeaderArea.
constexpr uint64_t kLinearStorage = 2 * kEJHeaderArea;
// Full cache chunk for forward walks; kProbeChunk is the smaller load for an isolated read.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kProbeChunk = 4096;

// Little-endian decoders for the storage's 32- and 16-bit fields.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// True when the first bytes match one of three fixed tags; Open uses this to tell the layouts
// apart.
bool Tagged(const uint8_t* p) {
    return std::memcmp(p, "ZEKTA", 5) == 0 || std::memcmp(p, "PRD-C", 5) == 0 ||
           std::memcmp(p, "5.00TAVR", 8) == 0;
}

// Document types a journal holds: 1..13 and the variants 0x15..0x1E.
bool KnownType(uint16_t type) {
    return (type >= 1 && type <= 13) || (type >= 0x15 && type <= 0x1E);
}

// Whether n bytes at `position` lie within the `length` bytes kept from `from`.
bool Holds(uint64_t from, size_t length, uint64_t position, size_t n) {
    // Written so no sum can overflow. Example: from 100, length 50: position 140 with n 10 fits
    // (40 + 10 = 50), but n 11 does not.
    return position >= from && position - from <= length && n <= length - (position - from);
}

}  // namespace

// Always returns false, so callers can write return Fail(...). Example: after a misplaced block
// the text reads "journal storage: block 3 holds number 7, so the document table cannot be read".
bool EJJournalStorage::Fail(std::string why) {
    // A block out of place is the first cause of what failed after it.
    failure_ = "journal storage: " + (misplaced_.empty() ? why : misplaced_ + ", so " + why);
    return false;
}

// Resets everything learnt from a previous dump first, so a failed open leaves file_ null and
// nothing cached from before. Then it picks the layout, reads and checks the storage head, and
// records the layout in layout_.
bool EJJournalStorage::Open(EJDumpFile& file, int generation) {
    file_ = nullptr;
    failure_.clear();
    misplaced_.clear();
    layout_.clear();
    hasHeader_ = false;
    for (Chunk& c : chunks_) c.length = 0;
    spanLength_ = 0;
    pinned_ = kNoChunk;
    keptTexts_.clear();
    keptText_.clear();
    sharedTexts_.reset();
    documentPlaces_.length = longTextPlaces_.length = 0;
    checkedBlocks_ = 0;
    const uint64_t size = file.Size();
    // A file shorter than 12 bytes is never read here and falls through to the linear layout.
    uint8_t start[12] = {};
    if (size >= sizeof start && !file.ReadAt(0, start, sizeof start))
        return Fail("the dump cannot be read");
    // Tag at offset 0: the storage follows one header area.
    if (size >= sizeof start && Tagged(start)) {
        form_ = 0;
        available_ = size > kEJHeaderArea ? size - kEJHeaderArea : 0;
    } else if (size >= sizeof start && Tagged(start + kNumberBytes)) {
        form_ = 1;
        // Block 0 is the header area, so only the whole blocks after it count as storage.
        const uint64_t blocks = size / (kEJHeaderArea + kNumberBytes);
        available_ = blocks > 1 ? (blocks - 1) * kEJHeaderArea : 0;
    } else {
        // A linear file laid out from the numbered form by block number: the storage is where its
        // first block (number 2) lands, unless the file holds the storage alone.
        form_ = 2;
        base_ = 0;
        uint8_t tag[8] = {};
        if (size >= kLinearStorage + sizeof tag && file.ReadAt(kLinearStorage, tag, sizeof tag) &&
            std::memcmp(tag, kStorageTag, sizeof tag) == 0)
            base_ = kLinearStorage;
        // base_ stays 0 unless the storage tag was found at kLinearStorage.
        available_ = size - base_;
    }
    if (form_ != 2) {
        // The stream header sits after block 0's number in the numbered layout, at offset 0 in the
        // first layout. The linear layout has none.
        hasHeader_ = size >= (form_ == 1 ? kNumberBytes : 0) + sizeof header_ &&
                     file.ReadAt(form_ == 1 ? kNumberBytes : 0, header_, sizeof header_);
        if (!hasHeader_) return Fail("the dump is shorter than its stream header");
    }
    file_ = &file;
    // Sized for the longer version 2 head; only 40 bytes are read until the version is known.
    uint8_t head[kStorageHeadV2] = {};
    if (!Read(0, head, kStorageHead)) {
        file_ = nullptr;
        return Fail("the dump ends before the storage head");
    }
    if (std::memcmp(head, kStorageTag, 8) != 0) {
        file_ = nullptr;
        return Fail("no storage head at its place");
    }
    // The generation byte must match the one the caller opens for, or the open fails.
    if (head[8] != generation) {
        file_ = nullptr;
        return Fail("the storage is of generation " + std::to_string(head[8]) + ", not " +
                    std::to_string(generation));
    }
    const uint8_t version = head[9];
    // headSize_ is the lowest offset any table or document may start at.
    headSize_ = version >= 2 ? kStorageHeadV2 : kStorageHead;
    longTexts_ = 0;
    longAt_ = 0;
    if (version >= 2) {
        if (!Read(kStorageHead, head + kStorageHead, kStorageHeadV2 - kStorageHead)) {
            file_ = nullptr;
            return Fail("the dump ends before the storage head");
        }
        longTexts_ = Le32(head + 40);
        longAt_ = Le32(head + 44);
    }
    // Head fields from offset 12: document count, first area count, table offset, text count, text
    // offset, capacity and bytes used.
    documents_ = Le32(head + 12);
    firstArea_ = Le32(head + 16);
    tableAt_ = Le32(head + 20);
    texts_ = Le32(head + 24);
    textsAt_ = Le32(head + 28);
    capacity_ = Le32(head + 32);
    used_ = Le32(head + 36);
    std::string bad;
    // Every count is checked against the bytes it claims, in 64 bits so no product wraps.
    if (used_ > available_) {
        bad = "it claims " + std::to_string(used_) + " bytes, the dump holds " +
              std::to_string(available_);
    } else if (documents_ < kEJFirstDocumentPosition) {
        bad = "it holds no opening documents";
    } else if (firstArea_ > documents_) {
        bad = "its first area holds more documents than it has";
    } else if (tableAt_ < headSize_ || uint64_t{tableAt_} + uint64_t{documents_} * 4 > used_) {
        bad = "its document table lies outside it";
    } else if (textsAt_ < headSize_ || uint64_t{textsAt_} + uint64_t{texts_} * kTextSlot > used_) {
        bad = "its stored texts lie outside it";
    } else if (longTexts_ != 0 &&
               (longAt_ < headSize_ || uint64_t{longAt_} + uint64_t{longTexts_} * 4 > used_)) {
        bad = "its long texts lie outside it";
    }
    if (!bad.empty()) {
        file_ = nullptr;
        return Fail(bad);
    }
    // Head bytes, layout number, base, file size and stream header as one string describing how
    // this dump was read.
    layout_.assign(reinterpret_cast<const char*>(head), headSize_);
    layout_ += std::to_string(form_) + ' ' + std::to_string(form_ == 2 ? base_ : 0) + ' ' +
               std::to_string(size);
    if (hasHeader_) layout_.append(reinterpret_cast<const char*>(header_), sizeof header_);
    return true;
}

// Serves n bytes at a file position from the preloaded span, the last chunk used, any other chunk,
// or a fresh load, in that order. Only a fresh load touches the file.
bool EJJournalStorage::ReadFile(uint64_t position, uint8_t* buffer, size_t n) {
    if (Holds(spanAt_, spanLength_, position, n)) {
        EJCopyField(buffer, span_.data() + (position - spanAt_), n);
        return true;
    }
    // Checking the last chunk first spares the scan for a walk that stays inside one chunk.
    Chunk& last = chunks_[lastChunk_];
    if (Holds(last.at, last.length, position, n)) {
        EJCopyField(buffer, last.bytes.data() + (position - last.at), n);
        return true;
    }
    for (Chunk& c : chunks_) {
        if (Holds(c.at, c.length, position, n)) {
            EJCopyField(buffer, c.bytes.data() + (position - c.at), n);
            // A hit refreshes the chunk's use stamp, so it is the last one chosen for reloading.
            c.used = ++reads_;
            lastChunk_ = static_cast<size_t>(&c - chunks_);
            return true;
        }
    }
    // In no chunk: the one to load over. The chunk a view was handed out of is not read over: the
    // caller still reads it.
    Chunk* oldest = &chunks_[pinned_ == 0 ? 1 : 0];
    Chunk* passed = nullptr;  // a chunk the read has just walked past
    // Picks the least recently used chunk, skipping the pinned one. A chunk whose end the read
    // lies within one chunk's length past is taken instead.
    for (Chunk& c : chunks_) {
        if (static_cast<size_t>(&c - chunks_) == pinned_) continue;
        if (c.used < oldest->used) oldest = &c;
        if (c.length != 0 && position >= c.at && position - c.at < c.length + kChunk) passed = &c;
    }
    // A walk forward reads on into the chunk it leaves, which stays warm in the cache; a read
    // elsewhere (a search's probe, the first read of a walk) takes a small chunk, as what follows
    // it is mostly not read.
    if (passed != nullptr) oldest = passed;
    // Example: a 16-byte probe far from any chunk loads 4096 bytes, while the same read just past
    // a chunk's end loads 64 KiB.
    const size_t want = passed != nullptr || n > kProbeChunk ? kChunk : kProbeChunk;
    // Reads over half a chunk go straight into the caller's buffer and leave the cache as it is.
    if (n > kChunk / 2) {
        file_->SetPosition(position);
        return file_->ReadUncached(buffer, n);
    }
    const uint64_t size = file_->Size();
    // Keeps a read that runs past the end of the file from filling a chunk.
    if (position > size || n > size - position) return false;
    Chunk& c = *oldest;
    // Always sized to a full chunk, so a small-loaded chunk can later take a full load without
    // reallocating.
    c.bytes.resize(kChunk);
    c.at = position;
    c.length = static_cast<size_t>(std::min<uint64_t>(want, size - position));
    file_->SetPosition(c.at);
    if (!file_->ReadUncached(c.bytes.data(), c.length)) {
        c.length = 0;
        return false;
    }
    c.used = ++reads_;
    lastChunk_ = static_cast<size_t>(&c - chunks_);
    // The read starts at the chunk's first byte, since the chunk was loaded at its position.
    EJCopyField(buffer, c.bytes.data(), n);
    return true;
}

// Maps storage offsets onto numbered blocks and splits the read at block edges. Example: at =
// kEJHeaderArea - 10 with n = 30 reads 10 bytes from block 1, then 20 from block 2.
bool EJJournalStorage::ReadBlocks(uint64_t at, uint8_t* buffer, size_t n) {
    constexpr uint64_t kPair = kEJHeaderArea + kNumberBytes;
    while (n > 0) {
        // Block k sits at file offset k * (kEJHeaderArea + 4): its number, then its bytes.
        const uint64_t block = 1 + at / kEJHeaderArea;  // block 0 is the header area
        // A block is taken only at its own place: its number must be its place + 1.
        while (checkedBlocks_ < block) {
            // checkedBlocks_ is reset by Open, so each block's number is read and checked once per
            // opened dump, in order from block 1. A mismatch is kept in misplaced_ and prefixed to
            // the next failure.
            const uint64_t k = checkedBlocks_ + 1;
            uint8_t number[kNumberBytes];
            if (!ReadFile(k * kPair, number, sizeof number)) return false;
            if (Le32(number) != k + 1) {
                misplaced_ = "block " + std::to_string(k + 1) + " holds number " +
                             std::to_string(Le32(number));
                return false;
            }
            checkedBlocks_ = k;
        }
        const uint64_t within = at % kEJHeaderArea;
        const size_t piece =
            static_cast<size_t>(n < kEJHeaderArea - within ? n : kEJHeaderArea - within);
        if (!ReadFile(block * kPair + kNumberBytes + within, buffer, piece)) return false;
        buffer += piece;
        at += piece;
        n -= piece;
    }
    return true;
}

// Every storage read is bounds-checked against available_ first, then offered to the fault_ hook,
// which can fail it.
bool EJJournalStorage::Read(uint64_t at, void* buffer, size_t n) {
    if (file_ == nullptr || at > available_ || n > available_ - at) return false;
    if (fault_ && fault_()) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    switch (form_) {
        case 0:
            return ReadFile(kEJHeaderArea + at, out, n);
        case 1:
            return ReadBlocks(at, out, n);
        default:
            return ReadFile(base_ + at, out, n);
    }
}

// Serves 4-byte table entries from a window over the table, read up to sizeof w.bytes at once but
// never past tableEnd.
bool EJJournalStorage::ReadPlaces(PlaceWindow& w, uint64_t tableEnd, uint64_t at, void* buffer,
                                  size_t n) {
    // Numbered blocks check their numbers as they are read: a wider read could meet a block the
    // exact one does not.
    if (form_ == 1 || fault_) return Read(at, buffer, n);
    if (!Holds(w.at, w.length, at, n)) {
        const size_t want = static_cast<size_t>(
            std::min<uint64_t>(sizeof w.bytes, tableEnd > at ? tableEnd - at : 0));
        // Near the table's end the window cannot hold n bytes, so the exact read is used and the
        // window is emptied.
        if (want < n || !Read(at, w.bytes, want)) {
            w.length = 0;
            return Read(at, buffer, n);
        }
        w.at = at;
        w.length = want;
    }
    std::memcpy(buffer, w.bytes + (at - w.at), n);
    return true;
}

// Points into memory already held when the whole range lies in the span or the last used chunk.
// Otherwise it answers null and never loads anything. The numbered layout is excluded because its
// bytes are broken by block numbers.
const uint8_t* EJJournalStorage::InMemory(uint64_t at, size_t n, size_t& chunk) const {
    if (file_ == nullptr || form_ == 1 || at > available_ || n > available_ - at) return nullptr;
    const uint64_t position = (form_ == 0 ? kEJHeaderArea : base_) + at;
    chunk = kNoChunk;
    if (Holds(spanAt_, spanLength_, position, n)) return span_.data() + (position - spanAt_);
    const Chunk& c = chunks_[lastChunk_];
    if (!Holds(c.at, c.length, position, n)) return nullptr;
    // Tells the caller which chunk the pointer lies in; View stores this in pinned_ so ReadFile
    // will not load over it.
    chunk = lastChunk_;
    return c.bytes.data() + (position - c.at);
}

// With a fault hook set, this answers null, so callers fall back to Read, where the hook applies.
const uint8_t* EJJournalStorage::Held(uint64_t at, size_t n) const {
    size_t chunk = kNoChunk;
    return fault_ ? nullptr : InMemory(at, n, chunk);
}

// The pin lasts until the next ReadDocumentStart clears it.
const uint8_t* EJJournalStorage::View(uint64_t at, size_t n) { return InMemory(at, n, pinned_); }

// Preloads the bytes of documents first to last into span_ in one read, so their records are
// served without the chunk cache. Any failure leaves no span, since spanLength_ is cleared first.
void EJJournalStorage::LoadDocuments(uint32_t first, uint32_t last) {
    spanLength_ = 0;
    if (file_ == nullptr || form_ == 1 || fault_ || first > last || last >= documents_) return;
    uint8_t place[4];
    if (!Read(tableAt_ + uint64_t{first} * 4, place, sizeof place)) return;
    const uint64_t begin = Le32(place);
    // The last document's bytes end where the document table begins.
    uint64_t end = tableAt_;
    if (last + 1 < documents_) {
        if (!Read(tableAt_ + uint64_t{last + 1} * 4, place, sizeof place)) return;
        end = Le32(place);
    }
    // Entries that are out of order, outside the storage or over kSpanMax preload nothing.
    if (begin < headSize_ || begin >= end || end > tableAt_ || end - begin > kSpanMax) return;
    const size_t n = static_cast<size_t>(end - begin);
    // span_ only grows, so later smaller preloads reuse its memory.
    if (span_.size() < n) span_.resize(n);
    spanAt_ = (form_ == 0 ? kEJHeaderArea : base_) + begin;
    file_->SetPosition(spanAt_);
    if (file_->ReadUncached(span_.data(), n)) spanLength_ = n;
}

namespace {
// The place named in a failure; made only on failure, as documents are read by the thousand.
std::string DocumentAt(uint32_t position) {
    return "document at position " + std::to_string(position);
}
}  // namespace

// Finds a document's byte range from its table entry and the next one, and reads its start record.
// On return, at points past that record and end is the document's end.
bool EJJournalStorage::ReadDocumentStart(uint32_t position, uint64_t& at, uint64_t& end,
                                         uint16_t& type) {
    pinned_ = kNoChunk;  // a new document: the last view is done with
    if (position >= documents_) return Fail(DocumentAt(position) + " is beyond the journal");
    uint8_t places[8] = {};
    // The last document has no following entry, so only 4 bytes are read.
    const bool last = position + 1 == documents_;
    if (!ReadPlaces(documentPlaces_, tableAt_ + uint64_t{documents_} * 4,
                    tableAt_ + uint64_t{position} * 4, places, last ? 4 : 8))
        return Fail("the document table cannot be read");
    const uint64_t begin = Le32(places);
    end = last ? tableAt_ : Le32(places + 4);
    if (begin < headSize_ || begin >= end || end > tableAt_)
        return Fail(DocumentAt(position) + ": its place " + std::to_string(begin) +
                    " is not in the storage");
    at = begin;
    EJStorageRecord start;
    if (!ReadRecord(at, end, start))
        return Fail(DocumentAt(position) + ": its head cannot be read");
    // A start record carries no body: its code is the document type, which must be 1..13 or
    // 0x15..0x1E.
    if (start.length != 0 || !KnownType(start.code))
        return Fail(DocumentAt(position) + ": unknown document type " + std::to_string(start.code));
    type = start.code;
    return true;
}

bool EJJournalStorage::ReadDocumentType(uint32_t position, uint16_t& type) {
    uint64_t at = 0;
    uint64_t end = 0;
    return ReadDocumentStart(position, at, end, type);
}

// Reads a document's start and head records into d. Fields are taken from the held bytes when they
// are in memory, or from a copy otherwise.
bool EJJournalStorage::ReadDocument(uint32_t position, EJStoredDocument& d) {
    uint64_t at = 0;
    uint64_t end = 0;
    uint16_t type = 0;
    if (!ReadDocumentStart(position, at, end, type)) return false;
    EJStorageRecord head;
    if (!ReadRecord(at, end, head)) return Fail(DocumentAt(position) + ": its head cannot be read");
    // Identification documents have a different head code and a 21-byte body, and carry no link,
    // crz or counter.
    const bool identification = type == 12;
    const uint16_t code = identification ? kEJIdentificationRecord : kEJHeadRecord;
    const size_t length = identification ? kIdentificationBody : kHeadBody;
    uint8_t copy[kIdentificationBody] = {};
    if (head.code != code || head.length != length)
        return Fail(DocumentAt(position) + ": its head record is not there");
    const uint8_t* body = Held(head.body, length);
    if (body == nullptr) {
        if (!ReadBody(head, copy, length))
            return Fail(DocumentAt(position) + ": its head record is not there");
        body = copy;
    }
    d = EJStoredDocument{};
    d.position = position;
    d.type = type;
    // Body layout: number at 0, day at 4, seconds at 6, then for other documents link at 10, crz
    // at 14 and counter at 16.
    d.number = Le32(body);
    d.day = Le16(body + 4);
    d.seconds = Le32(body + 6);
    if (!identification) {
        d.link = Le32(body + 10);
        d.crz = Le16(body + 14);
        d.counter = Le32(body + 16);
        // A link names an earlier document: a forward or self link ends every walk.
        if (d.link >= position) d.link = 0;
    }
    // records is the offset of the first record after the head; reading goes on from there up to
    // end.
    d.records = at;
    d.end = end;
    return true;
}

// Parses a 4-byte record head (code, length) at at. On success it moves at past the body. Example:
// at 100, end 120, length 10: body 104, at becomes 114; length 20 would reach 124 and fail.
bool EJJournalStorage::ReadRecord(uint64_t& at, uint64_t end, EJStorageRecord& r) {
    // Taken where it lies: four bytes copied one by one and read back two at a time stall the
    // reader (no store forwards to a wider load), and documents are read by the thousand.
    uint8_t copy[4];
    // A record head that would cross the document's end fails with no reason set; callers supply
    // one.
    if (at + sizeof copy > end) return false;
    const uint8_t* head = Held(at, sizeof copy);
    if (head == nullptr) {
        if (!Read(at, copy, sizeof copy)) return false;
        head = copy;
    }
    r.code = Le16(head);
    r.length = Le16(head + 2);
    r.body = at + sizeof copy;
    if (r.body + r.length > end) return false;
    at = r.body + r.length;
    return true;
}

// Reads only the first n bytes of a body; asking for more than the body holds fails.
bool EJJournalStorage::ReadBody(const EJStorageRecord& r, void* buffer, size_t n) {
    return n <= r.length && Read(r.body, buffer, n);
}

// Copies a stored text into the caller's buffer. It fails, with length 0, when the text is longer
// than capacity.
bool EJJournalStorage::ReadStoredText(uint32_t k, char* text, size_t capacity, size_t& length) {
    length = 0;
    const char* stored = nullptr;
    size_t n = 0;
    if (!StoredText(k, stored, n)) return false;
    if (n > capacity) return Fail("stored text " + std::to_string(k) + " is longer than its slot");
    EJCopyField(text, stored, n);
    length = n;
    return true;
}

// Answers a pointer to the text inside its slot. From the far slot, the pointer stays valid only
// until the next far text is read.
bool EJJournalStorage::StoredText(uint32_t k, const char*& text, size_t& length) {
    length = 0;
    if (k >= texts_) return Fail("stored text " + std::to_string(k) + " is not in the journal");
    // The first texts are kept once read: every document names them again.
    const uint8_t* slot = farText_;
    // A shared copy of the whole table, when given, serves every text without reading.
    if (sharedTexts_) {
        slot = sharedTexts_->data() + size_t{k} * kTextSlot;
    } else if (k < kKeptTexts) {
        // Made at the first text after each opening (k is below both bounds).
        if (keptText_.empty()) {
            keptTexts_.assign(std::min<size_t>(texts_, kKeptTexts) * kTextSlot, 0);
            keptText_.assign(std::min<size_t>(texts_, kKeptTexts), 0);
        }
        slot = keptTexts_.data() + size_t{k} * kTextSlot;
        if (!keptText_[k]) {
            if (!Read(textsAt_ + uint64_t{k} * kTextSlot, keptTexts_.data() + size_t{k} * kTextSlot,
                      kTextSlot))
                return Fail("stored text " + std::to_string(k) + " cannot be read");
            keptText_[k] = 1;
        }
    } else if (!Read(textsAt_ + uint64_t{k} * kTextSlot, farText_, sizeof farText_)) {
        return Fail("stored text " + std::to_string(k) + " cannot be read");
    }
    // The slot's first byte is the text's length; the text follows it.
    const size_t n = slot[0];
    if (n > kEJStoredTextMax)
        return Fail("stored text " + std::to_string(k) + " is longer than its slot");
    text = reinterpret_cast<const char*>(slot + 1);
    length = n;
    return true;
}

// Reads the whole text table once so it can be handed to ShareTexts. Numbered layouts, a set fault
// hook, an empty table and tables over kKeptTexts answer null.
std::shared_ptr<const std::vector<uint8_t>> EJJournalStorage::AllTexts() {
    if (form_ == 1 || fault_ || texts_ == 0 || texts_ > kKeptTexts) return nullptr;
    auto texts = std::make_shared<std::vector<uint8_t>>(size_t{texts_} * kTextSlot);
    if (!Read(textsAt_, texts->data(), texts->size())) return nullptr;
    return texts;
}

// A table of any other size than this storage's texts_ slots is refused and sharing is dropped.
void EJJournalStorage::ShareTexts(std::shared_ptr<const std::vector<uint8_t>> texts) {
    if (texts && texts->size() == size_t{texts_} * kTextSlot)
        sharedTexts_ = std::move(texts);
    else
        sharedTexts_.reset();
}

// Finds a long text through its table entry. The text is stored as a 16-bit length followed by the
// bytes, and both must lie inside the used storage.
bool EJJournalStorage::ReadLongText(uint32_t key, char* text, size_t capacity, size_t& length) {
    length = 0;
    // Named only on failure: a document reads one or more long texts.
    const auto name = [key] { return "long text " + std::to_string(key); };
    if (key >= longTexts_) return Fail(name() + " is not in the journal");
    uint8_t place[4];
    if (!ReadPlaces(longTextPlaces_, longAt_ + uint64_t{longTexts_} * 4,
                    longAt_ + uint64_t{key} * 4, place, sizeof place))
        return Fail(name() + " cannot be read");
    const uint64_t at = Le32(place);
    uint8_t size[2];
    if (at < headSize_ || at + sizeof size > used_ || !Read(at, size, sizeof size))
        return Fail(name() + ": its place is not in the storage");
    // The length must fit both kEJLongTextMax and the caller's buffer.
    const size_t n = Le16(size);
    if (n > kEJLongTextMax || n > capacity) return Fail(name() + " is longer than its buffer");
    if (at + sizeof size + n > used_ || !Read(at + sizeof size, text, n))
        return Fail(name() + " runs past the storage");
    length = n;
    return true;
}

// Binary search from kEJFirstDocumentPosition for the first document at which key turns false; key
// must be true for a prefix and false after it. A failed read answers documents_, the same as no
// match, with the reason in failure_.
template <class Key>
uint32_t EJJournalStorage::LowerBound(Key key) {
    uint32_t lo = kEJFirstDocumentPosition;
    uint32_t hi = documents_;
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        EJStoredDocument d;
        if (!ReadDocument(mid, d)) return documents_;
        if (key(d)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Documents at or after position cycleOn are placed on the number line with the second argument
// true, the ones before with false.
uint32_t EJJournalStorage::LowerBoundNumber(uint32_t n, uint32_t cycleOn) {
    return LowerBound([n, cycleOn](const EJStoredDocument& d) {
        return EJNumberLine(d.number, d.position >= cycleOn) < n;
    });
}

// Answers the first document whose number is below n, given that every earlier one is at or above
// it.
uint32_t EJJournalStorage::FirstNumberedBelow(uint32_t n) {
    return LowerBound([n](const EJStoredDocument& d) { return d.number >= n; });
}

// Answers the first document whose day is not before day, given that days do not fall along the
// table.
uint32_t EJJournalStorage::LowerBoundDay(EJDayNumber day) {
    return LowerBound([day](const EJStoredDocument& d) { return d.day < day; });
}

}  // namespace journal
