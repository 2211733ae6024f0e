#include "detailtape/document_stream_reader.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "detailtape/decode_diagnostic.h"
#include "detailtape/stream_bytes.h"
#include "platform/file.h"

namespace detailtape {

namespace {

constexpr size_t kHeaderSize = 108;
constexpr size_t kClosingSize = 404;
constexpr size_t kClosingTagOffset = 124;
constexpr size_t kClosingBlocksOffset = 20;
constexpr size_t kBlockNumberSize = 4;
constexpr size_t kDocumentHeadSize = 18;
constexpr size_t kMaxLine = 56;
// The configuration section a rebuilt journal carries: its marks, and the length byte that says
// a u16 length follows (bodies of 255 bytes and more).
constexpr uint16_t kSectionStart = 0x0783;
constexpr uint16_t kSectionEnd = 0x0784;
constexpr uint8_t kLongLength = 0xFF;
// A printed line's text may name a line of the text-reference end table: 0x1E and the u16 code.
constexpr char kReferenceMark = 0x1E;
constexpr size_t kReferenceSize = 3;
// The end tables' texts: a stored text at most 512 bytes, a line at most 61, each terminated.
constexpr size_t kStoredTextMost = 512;
constexpr size_t kReferencedTextMost = 61;
// The end tables read whole: far above their largest (4,500 stored texts and 4,500 lines).
constexpr size_t kEndTablesMost = 4u << 20;
// Block sizes of the dumps that number their blocks (firmware from 280 on).
constexpr size_t kNumberedBlockSizes[] = {4224, 1056};

enum TemplateCode : uint16_t {
    kItem = 0x0101,
    kItemCancelled = 0x0102,
    kItemAdjustment = 0x0103,
    kSubtotalAdjustment = 0x0110,
    kPayment = 0x0120,
    kChange = 0x0121,
    kPaymentMove = 0x0122,
    kTotal = 0x0130,
    kCancellation = 0x0140,
    kNonFiscalItem = 0x0150,
    kConsumer = 0x0160,
    kLine = 0x0170,
    kFigures = 0x0180,
};

uint32_t Le(const unsigned char* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// A record's body, read with bounds: a field past the end fails the whole body.
class Body {
public:
    explicit Body(std::string_view bytes) : bytes_(bytes) {}
    bool ok() const { return ok_; }
    uint8_t U8() { return static_cast<uint8_t>(Take(1, 1)); }
    uint16_t U16() { return static_cast<uint16_t>(Take(2, 2)); }
    uint32_t U32() { return Take(4, 4); }
    int64_t I64() {
        const unsigned char* p = Span(8);
        if (p == nullptr) return 0;
        uint64_t v = 0;
        for (size_t i = 8; i-- > 0;) v = (v << 8) | p[i];
        return static_cast<int64_t>(v);
    }
    // A text field of the width, up to its first NUL.
    std::string Text(size_t width) {
        std::string text;
        TextInto(text, width);
        return text;
    }
    // The same into a string whose storage is kept.
    void TextInto(std::string& text, size_t width) {
        const unsigned char* p = Span(width);
        const char* c = reinterpret_cast<const char*>(p);
        if (p == nullptr) {
            text.clear();
        } else {
            text.assign(c, strnlen(c, width));
        }
    }
    char Letter() {
        const unsigned char* p = Span(1);
        return p == nullptr ? '\0' : static_cast<char>(*p);
    }
    // Bytes not read yet.
    size_t Left() const { return ok_ ? bytes_.size() - at_ : 0; }
    std::string_view Rest(size_t n) {
        const unsigned char* p = Span(n);
        return p == nullptr ? std::string_view()
                            : std::string_view(reinterpret_cast<const char*>(p), n);
    }

private:
    uint32_t Take(size_t n, size_t width) {
        const unsigned char* p = Span(n);
        return p == nullptr ? 0 : Le(p, width);
    }
    const unsigned char* Span(size_t n) {
        if (!ok_ || bytes_.size() - at_ < n) {
            ok_ = false;
            return nullptr;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data()) + at_;
        at_ += n;
        return p;
    }

    std::string_view bytes_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::string Field(const char* header, size_t offset, size_t width) {
    return std::string(header + offset, width);
}

// Where the document stream lies in the file.
struct StreamPlace {
    uint64_t begin = 0;
    uint64_t end = 0;
    size_t blockSize = 0;
};

bool Locate(platform::File& file, const StreamCodes& codes, StreamPlace& place, std::string& why) {
    const int64_t size = file.Size();
    char start[kBlockNumberSize + 5] = {};
    if (size < static_cast<int64_t>(kHeaderSize) || !file.ReadAt(0, start, sizeof start)) {
        why = "the image is shorter than its stream header";
        return false;
    }
    const size_t tagLength = std::strlen(codes.boardTag);
    const bool plain = std::memcmp(start, codes.boardTag, tagLength) == 0;
    const bool numbered = std::memcmp(start + kBlockNumberSize, codes.boardTag, tagLength) == 0;
    if (!plain && !numbered) {
        char text[96];
        std::snprintf(text, sizeof text, "the image is not a generation-%d detail-tape image",
                      codes.generation);
        why = text;
        return false;
    }
    place.end = static_cast<uint64_t>(size);
    uint32_t closingBlocks = 0;
    if (size >= static_cast<int64_t>(kClosingSize + kHeaderSize)) {
        char closing[kClosingSize];
        const uint64_t at = static_cast<uint64_t>(size) - kClosingSize;
        if (file.ReadAt(at, closing, sizeof closing) &&
            std::memcmp(closing + kClosingTagOffset, "MFDBIN", 6) == 0) {
            place.end = at;
            closingBlocks = Le(reinterpret_cast<unsigned char*>(closing) + kClosingBlocksOffset, 4);
        }
    }
    if (plain) return true;
    for (size_t blockSize : kNumberedBlockSizes) {
        const uint64_t pair = blockSize + kBlockNumberSize;
        if (place.end % pair != 0) continue;
        if (closingBlocks != 0 && place.end / pair != closingBlocks) continue;
        place.blockSize = blockSize;
        return true;
    }
    why = "the dump's blocks do not fill the image";
    return false;
}

class TextReferenceTable;

class DocumentWalker {
public:
    // references: where the codes of printed lines are looked up (null: lines are passed as they
    // are, as when the walk only looks for the end tables).
    DocumentWalker(StreamBytes& in, const StreamCodes& codes, int keyByCoo, DocumentSink& sink,
                   TextReferenceTable* references)
        : in_(in), codes_(codes), keyByCoo_(keyByCoo), sink_(sink), references_(references) {}

    // 0 at the stream's end; 1 when broken (why says where).
    int Run(std::string& why) {
        while (true) {
            if (in_.AtEnd()) return 0;
            unsigned char head[kDocumentHeadSize];
            const uint64_t at = in_.Consumed();
            if (!in_.Read(head, 2)) {
                why = Where(at) + ": the image ends inside a document's head";
                return 1;
            }
            const uint16_t type = static_cast<uint16_t>(Le(head, 2));
            // Zero bytes fill a dump's last block; FF FF opens the end tables (a reading's end
            // mark is two empty ones).
            endTables_ = type == 0xFFFF;
            if (type == 0 || type == 0xFFFF) return 0;
            if (type == kSectionStart) {
                if (!SkipSection(at, why)) return 1;
                continue;
            }
            if (type > kLastDocumentType) {
                why = Where(at) + ": document type " + std::to_string(type) + " is not known";
                return 1;
            }
            if (!in_.Read(head + 2, kDocumentHeadSize - 2)) {
                why = Where(at) + ": the image ends inside a document's head";
                return 1;
            }
            DocumentHead d;
            d.type = type;
            d.coo = Le(head + 2, 4);
            d.day = static_cast<uint16_t>(Le(head + 6, 2));
            d.seconds = Le(head + 8, 4);
            d.crz = static_cast<uint16_t>(Le(head + 12, 2));
            d.counter = Le(head + 14, 4);
            d.key = keyByCoo_ != 0 ? d.coo : d.crz;
            if (!Document(d, why)) return 1;
        }
    }

    // The walk ended at FF FF: the end tables follow.
    bool AtEndTables() const { return endTables_; }

private:
    std::string Where(uint64_t at) const { return "detail-tape stream byte " + std::to_string(at); }

    // The configuration section: records of a u16 code, a length (u8, or 0xFF and a u16) and the
    // body, up to its end mark. The tax files take nothing from it.
    bool SkipSection(uint64_t at, std::string& why) {
        while (true) {
            unsigned char code[2];
            if (!in_.Read(code, 2)) break;
            if (Le(code, 2) == kSectionEnd) return true;
            unsigned char length[2];
            if (!in_.Read(length, 1)) break;
            size_t n = length[0];
            if (n == kLongLength) {
                if (!in_.Read(length, 2)) break;
                n = Le(length, 2);
            }
            if (!in_.Skip(n)) break;
        }
        why = Where(at) + ": the image ends inside the configuration section";
        return false;
    }
    // The start of what is said of a broken document.
    static std::string Who(const DocumentHead& d) {
        return "document COO " + std::to_string(d.coo);
    }

    bool Document(const DocumentHead& d, std::string& why) {
        sink_.OnDocumentStart(d);
        while (true) {
            unsigned char code[3];
            if (!in_.Read(code, 2)) {
                why = Who(d) + ": the image ends before the document's end";
                return false;
            }
            const uint16_t raw = static_cast<uint16_t>(Le(code, 2));
            if (raw == codes_.endCode) {
                unsigned char end[6];
                if (!in_.Read(end, sizeof end)) {
                    why = Who(d) + ": the image ends inside the document's end record";
                    return false;
                }
                sink_.OnDocumentEnd(d, {static_cast<uint16_t>(Le(end, 2)), Le(end + 2, 4)});
                return true;
            }
            if (!in_.Read(code + 2, 1)) {
                why = Who(d) + ": the image ends inside a record";
                return false;
            }
            const size_t length = code[2];
            // The body where it lies, or copied when it crosses a block or the buffer.
            char copy[256];
            const char* body = length == 0 ? copy : in_.Take(length);
            if (body == nullptr) {
                if (!in_.Read(copy, length)) {
                    why = Who(d) + ": the image ends inside a record";
                    return false;
                }
                body = copy;
            }
            if (!Record(d, static_cast<uint16_t>(raw - codes_.codeShift),
                        std::string_view(body, length))) {
                char text[32];
                std::snprintf(text, sizeof text, "%04X", raw);
                why = Who(d) + ": record " + text + " is shorter than its fields";
                return false;
            }
        }
    }

    // False when the body is shorter than the record's fields; codes not known are passed over.
    bool Record(const DocumentHead& d, uint16_t code, std::string_view bytes) {
        Body b(bytes);
        switch (code) {
            case kItem: {
                SoldItem& item = item_;
                item.number = b.U16();
                b.TextInto(item.code, 14);
                b.TextInto(item.description, 29);
                item.quantity = b.I64();
                b.TextInto(item.unit, 2);
                item.unitPrice = b.I64();
                b.TextInto(item.taxCode, 7);
                item.total = b.I64();
                if (b.ok()) sink_.OnItem(d, item);
                break;
            }
            case kItemCancelled: {
                ItemCancellation c;
                c.number = b.U16();
                c.amount = b.I64();
                if (b.ok()) sink_.OnItemCancellation(d, c);
                break;
            }
            case kItemAdjustment: {
                ItemAdjustment a;
                a.number = b.U16();
                a.kind = b.Letter();
                a.amount = b.I64();
                if (b.ok()) sink_.OnItemAdjustment(d, a);
                break;
            }
            case kSubtotalAdjustment: {
                SubtotalAdjustment a;
                a.kind = b.Letter();
                a.amount = b.I64();
                // Older tapes end the record at the amount.
                if (b.Left() >= 4) a.percentage = b.U32();
                if (b.ok()) sink_.OnSubtotalAdjustment(d, a);
                break;
            }
            case kPayment: {
                Payment p;
                p.name = b.Text(15);
                p.amount = b.I64();
                p.reversed = b.Letter();
                p.reversedAmount = b.I64();
                if (b.ok()) sink_.OnPayment(d, p);
                break;
            }
            case kChange: {
                const int64_t amount = b.I64();
                if (b.ok()) sink_.OnChange(d, amount);
                break;
            }
            case kPaymentMove: {
                PaymentMove m;
                m.coo = b.U32();
                m.from = b.Text(15);
                m.to = b.Text(15);
                m.amount = b.I64();
                if (b.ok()) sink_.OnPaymentMove(d, m);
                break;
            }
            case kTotal: {
                DocumentTotal t;
                t.total = b.I64();
                t.gross = b.I64();
                if (b.ok()) sink_.OnTotal(d, t);
                break;
            }
            case kCancellation: {
                Cancellation c;
                c.coo = b.U32();
                c.amount = b.I64();
                if (b.ok()) sink_.OnCancellation(d, c);
                break;
            }
            case kNonFiscalItem: {
                NonFiscalItem n;
                n.totaliser = b.U8();
                n.name = b.Text(15);
                n.amount = b.I64();
                if (b.ok()) sink_.OnNonFiscalItem(d, n);
                break;
            }
            case kConsumer: {
                Consumer c;
                c.id = b.Text(20);
                c.name = b.Text(30);
                c.address = b.Text(79);
                if (b.ok()) sink_.OnConsumer(d, c);
                break;
            }
            case kLine: {
                const size_t length = b.U8();
                if (length > kMaxLine) return false;
                const std::string_view text = b.Rest(length);
                if (!b.ok()) break;
                if (references_ == nullptr || text.find(kReferenceMark) == text.npos) {
                    sink_.OnPrintedLine(d, text);
                    break;
                }
                if (!Resolve(text, line_)) return false;
                sink_.OnPrintedLine(d, line_);
                break;
            }
            case kFigures: {
                ReductionFigures f;
                f.crz = b.U16();
                f.grossSale = b.I64();
                f.grandTotal = b.I64();
                if (b.ok()) sink_.OnReductionFigures(d, f);
                break;
            }
            default:
                break;
        }
        return b.ok();
    }

    // A line whose references are replaced by the texts they name; false when a code is not in
    // the end table or the line grows past a printed line.
    bool Resolve(std::string_view text, std::string& line);

    StreamBytes& in_;
    const StreamCodes& codes_;
    int keyByCoo_;
    DocumentSink& sink_;
    TextReferenceTable* references_;
    bool endTables_ = false;
    // The item being read, its texts' storage kept from item to item.
    SoldItem item_;
    std::string line_;
};

// Told nothing: the walk that looks for the end tables.
struct NoSink : DocumentSink {
    void OnFailure(std::string_view) override {}
};

// The lines of the text-reference end table, read when the first printed line that names one is
// met: a second walk over the stream finds the tables after the last document.
class TextReferenceTable {
public:
    TextReferenceTable(platform::File& file, const StreamPlace& place, const StreamCodes& codes)
        : file_(file), place_(place), codes_(codes) {}

    // The text of a code; null when it is not held (failure() then says why).
    const std::string* Find(uint16_t code) {
        if (!loaded_) {
            loaded_ = true;
            if (!Load()) texts_.clear();
        }
        const size_t i = (code & ~0x8001u) / 2;
        if ((code & 0x8001) != 0x8001 || i >= texts_.size()) {
            if (failure_.empty()) {
                char text[16];
                std::snprintf(text, sizeof text, "%04X", code);
                failure_ = std::string("text reference ") + text + " is not in the end table";
            }
            return nullptr;
        }
        return &texts_[i];
    }
    const std::string& Failure() const { return failure_; }

private:
    bool Load() {
        StreamBytes in(file_, place_.begin, place_.end, place_.blockSize);
        NoSink none;
        DocumentWalker walk(in, codes_, 0, none, nullptr);
        std::string why;
        if (!in.Skip(kHeaderSize) || walk.Run(why) != 0 || !walk.AtEndTables()) {
            failure_ = "the end tables cannot be found" + (why.empty() ? "" : ": " + why);
            return false;
        }
        // What follows the first FF FF, read whole (bounded).
        std::string rest;
        char c = 0;
        while (rest.size() < kEndTablesMost && in.Read(&c, 1)) rest.push_back(c);
        size_t at = 0;
        if (!Table(rest, at, kStoredTextMost, nullptr)) return false;
        if (rest.size() - at < 2 || Le(Bytes(rest, at), 2) != 0xFFFF) {
            failure_ = "the text-reference end table is missing";
            return false;
        }
        at += 2;
        return Table(rest, at, kReferencedTextMost, &texts_);
    }

    static const unsigned char* Bytes(const std::string& s, size_t at) {
        return reinterpret_cast<const unsigned char*>(s.data()) + at;
    }

    // One end table after its FF FF: entries of a u16 key and a terminated text up to the u32
    // that equals the entries' total (each entry's length + 2). Keys of the text-reference table
    // are the codes of its entries in order (entry i: i x 2 | 0x8001).
    bool Table(const std::string& s, size_t& at, size_t most, std::vector<std::string>* texts) {
        uint32_t total = 0;
        for (size_t i = 0;; ++i) {
            if (s.size() - at < 4) break;
            if (Le(Bytes(s, at), 4) == total) {
                at += 4;
                return true;
            }
            const uint32_t key = Le(Bytes(s, at), 2);
            const size_t text = at + 2;
            const size_t end = s.find('\0', text);
            if (end == s.npos || end - text + 1 > most) break;
            if (texts != nullptr) {
                if (key != (i * 2 | 0x8001)) break;
                texts->emplace_back(s, text, end - text);
            }
            total += static_cast<uint32_t>(end - text + 1 + 2);
            at = end + 1;
        }
        failure_ = "an end table of the image is broken";
        return false;
    }

    platform::File& file_;
    const StreamPlace& place_;
    const StreamCodes& codes_;
    bool loaded_ = false;
    std::vector<std::string> texts_;
    std::string failure_;
};

bool DocumentWalker::Resolve(std::string_view text, std::string& line) {
    line.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != kReferenceMark) {
            line.push_back(text[i]);
            continue;
        }
        if (text.size() - i < kReferenceSize) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i + 1;
        const std::string* named = references_->Find(static_cast<uint16_t>(Le(p, 2)));
        if (named == nullptr) return false;
        line += *named;
        i += kReferenceSize - 1;
    }
    return line.size() <= kMaxLine;
}

}  // namespace

int ReadDocumentStream(const std::string& imagePath, int keyByCoo, const StreamCodes& codes,
                       DocumentSink& sink, std::string* failure) {
    auto fail = [&](const std::string& why) {
        if (failure != nullptr) *failure = why;
        WriteDecodeDiagnostic(imagePath, why);
        sink.OnFailure(why);
        return 1;
    };
    platform::File file = platform::File::Open(imagePath, platform::File::Mode::Read);
    if (!file) {
        return fail("the detail-tape image cannot be read: " + imagePath);
    }
    std::string why;
    StreamPlace place;
    if (!Locate(file, codes, place, why)) return fail(why);
    StreamBytes in(file, place.begin, place.end, place.blockSize);
    char header[kHeaderSize];
    if (!in.Read(header, sizeof header)) return fail("the image is shorter than its stream header");
    // Kind '8': a generation-3 printer of the second set that keeps its memory in parts.
    if (header[107] != '2' && !(header[107] == '8' && codes.generation == 3))
        return fail("the image's stream header is not that of a detail-tape image");
    ImageIdentity identity;
    identity.generation = codes.generation;
    identity.serial = Field(header, 19, 20);
    identity.deviceSerial = Field(header, 39, 19);
    identity.firmwareVersion = Field(header, 58, 8);
    identity.build = Field(header, 66, 3);
    identity.firstNumber = Field(header, 69, 7);
    identity.lastNumber = Field(header, 76, 7);
    identity.firstReduction = Field(header, 83, 4);
    identity.lastReduction = Field(header, 87, 4);
    identity.firstDate = Field(header, 91, 8);
    identity.lastDate = Field(header, 99, 8);
    sink.OnImage(identity);

    TextReferenceTable references(file, place, codes);
    DocumentWalker walker(in, codes, keyByCoo, sink, &references);
    const int result = walker.Run(why);
    if (result != 0 && !references.Failure().empty()) why += " (" + references.Failure() + ")";
    if (result == 0 && in.ReadFailed()) why = "the detail-tape image could not be read to its end";
    if (result != 0 || in.ReadFailed()) return fail(why);
    sink.OnImageEnd();
    return 0;
}

}  // namespace detailtape
