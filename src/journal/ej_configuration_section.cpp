/*
 * Turns an EJConfigurationState into the ordered fields of the configuration section: the start
 * code, then a code and its body for each record, then the end code. Small helpers build the
 * bodies: Code gives a code's two bytes low byte first, PutNumber a capped little-endian number,
 * PutText a cut NUL-terminated text, and NameList1/NameList2 a name list behind its bit-packed
 * head. Generation 4 selects 30-entry lists 2 and 3, a 60-entry tax table, other counter and total
 * tables, and the extra records 0x7AE, 0x79F, 0x7AC and, when present, 0x7AF. The strict code/body
 * alternation matters because EJEmitConfigurationFields treats every even index after the first as
 * a body.
 */
#include "journal/ej_configuration_section.h"

#include <algorithm>
#include <cctype>

#include "journal/ej_records.h"

namespace journal {
namespace {

constexpr uint16_t kSectionStart = 0x783;
constexpr uint16_t kSectionEnd = 0x784;

// Low byte first: 0x783 becomes the bytes 0x83, 0x07.
std::string Code(uint16_t code) {
    return std::string{static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

// A number as a little-endian field of `width` bytes; 0 when it is negative or has more than
// `digits` digits.
void PutNumber(std::string& out, const core::BigInteger& value, size_t width, int digits) {
    // limit is 10^digits. With digits 11, any value of 100,000,000,000 or more is written as 0,
    // though six bytes could hold it.
    core::BigInteger limit(1);
    for (int i = 0; i < digits; ++i) limit *= core::BigInteger(10);
    core::BigInteger rest = value.Sign() < 0 || value >= limit ? core::BigInteger() : value;
    const core::BigInteger byte(256);
    // Peels off base-256 digits, least significant first. For 300 at width 2 this writes 0x2C,
    // then 0x01.
    for (size_t i = 0; i < width; ++i) {
        // rest % 256 always lies in 0..255, so ToInt64 succeeds and value_or(0) is not reached.
        const std::optional<int64_t> low = (rest % byte).ToInt64();
        out.push_back(static_cast<char>(low.value_or(0)));
        rest /= byte;
    }
}

void PutNumber(std::string& out, uint64_t value, size_t width, int digits) {
    core::BigInteger big;
    // A value above INT64_MAX turns negative in the cast, so the capped writer writes it as 0.
    core::Int64ToBigInteger(big, static_cast<int64_t>(value));
    PutNumber(out, big, width, digits);
}

// Writes at most `most` characters, stops early at an embedded NUL, then adds one terminator. The
// field is therefore variable: the text's length plus one, at most most+1 bytes. An empty text
// gives a single zero byte.
void PutText(std::string& out, const std::string& text, size_t most) {
    const std::string_view cut = std::string_view(text).substr(0, std::min(most, text.size()));
    out.append(cut.substr(0, cut.find('\0')));
    out.push_back('\0');
}

void PutTotal(std::string& out, const EJTotals& totals, int id, int digits) {
    EJDecimal total;
    // A total that GetTotal does not report is written as six zero bytes.
    PutNumber(out, totals.GetTotal(id, total) ? total.Value() : core::BigInteger(), 6, digits);
}

const EJNameListEntry* EntryOf(const std::vector<EJNameListEntry>& list, size_t n) {
    // n is 1-based. An entry past the end of the vector, or one not marked used, gives nullptr,
    // and every caller writes blanks for it.
    return n >= 1 && n <= list.size() && list[n - 1].used ? &list[n - 1] : nullptr;
}

constexpr size_t kNameLength = 16;
constexpr size_t kIdentificationTextMost = 20;
constexpr size_t kConfigurationTextsMost = 256;

struct Layout {
    size_t list23;  // entries of name lists 2 and 3
    size_t taxEntries;
};

// The three-byte head holds one bit per entry 2..20 whose kind is 1, most significant bit first:
// entry 2 is 0x80 of byte 0 and entry 20 is 0x20 of byte 2. Entry 1 is counted as used but never
// flagged.
std::string NameList1(const EJConfigurationState& s) {
    std::string head(3, '\0');
    int used = 0;
    std::string names;
    for (size_t n = 1; n <= 20; ++n) {
        const EJNameListEntry* e = EntryOf(s.list1, n);
        if (e != nullptr) {
            ++used;
            if (n >= 2 && e->kind == 1)
                head[(n - 2) / 8] = static_cast<char>(head[(n - 2) / 8] | (0x80 >> ((n - 2) % 8)));
        }
        PutText(names, e != nullptr ? e->name : std::string(), kNameLength);
    }
    // The count of used entries shares byte 2 with the flags of entries 18..20. Because it is at
    // most 20, it stays in the low five bits and the addition cannot carry into those flags.
    head[2] = static_cast<char>(head[2] + used);
    return head + names;
}

std::string NameList2(const EJConfigurationState& s, size_t entries) {
    // Two bits per entry, four entries a byte, with entry 1 in the top two bits. 20 entries need 5
    // bytes and 30 need 8. Entry 5 goes into bits 7..6 of byte 1.
    std::string head((entries + 3) / 4, '\0');
    std::string names;
    for (size_t n = 1; n <= entries; ++n) {
        const EJNameListEntry* e = EntryOf(s.list2, n);
        if (e != nullptr) {
            const int shift = 6 - 2 * static_cast<int>((n - 1) % 4);
            head[(n - 1) / 4] = static_cast<char>(head[(n - 1) / 4] | ((e->kind & 3) << shift));
        }
        PutText(names, e != nullptr ? e->name : std::string(), kNameLength);
    }
    return head + names;
}

}  // namespace

std::string EJSectionLengthField(size_t bodySize) {
    constexpr size_t kLongForm = 0xFF;
    // 254 is one byte 0xFE. 255 and longer take the long form: 1,024 becomes 0xFF, 0x00, 0x04.
    if (bodySize < kLongForm) return std::string(1, static_cast<char>(bodySize));
    return std::string{static_cast<char>(kLongForm), static_cast<char>(bodySize & 0xFF),
                       static_cast<char>((bodySize >> 8) & 0xFF)};
}

uint8_t EJTaxCodeByte(int generation, const std::string& kindText) {
    if (kindText.size() < 2) return 0;
    if (kindText[0] == 'T') {
        const char letter =
            static_cast<char>(std::tolower(static_cast<unsigned char>(kindText[1])));
        // "Tc" gives 0x20 | 2 = 0x22. A second character that is not a letter gives 0.
        return letter >= 'a' && letter <= 'z' ? static_cast<uint8_t>(0x20 | (letter - 'a')) : 0;
    }
    const char c = kindText[1];
    // Only generation 4 upper-cases, and only for a text EJTotaliserKind rates as 2. Otherwise the
    // byte is the character as written.
    if (generation == 4 && EJTotaliserKind(kindText) == 2)
        return static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(c)));
    return static_cast<uint8_t>(c);
}

std::vector<std::string> EJConfigurationFields(int generation, const EJConfigurationState& s,
                                               bool writeNothing) {
    const bool iv = generation == 4;
    // Generation 4 widens lists 2 and 3 from 20 to 30 entries and the tax table from 20 to 60
    // entries.
    const Layout layout{iv ? 30u : 20u, iv ? 60u : 20u};
    std::vector<std::string> fields;
    // Each record is exactly two fields, code then body. Pushing any lone field between the marks
    // would shift the parity the emitter uses to find bodies.
    auto record = [&](uint16_t code, std::string body) {
        fields.push_back(Code(code));
        fields.push_back(std::move(body));
    };
    fields.push_back(Code(kSectionStart));
    if (writeNothing) {
        fields.push_back(Code(kSectionEnd));
        return fields;
    }

    record(0x6BA, NameList1(s));
    std::string amounts;
    // List 1's amounts: always 20 six-byte fields, 120 bytes, with zeros for unused entries.
    for (size_t n = 1; n <= 20; ++n) {
        const EJNameListEntry* e = EntryOf(s.list1, n);
        PutNumber(amounts, e != nullptr ? e->amount : core::BigInteger(), 6, 11);
    }
    record(0x780, amounts);

    record(0x6BE, NameList2(s, layout.list23));
    std::string countsAndAmounts;
    // All counts come first, then all amounts. Twenty entries give 40 + 120 = 160 bytes, and
    // thirty entries give 60 + 180 = 240 bytes.
    for (size_t n = 1; n <= layout.list23; ++n) {
        const EJNameListEntry* e = EntryOf(s.list2, n);
        PutNumber(countsAndAmounts, e != nullptr ? e->count : 0, 2, 4);
    }
    for (size_t n = 1; n <= layout.list23; ++n) {
        const EJNameListEntry* e = EntryOf(s.list2, n);
        PutNumber(countsAndAmounts, e != nullptr ? e->amount : core::BigInteger(), 6, 11);
    }
    record(0x781, countsAndAmounts);

    std::string names3, counts3;
    for (size_t n = 1; n <= layout.list23; ++n) {
        const EJNameListEntry* e = EntryOf(s.list3, n);
        PutText(names3, e != nullptr ? e->name : std::string(), kNameLength);
        PutNumber(counts3, e != nullptr ? e->count : 0, 2, 4);
    }
    record(0x6C0, names3);
    record(0x782, counts3);

    std::string total55;
    // Ten bytes: a two-byte value, then total 55 in eight bytes capped at 17 digits.
    PutNumber(total55, s.besideTotal55, 2, 5);
    EJDecimal t55;
    PutNumber(total55, s.totals.GetTotal(55, t55) ? t55.Value() : core::BigInteger(), 8, 17);
    record(0x745, total55);

    struct Counter {
        int id;
        size_t width;
        int digits;
    };
    // Each row is a counter id, its byte width and its digit cap. Generation III writes 26 bytes,
    // and generation IV writes 30 bytes in a different order.
    static constexpr Counter kCountersIII[] = {{25, 3, 7}, {18, 3, 6}, {33, 2, 3}, {23, 3, 6},
                                               {21, 3, 6}, {34, 3, 6}, {35, 3, 6}, {8, 2, 4},
                                               {9, 2, 4},  {10, 2, 4}};
    static constexpr Counter kCountersIV[] = {{25, 3, 7}, {18, 3, 6}, {33, 2, 3}, {23, 3, 7},
                                              {21, 3, 7}, {34, 3, 7}, {35, 2, 4}, {37, 3, 6},
                                              {9, 2, 4},  {36, 2, 4}, {10, 2, 4}, {38, 2, 4}};
    std::string counters;
    auto putCounters = [&](const auto& table) {
        for (const Counter& c : table) PutNumber(counters, s.counters[c.id], c.width, c.digits);
    };
    if (iv)
        putCounters(kCountersIV);
    else
        putCounters(kCountersIII);
    record(0x746, counters);

    std::string totals;
    if (iv) {
        static constexpr int kIds[] = {40, 46, 44, 45, 48, 51, 49, 50, 73, 71, 72};
        // Generation IV writes 11 + 18 + 1 = 30 totals, 180 bytes. Only ids 40 and 48 allow 12
        // digits.
        for (int id : kIds) PutTotal(totals, s.totals, id, id == 40 || id == 48 ? 12 : 11);
        for (int id = 52; id <= 69; ++id) PutTotal(totals, s.totals, id, 11);
        PutTotal(totals, s.totals, 41, 11);
    } else {
        static constexpr int kIds[] = {28, 34, 32, 33, 36, 39, 37, 38, 49,
                                       47, 48, 41, 40, 42, 44, 43, 45, 29};
        // Generation III writes 18 totals, 108 bytes, with 12 digits allowed only for ids 28 and
        // 36.
        for (int id : kIds) PutTotal(totals, s.totals, id, id == 28 || id == 36 ? 12 : 11);
    }
    record(0x77F, totals);

    // Tax table: codes, then rates, then (III) the amounts in the same record or (IV) in 0x7AE.
    const size_t k =
        std::min(TaxTableRecordEntries(s.taxFirstCount, s.taxSecondCount, iv), s.taxes.size());
    // codes is pre-sized, so slots past k stay zero. Its length is always the table size whatever
    // k is.
    std::string codes(layout.taxEntries, '\0'), rates, taxAmounts;
    for (size_t n = 0; n < layout.taxEntries; ++n) {
        // k never exceeds taxes.size(), so s.taxes[n] stays in range.
        const EJTaxTableEntry* e = n < k ? &s.taxes[n] : nullptr;
        if (e != nullptr) codes[n] = static_cast<char>(EJTaxCodeByte(generation, e->kindText));
        PutNumber(rates, e != nullptr ? e->rate : 0, 2, 4);
        PutNumber(taxAmounts, e != nullptr ? e->amount : core::BigInteger(), 6, 11);
    }
    if (iv) {
        // Generation IV: 60 codes and 120 rate bytes here, and the 360 amount bytes in 0x7AE.
        // Generation III puts 20 + 40 + 120 = 180 bytes in one record.
        record(0x747, codes + rates);
        record(0x7AE, taxAmounts);
    } else {
        record(0x747, codes + rates + taxAmounts);
    }

    if (s.identityFlag) record(0x79C, IdentityRecordBody(s.identity));
    std::string dayPair;
    // Six bytes: the day in two bytes capped at 5 digits, then the seconds in four bytes capped at
    // 10 digits.
    PutNumber(dayPair, s.day, 2, 5);
    PutNumber(dayPair, s.seconds, 4, 10);
    record(0x79D, dayPair);
    std::string identification;
    PutText(identification, s.identificationText, kIdentificationTextMost);
    record(0x75B, identification);
    if (iv) {
        // Two lines joined, the second placed so that the whole holds at most 84 characters.
        std::string joined = s.identificationLine1.substr(0, 84);
        joined.erase(std::find(joined.begin(), joined.end(), '\0'), joined.end());
        std::string second = s.identificationLine2;
        second.erase(std::find(second.begin(), second.end(), '\0'), second.end());
        joined += second.substr(0, 84 - joined.size());
        joined.push_back('\0');
        record(0x79F, joined);
    }
    record(0x6BD, std::string(1, '\0'));
    // Only the first four of the field's five bytes are written.
    record(0x756, std::string(reinterpret_cast<const char*>(s.configurationField.data()), 4));
    // Nothing fills this storage while the section is written: zeros.
    record(0x755, std::string(9, '\0'));
    // Seven texts and the byte in at most 256 bytes: a text is cut, never its terminator, so
    // that the record keeps its shape.
    std::string lines;
    const std::string* texts[7] = {&s.lines[0], &s.lines[1],   &s.lines[2], &s.lines[3],
                                   &s.lines[4], &s.secondText, &s.thirdText};
    // room - (7 - i) leaves space for this text's terminator and the ones still to come. Each text
    // ends with at least 6 - i bytes left. When all seven texts are empty, the body so far is
    // eight bytes: seven terminators and the byte.
    size_t room = kConfigurationTextsMost - 1;  // the byte
    for (size_t i = 0; i < 7; ++i) {
        // The byte sits between the fifth line and secondText, inside the 255 bytes reserved for
        // texts.
        if (i == 5) lines.push_back(static_cast<char>(s.linesByte));
        const size_t before = lines.size();
        PutText(lines, *texts[i], room - (7 - i));  // keeps a byte for each terminator to come
        room -= lines.size() - before;
    }
    // storedCode follows the budgeted part and adds up to 11 more bytes.
    PutText(lines, s.storedCode, 10);
    record(0x75A, lines);
    record(0x766, std::string(1, static_cast<char>(s.identificationByte)));
    record(0x76D, std::string(1, '\0'));
    record(0x79B, std::string(1, static_cast<char>(EJPackOptionFlags(s.options[0], s.options[1],
                                                                     s.options[2], s.options[3]))));
    if (iv) {
        uint8_t first = 0, second = 0;
        for (size_t n = 0; n < 6; ++n) {
            // Bit n of each byte is flag pair n. Only bits 0..5 are ever set.
            if (s.extraFlags[n][0]) first = static_cast<uint8_t>(first | (1u << n));
            if (s.extraFlags[n][1]) second = static_cast<uint8_t>(second | (1u << n));
        }
        // The flags never reach bit 7, so subtracting 0x80 in eight bits sets it: 0x05 becomes
        // 0x85.
        second = static_cast<uint8_t>(second - 0x80);
        record(0x7AC, std::string{static_cast<char>(first), static_cast<char>(second)});
        if (s.parsed7AF) {
            std::string body;
            for (const std::string& text : s.parsed7AF->texts) {
                // Each text fills a 21-byte slot with at most 20 characters, so a zero always ends
                // it. The whole body is 3 × 21 + 3 + 4 = 70 bytes.
                std::string slot(21, '\0');
                std::copy_n(text.begin(), std::min<size_t>(text.size(), 20), slot.begin());
                body += slot;
            }
            body.append(reinterpret_cast<const char*>(s.parsed7AF->first.data()), 3);
            body.append(reinterpret_cast<const char*>(s.parsed7AF->second.data()), 4);
            record(0x7AF, body);
        }
    }
    record(0x769, std::string(1, static_cast<char>(s.counterByte)));
    fields.push_back(Code(kSectionEnd));
    return fields;
}

}  // namespace journal
