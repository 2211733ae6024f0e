/*
 * Builds generation-3/4 journal dumps from a detail-tape document stream. Documents splits the
 * stream into heads and record views that point into it, so the stream must outlive them.
 * RepeatedLines picks printed lines to store once, and JournalStorage writes the opening
 * documents, the stream's documents with chain links, the document table, the stored and long
 * texts, then the head. Framed puts the stream header in front and pads to whole blocks. The
 * command generates synthetic days, sizes the dump, can wrap it in numbered blocks, and can also
 * write the matching whole-memory image.
 */
#include "journal_dump_writer_gen34.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bytes.h"
#include "detail_tape_memory.h"
#include "memory_format.h"

namespace emulator {
namespace {

// Dumps are padded to whole 4224-byte blocks. The 48-byte storage head is filled exactly by
// WriteHead.
constexpr size_t kBlock = 4224;
constexpr size_t kStorageHead = 48;
constexpr size_t kLongTextMax = 512;
constexpr size_t kTextSlot = 64;
constexpr size_t kMaxStoredText = 61;
// Added to generation III numbers each time the six-digit COO wraps.
constexpr uint32_t kCycle = 1000000;
constexpr uint16_t kHeadRecord = 0x740;
constexpr uint16_t kIdentificationRecord = 0x754;
constexpr uint16_t kSerialRecord = 0x75B;
constexpr uint16_t kDeviceSerialRecord = 0x75C;
constexpr uint16_t kJournalStartRecord = 0x757;
constexpr uint16_t kEndRecord = 0x484;
constexpr uint16_t kStoredLine = 0x0171;
constexpr uint16_t kStoredLines = 0x0172;
constexpr uint16_t kIdentificationExtra = 0x7AF;
constexpr uint16_t kIdentification = 12;
constexpr uint16_t kJournalStart = 13;

// Holds one parsed document: its head fields, then code and body pairs whose bodies are views into
// the stream.
struct StreamDocument {
    uint16_t type = 0;
    uint32_t coo = 0;
    uint16_t day = 0;
    uint32_t seconds = 0;
    uint16_t crz = 0;
    uint32_t counter = 0;
    std::vector<std::pair<uint16_t, std::string_view>> records;
    uint16_t endDay = 0;
    uint32_t endSeconds = 0;
};

// The documents of a stream with generation-3 codes, up to its end or its first broken document.
std::vector<StreamDocument> Documents(std::string_view stream) {
    std::vector<StreamDocument> out;
    ByteReader in(stream);
    // A document needs at least its 2-byte type. A type of 0 or 0xFFFF ends the list.
    while (in.left() >= 2) {
        StreamDocument d;
        d.type = static_cast<uint16_t>(in.U16());
        if (d.type == 0 || d.type == 0xFFFF) break;
        d.coo = in.U32();
        d.day = static_cast<uint16_t>(in.U16());
        d.seconds = in.U32();
        d.crz = static_cast<uint16_t>(in.U16());
        d.counter = in.U32();
        bool ended = false;
        // Records are read until an end code. A record or end cut short by the stream's end fails
        // the reader and drops that document and every one after it.
        while (!in.failed()) {
            const uint16_t code = static_cast<uint16_t>(in.U16());
            if (code == kTapeEndGen3 || code == kTapeEndGen4) {
                d.endDay = static_cast<uint16_t>(in.U16());
                d.endSeconds = in.U32();
                ended = !in.failed();
                break;
            }
            const uint32_t length = in.U8();
            d.records.emplace_back(code, in.Raw(length));
        }
        if (!ended) break;
        out.push_back(std::move(d));
    }
    return out;
}

std::string HeadBody(uint32_t number, uint16_t day, uint32_t seconds, uint32_t link, uint16_t crz,
                     uint32_t counter) {
    std::string b;
    // Builds a 20-byte head: number, day, seconds, link, crz and counter, in ByteWriter's byte
    // order.
    ByteWriter(b).U32(number).U16(day).U32(seconds).U32(link).U16(crz).U32(counter);
    return b;
}

std::string EndBody(uint16_t day, uint32_t seconds) {
    std::string b;
    ByteWriter(b).U16(day).U32(seconds);
    return b;
}

// 12345 gives 123,45 and 5 gives 0,05.
std::string Cents(int64_t v) {
    char b[40];
    std::snprintf(b, sizeof b, "%lld,%02lld", static_cast<long long>(v / 100),
                  static_cast<long long>(v % 100));
    return b;
}

bool Dated(uint16_t type) {
    // Lists the types that AddDocuments chains through lastDated.
    return type == 3 || type == 5 || type == 8 || type == 10 || type == 11;
}

// A printed line met more than once is stored once and named by its number.
struct StoredTexts {
    std::vector<std::string_view> texts;
    std::map<std::string_view, uint16_t> numbers;
};

StoredTexts RepeatedLines(const std::vector<StreamDocument>& documents) {
    // Counts each line's text after its first byte, up to 61 bytes, so that a text and its length
    // byte fit a 64-byte slot.
    std::map<std::string_view, int> seen;
    for (const StreamDocument& d : documents)
        for (const auto& [code, body] : d.records)
            if (code == kTapeLine && !body.empty() && body.size() - 1 <= kMaxStoredText)
                ++seen[body.substr(1)];
    StoredTexts stored;
    // The map is ordered by text, so numbers from 0 follow that order. Texts seen once, and any
    // past kGen34StoredTexts, stay in place.
    for (const auto& [text, count] : seen) {
        if (count < 2 || stored.texts.size() >= kGen34StoredTexts) continue;
        stored.numbers[text] = static_cast<uint16_t>(stored.texts.size());
        stored.texts.push_back(text);
    }
    return stored;
}

// The printed lines that close a document (two or more after its last other record) are stored
// once as a long text, each line its u8 length and its text, named by a 3-byte key. Returns where
// they start, or the record count when the document has none to store so.
size_t ClosingLines(const StreamDocument& d) {
    // Records item, line, total, line, line give 3: two closing lines, stored together when their
    // bodies add up to 512 bytes or fewer. A single closing line, or bodies over 512 bytes, leave
    // the document as it is.
    size_t from = d.records.size();
    while (from > 0 && d.records[from - 1].first == kTapeLine &&
           !d.records[from - 1].second.empty())
        --from;
    size_t bytes = 0;
    for (size_t i = from; i < d.records.size(); ++i) bytes += d.records[i].second.size();
    return d.records.size() - from >= 2 && bytes <= kLongTextMax ? from : d.records.size();
}

// The journal's storage as it is written: a head (filled in last), the documents' records, the
// table of where each document starts, the stored texts and the long texts.
class JournalStorage {
public:
    // Call AddOpening, then AddDocuments, then Finish exactly once, since Finish moves s_ out.
    JournalStorage(int generation, StoredTexts stored)
        : generation_(generation), stored_(std::move(stored)) {}

