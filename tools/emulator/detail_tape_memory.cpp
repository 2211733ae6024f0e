/*
 * Builds, walks and hands out the detail-tape stream kept in the "mfd" attachment.
 * EncodeTapeDocument writes one document with generation-3 codes, and AppendTapeDocument adds it
 * to the end. WalkDocument parses one document at an offset; IndexTape chains these walks, and
 * RenderTape shifts the codes in a copy for generation 4. MakeTapeDump, TapeRangePages and
 * TapeRangeImage pick documents through these indexes, put a header in front and then pad or page
 * the bytes. For generations 1 and 2, range readings are rebuilt as journal-coded documents by
 * RebuiltRangePages.
 */
#include "detail_tape_memory.h"

#include <algorithm>
#include <cstdio>

#include "bytes.h"
#include "journal_dump_writer.h"
#include "journal_dump_writer_gen34.h"

namespace emulator {

namespace {

// 2+4+2+4+2+4 bytes, in the order WalkDocument reads them.
constexpr size_t kDocumentHeadSize = 18;  // type, COO, day, seconds, CRZ, counter
// End code, day and seconds (2+2+4), as EncodeTapeDocument writes them.
constexpr size_t kEndRecordSize = 8;
constexpr uint16_t kGen4CodeShift = 0x4000;
constexpr size_t kMaxLine = 56;
// Closes a reading; page budgets reserve its 12 bytes.
const std::string kEndMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);
// Starts a page that carries on a document split at a field boundary; TapeRangeImage strips it
// again when joining pages.
const std::string kContinuationMark("\xFF\xFF", 2);

// One document of the stream cut into the fields a page never splits: its head, each record,
// its end record.
struct Fields {
    std::vector<std::string> parts;
};

// Walks one document at offset; false when it is malformed or runs past the end.
bool WalkDocument(std::string_view stream, size_t offset, TapeEntry* entry,
                  std::vector<std::string_view>* fields) {
    ByteReader in(stream, offset);
    TapeEntry e;
    e.offset = offset;
    e.type = static_cast<uint16_t>(in.U16());
    e.coo = in.U32();
    e.day = static_cast<uint16_t>(in.U16());
    in.U32();
    e.crz = static_cast<uint16_t>(in.U16());
    in.U32();
    // A type of 0 or 0xFFFF is not taken as a document, so any walk stops there.
    if (in.failed() || e.type == 0xFFFF || e.type == 0) return false;
    if (fields) fields->push_back(stream.substr(offset, kDocumentHeadSize));
    while (true) {
        const size_t at = in.offset();
        const uint32_t code = in.U16();
        if (in.failed()) return false;
        // Both end codes are accepted, so rendered generation-4 streams walk as well as stored
        // ones.
        if (code == kTapeEndGen3 || code == kTapeEndGen4) {
            // The code is already read; the day and seconds make up the other 6 bytes.
            in.Skip(kEndRecordSize - 2);
            if (in.failed()) return false;
            if (fields) fields->push_back(stream.substr(at, kEndRecordSize));
            break;
        }
        // A record is its code, one length byte and the body, so the field spans 3 + length bytes.
        const uint32_t length = in.U8();
        in.Skip(length);
        if (in.failed()) return false;
        if (fields) fields->push_back(stream.substr(at, 3 + length));
    }
    // The size runs from the head through the end record, so offset + size is where the next
    // document starts.
    e.size = in.offset() - offset;
    if (entry) *entry = e;
    return true;
}

void PutU16(std::string& bytes, size_t at, uint32_t v) {
    // Low byte first, the same order RenderTape reads codes in.
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

void TapeDocument::Line(std::string_view text) {
    // Text longer than 56 bytes is cut; the body is a length byte followed by the text, so 60
    // characters store 56 as the length.
    const std::string_view cut = text.substr(0, std::min(text.size(), kMaxLine));
    std::string body(1, static_cast<char>(cut.size()));
    body.append(cut);
    Record(kTapeLine, std::move(body));
}

std::string EncodeTapeDocument(const TapeDocument& d) {
    std::string out;
    ByteWriter w(out);
    w.U16(d.type).U32(d.coo).U16(d.start.day).U32(d.start.seconds).U16(d.crz).U32(d.counter);
    for (const auto& [code, body] : d.records) {
        const std::string_view cut =
            std::string_view(body).substr(0, std::min<size_t>(body.size(), 255));
        w.U16(code).U8(static_cast<uint32_t>(cut.size())).Raw(cut);
    }
    // Stored documents always end with the generation-3 end code; RenderTape swaps it on the way
    // out.
    w.U16(kTapeEndGen3).U16(d.end.day).U32(d.end.seconds);
    return out;
}

std::vector<TapeEntry> IndexTape(std::string_view stream) {
    std::vector<TapeEntry> entries;
    size_t offset = 0;
    TapeEntry e;
    // Indexing stops at the first document that fails to walk, so a damaged tail simply ends the
    // list.
    while (offset < stream.size() && WalkDocument(stream, offset, &e, nullptr)) {
        entries.push_back(e);
        offset += e.size;
    }
    return entries;
}

std::string RenderTape(std::string_view stream, int generation) {
    std::string out(stream);
    // For generations below 4 the copy is returned unchanged.
    if (generation < 4) return out;
    size_t offset = 0;
    TapeEntry e;
    std::vector<std::string_view> fields;
    while (offset < stream.size()) {
        fields.clear();
        if (!WalkDocument(stream, offset, &e, &fields)) break;
        // Field 0 is the head, which holds no code; each later field starts with its two-byte
        // code.
        for (size_t i = 1; i < fields.size(); ++i) {
            // The copy has the stream's layout, so an offset into the stream is also an offset
            // into out.
            const size_t at = static_cast<size_t>(fields[i].data() - stream.data());
            const uint32_t code =
                static_cast<unsigned char>(stream[at]) |
                (static_cast<uint32_t>(static_cast<unsigned char>(stream[at + 1])) << 8);
            // The end code becomes the generation-4 end code and every other code gains 0x4000, so
            // 0x0170 becomes 0x4170. The walk reads the unchanged stream, so shifted codes never
            // affect the parse.
            PutU16(out, at, code == kTapeEndGen3 ? kTapeEndGen4 : code + kGen4CodeShift);
        }
        offset += e.size;
    }
    return out;
}

void AppendTapeDocument(PrinterState& state, const TapeDocument& document) {
    state.MutableAttachment("mfd") += EncodeTapeDocument(document);
}

ImageRange RangeOf(const std::vector<TapeEntry>& entries) {
    ImageRange range;
    for (const TapeEntry& e : entries) {
        // A value of 0 counts as not yet set; COOs 5, 3 and 9 give a first of 3 and a last of 9.
        if (range.firstCoo == 0 || e.coo < range.firstCoo) range.firstCoo = e.coo;
        range.lastCoo = std::max(range.lastCoo, e.coo);
        if (range.firstCrz == 0 || e.crz < range.firstCrz) range.firstCrz = e.crz;
        range.lastCrz = std::max<uint32_t>(range.lastCrz, e.crz);
        // Documents without a day leave the day bounds untouched.
        if (e.day != kBlankDay) {
            if (range.firstDay == kBlankDay || e.day < range.firstDay) range.firstDay = e.day;
            if (range.lastDay == kBlankDay || e.day > range.lastDay) range.lastDay = e.day;
        }
    }
    return range;
}

size_t DumpBlockSize(int firmwareBuild) {
    // For example, build 285 gives 1056.
    if (firmwareBuild <= 279) return 528;
    if (firmwareBuild <= 299) return 1056;
    return 4224;
}

TapeDump MakeTapeDump(const PrinterState& state, Moment now) {
    const std::string& stream = state.Attachment("mfd");
    const int generation = GenerationOf(state);
    TapeDump dump;
    dump.blockSize = DumpBlockSize(FirmwareBuildOf(state));
    char padding = '\0';
    if (generation <= 2) {
        // The journal's units, then erased units up to the end of the last block.
        dump.bytes = LiveJournal(generation, Trim(state.Get("serial")), stream);
        // Padding for these forms is 0xFF; the stream-header form keeps 0x00.
        padding = '\xFF';
    } else if (state.Get("tape_dump_form") == "journal") {
        // A printer that hands its memory out as its journal: the storage behind a header of
        // kind '4', erased bytes after it.
        dump.bytes = Gen34Journal(
            generation, 1, StreamHeader(state, generation, '2', RangeOf(IndexTape(stream)), now),
            stream);
        padding = '\xFF';
    } else {
        dump.bytes = StreamHeader(state, generation, '2', RangeOf(IndexTape(stream)), now);
        // The stream goes out with the codes of the printer's generation.
        dump.bytes += RenderTape(stream, generation);
    }
    dump.payload = dump.bytes.size();
    const size_t rest = dump.bytes.size() % dump.blockSize;
    // With 1000 bytes and 528-byte blocks, rest is 472 and 56 bytes are added, giving 1056 bytes
    // in two blocks. Empty bytes still get one whole block of padding, while an exact multiple
    // gets none.
    if (rest != 0 || dump.bytes.empty()) dump.bytes.append(dump.blockSize - rest, padding);
    return dump;
}

std::string TapeDumpClosing(const PrinterState& state, const TapeDump& dump) {
    std::string closing;
    // The serial takes 20 bytes, then the block count and the payload length.
    ByteWriter(closing).Text(Trim(state.Get("serial")), 20).U32(dump.Blocks()).U32(dump.payload);
    // Pads to 124 bytes, where the tag starts.
    closing.resize(124, '\0');
    char build[8];
    // Only the last three digits are used, zero-filled: build 1285 gives "285" and 7 gives "007".
    std::snprintf(build, sizeof build, "%03d", FirmwareBuildOf(state) % 1000);
    closing += "MFDBIN";
    closing += build;
    // Pads out to the full 404 bytes.
    closing.resize(kDumpClosingSize, '\0');
    return closing;
}

namespace {

// ---- the rebuilt detail-tape image stream of generations 1 and 2 ---------------------------

constexpr size_t kRebuiltPageSize = 2048;

void PutBigEndian(std::string& out, uint32_t v, int bytes) {
    // Writes only the low `bytes` bytes of v, most significant first.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::string CompactNumber(uint32_t n) {
    std::string out;
    // The width follows the value: 5 gives 0x45, and 100 gives 0x80 0x64 (0x8000 + 100). Values
    // below 1000000 take three bytes over 0xC00000; larger ones get 0xF0 followed by three bytes.
    if (n < 64) {
        out.push_back(static_cast<char>(0x40 + n));
    } else if (n < 16384) {
        PutBigEndian(out, 0x8000 + n, 2);
    } else if (n < 1000000) {
        PutBigEndian(out, 0xC00000 + n, 3);
    } else {
        out.push_back('\xF0');
        PutBigEndian(out, n, 3);
    }
    return out;
}

// The fields of one rebuilt document: its head (type, number, day, seconds), its records, its
// end record.
std::vector<std::string> RebuiltDocument(
    uint16_t type, uint32_t number, uint16_t day, uint32_t seconds,
    const std::vector<std::pair<uint16_t, std::string>>& records, uint16_t endDay,
    uint32_t endSeconds) {
    std::vector<std::string> fields;
    // Unlike the stored head, this one has a compact number and no CRZ or counter.
    std::string head;
    ByteWriter(head).U16(type);
    head += CompactNumber(number);
    ByteWriter(head).U16(day).U32(seconds);
    fields.push_back(head);
    for (const auto& [code, body] : records) {
        std::string f;
        ByteWriter w(f);
        if (code == 0x7CA) {
            // A line: no line breaks, the text and its terminator.
            w.U16(code).U8(0).Raw(body).U8(0);
        } else if (code == 0x745) {
            // This body is written bare, without a length byte.
            w.U16(code).Raw(body);
        } else {
            w.U16(code).U8(static_cast<uint32_t>(body.size())).Raw(body);
        }
        fields.push_back(f);
    }
    std::string end;
    // Types 12 and up share 0x49D; other types give 0x490 + type, so type 3 gives 0x493.
    ByteWriter(end).U16(type >= 12 ? 0x49D : 0x490 + type).U16(endDay).U32(endSeconds);
    fields.push_back(end);
    return fields;
}

// The journal records of a detail-tape document (generation-3 codes).
std::vector<std::pair<uint16_t, std::string>> JournalRecords(std::string_view stream,
                                                             const TapeEntry& e, uint16_t* endDay,
                                                             uint32_t* endSeconds) {
    std::vector<std::pair<uint16_t, std::string>> records;
    // Translates each record after the head into a journal record; codes with no branch below are
    // dropped.
    ByteReader in(stream, e.offset + kDocumentHeadSize);
    while (in.offset() < e.offset + e.size && !in.failed()) {
        const uint32_t code = in.U16();
        if (code == kTapeEndGen3 || code == kTapeEndGen4) {
            *endDay = static_cast<uint16_t>(in.U16());
            *endSeconds = in.U32();
            break;
        }
        const std::string_view body = in.Raw(in.U8());
        ByteReader b(body);
        std::string out;
        ByteWriter w(out);
        if (code == kTapeLine && !body.empty()) {
            // Drops the length byte that TapeDocument::Line put first.
            records.emplace_back(0x7CA, std::string(body.substr(1)));
        } else if (code == kTapeItem) {
            // Item body layout: number, 14 skipped bytes, 29-byte description, quantity, 2 skipped
            // bytes, price, 7-byte tax, total.
            const uint32_t number = b.U16();
            b.Skip(14);
            const std::string description = b.Text(29);
            const int64_t quantity = b.I64();
            b.Skip(2);
            const int64_t price = b.I64();
            const std::string tax = b.Text(7);
            const int64_t total = b.I64();
            // When the third tax character is 'A' or above it moves to the front, so "01T" becomes
            // "T01". Otherwise the tax is padded or cut to three, so "T1" becomes "T1 ".
            const std::string code3 = tax.size() >= 3 && tax[2] >= 'A'
                                          ? tax.substr(2, 1) + tax.substr(0, 2)
                                          : (tax + "  ").substr(0, 3);
            w.U16(number).I64(quantity).I64(price).I64(total).Text(code3, 3).Text(description, 31);
            records.emplace_back(0x742, out);
        } else if (const uint16_t adjustment =
                       JournalCodeOfAdjustment(static_cast<uint16_t>(code))) {
            records.emplace_back(adjustment, std::string(body));
        } else if (code == kTapeTotal) {
            // The amount is followed by the flag 1 here and by 0 for a reduction's figures.
            w.I64(b.I64()).U8(1);
            records.emplace_back(0x76E, out);
        } else if (code == kTapeFigures && e.type == kTapeReductionZ) {
            b.U16();
            w.I64(b.I64()).U8(0);
            records.emplace_back(0x76E, out);
        } else if (code == kTapeFigures && e.type == kTapeDayStart) {
            // Keeps the CRZ and the second amount; the first amount is skipped.
            const uint32_t crz = b.U16();
            b.I64();
            w.U16(crz).I64(b.I64());
            records.emplace_back(0x745, out);
        }
    }
    return records;
}

std::vector<std::string> RebuiltRangePages(const PrinterState& state, TapeRangeKind kind,
                                           uint32_t from, uint32_t to) {
    const std::string& stream = state.Attachment("mfd");
    const std::vector<TapeEntry> entries = IndexTape(stream);
    // The documents follow from the day start of the fiscal day that holds the first one found.
    size_t first = entries.size(), last = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const TapeEntry& e = entries[i];
        const uint32_t key = kind == TapeRangeKind::Coo    ? e.coo
                             : kind == TapeRangeKind::Date ? e.day
                                                           : e.crz;
        if (key < from || key > to) continue;
        first = std::min(first, i);
        last = i;
    }
    // The COO range 0..0 is the reading's header alone, the start of a new day's copy.
    const bool headerAlone = kind == TapeRangeKind::Coo && from == 0 && to == 0;
    if (first == entries.size() && !headerAlone) return {};
    // Moves back through earlier documents of the same CRZ until it reaches a day start, so a
    // range beginning at a day's third coupon also takes in the documents before it from that day.
    while (!headerAlone && first > 0 && entries[first].type != kTapeDayStart &&
           entries[first - 1].crz == entries[first].crz)
        --first;

    char key[48];
    if (kind == TapeRangeKind::Coo)
        std::snprintf(key, sizeof key, "MFD001COO%06u%06u", from % 1000000, to % 1000000);
    else if (kind == TapeRangeKind::Date)
        std::snprintf(key, sizeof key, "MFD001DATA%s%s",
                      DateText(static_cast<uint16_t>(from), false).c_str(),
                      DateText(static_cast<uint16_t>(to), false).c_str());
    else
        std::snprintf(key, sizeof key, "MFD001RZ%04u%04u", from % 10000, to % 10000);
    // Fields padded to 32 and 20 and 8 bytes, then "01", then 1 for generation 1 or 2 otherwise.
    std::string header = PadRight(key, 32) + PadRight(Trim(state.Get("serial")), 20) +
                         PadRight("02.13.00", 8) + "01" +
                         std::to_string(GenerationOf(state) <= 1 ? 1 : 2);
    header = PadRight(header, kStreamHeaderSize);
    // A single page holding only the header and the end mark.
    if (headerAlone) return {header + std::string(kEndMark)};

    const size_t budget = kRebuiltPageSize - kEndMark.size();
    std::vector<std::string> pages(1, header);
    auto place = [&](const std::vector<std::string>& fields) {
        // Fields never split. A field that does not fit opens a new page: blank when it is a
        // document's head, otherwise starting with the continuation mark.
        for (size_t i = 0; i < fields.size(); ++i) {
            if (pages.back().size() + fields[i].size() > budget)
                pages.emplace_back(i == 0 ? std::string() : kContinuationMark);
            pages.back().append(fields[i]);
        }
    };
    // The journal's two opening documents, alone on the first page.
    const uint16_t openDay = entries[first].day;
    // Cut to 20 characters and closed with a zero byte.
    std::string serial = Trim(state.Get("serial")).substr(0, 20);
    serial.push_back('\0');
    // Both are numbered 0, dated on the first document's day, and take seconds 0 and 1.
    place(RebuiltDocument(12, 0, openDay, 0, {{0x75B, serial}, {0x766, std::string(1, '\1')}},
                          openDay, 0));
    place(RebuiltDocument(13, 0, openDay, 1,
                          {{0x7CA, "INICIO DA FITA DETALHE"}, {0x757, std::string("\1\0", 2)}},
                          openDay, 1));
    for (size_t i = first; i <= last; ++i) {
        const TapeEntry& e = entries[i];
        uint16_t endDay = e.day;
        uint32_t endSeconds = 0;
        const auto records = JournalRecords(stream, e, &endDay, &endSeconds);
        // Offset 8 is the seconds field of the stored head.
        ByteReader head(stream, e.offset + 8);
        // One document a page, as the journal hands them out: a page ends with its document.
        pages.emplace_back();
        place(RebuiltDocument(e.type, e.coo, e.day, head.U32(), records, endDay, endSeconds));
    }
    // Fits, since every page's budget leaves room for the mark.
    pages.back() += kEndMark;
    return pages;
}

}  // namespace

namespace {

// The documents of a stream whose COO, day or CRZ lies in from..to.
std::vector<TapeEntry> EntriesInRange(std::string_view stream, TapeRangeKind kind, uint32_t from,
                                      uint32_t to) {
    std::vector<TapeEntry> found;
    for (const TapeEntry& e : IndexTape(stream)) {
        const uint32_t key = kind == TapeRangeKind::Coo    ? e.coo
                             : kind == TapeRangeKind::Date ? e.day
                                                           : e.crz;
        // The bounds are inclusive; from > to matches nothing.
        if (key >= from && key <= to) found.push_back(e);
    }
    return found;
}

}  // namespace

std::vector<std::string> TapeRangePages(const PrinterState& state, TapeRangeKind kind,
                                        uint32_t from, uint32_t to, Moment now) {
    const int generation = GenerationOf(state);
    // Generations 1 and 2 are rebuilt, and now goes unused for them.
    if (generation <= 2) return RebuiltRangePages(state, kind, from, to);
    // Pages carry the codes of the printer's generation.
    const std::string stream = RenderTape(state.Attachment("mfd"), generation);
    const std::vector<TapeEntry> found = EntriesInRange(stream, kind, from, to);
    if (found.empty()) return {};

    // Every page keeps room for the end mark, so that the mark never needs a page of its own.
    const size_t budget = kReadingPageSize - kEndMark.size();
    // The header range covers only the documents found.
    std::vector<std::string> pages(1, StreamHeader(state, generation, '2', RangeOf(found), now));
    std::vector<std::string_view> fields;
    for (size_t d = 0; d < found.size(); ++d) {
        const TapeEntry& e = found[d];
        // The first document shares the page of the stream header; every later one starts a page
        // of its own, so that a page ends where its document ends and only a document longer than
        // a page goes on in the next one, marked.
        if (d > 0) pages.emplace_back();
        fields.clear();
        // found came from walking this same stream, so this walk succeeds.
        WalkDocument(stream, e.offset, nullptr, &fields);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (pages.back().size() + fields[i].size() > budget) {
                // The document goes on in the next page, marked so unless it starts there.
                pages.emplace_back(i == 0 ? std::string() : kContinuationMark);
            }
            pages.back().append(fields[i]);
        }
    }
    // Generation 4 pages carry no end mark.
    if (generation <= 3) pages.back() += kEndMark;
    return pages;
}

std::string TapeRangeImage(const PrinterState& state, TapeRangeKind kind, uint32_t from,
                           uint32_t to, Moment now, char headerKind) {
    const int generation = GenerationOf(state);
    std::string image;
    if (generation <= 2) {
        for (const std::string& page : TapeRangePages(state, kind, from, to, now))
            image += page.compare(0, 2, kContinuationMark) == 0 ? page.substr(2) : page;
        return image;
    }
    const std::string stream = RenderTape(state.Attachment("mfd"), generation);
    const std::vector<TapeEntry> found = EntriesInRange(stream, kind, from, to);
    if (found.empty()) return image;
    // Unlike the pages, which always use kind '2', the header here uses the caller's kind.
    image = StreamHeader(state, generation, headerKind, RangeOf(found), now);
    // Documents go in whole, with no page cuts.
    for (const TapeEntry& e : found) image.append(stream, e.offset, e.size);
    if (generation == 3) image += kEndMark;
    return image;
}

}  // namespace emulator
