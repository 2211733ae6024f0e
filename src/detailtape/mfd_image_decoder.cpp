/*
 * Decodes a generation-1/2 detail-tape image. Decode opens the file, checks the 108-byte header
 * for the "MFD00" mark, builds the image identity from fixed columns and the range key, and then
 * hands the rest of the stream to Walker. Walker reads one document after another: a type, a
 * compact number, a day and seconds, and then records until the end record that fits the type,
 * calling the sink for each piece it recognises. The reduction counter crz_ is shared across
 * documents and advances after each Z reduction, so the CRZ a document gets depends on its place
 * in the stream. Any failure stops the walk, keeps why, and tells the sink once through OnFailure.
 */
#include "detailtape/mfd_image_decoder.h"

#include <cstring>

#include "detailtape/decode_diagnostic.h"
#include "detailtape/mfd_serial_scan.h"
#include "detailtape/stream_bytes.h"
#include "platform/file.h"

namespace detailtape {

namespace {

// The fixed stream header read before any document; the identity fields are taken from columns
// within it.
constexpr size_t kHeaderSize = 108;
// Printed lines reach the sink cut to this many characters, though up to kMaxComposedLine are
// read.
constexpr size_t kMaxLine = 56;
// A composed line: fields at columns up to 255, each at most 61 characters wide.
constexpr size_t kMaxComposedLine = 1024;
// Any code in 0x491..0x49D closes a document, and it must also be the one EndCodeOf gives for the
// document's type.
constexpr uint16_t kEndRecordFirst = 0x491;
constexpr uint16_t kEndRecordLast = 0x49D;

// Record codes the walker decodes. Any other code that is not a line record is read by its length
// byte and dropped.
enum RecordCode : uint16_t {
    kNames = 0x6BA,
    kItem = 0x742,
    kItemCancelled = 0x743,
    kItemAdjusted = 0x744,
    kCounter = 0x745,
    kSubtotalAdjusted = 0x749,
    kCancelled = 0x74A,
    kPaymentMoved = 0x74B,
    kTotal = 0x76E,
};

// Little-endian over n bytes (n at most 4): the loop starts at the last byte, so that byte ends up
// most significant. Example: bytes 34 12 give 0x1234.
uint32_t Le(const unsigned char* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = n; i-- > 0;) v = (v << 8) | p[i];
    return v;
}

// The same for 8 bytes, reinterpreted as two's complement so that amounts may be negative.
int64_t LeI64(const unsigned char* p) {
    uint64_t v = 0;
    for (size_t i = 8; i-- > 0;) v = (v << 8) | p[i];
    return static_cast<int64_t>(v);
}

// The end record of a document type (variants 0x15..0x1E as their type - 0x14); 0 when the
// type is not one a journal holds.
uint16_t EndCodeOf(uint16_t type) {
    // Examples: type 0x16 becomes base 2 and end 0x492; type 12 gives 0x49D; type 14 or 0x1F gives
    // 0.
    const uint16_t base = type >= 0x15 && type <= 0x1E ? static_cast<uint16_t>(type - 0x14) : type;
    if (base >= 1 && base <= 11) return static_cast<uint16_t>(0x490 + base);
    if (base == 12 || base == 13) return kEndRecordLast;
    return 0;
}

// The printed-line records: one field 0x7C8..0x7D0; two fields, four codes from each of eight
// bases; three fields, twelve codes from each of four bases and eight from each of four more.
bool IsLineRecord(uint16_t code) {
    // Example: 0x7D3 is 0x7D1 + 2, so it is a line, while 0x7D9 lies past 0x7D5 + 3 and before
    // 0x7E1, so it is not.
    if (code >= 0x7C8 && code <= 0x7D0) return true;
    for (uint16_t base : {0x7D1, 0x7D5, 0x7E1, 0x7E5, 0x7F1, 0x7F5, 0x801, 0x805})
        if (code >= base && code < base + 4) return true;
    for (uint16_t base : {0x811, 0x81D, 0x829, 0x835})
        if (code >= base && code < base + 12) return true;
    for (uint16_t base : {0x841, 0x849, 0x851, 0x859})
        if (code >= base && code < base + 8) return true;
    return false;
}

// One pass over the stream, which is already positioned past the header; sink calls follow stream
// order.
class Walker {
public:
    Walker(StreamBytes& in, int keyByCoo, DocumentSink& sink, uint16_t firstCrz,
           const TaxRateTable* rates)
        : in_(in), keyByCoo_(keyByCoo), sink_(sink), crz_(firstCrz), rates_(rates) {}