    // The opening documents: identification (position 0) and journal start (position 1).
    void AddOpening(int journal, std::string_view header, uint16_t firstDay) {
        // These take table positions 0 and 1, so the first stream document is position 2. The
        // journal start is timed at second 1.
        AddIdentification(journal, header, firstDay);
        StartDocument(kJournalStart);
        Record(kHeadRecord, HeadBody(0, firstDay, 1, 0, 0, 0));
        std::string one;
        ByteWriter(one).U16(1);
        Record(kJournalStartRecord, one);
        Record(kEndRecord, EndBody(firstDay, 1));
    }

    // The stream's documents, each linked to the position of the one before it of its chain: a
    // day start to the last reduction, a reduction to its day's start, a dated report to the last
    // dated one.
    void AddDocuments(const std::vector<StreamDocument>& documents) {
        // Only generation III adds cycles: a number 999999 followed by 1 becomes 1000001.
        uint32_t cycle = 0;
        uint32_t previousCoo = 0;
        // Links are table positions, not numbers. A chain with no earlier member links to 0, the
        // identification.
        uint32_t lastReduction = 0, dayStart = 0, lastDated = 0;
        for (const StreamDocument& d : documents) {
            // Generation III numbers run on across the cycles of the six-digit COO.
            if (generation_ == 3 && d.coo < previousCoo) cycle += kCycle;
            previousCoo = d.coo;
            const uint32_t position = static_cast<uint32_t>(table_.size());
            uint32_t link = 0;
            if (d.type == kTapeDayStart) {
                link = lastReduction;
            } else if (d.type == kTapeReductionZ) {
                link = dayStart;
            } else if (Dated(d.type)) {
                link = lastDated;
            }
            // The link is chosen before this document's position is recorded, so it always points
            // to an earlier document.
            AddDocument(d, cycle + d.coo, link);
            if (d.type == kTapeDayStart) dayStart = position;
            if (d.type == kTapeReductionZ) lastReduction = position;
            if (Dated(d.type)) lastDated = position;
        }
    }

