/*
 * Writes generation-1/2 journal dumps as 528-byte units: one header unit, record units and
 * stored-text units. JournalWriter packs length-prefixed records into 512-byte data areas. Each
 * full area is written with a 16-byte spare area that names the unit's first document key and its
 * document offsets and holds a CRC. WriteJournalDump validates options and generates synthetic
 * business days of day starts, coupons and reductions. LiveJournal re-encodes a detail-tape
 * document stream through the same writer. Both must call Begin, then the documents, then Finish
 * exactly once, because Finish seeks back to overwrite the placeholder header.
 */
#include "journal_dump_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "detail_tape_memory.h"

namespace emulator {
namespace {

// Each unit is 528 bytes on disk: 512 data bytes followed by a 16-byte spare area that Spare
// fills.
constexpr size_t kUnit = 528;
constexpr size_t kData = 512;

// The printer's unit check: CRC-16 with the polynomial 0x1021, seeded 0xFFFF.
uint16_t UnitCheck(const uint8_t* p, size_t n) {
    uint16_t c = 0xFFFF;
    while (n--) {
        // Each byte enters the top of the register and is shifted out most significant bit first.
        // Callers store the result low byte first.
        c = static_cast<uint16_t>(c ^ (*p++ << 8));
        for (int i = 0; i < 8; ++i)
            c = (c & 0x8000) ? static_cast<uint16_t>((c << 1) ^ 0x1021)
                             : static_cast<uint16_t>(c << 1);
    }
    return c;
}

bool LeapYear(int y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int DaysOf(int month, int year) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // kDays is indexed from month 1, so month must be 1..12. DaysOf(2, 2024) is 29 and DaysOf(2,
    // 2100) is 28.
    return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 01/01/2000, counted by walking the calendar (independent of any formula).
int DayIndex(int day, int month, int year) {
    // DayIndex(5, 1, 2026): the 26 years 2000..2025 hold seven leap years, giving 9497 days. There
    // are no full months, and the day adds 4, for 9501.
    int n = 0;
    for (int y = 2000; y < year; ++y) n += LeapYear(y) ? 366 : 365;
    for (int m = 1; m < month; ++m) n += DaysOf(m, year);
    return n + day - 1;
}

std::string JournalDate(int index) {
    // The inverse of DayIndex peels off whole years, then whole months, leaving the 0-based day of
    // the month. 9501 gives 05012026, laid out as DDMMYYYY.
    int y = 2000;
    while (index >= (LeapYear(y) ? 366 : 365)) index -= LeapYear(y++) ? 366 : 365;
    int m = 1;
    while (index >= DaysOf(m, y)) index -= DaysOf(m++, y);
    char b[40];
    std::snprintf(b, sizeof b, "%02d%02d%04d", index + 1, m, y);
    return b;
}

// Numbers as the journal prints them: complemented packed decimal, 31 bytes.
void PutPacked(std::vector<uint8_t>& out, unsigned long long value, size_t width) {
    // Each digit d is stored as 15 - d. An odd digit count starts with 0x1C and a byte 0xF0
    // holding the first digit, so 123 gives 1C FE DC, then a 00 terminator, then zeros up to
    // width.
    const std::string digits = std::to_string(value);
    std::vector<uint8_t> field;
    size_t i = 0;
    if (digits.size() % 2 == 1) {
        field.push_back(0x1C);
        field.push_back(static_cast<uint8_t>(0xF0 | (15 - (digits[0] - '0'))));
        i = 1;
    }
    for (; i + 1 < digits.size(); i += 2)
        field.push_back(
            static_cast<uint8_t>((15 - (digits[i] - '0')) << 4 | (15 - (digits[i + 1] - '0'))));
    field.push_back(0x00);
    field.resize(width, 0x00);
    out.insert(out.end(), field.begin(), field.end());
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
    // Appends exactly width bytes: the text cut to width - 1 bytes, then zero padding, so at least
    // one zero always follows the text.
    const size_t start = out.size();
    out.resize(start + width, 0);
    std::memcpy(out.data() + start, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

void Le(std::vector<uint8_t>& out, unsigned long long v, int bytes) {
    // Lowest byte first: Le(out, 0x1234, 2) appends 34 12.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Buffers records in unit_ and writes each unit once its 512 data bytes are full. ok_ latches the
// first failed write, so later writes are skipped and Finish reports the failure.
class JournalWriter {
public:
    JournalWriter(std::FILE* file, int journal) : file_(file), journal_(journal) {}

    // The header unit is written last, when the unit counts are known.
    void Begin() {
        std::vector<uint8_t> placeholder(kUnit, 0xFF);
        // The 0xFF placeholder holds the first unit's place. Finish seeks back to offset 0 to
        // replace it.
        ok_ = std::fwrite(placeholder.data(), 1, kUnit, file_) == kUnit;
    }

    void Document(int type, uint32_t number, int day, uint32_t seconds, uint32_t link, int crz) {
        // docStart_ makes the next Record, the document's own type record, note where this
        // document starts in the current unit.
        docStart_ = true;
        // Bit 23 is set whenever journal_ is 1 or more. Only the low 24 bits of the key are ever
        // written.
        startKey_ = (journal_ >= 1 ? 0x800000u : 0u) | number;
        Record(static_cast<uint16_t>(type), {});
        std::vector<uint8_t> head{static_cast<uint8_t>(startKey_ >> 16),
                                  static_cast<uint8_t>(startKey_ >> 8),
                                  static_cast<uint8_t>(startKey_)};
        // The head body is 13 bytes: the key as 3 bytes big-endian, day and seconds little-endian,
        // the link as 3 bytes big-endian, crz little-endian, and a zero byte.
        Le(head, static_cast<unsigned>(day), 2);
        Le(head, seconds, 4);
        head.push_back(static_cast<uint8_t>(link >> 16));
        head.push_back(static_cast<uint8_t>(link >> 8));
        head.push_back(static_cast<uint8_t>(link));
        Le(head, static_cast<unsigned>(crz), 2);
        head.push_back(0);
        // An identification document (type 12) gets record 0x754, with a body that Identification
        // rebuilds from the head. Every other type gets 0x740 with the head unchanged.
        Record(type == 12 ? 0x754 : 0x740, type == 12 ? Identification(head) : head);
        ++documents_;
    }

    void Close(int day, uint32_t seconds) {
        std::vector<uint8_t> b;
        Le(b, static_cast<unsigned>(day), 2);
        Le(b, seconds, 4);
        // Ends a document with its closing day and time in a 6-byte body.
        Record(0x484, b);
    }

    void TextLine(const std::string& text) {
        std::vector<uint8_t> b;
        // The 61-byte body holds up to 60 characters and at least one zero.
        PutText(b, text, 61);
        Record(0x7CA, b);
    }

    void Record(uint16_t code, const std::vector<uint8_t>& body) {
        // Only the first document that starts in a unit sets unitFirstOffset_ and unitFirstKey_.
        // Every later one moves unitLastOffset_, so the spare area holds the first key and the
        // first and last document offsets within the unit.
        if (docStart_) {
            docStart_ = false;
            if (unitFirstOffset_ < 0) {
                unitFirstOffset_ = static_cast<int>(fill_);
                unitFirstKey_ = startKey_;
            }
            unitLastOffset_ = static_cast<int>(fill_);
        }
        // The code goes low byte first, then a one-byte length, so bodies are limited to 255
        // bytes. A record may straddle two units, because Bytes flushes at every 512th byte.
        Bytes({static_cast<uint8_t>(code & 0xFF), static_cast<uint8_t>(code >> 8),
               static_cast<uint8_t>(body.size())});
        Bytes(body);
    }

    // Ends the record area and writes the stored texts and the header. False on a write failure.
    bool Finish(const std::vector<std::string>& texts, const JournalDumpOptions& o,
                uint64_t& bytes) {
        // A partly filled unit is flushed, padded with 0xFF, so the record units end before the
        // text units. recordUnits excludes the text units added next.
        if (fill_ > 0) FlushUnit();
        const uint32_t recordUnits = unitsWritten_;
        // Up to eight texts go in each unit, one per 64-byte slot: a length byte, at most 61
        // characters, zeros through byte 61, and 0xFF in the slot's last two bytes. Three texts
        // fill one unit partly.
        for (size_t t = 0; t < texts.size(); t += 8) {
            uint8_t unit[kUnit];
            std::memset(unit, 0xFF, sizeof unit);
            for (size_t k = t; k < texts.size() && k < t + 8; ++k) {
                uint8_t* slot = unit + (k - t) * 64;
                std::memset(slot, 0, 62);
                const size_t n = texts[k].size() > 61 ? 61 : texts[k].size();
                slot[0] = static_cast<uint8_t>(n);
                std::memcpy(slot + 1, texts[k].data(), n);
            }
            const uint32_t index = 1 + unitsWritten_++;
            // Text units carry marker 0x54, a full used count and no key or offsets. Their indexes
            // continue after the record units.
            Spare(unit, 0x54, index, kData, 0xFFFFFF, -1, -1);
            ok_ = ok_ && std::fwrite(unit, 1, kUnit, file_) == kUnit;
        }
        uint8_t header[kUnit];
        std::memset(header, 0xFF, sizeof header);
        // The header holds an 8-byte tag chosen by generation, then fixed bytes, the generation,
        // the record-unit and text counts little-endian, and the serial zero-padded to 20 bytes.
        std::memcpy(header, o.generation == 1 ? "C_1.00TV" : "2.13TAVR", 8);
        header[8] = 1;
        header[9] = 0xEC;
        header[10] = 0xF1;
        header[11] = static_cast<uint8_t>(o.generation);
        for (int i = 0; i < 4; ++i) header[12 + i] = static_cast<uint8_t>(recordUnits >> (8 * i));
        for (int i = 0; i < 4; ++i) header[16 + i] = static_cast<uint8_t>(texts.size() >> (8 * i));
        std::memset(header + 20, 0, 20);
        std::memcpy(header + 20, o.serial.data(), o.serial.size() > 20 ? 20 : o.serial.size());
        // Only the check is set in the header's spare area; every other spare byte stays 0xFF,
        // unlike the units that Spare fills.
        const uint16_t check = UnitCheck(header, kData);
        header[kData + 13] = static_cast<uint8_t>(check);
        header[kData + 14] = static_cast<uint8_t>(check >> 8);
        ok_ = ok_ && std::fseek(file_, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, kUnit, file_) == kUnit;
        // Total file size: the header unit plus every record and text unit, each 528 bytes.
        bytes = static_cast<uint64_t>(1 + unitsWritten_) * kUnit;
        return ok_;
    }

    // Counts data bytes of the record stream so far, without the header or spare areas.
    // WriteJournalDump compares this with targetBytes.
    uint64_t StreamBytes() const { return static_cast<uint64_t>(unitsWritten_) * kData + fill_; }
    uint32_t Documents() const { return documents_; }
    bool Ok() const { return ok_; }

private:
    std::vector<uint8_t> Identification(std::vector<uint8_t> head) {
        // Keeps the key, day and seconds (9 bytes), then appends 8 firmware characters, a zero and
        // the journal number, for a 19-byte body.
        head.resize(9);
        const char firmware[8] = {'0', '2', '.', '1', '3', '.', '0', '0'};
        head.insert(head.end(), firmware, firmware + 8);
        head.push_back(0);
        head.push_back(static_cast<uint8_t>(journal_));
        return head;
    }

    void Bytes(const std::vector<uint8_t>& bytes) {
        // Flushing as soon as fill_ reaches 512 keeps fill_ below 512 between calls, so unit_
        // cannot overflow.
        for (uint8_t b : bytes) {
            unit_[fill_++] = b;
            if (fill_ == kData) FlushUnit();
        }
    }

    static void Spare(uint8_t* unit, uint8_t marker, uint32_t index, size_t used, uint32_t key,
                      int first, int last) {
        // The spare area holds the marker, then the unit index as 3 bytes big-endian and the used
        // count little-endian. When first is not negative, it next holds the key big-endian and
        // the first and last offsets little-endian. The check over the 512 data bytes goes in
        // bytes 13 and 14, and byte 15 stays 0xFF.
        uint8_t* s = unit + kData;
        std::memset(s, 0xFF, 16);
        s[0] = marker;
        s[1] = static_cast<uint8_t>(index >> 16);
        s[2] = static_cast<uint8_t>(index >> 8);
        s[3] = static_cast<uint8_t>(index);
        s[4] = static_cast<uint8_t>(used);
        s[5] = static_cast<uint8_t>(used >> 8);
        if (first >= 0) {
            s[6] = static_cast<uint8_t>(key >> 16);
            s[7] = static_cast<uint8_t>(key >> 8);
            s[8] = static_cast<uint8_t>(key);
            s[9] = static_cast<uint8_t>(first);
            s[10] = static_cast<uint8_t>(first >> 8);
            s[11] = static_cast<uint8_t>(last);
            s[12] = static_cast<uint8_t>(last >> 8);
        }
        const uint16_t check = UnitCheck(unit, kData);
        s[13] = static_cast<uint8_t>(check);
        s[14] = static_cast<uint8_t>(check >> 8);
    }

    void FlushUnit() {
        // Unused data bytes become 0xFF, while used still records fill_, so a reader knows where
        // the records end. Record units are numbered from 1.
        std::memset(unit_ + fill_, 0xFF, kData - fill_);
        const uint32_t index = 1 + unitsWritten_++;
        Spare(unit_, 0x5A, index, fill_, unitFirstKey_, unitFirstOffset_, unitLastOffset_);
        ok_ = ok_ && std::fwrite(unit_, 1, kUnit, file_) == kUnit;
        fill_ = 0;
        // Resets for the next unit, which starts with no document in it.
        unitFirstOffset_ = unitLastOffset_ = -1;
        unitFirstKey_ = 0xFFFFFF;
    }

    std::FILE* file_;
    int journal_;
    uint8_t unit_[kUnit] = {};
    size_t fill_ = 0;
    uint32_t unitsWritten_ = 0;
    int unitFirstOffset_ = -1;
    int unitLastOffset_ = -1;
    uint32_t unitFirstKey_ = 0xFFFFFF;
    bool docStart_ = false;
    uint32_t startKey_ = 0;
    uint32_t documents_ = 0;
    bool ok_ = true;
};

// Item names are picked by (i + c + d) % 8, so this table must keep eight entries.
const char* const kProducts[] = {"ARROZ TIPO 1 5KG", "FEIJAO CARIOCA 1KG", "OLEO DE SOJA 900ML",
                                 "ACUCAR REFINADO",  "CAFE TORRADO 500G",  "LEITE INTEGRAL 1L",
                                 "PAO DE FORMA",     "SABAO EM PO 1KG"};

}  // namespace

// Validates the options, then writes the opening identification and journal-start documents. For
// each business day it writes a day start, the coupons and a reduction Z, then finishes with the
// text and header units. On success it fills summary; any failure returns false with error set.
bool WriteJournalDump(const JournalDumpOptions& o, JournalDumpSummary& summary,
                      std::string& error) {
    // Each check sets error and returns false through the comma operator.
    if (o.out.empty()) return error = "--out FILE is required", false;
    if (o.generation != 1 && o.generation != 2) return error = "--generation must be 1 or 2", false;
    if (o.journal < 1 || o.journal > 15) return error = "--journal must be 1..15", false;
    // The header keeps 20 characters of it, and a record body holds at most 255 bytes.
    if (o.serial.size() > 20) return error = "--serial must be at most 20 characters", false;
    if (o.year < 2000 || o.year > 2099 || o.month < 1 || o.month > 12 || o.day < 1 ||
        o.day > DaysOf(o.month, o.year))
        return error = "--date must be a date DDMMYYYY of 2000..2099", false;
    // At least one day is required. Coupon and item counts may be zero, giving days without
    // coupons or coupons without items.
    if (o.days < 1 || o.couponsPerDay < 0 || o.itemsPerCoupon < 0 || o.longCouponItems < 0 ||
        o.itemsPerCoupon > 1000 || o.longCouponItems > 5000)
        return error = "bad day, coupon or item count", false;
    std::FILE* file = std::fopen(o.out.c_str(), "wb");
    if (file == nullptr) return error = "cannot create " + o.out, false;
    JournalWriter w(file, o.journal);
    w.Begin();
    // first is the opening day's index, e.g. 9501 for 05/01/2026.
    const int first = DayIndex(o.day, o.month, o.year);
    const std::vector<std::string> texts = {"OBRIGADO, VOLTE SEMPRE!",
                                            "TAVRO COMERCIO DE ALIMENTOS LTDA",
                                            "RUA DAS FLORES, 100 - CENTRO"};
    // The journal's opening: identification and journal start, both numbered 0.
    w.Document(12, 0, first, 7 * 3600, 0, 0);
    // The serial is stored with a zero after it; 20 characters plus the zero fit the one-byte
    // length.
    std::vector<uint8_t> serial(o.serial.begin(), o.serial.end());
    serial.push_back(0);
    w.Record(0x75B, serial);
    w.Record(0x7CE, {1, 0});
    w.Record(0x7CE, {2, 0});
    w.Record(0x766, {1});
    w.Close(first, 7 * 3600);
    // The journal start is dated 07:00:01, one second after the identification.
    w.Document(13, 0, first, 7 * 3600 + 1, 0, 0);
    w.TextLine("INICIO DA FITA DETALHE");
    w.Record(0x757, {1, 0});
    w.Close(first, 7 * 3600 + 1);

    // Numbers run on from 1 across days. previousReduction is the last reduction's number, 0
    // before the first, and becomes each day start's link.
    uint32_t number = 1;
    uint32_t previousReduction = 0;
    unsigned long long grandTotal = 0;
    int day = first;
    for (int d = 0;; ++d, ++day) {
        // Without a target size the loop runs o.days times. With one, it adds whole days until the
        // record stream reaches the target, so the last day can overshoot it.
        if (o.targetBytes == 0 ? d >= o.days : w.StreamBytes() >= o.targetBytes) break;
        // The day index may not pass 31/12/2099, the end of the range accepted for the first date.
        if (day > DayIndex(31, 12, 2099)) return std::fclose(file), error = "too many days", false;
        uint32_t t = 8 * 3600;
        const uint32_t dayStart = number;
        w.Document(8, number++, day, t, previousReduction, 0);
        std::vector<uint8_t> gt;
        // The day-start figures are the day count from 1 and the grand total of all earlier days.
        Le(gt, static_cast<unsigned>(d + 1), 2);
        Le(gt, grandTotal, 8);
        w.Record(0x745, gt);
        w.TextLine("ABERTURA DO DIA " + JournalDate(day));
        w.Close(day, t);
        unsigned long long dayTotal = 0;
        for (int c = 0; c < o.couponsPerDay; ++c) {
            // Coupons are 97 seconds apart, the first at 08:01:37, and each closes 30 seconds
            // after it opens.
            t += 97;
            w.Document(2, number++, day, t, 0, 0);
            w.TextLine("CUPOM FISCAL");
            // The first coupon of each day takes longCouponItems items; the rest take
            // itemsPerCoupon.
            const int items = c == 0 ? o.longCouponItems : o.itemsPerCoupon;
            unsigned long long total = 0;
            for (int i = 0; i < items; ++i) {
                // For i = 0, c = 0: qty 1000 (1.000), price 199 (1.99), amount 1000 * 199 / 1000 =
                // 199. For i = 1: qty 2000, price 199 + 37 * 7 = 458, amount 916.
                const unsigned long long qty = 1000ull * (1 + (i + c) % 3);            // 3 decimals
                const unsigned long long price = 199ull + 37ull * ((i * 7 + c) % 50);  // 2 decimals
                const unsigned long long amount = qty * price / 1000;
                total += amount;
                const std::string name = kProducts[(i + c + d) % 8];
                std::vector<uint8_t> item;
                // The item body holds the number, quantity, price and amount little-endian, the
                // tax code T01 and the name in 31 bytes: 60 bytes in all.
                Le(item, static_cast<unsigned>(i + 1), 2);
                Le(item, qty, 8);
                Le(item, price, 8);
                Le(item, amount, 8);
                item.push_back('T');
                item.push_back('0');
                item.push_back('1');
                PutText(item, name, 31);
                w.Record(0x742, item);
                // The printed line: the description at column 0 and the amount at column 40.
                std::vector<uint8_t> line;
                line.push_back(0);
                PutText(line, name, 61);
                line.push_back(40);
                PutPacked(line, amount, 31);
                w.Record(0x7F1, line);
            }
            std::vector<uint8_t> sum;
            Le(sum, total, 8);
            sum.push_back(1);
            // A coupon total is the 8-byte total and a trailing 1; the reduction's total below
            // ends in 0 instead.
            w.Record(0x76E, sum);
            w.Record(0x7CE, {0, 0});
            w.Close(day, t + 30);
            dayTotal += total;
        }
        grandTotal += dayTotal;
        t += 600;
        // The reduction takes the next number, links to the day's start, and carries the day count
        // d + 1 as its crz.
        w.Document(3, number, day, t, dayStart, d + 1);
        w.Record(0x76C, {1});
        std::vector<uint8_t> z{'R', 'E', 'D', 'U', 'C', 'A', 'O', ' ', 'Z', 0};
        w.Record(0x76A, z);
        w.TextLine("REDUCAO Z");
        std::vector<uint8_t> sum;
        Le(sum, dayTotal, 8);
        sum.push_back(0);
        w.Record(0x76E, sum);
        w.Close(day, t);
        // The reduction's number becomes the next day start's link, and number moves past it.
        previousReduction = number++;
    }
    uint64_t bytes = 0;
    const bool written = w.Finish(texts, o, bytes);
    const bool closed = std::fclose(file) == 0;
    // A failed write or close gets a reason that starts with cannot, which RunJournalDumpCommand
    // maps to exit code 1.
    if (!written || !closed) return error = "cannot write " + o.out, false;
    summary.firstNumber = 1;
    // lastNumber is the last reduction's number. lastDay is day - 1 because the loop advanced day
    // once more before breaking.
    summary.lastNumber = number - 1;
    summary.firstDay = first;
    summary.lastDay = day - 1;
    summary.documents = w.Documents();
    summary.bytes = bytes;
    return true;
}

// Re-encodes the stream as a generation-1/2 dump in a temporary file and returns its bytes. It
// returns an empty string when the temporary file cannot be made, written or read back.
std::string LiveJournal(int generation, const std::string& serial, std::string_view stream) {
    // Read here with bounds of its own, so that this file stays self-contained.
    struct Reader {
        // Reads little-endian values from bytes. Any read past the end sets bad, and every later
        // read then returns 0 or an empty view, so callers check bad once after a group of reads.
        std::string_view bytes;
        size_t at = 0;
        bool bad = false;
        unsigned long long Le(size_t width) {
            if (bad || at + width > bytes.size()) {
                bad = true;
                return 0;
            }
            unsigned long long v = 0;
            // Bytes are taken from the highest down, so 34 12 reads as 0x1234.
            for (size_t i = width; i-- > 0;) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
            at += width;
            return v;
        }
        std::string_view Raw(size_t width) {
            if (bad || at + width > bytes.size()) {
                bad = true;
                return {};
            }
            std::string_view v = bytes.substr(at, width);
            at += width;
            return v;
        }
        std::string Text(size_t width) {
            std::string_view v = Raw(width);
            // Stops at the first zero, or keeps all width bytes when there is none.
            return std::string(v.substr(0, v.find('\0')));
        }
    };
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return std::string();
    JournalDumpOptions o;
    // Generation 0 or 1 maps to 1 and anything higher maps to 2. The serial is cut to the 20
    // characters the header keeps.
    o.generation = generation <= 1 ? 1 : 2;
    o.serial = serial.substr(0, 20);
    JournalWriter w(file, o.journal);
    w.Begin();
    // The opening documents take the day of the stream's first document, read from bytes 6 and 7
    // of its head, after the 2-byte type and 4-byte number. A stream shorter than 8 bytes gives
    // day 0.
    const int first = stream.size() >= 8 ? static_cast<int>(Reader{stream, 6}.Le(2)) : 0;
    w.Document(12, 0, first, 0, 0, 0);
    std::vector<uint8_t> serialBody(o.serial.begin(), o.serial.end());
    serialBody.push_back(0);
    w.Record(0x75B, serialBody);
    w.Record(0x766, {1});
    w.Close(first, 0);
    w.Document(13, 0, first, 1, 0, 0);
    w.TextLine("INICIO DA FITA DETALHE");
    w.Record(0x757, {1, 0});
    w.Close(first, 1);

    uint32_t previousReduction = 0, dayStart = 0;
    Reader in{stream};
    // Each document is an 18-byte head, then records of a 2-byte code, a 1-byte length and the
    // body, up to an end code followed by the end day and seconds.
    while (in.at < stream.size()) {
        // The document's head: type, COO, day, seconds, CRZ, counter.
        const int type = static_cast<int>(in.Le(2));
        const uint32_t coo = static_cast<uint32_t>(in.Le(4));
        const int day = static_cast<int>(in.Le(2));
        const uint32_t seconds = static_cast<uint32_t>(in.Le(4));
        const int crz = static_cast<int>(in.Le(2));
        // The 4-byte counter is read and dropped.
        in.Le(4);
        // A truncated head, a zero type or a type wider than one byte ends the conversion;
        // documents already written are kept.
        if (in.bad || type == 0 || type > 0xFF) break;
        uint32_t link = 0;
        if (type == kTapeDayStart) {
            link = previousReduction;
            dayStart = coo;
        } else if (type == kTapeReductionZ) {
            link = dayStart;
            previousReduction = coo;
        }
        // The number is cut to 23 bits because Document sets bit 23 of the key for the journal.
        w.Document(type, coo & 0x7FFFFF, day, seconds, link, type == kTapeReductionZ ? crz : 0);
        // Codes not handled below are read past and left out of the journal.
        while (!in.bad) {
            const unsigned code = static_cast<unsigned>(in.Le(2));
            if (code == kTapeEndGen3 || code == kTapeEndGen4) {
                const int endDay = static_cast<int>(in.Le(2));
                w.Close(endDay, static_cast<uint32_t>(in.Le(4)));
                break;
            }
            // The length byte is read first, then Raw takes that many bytes. If they run past the
            // stream the reader goes bad, which ends both loops.
            const std::string_view body = in.Raw(in.Le(1));
            Reader b{body};
            if (code == kTapeLine && !body.empty()) {
                // The body's first byte is dropped before the text is kept.
                w.TextLine(std::string(body.substr(1)));
            } else if (code == kTapeItem) {
                std::vector<uint8_t> item;
                Le(item, b.Le(2), 2);
                // Fields follow the tape's item layout: the number, 14 skipped bytes, a 29-byte
                // description, the quantity, 2 skipped bytes, the price, a 7-byte tax code and the
                // amount.
                b.Raw(14);
                const std::string description = b.Text(29);
                const unsigned long long quantity = b.Le(8);
                b.Raw(2);
                const unsigned long long price = b.Le(8);
                const std::string tax = b.Text(7);
                Le(item, quantity, 8);
                Le(item, price, 8);
                Le(item, b.Le(8), 8);
                // "01T1800" is rate 01 of type T: "T01"; the others keep their letter.
                const std::string code3 = tax.size() >= 3 && tax[2] >= 'A'
                                              ? tax.substr(2, 1) + tax.substr(0, 2)
                                              : (tax + "  ").substr(0, 3);
                // Tax codes without a letter at index 2 are cut or space-padded to three
                // characters, e.g. F1 becomes F1 and a space.
                item.insert(item.end(), code3.begin(), code3.end());
                PutText(item, description, 31);
                w.Record(0x742, item);
            } else if (const uint16_t adjustment =
                           JournalCodeOfAdjustment(static_cast<uint16_t>(code))) {
                // What the printed document says was cancelled or adjusted.
                w.Record(adjustment, std::vector<uint8_t>(body.begin(), body.end()));
            } else if (code == kTapeTotal) {
                // Only the first 8 bytes of the total body are kept, followed by the trailing 1
                // that coupon totals carry.
                std::vector<uint8_t> sum;
                Le(sum, b.Le(8), 8);
                sum.push_back(1);
                w.Record(0x76E, sum);
            } else if (code == kTapeFigures && type == kTapeReductionZ) {
                // The crz is skipped, then the gross total is kept. It is written as the same
                // three records WriteJournalDump gives a reduction.
                b.Le(2);
                const unsigned long long gross = b.Le(8);
                w.Record(0x76C, {1});
                w.Record(0x76A, {'R', 'E', 'D', 'U', 'C', 'A', 'O', ' ', 'Z', 0});
                std::vector<uint8_t> sum;
                Le(sum, gross, 8);
                sum.push_back(0);
                w.Record(0x76E, sum);
            } else if (code == kTapeFigures && type == kTapeDayStart) {
                // Keeps the counter, skips an 8-byte field, and keeps the grand total for a 0x745
                // record.
                const unsigned long long counter = b.Le(2);
                b.Le(8);
                std::vector<uint8_t> gt;
                Le(gt, counter, 2);
                Le(gt, b.Le(8), 8);
                w.Record(0x745, gt);
            }
        }
    }
    uint64_t bytes = 0;
    std::string out;
    // The dump is flushed and read back from its start. A short read clears out, so the result is
    // all or nothing.
    if (w.Finish({"OBRIGADO, VOLTE SEMPRE!"}, o, bytes) && std::fflush(file) == 0 &&
        std::fseek(file, 0, SEEK_SET) == 0) {
        out.resize(static_cast<size_t>(bytes));
        if (std::fread(out.data(), 1, out.size(), file) != out.size()) out.clear();
    }
    std::fclose(file);
    return out;
}

}  // namespace emulator

// Parses option and value pairs into JournalDumpOptions, runs WriteJournalDump, and prints a
// summary line on success.
int RunJournalDumpCommand(int argc, char** argv) {
    emulator::JournalDumpOptions o;
    // Accepts only a whole decimal string within lo..hi. Trailing characters or an empty string
    // fail.
    auto number = [](const char* text, long lo, long hi, long& out) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || v < lo || v > hi) return false;
        out = v;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Every option takes a value, so an option left last is an error.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "journal-dump: %s needs a value\n", a.c_str());
            return 2;
        }
        const char* v = argv[++i];
        long n = 0;
        bool ok = true;
        if (a == "--out")
            o.out = v;
        else if (a == "--serial")
            o.serial = v;
        else if (a == "--generation")
            ok = number(v, 1, 2, n) && (o.generation = static_cast<int>(n), true);
        else if (a == "--journal")
            ok = number(v, 1, 15, n) && (o.journal = static_cast<int>(n), true);
        else if (a == "--days")
            ok = number(v, 1, 36525, n) && (o.days = static_cast<int>(n), true);
        else if (a == "--coupons")
            ok = number(v, 0, 10000, n) && (o.couponsPerDay = static_cast<int>(n), true);
        else if (a == "--items")
            ok = number(v, 0, 1000, n) && (o.itemsPerCoupon = static_cast<int>(n), true);
        else if (a == "--long-items")
            ok = number(v, 0, 5000, n) && (o.longCouponItems = static_cast<int>(n), true);
        else if (a == "--size-mib")
            ok = number(v, 1, 4096, n) && (o.targetBytes = static_cast<uint64_t>(n) << 20, true);
        else if (a == "--date") {
            long d = 0;
            // The eight digits split as DDMMYYYY: 05012026 parses to 5012026, giving day 5, month
            // 1 and year 2026. WriteJournalDump then checks that the date exists.
            ok = std::strlen(v) == 8 && number(v, 0, 99999999, d);
            o.day = static_cast<int>(d / 1000000);
            o.month = static_cast<int>(d / 10000 % 100);
            o.year = static_cast<int>(d % 10000);
        } else {
            std::fprintf(stderr, "journal-dump: unknown option %s\n", a.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "journal-dump: bad value for %s: %s\n", a.c_str(), v);
            return 2;
        }
    }
    emulator::JournalDumpSummary s;
    std::string error;
    if (!emulator::WriteJournalDump(o, s, error)) {
        std::fprintf(stderr, "journal-dump: %s\n", error.c_str());
        // Write failures, whose reasons start with cannot, exit with 1. Option errors, including a
        // missing --out, exit with 2.
        return o.out.empty() || error.rfind("cannot", 0) != 0 ? 2 : 1;
    }
    std::printf(
        "journal-dump: %s generation %d journal %d documents %u numbers %u..%u days %s..%s bytes "
        "%llu\n",
        o.out.c_str(), o.generation, o.journal, s.documents, s.firstNumber, s.lastNumber,
        emulator::JournalDate(s.firstDay).c_str(), emulator::JournalDate(s.lastDay).c_str(),
        static_cast<unsigned long long>(s.bytes));
    return 0;
}