    // Returns 0 at the stream's end, on a zero type, or on FF FF followed by the end, a zero, or
    // FF FF; returns 1 with why set.
    int Run(std::string& why) {
        while (!in_.AtEnd()) {
            unsigned char type[2];
            if (!in_.Read(type, 2)) {
                why = "the image ends inside a document's type";
                return 1;
            }
            uint16_t t = static_cast<uint16_t>(Le(type, 2));
            // A page's continuation mark left in the stream.
            if (t == 0xFFFF) {
                // FF FF as the last two bytes of the image is a clean end.
                if (in_.AtEnd()) return 0;
                if (!in_.Read(type, 2)) {
                    why = "the image ends inside a document's type";
                    return 1;
                }
                t = static_cast<uint16_t>(Le(type, 2));
                // FF FF 00 00 opens a reading's end mark.
                if (t == 0 || t == 0xFFFF) return 0;
            }
            // Any bytes after this zero type are never examined.
            if (t == 0) return 0;  // the zero bytes that close a reading
            if (!Document(t, why)) return 1;
        }
        return 0;
    }

private:
    // The start of what is said of a broken document.
    static std::string Who(const DocumentHead& d) { return "document " + std::to_string(d.coo); }

    // The first byte picks the width: 0x40..0x7F is one byte minus 0x40; 0x80..0xBF is two bytes
    // minus 0x8000; 0xC0..0xEF is three bytes minus 0xC00000; 0xF0 is followed by three raw bytes.
    // Example: 81 05 gives 0x8105 - 0x8000 = 261. First bytes below 0x40 or above 0xF0 are
    // refused.
    bool Compact(uint32_t& number) {
        unsigned char first;
        if (!in_.Read(&first, 1)) return false;
        unsigned char more[3] = {};
        if (first >= 0x40 && first < 0x80) {
            number = first - 0x40u;
        } else if (first >= 0x80 && first < 0xC0) {
            if (!in_.Read(more, 1)) return false;
            number = ((first << 8) | more[0]) - 0x8000u;
        } else if (first >= 0xC0 && first < 0xF0) {
            if (!in_.Read(more, 2)) return false;
            number = ((first << 16) | (more[0] << 8) | more[1]) - 0xC00000u;
        } else if (first == 0xF0) {
            if (!in_.Read(more, 3)) return false;
            number = (more[0] << 16) | (more[1] << 8) | more[2];
        } else {
            return false;
        }
        return true;
    }

    bool Document(uint16_t type, std::string& why) {
        // The type is checked before the number is read, so an unknown type fails with nothing
        // consumed past it.
        const uint16_t endCode = EndCodeOf(type);
        if (endCode == 0) {
            why = "document type " + std::to_string(type) + " is not known";
            return false;
        }
        DocumentHead d;
        // Only types up to 0x1E reach this point, so 0x15..0x1E fold onto 1..10, as in EndCodeOf.
        d.type = type >= 0x15 ? static_cast<uint16_t>(type - 0x14) : type;
        unsigned char when[6];
        if (!Compact(d.coo)) {
            why = "a document's number is broken or cut";
            return false;
        }
        if (!in_.Read(when, sizeof when)) {
            why = Who(d) + ": the image ends inside the document's head";
            return false;
        }
        // After the number comes a 2-byte day and then 4-byte seconds, both little-endian.
        d.day = static_cast<uint16_t>(Le(when, 2));
        d.seconds = Le(when + 2, 4);
        d.crz = crz_;
        d.key = keyByCoo_ != 0 ? d.coo : d.crz;
        // A document that fails after this point gets no OnDocumentEnd; the sink hears OnFailure
        // instead.
        sink_.OnDocumentStart(d);
        // The sum of this document's item totals, handed to OnTotal beside the printed total.
        int64_t gross = 0;
        for (size_t records = 0;; ++records) {
            // The cap ends the loop when a stream has no end record.
            if (records >= MfdImageDecoder::kMaxRecords) {
                why = Who(d) + ": no end record";
                return false;
            }
            unsigned char code[2];
            if (!in_.Read(code, 2)) {
                why = Who(d) + ": the image ends before the document's end";
                return false;
            }
            const uint16_t c = static_cast<uint16_t>(Le(code, 2));
            if (c >= kEndRecordFirst && c <= kEndRecordLast) {
                if (c != endCode) {
                    why = Who(d) + ": its end record does not fit its type";
                    return false;
                }
                unsigned char end[6];
                if (!in_.Read(end, sizeof end)) {
                    why = Who(d) + ": the image ends inside the document's end record";
                    return false;
                }
                // The end record's body has the head's layout: a 2-byte day, then 4-byte seconds.
                sink_.OnDocumentEnd(d, {static_cast<uint16_t>(Le(end, 2)), Le(end + 2, 4)});
                // crz_ advances only after a complete Z reduction, so every later document carries
                // the next number.
                if (d.type == kReductionZ) ++crz_;
                return true;
            }
            if (!Record(d, c, gross, why)) return false;
        }
    }