    // The tables after the documents and the head that points at them.
    std::string Finish() {
        const uint32_t tableAt = static_cast<uint32_t>(s_.size());
        // Each table entry is a document's offset within the storage, which includes the 48-byte
        // head.
        for (uint32_t at : table_) ByteWriter(s_).U32(at);
        const uint32_t textsAt = AppendStoredTexts();
        const uint32_t longAt = AppendLongTexts();
        WriteHead(tableAt, textsAt, longAt);
        return std::move(s_);
    }

private:
    void Record(uint16_t code, std::string_view body) {
        // The length takes two bytes here, and records are not split into units.
        ByteWriter(s_).U16(code).U16(static_cast<uint32_t>(body.size())).Raw(body);
    }

    void StartDocument(uint16_t type) {
        // The type record's offset becomes the document's table entry; its body is empty.
        table_.push_back(static_cast<uint32_t>(s_.size()));
        Record(type, {});
    }

    void AddIdentification(int journal, std::string_view header, uint16_t firstDay) {
        StartDocument(kIdentification);
        std::string id;
        // The body holds number 0, the first day, seconds 0, 8 bytes from offset 58 of the stream
        // header, the journal and two zero bytes.
        ByteWriter(id)
            .U32(0)
            .U16(firstDay)
            .U32(0)
            .Raw(header.substr(58, 8))
            .U8(static_cast<uint32_t>(journal))
            .U16(0);
        Record(kIdentificationRecord, id);
        // The serial is the stream header's 20 bytes from offset 19, and the device serial its 19
        // bytes from offset 39. Each is trimmed and stored with a zero after it.
        std::string serial(Trim(header.substr(19, 20)));
        serial.push_back('\0');
        Record(kSerialRecord, serial);
        std::string device(Trim(header.substr(39, 19)));
        device.push_back('\0');
        Record(kDeviceSerialRecord, device);
        if (generation_ >= 4) {
            // Generation IV's identification record: three texts, a 3- and a 4-byte field, each
            // after its length, then one byte.
            std::string extra;
            // The serials are used without their trailing zeros.
            const std::string_view fields[] = {
                std::string_view(serial).substr(0, serial.size() - 1),
                std::string_view(device).substr(0, device.size() - 1), "ECF-IF", "040", "0500"};
            for (std::string_view field : fields)
                ByteWriter(extra).U8(static_cast<uint32_t>(field.size())).Raw(field);
            ByteWriter(extra).U8(static_cast<uint32_t>(journal));
            Record(kIdentificationExtra, extra);
        }
        Record(kEndRecord, EndBody(firstDay, 0));
    }

    // One document: its head, its records (a stored line by its number), its closing lines as
    // one long text, its end.
    void AddDocument(const StreamDocument& d, uint32_t number, uint32_t link) {
        StartDocument(d.type);
        Record(kHeadRecord, HeadBody(number, d.day, d.seconds, link, d.crz, d.counter));
        // A line whose text was stored becomes a kStoredLine record holding its number. Other
        // records are copied with their code and body.
        const size_t closing = ClosingLines(d);
        for (size_t i = 0; i < closing; ++i) {
            const auto& [code, body] = d.records[i];
            const auto named = code == kTapeLine && !body.empty()
                                   ? stored_.numbers.find(body.substr(1))
                                   : stored_.numbers.end();
            if (named != stored_.numbers.end()) {
                std::string number;
                ByteWriter(number).U16(named->second);
                Record(kStoredLine, number);
            } else {
                Record(code, body);
            }
        }
        if (closing < d.records.size()) {
            std::string text;
            // Closing line bodies are joined whole, and identical joined texts share one long text
            // through longKeys_.
            for (size_t i = closing; i < d.records.size(); ++i) text += d.records[i].second;
            const auto [at, added] =
                longKeys_.emplace(text, static_cast<uint32_t>(longTexts_.size()));
            if (added) longTexts_.push_back(text);
            std::string key;
            // The index is written as its low 16 bits, then its top 8: 70000, which is 0x11170,
            // gives 0x1170 and then 0x01.
            ByteWriter(key).U16(at->second & 0xFFFF).U8(at->second >> 16);
            Record(kStoredLines, key);
        }
        Record(kEndRecord, EndBody(d.endDay, d.endSeconds));
    }

