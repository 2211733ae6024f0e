// The configuration section of the generation-III/IV stream: its records' shapes on both
// generations (checked against an independent table of layouts and against the dump-stream
// walker), the name-list heads, the tax table, numbers out of their fields, identity texts and a
// full page.

#include "journal/ej_configuration_section.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/printer_text.h"
#include "core/text_helpers.h"

namespace journal {
namespace {

// Concatenates the fields in order with nothing between them, giving the section's bytes exactly
// as EJConfigurationFields produced them.
std::string Join(const std::vector<std::string>& fields) {
    std::string out;
    for (const auto& f : fields) out += f;
    return out;
}

// The section as the stream holds it: each record's body after its length.
std::string Section(int generation, const EJConfigurationState& s, bool nothing = false) {
    std::string out;
    // The callback returns false for every piece, which lets the emitter go on to the end (a true
    // answer stops it, as the full-page test shows), so the whole section is collected.
    EJEmitConfigurationSection(generation, s, nothing, [&](const uint8_t* p, size_t n) {
        out.append(reinterpret_cast<const char*>(p), n);
        return false;
    });
    return out;
}

// Each record's layout: fixed bytes and texts in turn.
struct Step {
    // A step first passes `bytes` fixed bytes, then `texts` zero-terminated texts, each ended by
    // its own terminator.
    size_t bytes, texts;
};
// An independent table of each record's body layout, used to check the writer's shapes. Generation
// IV enlarges some records; for example 0x6BE is 5 bytes and 20 texts on III but 8 bytes and 30
// texts on IV. An empty result marks a code the table does not know.
std::vector<Step> LayoutOf(int generation, uint16_t code) {
    const bool iv = generation == 4;
    switch (code) {
        case 0x6BA:
            return {{3, 20}};
        case 0x780:
            return {{120, 0}};
        case 0x6BE:
            return {{iv ? 8u : 5u, iv ? 30u : 20u}};
        case 0x781:
            return {{iv ? 240u : 160u, 0}};
        case 0x6C0:
            return {{0, iv ? 30u : 20u}};
        case 0x782:
            return {{iv ? 60u : 40u, 0}};
        case 0x745:
            return {{10, 0}};
        case 0x746:
            return {{iv ? 30u : 26u, 0}};
        case 0x77F:
            return {{iv ? 180u : 108u, 0}};
        case 0x747:
            return {{180, 0}};
        case 0x7AE:
            return {{360, 0}};
        case 0x75B:
        case 0x79F:
            return {{0, 1}};
        case 0x79D:
            return {{6, 0}};
        case 0x6BD:
        case 0x766:
        case 0x76D:
        case 0x79B:
        case 0x769:
            return {{1, 0}};
        case 0x756:
            return {{4, 0}};
        case 0x755:
            return {{9, 0}};
        case 0x75A:
            // Five texts, then one fixed byte, then three more texts.
            return {{0, 5}, {1, 3}};
        case 0x7AC:
            return {{2, 0}};
        case 0x7AF:
            return {{70, 0}};
        default:
            return {};
    }
}

// The records of a section by code (body bytes), in order, each body taken by its length (u8, or
// 0xFF and a u16) and stepped by its layout; fails the test on a bad shape. 0x79C is a text of
// its record's length.
std::vector<std::pair<uint16_t, std::string>> Records(int generation, const std::string& s) {
    std::vector<std::pair<uint16_t, std::string>> out;
    size_t at = 0;
    // Reads a little-endian u16 code at the cursor and advances it by 2, so 83 07 reads as 0x783.
    auto code = [&] {
        const uint16_t c = static_cast<uint16_t>(static_cast<uint8_t>(s[at]) |
                                                 (static_cast<uint8_t>(s[at + 1]) << 8));
        at += 2;
        return c;
    };
    EXPECT_GE(s.size(), 4u);
    // The section must open with 0x783; otherwise the empty result makes the caller's comparison
    // fail.
    if (s.size() < 4 || code() != 0x783) return out;
    while (at + 2 <= s.size()) {
        const uint16_t c = code();
        // 0x784 closes the section, and since the string holds only the section, any byte after it
        // is a failure.
        if (c == 0x784) {
            EXPECT_EQ(at, s.size()) << "bytes after the section's end";
            return out;
        }
        // A length byte of 0xFF switches to a little-endian u16 that follows; for example FF 57 01
        // gives 0x157 = 343.
        size_t length = at < s.size() ? static_cast<uint8_t>(s[at++]) : 0;
        if (length == 0xFF && at + 2 <= s.size()) {
            length = static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8;
            at += 2;
            // The long form is accepted only for bodies of 255 bytes or more, so 255 itself must
            // take the long form.
            EXPECT_GE(length, 0xFFu) << "long form for a short body " << std::hex << c;
        }
        EXPECT_LE(at + length, s.size()) << std::hex << c;
        // A body that runs past the end stops the walk so nothing is read beyond the string.
        if (at + length > s.size()) return out;
        const std::string body = s.substr(at, length);
        at += length;
        const auto layout = LayoutOf(generation, c);
        EXPECT_TRUE(!layout.empty() || c == 0x79C) << std::hex << c;
        if (layout.empty() && c != 0x79C) return out;
        // 0x79C has no layout, and its whole body counts as stepped. For every other record the
        // fixed bytes are added and each text is skipped past its terminator. The `stepped <
        // body.size()` bound stops at a body's end, and a missing terminator makes find give npos,
        // whose + 1 wraps to 0 and fails the check below.
        size_t stepped = c == 0x79C ? body.size() : 0;
        for (const Step& step : layout) {
            stepped += step.bytes;
            for (size_t t = 0; t < step.texts && stepped < body.size(); ++t)
                stepped = body.find('\0', stepped) + 1;
        }
        // Every byte of the body must be covered by the layout; a shorter or longer body means the
        // writer's shape differs from the table.
        EXPECT_EQ(stepped, body.size()) << "layout of " << std::hex << c;
        out.emplace_back(c, body);
    }
    ADD_FAILURE() << "no section end";
    return out;
}

// Returns the first record with the code, or the text "(none)" when there is none, so any
// expectation on that body then fails.
std::string BodyOf(int generation, const std::string& section, uint16_t code) {
    for (const auto& [c, body] : Records(generation, section))
        if (c == code) return body;
    return "(none)";
}

// Little-endian unsigned of `width` bytes from `at`; for example 64 00 gives 100. Callers keep at
// + width within the body.
uint64_t Le(const std::string& body, size_t at, size_t width) {
    uint64_t v = 0;
    for (size_t i = 0; i < width; ++i) v |= uint64_t{static_cast<uint8_t>(body[at + i])} << (8 * i);
    return v;
}

// A state with every record's source filled. List 1 has 20 entries, lists 2 and 3 have 30 on IV
// and 20 on III, and used entries come at strides of 3, 4 and 5. It also holds long texts and
// lines, and three tax entries with counts 2 and 1.
EJConfigurationState Filled(int generation) {
    EJConfigurationState s;
    const size_t n23 = generation == 4 ? 30 : 20;
    s.list1.resize(20);
    s.list2.resize(n23);
    s.list3.resize(n23);
    for (size_t i = 0; i < 20; i += 3)
        s.list1[i] = {true, 1, "DINHEIRO " + std::to_string(i), 1234, 0};
    for (size_t i = 0; i < n23; i += 4) s.list2[i] = {true, 2, "NOME DE UMA LISTA LONGA", 99, 7};
    for (size_t i = 1; i < n23; i += 5) s.list3[i] = {true, 0, "", 0, 9999};
    s.identityFlag = true;
    s.identity = "IDENTIDADE";
    s.day = 100;
    s.identificationText = "MAIS DE VINTE CARACTERES AQUI";
    s.lines = {"linha 1", "", "linha 3", std::string(300, 'L'), "linha 5"};
    s.secondText = std::string(100, 'S');
    s.thirdText = "T";
    s.storedCode = "0123456789EXTRA";
    s.identificationLine1 = "linha de identificacao";
    s.identificationLine2 = std::string(90, 'J');
    s.parsed7AF = EJConfigurationState::Parsed7AF{{"a", "b", "c"}, {1, 2, 3}, {4, 5, 6, 7}};
    s.taxFirstCount = 2;
    s.taxSecondCount = 1;
    s.taxes = {{"Ta", 1800, 500}, {"Sb", 500, 0}, {"F1", 0, 7}};
    return s;
}

TEST(EJConfigurationSection, RecordsKeepTheirLayoutsOnBothGenerations) {
    // The emission order per generation; IV adds 0x7AE, 0x79F, 0x7AC and 0x7AF.
    const std::vector<uint16_t> orderIII = {0x6BA, 0x780, 0x6BE, 0x781, 0x6C0, 0x782, 0x745,
                                            0x746, 0x77F, 0x747, 0x79C, 0x79D, 0x75B, 0x6BD,
                                            0x756, 0x755, 0x75A, 0x766, 0x76D, 0x79B, 0x769};
    const std::vector<uint16_t> orderIV = {
        0x6BA, 0x780, 0x6BE, 0x781, 0x6C0, 0x782, 0x745, 0x746, 0x77F, 0x747, 0x7AE, 0x79C, 0x79D,
        0x75B, 0x79F, 0x6BD, 0x756, 0x755, 0x75A, 0x766, 0x76D, 0x79B, 0x7AC, 0x7AF, 0x769};
    for (int generation : {3, 4}) {
        for (bool identity : {true, false}) {
            EJConfigurationState s = Filled(generation);
            s.identityFlag = identity;
            const std::string section = Section(generation, s);
            std::vector<uint16_t> codes;
            for (const auto& [c, body] : Records(generation, section)) codes.push_back(c);
            std::vector<uint16_t> want = generation == 4 ? orderIV : orderIII;
            // Without the identity flag, 0x79C is left out altogether.
            if (!identity) want.erase(std::find(want.begin(), want.end(), 0x79C));
            EXPECT_EQ(codes, want) << generation << identity;
            // The configuration texts: seven texts and the byte within 256 bytes, then the code.
            const std::string texts = BodyOf(generation, section, 0x75A);
            EXPECT_EQ(texts.size(), 256u + 11u) << generation;
            // The stored code "0123456789EXTRA" reaches the record as its first ten characters and
            // a terminator.
            EXPECT_EQ(texts.substr(256), std::string("0123456789") + '\0');
        }
    }
}

TEST(EJConfigurationSection, GenerationThreeSectionIsWhatTheDumpWalkerSteps) {
    // The walker raises the day of 0x79D only when it stepped every record before it right.
    // Its records are the bodies without their lengths; it reads 0x79C as a terminated text, which
    // a 20-character identity is.
    EJConfigurationState s = Filled(3);
    s.identity = std::string(20, 'I');
    // EJConfigurationFields gives the records without their length fields, the form the walker
    // steps.
    std::string section = Join(EJConfigurationFields(3, s, false));
    std::vector<uint8_t> bytes(section.begin(), section.end());
    core::WalkDumpCommandStream(bytes, "01012026");
    // The day follows the record's code bytes 9D 07, and the walker has rewritten it in place from
    // the date text.
    const size_t day = section.find(std::string("\x9D\x07", 2)) + 2;
    EXPECT_EQ(bytes[day] | bytes[day + 1] << 8, core::DaysSince2000("01012026"));
    // In the emitted section the day stays as the state holds it: 100 is 64 00.
    EXPECT_EQ(BodyOf(3, Section(3, s), 0x79D).substr(0, 2), std::string("\x64\x00", 2));
}

TEST(EJConfigurationSection, WriteNothingGivesTheTwoMarksAlone) {
    for (int generation : {3, 4}) {
        // With `nothing` set, only the opening 0x783 and closing 0x784 marks come out, whatever
        // the state holds.
        EXPECT_EQ(Section(generation, Filled(generation), true), std::string("\x83\x07\x84\x07"));
    }
}

// Checks only the head bytes that open the list records: three for 0x6BA, and for 0x6BE five on
// III and eight on IV. They depend on which entries are used and on their kinds.
TEST(EJConfigurationSection, NameListHeads) {
    struct Entry {
        size_t n;
        uint8_t kind;
    };
    struct Case {
        int generation;
        uint16_t code;  // 0x6BA list 1, 0x6BE list 2
        std::vector<Entry> used;
        std::string head;
    } cases[] = {
        {3, 0x6BA, {{1, 0}, {3, 1}}, std::string("\x40\x00\x02", 3)},
        {4, 0x6BA, {{1, 1}}, std::string("\x00\x00\x01", 3)},
        {3, 0x6BA, {{2, 1}, {10, 1}, {20, 1}}, std::string("\x80\x80\x23", 3)},
        {3, 0x6BA, {}, std::string(3, '\0')},
        {3, 0x6BE, {{1, 2}, {4, 3}, {20, 1}}, std::string("\x83\x00\x00\x00\x01", 5)},
        {4, 0x6BE, {{1, 2}, {30, 1}}, std::string("\x80\x00\x00\x00\x00\x00\x00\x10", 8)},
    };
    for (const auto& c : cases) {
        EJConfigurationState s;
        auto& list = c.code == 0x6BA ? s.list1 : s.list2;
        // List 2 has 30 entries on generation IV and 20 otherwise; list 1 always has 20.
        list.resize(c.generation == 4 && c.code == 0x6BE ? 30 : 20);
        // Entry numbers are 1-based. Every used entry gets the same name and amounts, so only the
        // used places and kinds vary.
        for (const Entry& e : c.used) list[e.n - 1] = {true, e.kind, "N", 0, 0};
        const std::string body = BodyOf(c.generation, Section(c.generation, s), c.code);
        EXPECT_EQ(body.substr(0, c.head.size()), c.head) << c.generation << " " << c.used.size();
    }
}

// An amount that does not fit its field's digits, or is negative, is written as zero rather than
// cut. For example, 99999999999 (11 digits) is kept, while 100000000000 (12 digits) and -1 give 0.
TEST(EJConfigurationSection, NumbersOutsideTheirFieldsAreZero) {
    struct Case {
        int generation;
        int64_t amount;  // of entry 1 of name list 1: 6 bytes, 11 digits
        uint64_t want;
    } cases[] = {
        {3, 99999999999, 99999999999},
        {4, 100000000000, 0},
        {3, -1, 0},
        {4, 0, 0},
    };
    for (const auto& c : cases) {
        EJConfigurationState s;
        s.list1.resize(20);
        s.list1[0] = {true, 0, "A", c.amount, 0};
        const std::string body = BodyOf(c.generation, Section(c.generation, s), 0x780);
        EXPECT_EQ(Le(body, 0, 6), c.want) << c.amount;
    }
    // Counters: 33 holds three digits in two bytes, 25 seven digits in three.
    EJConfigurationState s;
    // Counter 25 holds seven digits in three bytes at offset 0, so 9999999 fits. Counter 33, at
    // bytes 6 and 7, holds three digits, so 1000 gives zero.
    s.counters[25] = 9999999;
    s.counters[33] = 1000;
    const std::string counters = BodyOf(3, Section(3, s), 0x746);
    EXPECT_EQ(Le(counters, 0, 3), 9999999u);
    EXPECT_EQ(Le(counters, 6, 2), 0u);
    // Total 28 has twelve digits, total 34 eleven.
    EJConfigurationState t;
    // AddToTotal answers 0 when it took the amount. The twelve-digit value shows in total 28 at
    // offset 0 but as zero in total 34 at offset 6, which has eleven digits.
    ASSERT_EQ(t.totals.AddToTotal(28, core::BigInteger(999999999999)), 0);
    ASSERT_EQ(t.totals.AddToTotal(34, core::BigInteger(999999999999)), 0);
    const std::string totals = BodyOf(3, Section(3, t), 0x77F);
    EXPECT_EQ(Le(totals, 0, 6), 999999999999u);
    EXPECT_EQ(Le(totals, 6, 6), 0u);
}

TEST(EJConfigurationSection, GenerationFourTotalsComeFromItsWorkingState) {
    // 0x77F of generation IV: totals 40, 46, 44, 45, 48, 51, 49, 50, 73, 71, 72, 52..69, 41.
    EJConfigurationState s;
    s.totals = EJTotals(4);
    const struct {
        int id;
        size_t place;
    } cases[] = {{40, 0}, {51, 5}, {73, 8}, {72, 10}, {52, 11}, {60, 19}, {69, 28}, {41, 29}};
    for (const auto& c : cases) {
        ASSERT_EQ(s.totals.AddToTotal(c.id, core::BigInteger(1000 + c.id)), 0) << c.id;
    }
    const std::string totals = BodyOf(4, Section(4, s), 0x77F);
    // 30 six-byte slots give 180 bytes.
    ASSERT_EQ(totals.size(), 180u);
    for (const auto& c : cases) {
        EXPECT_EQ(Le(totals, 6 * c.place, 6), 1000u + c.id) << c.id;
    }
}

TEST(EJConfigurationSection, TaxTable) {
    // Each table slot is checked: a zero code byte means an empty slot with zero rate and amount.
    // Rates are u16s after the code bytes (from 20 on III, 60 on IV). Amounts are six bytes each,
    // after the table on III (offset 60) and in the separate 0x7AE record on IV.
    struct Case {
        int generation;
        size_t first, second, entries;  // entries given
        size_t written;
    } cases[] = {
        {3, 2, 1, 3, 3},
        {3, 15, 10, 25, 20},
        {4, 40, 30, 70, 60},
        {4, 5, 0, 2, 2},  // counts above the entries given take the entries
    };
    for (const auto& c : cases) {
        EJConfigurationState s;
        s.taxFirstCount = c.first;
        s.taxSecondCount = c.second;
        for (size_t i = 0; i < c.entries; ++i)
            s.taxes.push_back({i % 2 ? "Sb" : "Tc", static_cast<uint32_t>(100 + i),
                               core::BigInteger(static_cast<int64_t>(1000 + i))});
        const std::string section = Section(c.generation, s);
        const std::string table = BodyOf(c.generation, section, 0x747);
        const bool iv = c.generation == 4;
        const std::string amounts = iv ? BodyOf(4, section, 0x7AE) : table.substr(60);
        const size_t rateAt = iv ? 60 : 20;
        size_t written = 0;
        for (size_t n = 0; n < (iv ? 60u : 20u); ++n) {
            const uint64_t rate = Le(table, rateAt + 2 * n, 2);
            const uint64_t amount = Le(amounts, 6 * n, 6);
            if (table[n] == 0) {
                EXPECT_EQ(rate, 0u);
                EXPECT_EQ(amount, 0u);
                continue;
            }
            ++written;
            // Even entries are named "Tc" and odd ones "Sb"; for "Sb" the expected code byte
            // differs between the generations.
            EXPECT_EQ(static_cast<uint8_t>(table[n]), n % 2 ? (iv ? 'B' : 'b') : 0x22) << n;
            EXPECT_EQ(rate, 100 + n);
            EXPECT_EQ(amount, 1000 + n);
        }
        EXPECT_EQ(written, c.written) << c.generation << " " << c.entries;
    }
    EXPECT_EQ(EJTaxCodeByte(3, "F1"), '1');
    EXPECT_EQ(EJTaxCodeByte(4, "FS"), 'S');
    EXPECT_EQ(EJTaxCodeByte(4, "Ta"), 0x20);
    EXPECT_EQ(EJTaxCodeByte(3, "T"), 0);
}

TEST(EJConfigurationSection, IdentityTextCarriesItsTerminatorOnlyWhenItFillsTheField) {
    // 19 characters give 19 bytes, 20 give 21; the record's length bounds the text.
    const struct {
        size_t n;
        std::string body;
    } cases[] = {
        {0, ""},
        {19, std::string(19, 'I')},
        {20, std::string(20, 'I') + '\0'},
        {25, std::string(20, 'I') + '\0'},
    };
    for (int generation : {3, 4}) {
        for (const auto& c : cases) {
            EJConfigurationState s;
            s.identityFlag = true;
            s.identity = std::string(c.n, 'I');
            const std::string section = Section(generation, s);
            EXPECT_EQ(BodyOf(generation, section, 0x79C), c.body) << c.n;
            // The record in the stream: code, length, body.
            const std::string record = std::string("\x9C\x07", 2) +
                                       static_cast<char>(c.body.size()) + c.body +
                                       std::string("\x9D\x07", 2);
            EXPECT_NE(section.find(record), std::string::npos) << generation << " " << c.n;
        }
    }
}

TEST(EJConfigurationSection, BodiesBeyondAByteTakeTheLongForm) {
    // Name list 1 with twenty 16-character names: 3 + 20 x 17 = 343 bytes; IV's 0x7AE 360.
    for (int generation : {3, 4}) {
        EJConfigurationState s = Filled(generation);
        // The 20-character names reach the body as 16 characters and a terminator, 17 bytes each:
        // 3 + 20 x 17 = 343.
        for (auto& e : s.list1) e = {true, 0, std::string(20, 'N'), 0, 0};
        const std::string section = Section(generation, s);
        // After the 2-byte 0x783 mark comes 0x6BA's code, then FF and the u16 57 01 = 343.
        EXPECT_EQ(section.substr(2, 5), std::string("\xBA\x06\xFF\x57\x01", 5));
        EXPECT_EQ(BodyOf(generation, section, 0x6BA).size(), 343u);
        // 0x780's 120 bytes keep the one-byte length.
        EXPECT_EQ(section.substr(2 + 5 + 343, 3), std::string("\x80\x07\x78", 3));
        if (generation == 4) {
            EXPECT_NE(section.find(std::string("\xAE\x07\xFF\x68\x01", 5)), std::string::npos);
        }
    }
    // Up to 254 fits the one-byte form; 255 and above take FF and a u16.
    EXPECT_EQ(EJSectionLengthField(254), std::string("\xFE"));
    EXPECT_EQ(EJSectionLengthField(255), std::string("\xFF\xFF\x00", 3));
    EXPECT_EQ(EJSectionLengthField(1024), std::string("\xFF\x00\x04", 3));
}

TEST(EJConfigurationSection, FullPageStopsAtAFieldAndResumes) {
    const EJConfigurationState s = Filled(4);
    const std::string whole = Section(4, s);
    for (size_t limit : {size_t{3}, size_t{100}, size_t{1000}, whole.size() - 1}) {
        std::string page;
        auto write = [&](const uint8_t* p, size_t n) {
            // The callback refuses any piece that would pass the limit, so a page holds only whole
            // pieces.
            if (page.size() + n > limit) return true;
            page.append(reinterpret_cast<const char*>(p), n);
            return false;
        };
        // A refusal makes the emitter answer 1, and what it wrote is a prefix of the whole
        // section.
        EXPECT_EQ(EJEmitConfigurationSection(4, s, false, write), 1) << limit;
        EXPECT_EQ(whole.compare(0, page.size(), page), 0) << limit;
    }
    std::string page;
    auto all = [&](const uint8_t* p, size_t n) {
        page.append(reinterpret_cast<const char*>(p), n);
        return false;
    };
    // With no refusal the emitter answers 0 and the page equals the section from the collecting
    // helper.
    EXPECT_EQ(EJEmitConfigurationSection(4, s, false, all), 0);
    EXPECT_EQ(page, whole);
}

}  // namespace
}  // namespace journal