    bool Record(const DocumentHead& d, uint16_t code, int64_t& gross, std::string& why) {
        // A line record is a breaks byte, which is read but not used, followed by text up to a
        // NUL.
        if (IsLineRecord(code)) {
            unsigned char breaks;
            std::string line;
            if (!in_.Read(&breaks, 1)) {
                why = Who(d) + ": the image ends inside a printed line";
                return false;
            }
            while (true) {
                char ch;
                if (!in_.Read(&ch, 1)) {
                    why = Who(d) + ": the image ends inside a printed line";
                    return false;
                }
                if (ch == '\0') break;
                // The check comes before the push, so 1024 characters and then a NUL pass, while a
                // 1025th character fails.
                if (line.size() >= kMaxComposedLine) {
                    why = Who(d) + ": a printed line has no end";
                    return false;
                }
                line.push_back(ch);
            }
            sink_.OnPrintedLine(d, std::string_view(line).substr(0, kMaxLine));
            return true;
        }
        if (code == kCounter) {
            unsigned char body[10];
            if (!in_.Read(body, sizeof body)) {
                why = Who(d) + ": the image ends inside a counter record";
                return false;
            }
            // Only a day-start document reports the counter: the 8 bytes at offset 2 go out as its
            // third figure. Other types skip the body.
            if (d.type == kDayStart) sink_.OnReductionFigures(d, {d.crz, 0, LeI64(body + 2)});
            return true;
        }
        if (code == kNames) {
            // Count byte, twenty flags, twenty names each up to its NUL.
            if (!in_.Skip(21)) {
                why = Who(d) + ": the image ends inside a name list";
                return false;
            }
            for (int n = 0; n < 20; ++n) {
                for (size_t length = 0;; ++length) {
                    char ch;
                    // Each name may hold at most 256 characters before its NUL; the read at length
                    // 256 fails even when it is a NUL.
                    if (!in_.Read(&ch, 1) || length > 255) {
                        why = Who(d) + ": a name list is broken or cut";
                        return false;
                    }
                    if (ch == '\0') break;
                }
            }
            return true;
        }
        // A generic record is one length byte (0..255) and then that many bytes, so body always
        // fits. A known code with too short a length is read and dropped without error.
        unsigned char length;
        unsigned char body[256];
        if (!in_.Read(&length, 1) || !in_.Read(body, length)) {
            why = Who(d) + ": the image ends inside a record";
            return false;
        }
        // Item layout: number 2 bytes, quantity, unit price and total 8 bytes each, tax code 3
        // bytes at 26, description 31 bytes at 29, which is 60 bytes at least.
        if (code == kItem && length >= 2 + 8 * 3 + 3 + 31) {
            SoldItem item;
            item.number = static_cast<uint16_t>(Le(body, 2));
            item.quantity = LeI64(body + 2);
            item.unitPrice = LeI64(body + 10);
            item.total = LeI64(body + 18);
            // The tax code is up to 3 bytes, shorter when a NUL comes first.
            const std::string_view code(reinterpret_cast<char*>(body + 26),
                                        strnlen(reinterpret_cast<char*>(body + 26), 3));
            // The rate named once here, so that every output sees the same code.
            if (rates_ != nullptr) {
                item.taxCode = rates_->TotaliserCodeOf(code);
            } else {
                item.taxCode = TrimmedTaxCode(code);
            }
            item.description.assign(reinterpret_cast<char*>(body + 29),
                                    strnlen(reinterpret_cast<char*>(body + 29), 31));
            // Amounts come from the file: a sum past 64 bits is a broken image, not a total.
            if (__builtin_add_overflow(gross, item.total, &gross)) {
                why = Who(d) + ": the items' amounts overflow their sum";
                return false;
            }
            sink_.OnItem(d, item);
        } else if (code == kItemCancelled && length >= 2 + 8) {
            sink_.OnItemCancellation(d, {static_cast<uint16_t>(Le(body, 2)), LeI64(body + 2)});
        } else if (code == kItemAdjusted && length >= 2 + 1 + 8) {
            ItemAdjustment a;
            a.number = static_cast<uint16_t>(Le(body, 2));
            // Any kind byte other than 'A' or 'C' is reported as 'D'.
            a.kind = body[2] == 'A' || body[2] == 'C' ? static_cast<char>(body[2]) : 'D';
            a.amount = LeI64(body + 3);
            sink_.OnItemAdjustment(d, a);
        } else if (code == kSubtotalAdjusted && length >= 1 + 8) {
            const char kind = body[0] == 'A' || body[0] == 'C' ? static_cast<char>(body[0]) : 'D';
            // Older journals end the record at the amount.
            sink_.OnSubtotalAdjustment(
                d, {kind, LeI64(body + 1), length >= 1 + 8 + 4 ? Le(body + 9, 4) : 0});
        } else if (code == kCancelled && length >= 4 + 8) {
            // A 4-byte value and then an 8-byte amount, 12 bytes at least.
            sink_.OnCancellation(d, {Le(body, 4), LeI64(body + 4)});
        } else if (code == kPaymentMoved && length >= 4 + 15 + 15 + 8) {
            // Two 15-byte texts at 4 and 19, each cut at a NUL, and the amount at 34, 42 bytes at
            // least.
            auto text = [&](size_t at) {
                const char* c = reinterpret_cast<const char*>(body + at);
                return std::string(c, strnlen(c, 15));
            };
            sink_.OnPaymentMove(d, {Le(body, 4), text(4), text(19), LeI64(body + 34)});
        } else if (code == kTotal && length >= 9) {
            // For a Z reduction the amount goes out as that reduction's figures for its CRZ; any
            // other document gets it as a total beside the items' gross.
            const int64_t amount = LeI64(body);
            if (d.type == kReductionZ) {
                sink_.OnReductionFigures(d, {d.crz, amount, 0});
            } else {
                sink_.OnTotal(d, {amount, gross});
            }
        }
        return true;
    }