    // Each stored text in a slot of its own: its length, then its bytes. Returns where they
    // start.
    uint32_t AppendStoredTexts() {
        const uint32_t textsAt = static_cast<uint32_t>(s_.size());
        for (std::string_view text : stored_.texts) {
            std::string slot(kTextSlot, '\0');
            // RepeatedLines limits texts to 61 bytes, so the length and text fit the zero-filled
            // slot.
            slot[0] = static_cast<char>(text.size());
            std::memcpy(slot.data() + 1, text.data(), text.size());
            s_ += slot;
        }
        return textsAt;
    }

    // The long texts: a table of their offsets, then each as u16 length and its bytes. Returns
    // where the table starts.
    uint32_t AppendLongTexts() {
        const uint32_t longAt = static_cast<uint32_t>(s_.size());
        // Offsets are absolute within the storage. Two texts of 10 and 20 bytes at longAt 1000 get
        // an 8-byte table and offsets 1008 and 1020.
        uint32_t next = longAt + static_cast<uint32_t>(4 * longTexts_.size());
        for (const std::string& text : longTexts_) {
            ByteWriter(s_).U32(next);
            next += static_cast<uint32_t>(2 + text.size());
        }
        for (const std::string& text : longTexts_)
            ByteWriter(s_).U16(static_cast<uint32_t>(text.size())).Raw(text);
        return longAt;
    }

    void WriteHead(uint32_t tableAt, uint32_t textsAt, uint32_t longAt) {
        const uint32_t used = static_cast<uint32_t>(s_.size());
        // Generation IV keeps its journal in two areas: the first half of the documents in the
        // first.
        const uint32_t count = static_cast<uint32_t>(table_.size());
        // With five documents, generation IV puts three in the first area.
        const uint32_t firstArea = generation_ >= 4 ? (count + 1) / 2 : count;
        // Capacity is used rounded down to whole MiB, plus 2 MiB: 1.5 MiB used gives 3 MiB.
        const uint32_t capacity = (used / 0x100000 + 2) * 0x100000;
        std::string head;
        // The head is an 8-byte tag, the generation, a fixed 2, two zero bytes, then nine 32-bit
        // fields: 48 bytes.
        ByteWriter(head)
            .Raw("EJ34JRNL")
            .U8(static_cast<uint32_t>(generation_))
            .U8(2)
            .U16(0)
            .U32(count)
            .U32(firstArea)
            .U32(tableAt)
            .U32(static_cast<uint32_t>(stored_.texts.size()))
            .U32(textsAt)
            .U32(capacity)
            .U32(used)
            .U32(static_cast<uint32_t>(longTexts_.size()))
            .U32(longAt);
        // Overwrites the 48 zero bytes reserved in s_ at construction.
        s_.replace(0, kStorageHead, head);
    }

