#include "detail_tape_memory.h"

#include <algorithm>
#include <cstdio>

#include "bytes.h"
#include "journal_dump_writer.h"

namespace emulator {

namespace {

constexpr size_t kDocumentHeadSize = 18;  // type, COO, day, seconds, CRZ, counter
constexpr size_t kEndRecordSize = 8;
constexpr uint16_t kGen4CodeShift = 0x4000;
constexpr size_t kMaxLine = 56;
const std::string kEndMark("\xFF\xFF\x00\x00\x00\x00\xFF\xFF\x00\x00\x00\x00", 12);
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
    if (in.failed() || e.type == 0xFFFF || e.type == 0) return false;
    if (fields) fields->push_back(stream.substr(offset, kDocumentHeadSize));
    while (true) {
        const size_t at = in.offset();
        const uint32_t code = in.U16();
        if (in.failed()) return false;
        if (code == kTapeEndGen3 || code == kTapeEndGen4) {
            in.Skip(kEndRecordSize - 2);
            if (in.failed()) return false;
            if (fields) fields->push_back(stream.substr(at, kEndRecordSize));
            break;
        }
        const uint32_t length = in.U8();
        in.Skip(length);
        if (in.failed()) return false;
        if (fields) fields->push_back(stream.substr(at, 3 + length));
    }
    e.size = in.offset() - offset;
    if (entry) *entry = e;
    return true;
}

void PutU16(std::string& bytes, size_t at, uint32_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

}  // namespace

void TapeDocument::Line(std::string_view text) {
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
    w.U16(kTapeEndGen3).U16(d.end.day).U32(d.end.seconds);
    return out;
}

std::vector<TapeEntry> IndexTape(std::string_view stream) {
    std::vector<TapeEntry> entries;
    size_t offset = 0;
    TapeEntry e;
    while (offset < stream.size() && WalkDocument(stream, offset, &e, nullptr)) {
        entries.push_back(e);
        offset += e.size;
    }
    return entries;
}

std::string RenderTape(std::string_view stream, int generation) {
    std::string out(stream);
    if (generation < 4) return out;
    size_t offset = 0;
    TapeEntry e;
    std::vector<std::string_view> fields;
    while (offset < stream.size()) {
        fields.clear();
        if (!WalkDocument(stream, offset, &e, &fields)) break;
        for (size_t i = 1; i < fields.size(); ++i) {
            const size_t at = static_cast<size_t>(fields[i].data() - stream.data());
            const uint32_t code =
                static_cast<unsigned char>(stream[at]) |
                (static_cast<uint32_t>(static_cast<unsigned char>(stream[at + 1])) << 8);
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
        if (range.firstCoo == 0 || e.coo < range.firstCoo) range.firstCoo = e.coo;
        range.lastCoo = std::max(range.lastCoo, e.coo);
        if (range.firstCrz == 0 || e.crz < range.firstCrz) range.firstCrz = e.crz;
        range.lastCrz = std::max<uint32_t>(range.lastCrz, e.crz);
        if (e.day != kBlankDay) {
            if (range.firstDay == kBlankDay || e.day < range.firstDay) range.firstDay = e.day;
            if (range.lastDay == kBlankDay || e.day > range.lastDay) range.lastDay = e.day;
        }
    }
    return range;
}

size_t DumpBlockSize(int firmwareBuild) {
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
        padding = '\xFF';
    } else {
        dump.bytes = StreamHeader(state, generation, '2', RangeOf(IndexTape(stream)), now);
        dump.bytes += RenderTape(stream, generation);
    }
    dump.payload = dump.bytes.size();
    const size_t rest = dump.bytes.size() % dump.blockSize;
    if (rest != 0 || dump.bytes.empty()) dump.bytes.append(dump.blockSize - rest, padding);
    return dump;
}

std::string TapeDumpClosing(const PrinterState& state, const TapeDump& dump) {
    std::string closing;
    ByteWriter(closing).Text(Trim(state.Get("serial")), 20).U32(dump.Blocks()).U32(dump.payload);
    closing.resize(124, '\0');
    char build[8];
    std::snprintf(build, sizeof build, "%03d", FirmwareBuildOf(state) % 1000);
    closing += "MFDBIN";
    closing += build;
    closing.resize(kDumpClosingSize, '\0');
    return closing;
}

std::vector<std::string> TapeRangePages(const PrinterState& state, TapeRangeKind kind,
                                        uint32_t from, uint32_t to, Moment now) {
    const int generation = GenerationOf(state);
    const std::string stream = RenderTape(state.Attachment("mfd"), generation);
    std::vector<TapeEntry> found;
    for (const TapeEntry& e : IndexTape(stream)) {
        const uint32_t key = kind == TapeRangeKind::Coo    ? e.coo
                             : kind == TapeRangeKind::Date ? e.day
                                                           : e.crz;
        if (key >= from && key <= to) found.push_back(e);
    }
    if (found.empty()) return {};

    // Every page keeps room for the end mark, so that the mark never needs a page of its own.
    const size_t budget = kReadingPageSize - kEndMark.size();
    std::vector<std::string> pages(1, StreamHeader(state, generation, '2', RangeOf(found), now));
    std::vector<std::string_view> fields;
    for (const TapeEntry& e : found) {
        fields.clear();
        WalkDocument(stream, e.offset, nullptr, &fields);
        for (size_t i = 0; i < fields.size(); ++i) {
            if (pages.back().size() + fields[i].size() > budget) {
                // The document goes on in the next page, marked so unless it starts there.
                pages.emplace_back(i == 0 ? std::string() : kContinuationMark);
            }
            pages.back().append(fields[i]);
        }
    }
    if (generation <= 3) pages.back() += kEndMark;
    return pages;
}

}  // namespace emulator