    StreamBytes& in_;
    int keyByCoo_;
    DocumentSink& sink_;
    uint16_t crz_;
    const TaxRateTable* rates_;
};

}  // namespace

int MfdImageDecoder::ScanSerialNumber(const std::string& imagePath, std::string& serial) {
    return ScanMfdSerialNumber(imagePath, serial);
}

int MfdImageDecoder::Decode(const std::string& imagePath, int keyByCoo) {
    // Every failing path returns through here: why is kept for Failure(), written as a diagnostic,
    // and told to the sink once.
    auto fail = [&](const std::string& why) {
        failure_ = why;
        WriteDecodeDiagnostic(imagePath, why);
        sink_.OnFailure(why);
        return 1;
    };
    platform::File file = platform::File::Open(imagePath, platform::File::Mode::Read);
    if (!file) return fail("the detail-tape image cannot be read: " + imagePath);
    const int64_t size = file.Size();
    if (size < 0) return fail("the detail-tape image cannot be read: " + imagePath);
    StreamBytes in(file, 0, static_cast<uint64_t>(size), 0);
    char header[kHeaderSize];
    if (!in.Read(header, sizeof header)) return fail("the image is shorter than its stream header");
    if (std::memcmp(header, "MFD00", 5) != 0)
        return fail("the image is not a generation-1/2 detail-tape image");
    ImageIdentity identity;
    // '1' at column 62 means generation 1; any other byte means generation 2.
    identity.generation = header[62] == '1' ? 1 : 2;
    // Serial columns 32..51 and firmware columns 52..59 are copied raw, padding included.
    identity.serial = std::string(header + 32, 20);
    identity.firmwareVersion = std::string(header + 52, 8);
    // A reduction range names its first reduction: the documents before the first reduction met
    // belong to the day it closes.
    uint16_t firstCrz = 1;
    // The range key starts at column 6: "RZ" reductions, "COO" document numbers or "DATA" dates;
    // any other key leaves the range fields empty.
    if (std::memcmp(header + 6, "RZ", 2) == 0) {
        identity.firstReduction = std::string(header + 8, 4);
        identity.lastReduction = std::string(header + 12, 4);
        int crz = 0;
        // Non-digits are skipped rather than ending the parse: "0 12" gives 12. With no digits, or
        // only zeros, firstCrz stays 1.
        for (char c : identity.firstReduction)
            crz = c >= '0' && c <= '9' ? crz * 10 + (c - '0') : crz;
        if (crz > 0) firstCrz = static_cast<uint16_t>(crz);
    } else if (std::memcmp(header + 6, "COO", 3) == 0) {
        identity.firstNumber = std::string(header + 9, 6);
        identity.lastNumber = std::string(header + 15, 6);
    } else if (std::memcmp(header + 6, "DATA", 4) == 0) {
        identity.firstDate = std::string(header + 10, 8);
        identity.lastDate = std::string(header + 18, 8);
    }
    sink_.OnImage(identity);
    std::string why;
    Walker walker(in, keyByCoo, sink_, firstCrz, rates_);
    if (walker.Run(why) != 0) return fail(why);
    // A walk that ended cleanly still fails when the stream reports a failed read.
    if (in.ReadFailed()) return fail("the detail-tape image could not be read to its end");
    // OnImageEnd comes only after the whole walk succeeded.
    sink_.OnImageEnd();
    return 0;
}

}  // namespace detailtape