    const int generation_;
    const StoredTexts stored_;
    std::string s_ = std::string(kStorageHead, '\0');
    std::vector<uint32_t> table_;  // where each document starts
    std::vector<std::string> longTexts_;
    std::map<std::string, uint32_t> longKeys_;
};

// The dump: the stream header (its last byte marking the journal form), the header area's
// padding, the storage, and the padding to whole blocks.
std::string Framed(std::string_view header, const std::string& storage) {
    std::string out(header);
    out[kStreamHeaderSize - 1] = '4';
    // The storage, and every offset in it, begins at kGen34HeaderArea in the dump.
    out.resize(kGen34HeaderArea, '\xFF');
    out += storage;
    // 10000 bytes are padded by 2672 to 12672, three blocks.
    if (out.size() % kBlock != 0) out.append(kBlock - out.size() % kBlock, '\xFF');
    return out;
}

}  // namespace

std::string Gen34Journal(int generation, int journal, std::string_view header,
                         std::string_view stream) {
    // A header of the wrong size gives an empty dump. A stream with no complete document still
    // gets the opening documents, dated day 0.
    if (header.size() != kStreamHeaderSize) return std::string();
    const std::vector<StreamDocument> documents = Documents(stream);
    const uint16_t firstDay = documents.empty() ? 0 : documents.front().day;
    JournalStorage storage(generation, RepeatedLines(documents));
    storage.AddOpening(journal, header, firstDay);
    storage.AddDocuments(documents);
    return Framed(header, storage.Finish());
}

std::string NumberedBlockForm(std::string_view dump, std::string_view closing) {
    std::string out;
    // Each 4224-byte block is prefixed by its 1-based number as 32 bits, and the last block is
    // padded with 0xFF. An 8448-byte dump gives 2 * 4228 bytes, then closing.
    for (size_t at = 0, n = 1; at < dump.size(); at += kBlock, ++n) {
        ByteWriter(out).U32(n);
        std::string piece(dump.substr(at, kBlock));
        piece.resize(kBlock, '\xFF');
        out += piece;
    }
    out += closing;
    return out;
}

}  // namespace emulator

namespace {

// firstNumber is the first COO. A nonzero targetBytes sizes the dump by bytes instead of days.
struct Gen34Options {
    std::string out;
    std::string image;
    int generation = 3;
    int journal = 1;
    bool numbered = false;
    std::string serial = "TV081500000000001234";
    uint16_t firstDay = 0;
    int days = 1;
    int coupons = 6;
    int items = 3;
    int longItems = 40;
    uint64_t targetBytes = 0;
    uint32_t firstNumber = 1;
};

// Item names are picked by (i + c + d) % 8, so this table must keep eight entries.
const char* const kProducts[] = {"ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "OLEO DE SOJA 900ML",
                                 "ACUCAR REFINADO",  "CAFE TORRADO 500G",  "LEITE INTEGRAL 1L",
                                 "PAO DE FORMA",     "SABAO EM PO 1KG"};

// The days as the printer's detail-tape memory holds them (generation-3 codes).
std::string DaysStream(const Gen34Options& o, emulator::ImageRange& range) {
    using namespace emulator;
    std::string stream;
    uint32_t coo = o.firstNumber;
    // The six-digit COO passes 999,999 to 1.
    const auto next = [&] {
        const uint32_t n = coo;
        coo = coo >= 999999 ? 1 : coo + 1;
        return n;
    };
    std::vector<TapeEntry> entries;
    int64_t grandTotal = 0;
    // ccf counts coupons across all days. crz counts reductions, and a day's documents carry crz +
    // 1, the number its reduction will take.
    uint32_t ccf = 0;
    uint16_t crz = 0;
    for (int d = 0;; ++d) {
        // With targetBytes set, whole days are added until the stream reaches it.
        if (o.targetBytes == 0 ? d >= o.days : stream.size() >= o.targetBytes) break;
        const uint16_t day = static_cast<uint16_t>(o.firstDay + d);
        uint32_t t = 8 * 3600;
        TapeDocument start;
        start.type = kTapeDayStart;
        start.coo = next();
        start.start = start.end = {day, t};
        start.crz = static_cast<uint16_t>(crz + 1);
        start.Line("ABERTURA DO DIA");
        std::string figures;
        // Day-start figures: crz, a zero amount, and the grand total of earlier days.
        ByteWriter(figures).U16(start.crz).I64(0).I64(grandTotal);
        start.Record(kTapeFigures, figures);
        stream += EncodeTapeDocument(start);
        int64_t gross = 0;
        for (int c = 0; c < o.coupons; ++c) {
            t += 97;
            TapeDocument coupon;
            coupon.type = kTapeCoupon;
            coupon.coo = next();
            coupon.counter = ++ccf;
            coupon.start = {day, t};
            coupon.end = {day, t + 30};
            coupon.crz = static_cast<uint16_t>(crz + 1);
            coupon.Line(PadLeft("CUPOM FISCAL", 34));
            const int items = c == 0 ? o.longItems : o.items;
            int64_t total = 0;
            for (int i = 0; i < items; ++i) {
                const int64_t qty = 1000 * (1 + (i + c) % 3);
                const int64_t price = 199 + 37 * ((i * 7 + c) % 50);
                const int64_t amount = qty * price / 1000;
                total += amount;
                const std::string name = kProducts[(i + c + d) % 8];
                std::string body;
                // The item body is the number, a 14-byte code, a 29-byte name, quantity, unit,
                // price, a 7-byte tax code, amount and a zero u16. LiveJournal reads this same
                // layout.
                ByteWriter(body)
                    .U16(static_cast<uint32_t>(i + 1))
                    .Text(std::to_string(7890000 + i % 8), 14)
                    .Text(name, 29)
                    .I64(qty)
                    .Text("UN", 2)
                    .I64(price)
                    .Text("01T1800", 7)
                    .I64(amount)
                    .U16(0);
                coupon.Record(kTapeItem, body);
                char number[16];
                std::snprintf(number, sizeof number, "%03d ", i + 1);
                // The requested widths add up to 56 columns (4 + 30 + 22); the total and payment
                // lines below also add up to 56.
                coupon.Line(number + PadRight(name, 30) + PadLeft(Cents(amount), 22));
            }
            std::string sum;
            ByteWriter(sum).I64(total).I64(total);
            coupon.Record(kTapeTotal, sum);
            coupon.Line("TOTAL R$" + PadLeft(Cents(total), 48));
            std::string pay;
            ByteWriter(pay).Text("DINHEIRO", 15).I64(total).Text("N", 1).I64(0);
            coupon.Record(kTapePayment, pay);
            coupon.Line(PadRight("DINHEIRO", 30) + PadLeft(Cents(total), 26));
            coupon.Line("OBRIGADO, VOLTE SEMPRE!");
            stream += EncodeTapeDocument(coupon);
            gross += total;
        }
        grandTotal += gross;
        ++crz;
        TapeDocument z;
        z.type = kTapeReductionZ;
        z.coo = next();
        // The reduction is dated 600 seconds after the last coupon opened.
        z.start = z.end = {day, t + 600};
        z.crz = crz;
        z.Line("REDUCAO Z");
        std::string zf;
        ByteWriter(zf).U16(crz).I64(gross).I64(grandTotal);
        z.Record(kTapeFigures, zf);
        stream += EncodeTapeDocument(z);
    }
    // range comes from indexing the finished stream, so it reflects every day written.
    range = RangeOf(IndexTape(stream));
    return stream;
}

std::string HeaderOf(const Gen34Options& o, const emulator::ImageRange& range) {
    using namespace emulator;
    PrinterState state;
    state.Set("serial", o.serial);
    state.Set("model", o.generation >= 4 ? "QX-K600G" : "QX-K28 LMIII");
    state.Set("firmware_build", o.generation >= 4 ? "500" : "310");
    state.Set("sb_version", o.generation >= 4 ? "04.00.00" : "01.00.00");
    // The header's date is the range's last day at 23:00.
    return StreamHeader(state, o.generation, '2', range, {range.lastDay, 23 * 3600});
}

bool WriteAll(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write; success needs both the write and the close.
    return std::fclose(f) == 0 && written;
}

}  // namespace

int RunGen34JournalDumpCommand(int argc, char** argv) {
    using namespace emulator;
    Gen34Options o;
    // The first day defaults to 05/01/2026.
    o.firstDay = DayOf("05012026");
    const auto number = [](const char* text, long lo, long hi, long& out) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || v < lo || v > hi) return false;
        out = v;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // --numbered is the only option that takes no value.
        if (a == "--numbered") {
            o.numbered = true;
            continue;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "journal-dump: %s needs a value\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        if (a == "--out") {
            o.out = v;
        } else if (a == "--image") {
            o.image = v;
        } else if (a == "--serial") {
            o.serial = v;
            ok = o.serial.size() <= 20;
        } else if (a == "--generation") {
            ok = number(v, 3, 4, n) && (o.generation = static_cast<int>(n), true);
            // Generation 4 swaps the default serial for its own, but a serial already given is
            // kept.
            if (ok && n == 4 && o.serial == "TV081500000000001234")
                o.serial = "TV111500000000000401";
        } else if (a == "--journal") {
            ok = number(v, 1, 15, n) && (o.journal = static_cast<int>(n), true);
        } else if (a == "--days") {
            ok = number(v, 1, 3650, n) && (o.days = static_cast<int>(n), true);
        } else if (a == "--coupons") {
            ok = number(v, 0, 10000, n) && (o.coupons = static_cast<int>(n), true);
        } else if (a == "--items") {
            ok = number(v, 0, 1000, n) && (o.items = static_cast<int>(n), true);
        } else if (a == "--long-items") {
            ok = number(v, 0, 5000, n) && (o.longItems = static_cast<int>(n), true);
        } else if (a == "--size-mib") {
            ok = number(v, 1, 4096, n) && (o.targetBytes = static_cast<uint64_t>(n) << 20, true);
        } else if (a == "--first-number") {
            ok = number(v, 1, 999999, n) && (o.firstNumber = static_cast<uint32_t>(n), true);
        } else if (a == "--date") {
            const uint16_t day = DayOf(v);
            // DayOf gives kBlankDay for a date it cannot read, and the text must also be exactly
            // eight characters.
            ok = std::strlen(v) == 8 && day != kBlankDay;
            o.firstDay = day;
        } else {
            std::fprintf(stderr, "journal-dump: unknown option %s\n", a.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "journal-dump: bad value for %s: %s\n", a.c_str(), v);
            return 2;
        }
    }
    if (o.out.empty()) {
        std::fprintf(stderr, "journal-dump: --out FILE is required\n");
        return 2;
    }
    ImageRange range;
    std::string stream;
    std::string header;
    std::string dump;
    const auto build = [&] {
        stream = DaysStream(o, range);
        header = HeaderOf(o, range);
        dump = Gen34Journal(o.generation, o.journal, header, stream);
    };
    build();
    // --size-mib sizes the dump, which keeps each repeated text once and so is smaller than the
    // days' stream: the days the stream took are scaled to the size per day and added to until
    // the dump reaches the size.
    if (o.targetBytes != 0 && dump.size() < o.targetBytes) {
        // If 10 days gave a 2 MiB dump against a 5 MiB target, days becomes ceil(10 * 5 / 2) = 25
        // (at least 11, at most 3650). The dump is then rebuilt a day at a time until it is large
        // enough.
        const uint64_t target = o.targetBytes;
        const uint64_t days = range.lastDay - range.firstDay + 1u;
        // Cleared so that DaysStream stops by o.days in the rebuilds.
        o.targetBytes = 0;
        o.days = static_cast<int>(std::min<uint64_t>(
            3650, std::max<uint64_t>(days + 1, (days * target + dump.size() - 1) / dump.size())));
        for (build(); dump.size() < target && o.days < 3650; build()) ++o.days;
    }
    std::string bytes = dump;
    if (o.numbered) {
        std::string closing;
        // The closing holds the serial in 20 bytes, the dump size in header-area units and in
        // bytes, zeros to 124 bytes, a 9-byte tag chosen by generation, and zeros up to
        // kDumpClosingSize.
        ByteWriter(closing).Text(o.serial, 20).U32(dump.size() / kGen34HeaderArea).U32(dump.size());
        closing.resize(124, '\0');
        closing += o.generation >= 4 ? "MFDBIN500" : "MFDBIN310";
        closing.resize(kDumpClosingSize, '\0');
        bytes = NumberedBlockForm(dump, closing);
    }
    if (!WriteAll(o.out, bytes)) {
        std::fprintf(stderr, "journal-dump: cannot write %s\n", o.out.c_str());
        return 1;
    }
    // The same days as the printer's whole-memory image: stream header and document stream.
    if (!o.image.empty() && !WriteAll(o.image, header + RenderTape(stream, o.generation))) {
        std::fprintf(stderr, "journal-dump: cannot write %s\n", o.image.c_str());
        return 1;
    }
    // Numbers print as seven digits, and bytes is the size actually written, numbered or not.
    std::printf(
        "journal-dump: %s generation %d journal %d numbers %07u..%07u days %s..%s bytes %zu\n",
        o.out.c_str(), o.generation, o.journal, range.firstCoo, range.lastCoo,
        DateText(range.firstDay, false).c_str(), DateText(range.lastDay, false).c_str(),
        bytes.size());
    return 0;
}
