// The working-state pieces of the generation-III and IV rebuild, as tables of cases, each rule
// that differs by generation run on both trait sets.

#include "journal/ej_working_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"

namespace journal {
namespace {

// Each case gives the stored value, the value set and what the wrap keeps; one id can wrap
// differently in each generation, as id 26 does at 3000000 and id 18 at 1000000.
TEST(EJWorkingState, CountersWrapByTheirGenerationsRules) {
    struct Case {
        int generation, id;
        uint32_t old, value, want;
    } cases[] = {
        // Document numbers through the cycles of 1,000,000 (generation III).
        {3, 26, 2999999, 3000000, 3000001},
        {3, 26, 3000005, 3000000, 2999999},
        {3, 26, 12, 8000000, 8000000},
        {3, 26, 7999999, 8000000, 8000000},
        {3, 26, 5, 2999999, 2999999},
        {3, 32, 0, 0, 0},
        {4, 26, 2999999, 3000000, 3000000},
        // Document counters.
        {3, 18, 0, 1000000, 1},
        {3, 18, 0, 999999, 999999},
        {4, 18, 0, 1000000, 1000000},
        {4, 18, 0, 10000000, 1},
        {4, 44, 0, 10000000, 1},
        {4, 37, 0, 1000000, 1},
        {4, 37, 0, 999999, 999999},
        {3, 40, 0, 1000000, 1},
        {3, 43, 0, 1000000, 1000000},
        // Small counters.
        {3, 2, 0, 10000, 0},
        {3, 12, 0, 10000, 0},
        {3, 5, 0, 10000, 10000},
        {4, 5, 0, 10000, 0},
        {4, 50, 0, 10000, 0},
        {4, 9, 0, 9999, 9999},
    };
    // For generation III id 26, a step from 2999999 up to 3000000 becomes 3000001 and a step from
    // 3000005 down becomes 2999999, while 8000000 is kept whether the old value was 12 or 7999999;
    // generation IV keeps 3000000 as given.
    for (const Case& c : cases) {
        SCOPED_TRACE("generation " + std::to_string(c.generation) + " id " + std::to_string(c.id) +
                     " value " + std::to_string(c.value));
        // The wrap is a template on the generation, so the run-time generation number picks one of
        // the two instantiations.
        const uint32_t got = c.generation == 3 ? EJWrapCounter<3>(c.id, c.old, c.value)
                                               : EJWrapCounter<4>(c.id, c.old, c.value);
        EXPECT_EQ(got, c.want);
    }
}

// Four small option values pack into one byte and unpack again; (3, 2, 1, 0) packs to 5 and (3, 3,
// 1, 1) to 15.
TEST(EJWorkingState, OptionFlagsPackAndUnpack) {
    struct Case {
        uint8_t a, b, c, d, packed;
        uint8_t back[4];
    } cases[] = {
        {3, 2, 1, 0, 5, {3, 2, 1, 0}},
        {2, 3, 0, 1, 10, {2, 3, 0, 1}},
        {3, 3, 1, 1, 15, {3, 3, 1, 1}},
        {0xFF, 0xFF, 0, 0, 0, {2, 2, 0, 0}},  // the values a reset leaves
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EJPackOptionFlags(c.a, c.b, c.c, c.d), c.packed);
        uint8_t a, b, cc, d;
        // 0xFF in the first two places packs to 0, and 0 unpacks as 2, 2, 0, 0, so a packed reset
        // state comes back as those values, not 0xFF.
        EJUnpackOptionFlags(c.packed, a, b, cc, d);
        EXPECT_EQ((std::vector<int>{a, b, cc, d}),
                  (std::vector<int>{c.back[0], c.back[1], c.back[2], c.back[3]}));
    }
}

// A code byte names its totaliser text and the text names its kind; 0x00 and 0xE0 have no text,
// and empty text is kind 0. In these cases each text holding an S is kind 2 and the rest kind 1.
TEST(EJWorkingState, TotaliserCodesAndTheirKinds) {
    struct Case {
        uint8_t code;
        const char* text;
        int kind;
    } cases[] = {
        {0x62, "F1", 1},  {0x63, "FS1", 2}, {0x25, "Tf", 1},  {0x20, "Ta", 1},
        {0x41, "Sb", 2},  {0x80, "I1", 1},  {0x81, "IS1", 2}, {0xA0, "N1", 1},
        {0xA1, "NS1", 2}, {0x00, "", 0},    {0xE0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(EJTotaliserCodeText(c.code), c.text);
        EXPECT_EQ(EJTotaliserKind(c.text), c.kind);
    }
}

// Free space is the unused share of capacity in hundredths of a percent, rounded: 2 of 3 free is
// 6666.67, answered 6667.
TEST(EJWorkingState, FreeSpaceInHundredthsOfAPercent) {
    struct Case {
        uint64_t used, capacity;
        uint32_t want;
    } cases[] = {
        {0, 1000, 10000},
        {500, 1000, 5000},
        {1, 3, 6667},
        {1000, 1000, 0},
        {0, 0, 0},                         // no memory: nothing free, no division by zero
        {5, 3, 0},                         // more used than held
        {3000000000u, 4000000000u, 2500},  // products beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.used) + " of " + std::to_string(c.capacity));
        // 1000000000 free times 10000 is 10^13, past 32 bits, and the answer is still the exact
        // 2500; zero capacity and more used than held both answer 0.
        EXPECT_EQ(EJFreeSpaceHundredths(c.used, c.capacity), c.want);
    }
}

TEST(EJWorkingState, TotalsKeepTheirDigitsAndAnswerOverflow) {
    // Every text in these tables is a valid decimal, so the parsed value is dereferenced without a
    // check.
    const auto big = [](const char* text) { return *core::BigInteger::FromDecimal(text); };
    struct Case {
        int id;
        const char* start;  // added first
        const char* add;
        int result;
        const char* value;  // the total after both
    } cases[] = {
        {1, "999999999999998", "1", 0, "999999999999999"},
        {1, "999999999999999", "1", 0x901, "999999999999999"},
        {28, "-999999999999999", "-1", 0x901, "-999999999999999"},
        {50, "5", "-7", 0, "-2"},
        {55, "999999999999999", "1", 0, "1000000000000000"},
        {55, "9999999999999999999", "1", 0x901, "9999999999999999999"},
        {55, "9223372036854775807", "776627963145224192", 0, "9999999999999999999"},  // > int64
        {55, "9223372036854775807", "9223372036854775807", 0x901, "9223372036854775807"},
        {26, "5", "5", 0, nullptr},  // no such total: nothing added, nothing read
        {51, "5", "5", 0, nullptr},
    };
    // Each case starts from fresh totals: the first addition from zero must answer 0 and the
    // second gives the case's answer. Totals 1 and 28 hold 15 digits and total 55 holds 19, so
    // 999999999999999 + 1 is refused on 1 with 0x901 but kept on 55; a refused addition leaves the
    // total as it was.
    for (const Case& c : cases) {
        SCOPED_TRACE("total " + std::to_string(c.id) + ": " + c.start + " + " + c.add);
        EJTotals totals;
        EXPECT_EQ(totals.AddToTotal(c.id, big(c.start)), 0);
        EXPECT_EQ(totals.AddToTotal(c.id, big(c.add)), c.result);
        EJDecimal out;
        // A default-constructed EJTotals holds neither 26 nor 51: the add still answers 0, and
        // GetTotal answers false.
        EXPECT_EQ(totals.GetTotal(c.id, out), c.value != nullptr);
        if (c.value != nullptr) {
            EXPECT_EQ(out.Value().ToDecimal(), c.value);
        }
    }
    // A total set (the day start's grand total) takes the amount whatever it held, plain or not;
    // an amount beyond its digits is refused and the total keeps its value.
    const struct {
        int id;
        const char* start;
        int64_t amount;
        int result;
        const char* value;
    } sets[] = {
        {55, "123", 45, 0, "45"},
        {55, "9999999999999999999", -7, 0, "-7"},  // from beyond the plain form
        {55, "-5", INT64_MAX, 0, "9223372036854775807"},
        {55, "-5", INT64_MIN, 0, "-9223372036854775808"},
        {55, "4611686018427387903", 4611686018427387904, 0, "4611686018427387904"},
        {1, "7", 999999999999999, 0, "999999999999999"},
        {1, "7", 1000000000000000, 0x901, "7"},
        {1, "7", -1000000000000000, 0x901, "7"},
        {1, "7", INT64_MAX, 0x901, "7"},
        {26, "5", 5, 0, nullptr},
    };
    // SetTotal replaces the value even where the start was beyond int64; on total 1, amounts of 16
    // digits or more are refused with 0x901 and 7 stays.
    for (const auto& c : sets) {
        SCOPED_TRACE("total " + std::to_string(c.id) + ": " + c.start + " set to " +
                     std::to_string(c.amount));
        EJTotals totals;
        EXPECT_EQ(totals.AddToTotal(c.id, big(c.start)), 0);
        EXPECT_EQ(totals.SetTotal(c.id, c.amount), c.result);
        EJDecimal out;
        EXPECT_EQ(totals.GetTotal(c.id, out), c.value != nullptr);
        if (c.value != nullptr) {
            EXPECT_EQ(out.Value().ToDecimal(), c.value);
            // Additions go on from the amount set.
            EXPECT_EQ(totals.AddToTotal(c.id, int64_t{-1}), 0);
            ASSERT_TRUE(totals.GetTotal(c.id, out));
            // The expected value is worked out in BigInteger, so after INT64_MIN the step down to
            // -9223372036854775809 is checked on the 19-digit total, below what int64 holds.
            EXPECT_EQ(out.Value().ToDecimal(),
                      (*core::BigInteger::FromDecimal(c.value) - core::BigInteger(1)).ToDecimal());
        }
    }
    // Generation IV also keeps the day totals 51..73 (55 stays the 19-digit total).
    const struct {
        int generation, id;
        bool held;
    } ids[] = {{4, 51, true},  {4, 54, true},  {4, 56, true},  {4, 73, true},
               {4, 74, false}, {4, 26, false}, {3, 51, false}, {3, 73, false}};
    // In generation IV totals 51 to 73 hold 15 digits, so adding 1 to 999999999999999 is refused;
    // ids 74 and 26, and 51 and 73 in generation III, are not held.
    for (const auto& c : ids) {
        EJTotals t(c.generation);
        EXPECT_EQ(t.AddToTotal(c.id, big("999999999999999")), 0);
        EJDecimal out;
        EXPECT_EQ(t.GetTotal(c.id, out), c.held) << c.generation << "/" << c.id;
        if (c.held) {
            EXPECT_EQ(out.Value().ToDecimal(), "999999999999999");
            EXPECT_EQ(t.AddToTotal(c.id, big("1")), 0x901) << c.id;
        }
    }
    // Every id its own total: each holds what was added to it alone.
    EJTotals every(4);
    // Each id gets its own number as its value, so ids sharing storage would read wrong values;
    // held are 1..25 and 28..73, leaving 26, 27 and 74..80 out.
    for (int id = 1; id <= 80; ++id) every.AddToTotal(id, big(std::to_string(id).c_str()));
    for (int id = 1; id <= 80; ++id) {
        EJDecimal out;
        const bool held = (id >= 1 && id <= 25) || (id >= 28 && id <= 73);
        ASSERT_EQ(every.GetTotal(id, out), held) << id;
        if (held) {
            EXPECT_EQ(out.Value().ToDecimal(), std::to_string(id));
        }
    }
    EJTotals iv(4);
    iv.AddToTotal(55, big("9999999999999999"));
    iv.AddToTotal(60, 10);
    iv.AddToTotal(3, 10);
    // Clearing in generation IV zeroes total 60 but keeps total 55 and total 3.
    iv.ClearTotals();
    EJDecimal kept, cleared, first;
    ASSERT_TRUE(iv.GetTotal(55, kept) && iv.GetTotal(60, cleared) && iv.GetTotal(3, first));
    EXPECT_EQ(kept.Value().ToDecimal(), "9999999999999999");
    EXPECT_EQ(cleared.Value().ToDecimal(), "0");
    EXPECT_EQ(first.Value().ToDecimal(), "10");

    EJTotals totals;
    totals.AddToTotal(3, 10);
    totals.AddToTotal(30, 10);
    // With the default totals, clearing keeps total 3 and zeroes total 30, which still has 15
    // digits.
    totals.ClearTotals();
    EJDecimal three, thirty;
    ASSERT_TRUE(totals.GetTotal(3, three));
    ASSERT_TRUE(totals.GetTotal(30, thirty));
    EXPECT_EQ(three.Value().ToDecimal(), "10");
    EXPECT_TRUE(thirty.Value().IsZero());
    EXPECT_EQ(thirty.Digits(), 15);
}

// Runs each typed test once with the generation-III traits and once with the generation-IV traits,
// each giving its own reference capacity.
template <class Traits>
class ReferenceTables : public ::testing::Test {};
using TraitSets = ::testing::Types<EJTraitsIII, EJTraitsIV>;
TYPED_TEST_SUITE(ReferenceTables, TraitSets);

// Codes 0x8001, 0x8003, ...; a repeated text its own code; not wanted or full: the text whole.
TYPED_TEST(ReferenceTables, CodesByEntryUpToTheGenerationsCapacity) {
    constexpr size_t kCapacity = TypeParam::kReferenceCapacity;
    EJTextReferences<kCapacity> refs;
    uint16_t code = 7;
    // LookUp answers 0 when the text is to be written whole and 1 when a code is written; while
    // wanted but not active, the code written is 0.
    EXPECT_EQ(refs.LookUp(10, code), 0);  // not wanted
    refs.SetWanted(true);
    EXPECT_EQ(refs.LookUp(10, code), 1);  // wanted, not active: nothing written
    EXPECT_EQ(code, 0);
    refs.SetActive(true);
    const struct {
        uint16_t number;
        int answer;
        uint16_t code;
    } steps[] = {{10, 1, 0x8001}, {11, 1, 0x8003}, {10, 1, 0x8001}, {12, 1, 0x8005}};
    // New numbers get codes from 0x8001 upward in steps of 2, and number 10 looked up again gets
    // its first code back, not a new one.
    for (const auto& s : steps) {
        EXPECT_EQ(refs.LookUp(s.number, code), s.answer);
        EXPECT_EQ(code, s.code);
    }
    // Numbers from 100 are all new, so each takes an entry until the count reaches the capacity.
    for (uint16_t n = 100; refs.Count() < kCapacity; ++n) ASSERT_EQ(refs.LookUp(n, code), 1);
    EXPECT_EQ(refs.LookUp(60000, code), 0) << "a full table has the text written whole";
    // A number already in the full table still gets its code, 0x8003 for 11.
    EXPECT_EQ(refs.LookUp(11, code), 1);
    EXPECT_EQ(code, 0x8003);
    // Reset empties the table and clears the active flag, but wanted stays set, so the next lookup
    // answers 1 with code 0.
    refs.Reset();
    EXPECT_EQ(refs.Count(), 0u);
    EXPECT_EQ(refs.LookUp(11, code), 1);
    EXPECT_EQ(code, 0) << "a reset leaves references inactive";
    refs.SetActive(true);
    EXPECT_EQ(refs.LookUp(11, code), 1);
    EXPECT_EQ(code, 0x8001) << "a reset table starts again at its first entry";
    EXPECT_EQ(refs.Count(), 1u);
}

// The end table: FF FF, the entries while wanted, the total; a full page stops it at its field.
TYPED_TEST(ReferenceTables, TheEndTableWithAndWithoutReferences) {
    EJTextReferences<TypeParam::kReferenceCapacity> refs;
    std::vector<uint8_t> out;
    std::vector<size_t> fields;
    // The writer appends each field's bytes, records its size and answers false to go on;
    // EmitTable answers true only when a writer answer stopped it.
    const auto write = [&](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        fields.push_back(n);
        return false;
    };
    // Texts come with their terminator: A for number 10, BC for any other.
    const auto text = [](uint16_t number) { return std::string(number == 10 ? "A" : "BC") + '\0'; };
    EXPECT_FALSE(refs.EmitTable(write, text));
    // Without references the table is FF FF as one 2-byte field, then a 4-byte zero total.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(fields, (std::vector<size_t>{2, 4}));

    refs.SetWanted(true);
    refs.SetActive(true);
    uint16_t code = 0;
    refs.LookUp(10, code);
    refs.LookUp(11, code);
    out.clear();
    EXPECT_FALSE(refs.EmitTable(write, text));
    // Each entry is its code low byte first, 01 80 for 0x8001, then its text with terminator; the
    // closing total 9 equals the 4 + 5 bytes of the two entries.
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0x01, 0x80, 'A', 0, 0x03, 0x80, 'B', 'C', 0, 9,
                                         0, 0, 0}));
    int calls = 0;
    // A writer answering true on its third field stops the table there: no fourth call is made.
    EXPECT_TRUE(refs.EmitTable([&](const void*, size_t) { return ++calls == 3; }, text));
    EXPECT_EQ(calls, 3);
}

TEST(EJWorkingState, SlotEntriesStayInTheirTable) {
    EJSlotEntries slots;
    // Entries run 1..20: entry 21 is refused, and a refused add spends no use.
    EXPECT_FALSE(slots.Add(1, 5, 21, "BEYOND", 0)) << "an entry past the table";
    EXPECT_EQ(slots.Uses(), 0);
    // Adds naming entry 0 take entries 1 and 2 in turn; entry 3 stays empty.
    ASSERT_TRUE(slots.Add(2, 7, 0, "FIRST", 3));
    ASSERT_TRUE(slots.Add(2, 8, 0, "SECOND", 3));
    ASSERT_TRUE(slots.Add(4, 9, 20, "LAST", 4));
    ASSERT_NE(slots.Get(1), nullptr);
    EXPECT_STREQ(slots.Get(1)->text, "FIRST");
    EXPECT_EQ(slots.Get(2)->value, 8u);
    EXPECT_EQ(slots.Get(20)->kind, 4);
    EXPECT_EQ(slots.Get(3), nullptr);
    EXPECT_EQ(slots.Get(0), nullptr);
    EXPECT_EQ(slots.Get(21), nullptr);
    while (slots.Uses() < EJSlotEntries::kMostUses) ASSERT_TRUE(slots.Add(1, 1, 5, "X", 0));
    // Every add counts a use, even one rewriting entry 5; once kMostUses are spent, an add to a
    // new entry is refused and leaves it empty.
    EXPECT_FALSE(slots.Add(1, 99, 6, "AFTER", 0)) << "the uses are spent";
    EXPECT_EQ(slots.Get(6), nullptr);
    // Text longer than its field is cut, and its terminator kept.
    EJSlotEntries other;
    // Text is cut to 20 characters, with its terminator kept.
    ASSERT_TRUE(other.Add(1, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0));
    EXPECT_EQ(std::string(other.Get(1)->text), "ABCDEFGHIJKLMNOPQRST");
}

}  // namespace
}  // namespace journal

namespace journal {
namespace {

// GetTotal's answer is dropped, so an id not held yields the default EJDecimal.
EJDecimal TotalIn(const EJWorkingState& s, int id) {
    EJDecimal d;
    s.GetTotal(id, d);
    return d;
}

// The replay adds plain amounts: the same digits and overflow answer, also where a total passes
// what a plain integer holds and comes back.
TEST(EJWorkingState, TotalsAddPlainAmountsWithinTheirDigits) {
    constexpr int64_t kMax = INT64_MAX;
    struct Case {
        int id;
        std::vector<int64_t> adds;
        std::vector<int> results;
        const char* value;
        int sign;
    } cases[] = {
        {1, {999999999999998, 1, 1}, {0, 0, 0x901}, "999999999999999", 1},
        {28, {-999999999999999, -1}, {0, 0x901}, "-999999999999999", -1},
        {30, {5, -5}, {0, 0}, "0", 0},
        {55, {4611686018427387903, 1}, {0, 0}, "4611686018427387904", 1},
        {55, {kMax, kMax}, {0, 0x901}, "9223372036854775807", 1},
        {55, {kMax, 776627963145224192}, {0, 0}, "9999999999999999999", 1},
        {55, {kMax, 700000000000000000, -kMax, -700000000000000000, 5}, {0, 0, 0, 0, 0}, "5", 1},
        {55, {-kMax, -kMax}, {0, 0x901}, "-9223372036854775807", -1},
    };
    // kMax + 776627963145224192 is exactly nineteen nines and fits total 55, while kMax twice,
    // 18446744073709551614 with 20 digits, is refused; a sum may pass int64 and come back, ending
    // at 5.
    for (const Case& c : cases) {
        SCOPED_TRACE("total " + std::to_string(c.id) + " ending " + c.value);
        EJTotals totals;
        for (size_t i = 0; i < c.adds.size(); ++i)
            EXPECT_EQ(totals.AddToTotal(c.id, c.adds[i]), c.results[i]) << "add " << i;
        EJDecimal out;
        ASSERT_TRUE(totals.GetTotal(c.id, out));
        EXPECT_EQ(out.Value().ToDecimal(), c.value);
        // The sign is checked apart from the digits: 5 - 5 on total 30 reads 0 with sign 0.
        EXPECT_EQ(out.Sign(), c.sign);
    }
}

// Items' tax codes make the tax table: one entry a code (its kind text and rate), its amount the
// total of the entry's number; the table holds 20 codes.
TEST(EJWorkingState, TaxCodesFillTheTaxTable) {
    // 01T1800 fills an entry with kind Ta and rate 1800, 02T0700 with Tb and 700, and 01S0500 with
    // Sa; here 01 pairs with a and 02 with b. F1 and NS1 keep the code as the kind with rate 0,
    // and an empty code adds nothing.
    EJWorkingState s(3);
    struct Case {
        const char* code;
        int64_t amount;
        bool added;
        size_t entry;
        const char* kind;
        int rate;
        const char* total;
    } cases[] = {
        {"01T1800", 100, true, 1, "Ta", 1800, "100"},
        {"02T0700", 5, true, 2, "Tb", 700, "5"},
        {"01T1800", 23, true, 1, "Ta", 1800, "123"},
        {"F1", 9, true, 3, "F1", 0, "9"},
        {"01S0500", 4, true, 4, "Sa", 500, "4"},
        {"NS1", -2, true, 5, "NS1", 0, "-2"},
        {"", 7, false, 0, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // An entry number is given on a code's first use, in order, and a repeated code adds to
        // its own entry: 100 + 23 on entry 1 reads 123.
        EXPECT_EQ(s.AddToTaxTotal(c.code, std::strlen(c.code), c.amount), c.added);
        if (!c.added) continue;
        uint8_t e[EJWorkingState::kTaxEntry] = {};
        // Read answers 0 on success; the entry holds the kind text from byte 0, the rate low byte
        // first at bytes 4 and 5, and the code text from byte 6.
        ASSERT_EQ(s.Working().totaliserCodes.Read(c.entry, e, sizeof e), 0);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e)), c.kind);
        EXPECT_EQ(e[4] | e[5] << 8, c.rate);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e + 6)), c.code);
        EXPECT_EQ(TotalIn(s, static_cast<int>(c.entry)).Value().ToDecimal(), c.total);
    }
    // Fifteen new codes with rates 1006..1020 take entries 6..20, filling all 20.
    for (int i = 6; i <= 20; ++i) {
        const std::string code = "0" + std::to_string(i % 10) + "T" + std::to_string(1000 + i);
        ASSERT_TRUE(s.AddToTaxTotal(code.c_str(), code.size(), 1)) << code;
    }
    EXPECT_FALSE(s.AddToTaxTotal("99T0100", 7, 1)) << "a full table";
    EXPECT_TRUE(s.AddToTaxTotal("F1", 2, 1)) << "a known code still adds";
    // Clearing zeroes the tax totals but leaves the entries' texts in place.
    s.ClearTaxTotals();
    EXPECT_TRUE(TotalIn(s, 1).Value().IsZero());
    uint8_t e[EJWorkingState::kTaxEntry] = {};
    ASSERT_EQ(s.Working().totaliserCodes.Read(1, e, sizeof e), 0);
    EXPECT_EQ(e[0], 'T') << "the entries stay";
}

// Generation IV's slot entries through the state: each keeps the document number (counter 25) it
// was added at; the shadow copy has its own table.
TEST(EJWorkingState, SlotEntriesKeepTheDocumentNumber) {
    EJWorkingState s(4);
    // The counter is set before the add, since the entry keeps what counter 25 held at that
    // moment.
    s.SetCounter(25, 1234);
    ASSERT_TRUE(s.AddSlotEntry(2, 50, 0, "PIX"));
    const EJSlotEntries::Entry* e = s.GetSlotEntry(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->counter25, 1234u);
    EXPECT_STREQ(e->text, "PIX");
    // Entry 21 lies past the 20 entries and is refused.
    EXPECT_FALSE(s.AddSlotEntry(2, 50, 21, "PAST"));
    s.SetShadow(true);
    EXPECT_EQ(s.GetSlotEntry(1), nullptr) << "the shadow copy's own table";
    s.SetShadow(false);
    EXPECT_NE(s.GetSlotEntry(1), nullptr);
}

// A range is served on the shadow copy: it starts from the main copy's identification and
// counters (its four request fields cleared), changes nothing of the main copy, and turning it
// off gives the main copy back.
TEST(EJWorkingState, TheShadowCopyServesARangeAndLeavesTheMainCopy) {
    EJWorkingState s(3);
    s.SetIdentityTexts("SERIAL-1", "DEVICE-1");
    s.SetCounter(25, 41);
    s.SetCounter(1, 5);
    s.SetCounterBlockValue19(7);
    s.SetCounterBlockValue1D(8);
    // Set through Working so that the shadow's clearing of this field can be seen.
    s.Working().counters.replayStart = 3;
    s.AddToTotal(28, 100);
    s.SetRecord79D(9000, 60);

    // Turning the shadow on copies identity and counters 25 and 1, but the counter block's four
    // request fields, the totals and the 79D day start empty.
    s.SetShadow(true);
    EXPECT_TRUE(s.ShadowOn());
    EXPECT_EQ(s.GetCounter(25), 41u);
    EXPECT_EQ(s.GetCounter(1), 5u);
    EXPECT_EQ(s.Working().identification.identity[0], "SERIAL-1");
    const EJCounterBlock& b = s.Working().counters;
    EXPECT_EQ(std::vector<uint32_t>({b.value19, b.value1D, b.replayStart, b.replayEnd}),
              std::vector<uint32_t>({0, 0, 0, 0}));
    EXPECT_TRUE(TotalIn(s, 28).Value().IsZero()) << "totals are the shadow's own";
    EXPECT_EQ(s.Working().day79D, 0);
    s.SetCounter(25, 42);
    s.AddToTotal(28, 1);
    // Changes on the shadow, a full reset among them, raise no change flag and reach nothing of
    // the main copy.
    s.ResetWorkingState(true);
    EXPECT_FALSE(s.ChangeFlag()) << "a reset on the shadow raises no change";

    // Off again, the main copy reads as before, while the shadow keeps counter 42 for the next
    // range.
    s.SetShadow(false);
    EXPECT_EQ(s.GetCounter(25), 41u);
    EXPECT_EQ(TotalIn(s, 28).Value().ToDecimal(), "100");
    EXPECT_EQ(s.Working().counters.value19, 7u);
    EXPECT_EQ(s.Working().day79D, 9000);
    EXPECT_EQ(s.Shadow().counters.counters[25], 42u) << "the shadow keeps what the range reached";
    // The same full reset on the main copy does raise the change flag.
    s.ResetWorkingState(true);
    EXPECT_TRUE(s.ChangeFlag());
}

// A full reset gives the identification and configuration their starting values; every reset
// clears the counter block's counters and keeps the others.
TEST(EJWorkingState, ResetsByTheirReach) {
    for (int generation : {3, 4}) {
        SCOPED_TRACE(generation);
        EJWorkingState s(generation);
        s.Working().identification.productLine = "X";
        s.Working().configuration.options = {1, 2, 3, 4};
        s.SetRecord79D(5, 6);
        for (int id : {1, 4, 5, 7, 13, 18, 25, 51}) s.SetCounter(id, 3);
        // A partial reset keeps identification, options and the 79D record, clears counters 1, 4,
        // 5, 7 and 13, and leaves 18, 25 and 51 at 3; in generation III id 5 is outside the
        // counter list and reads 0 anyway.
        s.ResetWorkingState(false);
        EXPECT_EQ(s.Working().identification.productLine, "X");
        EXPECT_EQ(s.GetDocumentOption(1), 1);
        EXPECT_EQ(s.Working().day79D, 5);
        struct Kept {
            int id;
            uint32_t value;
        } kept[] = {{1, 0}, {4, 0}, {5, 0}, {7, 0}, {13, 0}, {18, 3}, {25, 3}, {51, 3}};
        for (const Kept& k : kept) EXPECT_EQ(s.GetCounter(k.id), k.value) << "id " << k.id;
        // ClearCounters zeroes the ones the partial reset kept, 18, 51 and 25 among them.
        s.ClearCounters();
        EXPECT_EQ(s.GetCounter(18), 0u);
        EXPECT_EQ(s.GetCounter(51), 0u);
        s.SetCounter(25, 9);
        s.ClearCounters();
        EXPECT_EQ(s.GetCounter(25), 0u);

        // The options come back as 0xFF, 0xFF, 0, 0, 0, the values the pack test shows unpacking
        // as 2, 2, 0, 0.
        s.ResetWorkingState(true);
        const EJIdentificationBlock& id = s.Working().identification;
        EXPECT_EQ(id.productLine, "Tessora");
        EXPECT_EQ(id.productCode, 99);
        EXPECT_EQ(id.versionText, "01.00.01");
        EXPECT_EQ(std::vector<int>({s.GetDocumentOption(1), s.GetDocumentOption(2),
                                    s.GetDocumentOption(3), s.GetDocumentOption(4),
                                    s.GetDocumentOption(5)}),
                  std::vector<int>({0xFF, 0xFF, 0, 0, 0}));
        // The configuration's message lines from its first message line and blank lines, its
        // 4-byte field from the currency symbol.
        const EJConfigurationBlock& configuration = s.Working().configuration;
        EXPECT_EQ(configuration.lines,
                  (std::array<std::string, 5>{"OBRIGADO PELA PREFERENCIA", "", "", "", ""}));
        EXPECT_EQ(configuration.field4, (std::array<uint8_t, 4>{'R', '$', 0, 0}));
        EXPECT_FALSE(id.identityRead);
        EXPECT_EQ(s.Working().day79D, 0);
    }
}

// Counters through the state: ids outside the generation's list address nothing; the wrap rules
// (tested above) apply on the way in.
TEST(EJWorkingState, CountersAddressOnlyTheirIds) {
    // Generation III stores nothing for ids such as 0, 5, 14, 41, 53 and 63, while generation IV
    // stores 5 and 56 but not 57; the counters array is read at the id itself to show nothing
    // landed there.
    struct Case {
        int generation, id;
        uint32_t old, value, want;
    } cases[] = {
        {3, 26, 2999999, 3000000, 3000001},
        {4, 18, 0, 1000000, 1000000},
        {3, 5, 0, 7, 0},
        {3, 14, 0, 7, 0},
        {3, 41, 0, 7, 0},
        {3, 53, 0, 7, 0},
        {4, 5, 0, 7, 7},
        {4, 56, 0, 7, 7},
        {4, 57, 0, 7, 0},
        {3, 0, 0, 7, 0},
        {3, 63, 0, 7, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("generation " + std::to_string(c.generation) + " id " + std::to_string(c.id));
        EJWorkingState s(c.generation);
        s.SetCounter(c.id, c.old);
        s.SetCounter(c.id, c.value);
        EXPECT_EQ(s.GetCounter(c.id), c.want);
        EXPECT_EQ(s.Working().counters.counters[static_cast<size_t>(c.id)], c.want)
            << "nothing stored for an id outside the list";
    }
    EJWorkingState s(3);
    s.SetCounter(26, 2999998);
    // Counting up from 2999998 reaches 2999999 and then skips 3000000 to 3000001; counting down
    // from there skips it again to 2999999.
    s.IncrementCounter(26);
    s.IncrementCounter(26);
    EXPECT_EQ(s.GetCounter(26), 3000001u) << "counting on passes the cycle's multiple";
    s.DecrementCounter(26);
    EXPECT_EQ(s.GetCounter(26), 2999999u);
}

// Record 0x7AF: five fields after their lengths and one byte; a length is never trusted.
TEST(EJWorkingState, Record7AFIsParsedWithinItsBody) {
    // Builds a body of fields, each after a one-byte length, and appends the last byte when last
    // is 0 or more.
    const auto body = [](std::vector<std::string> fields, int last) {
        std::vector<uint8_t> b;
        for (const std::string& f : fields) {
            b.push_back(static_cast<uint8_t>(f.size()));
            b.insert(b.end(), f.begin(), f.end());
        }
        if (last >= 0) b.push_back(static_cast<uint8_t>(last));
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool parsed;
    } cases[] = {
        {"whole", body({"SERIAL", "DEVICE", "ECF-IF", "040", "0500"}, 7), true},
        {"no last byte", body({"SERIAL", "DEVICE", "ECF-IF", "040", "0500"}, -1), false},
        {"a field missing", body({"SERIAL", "DEVICE", "ECF-IF", "040"}, -1), false},
        {"a long text cut", body({std::string(30, 'A'), "", "", "0400", "05000"}, 1), true},
        {"empty", {}, false},
    };
    // A body is refused when the last byte or a field is missing, or when it is empty; fields that
    // are too long are cut instead.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EJRecord7AF r;
        EXPECT_EQ(EJWorkingState::ParseRecord7AF(c.bytes.data(), c.bytes.size(), r), c.parsed);
    }
    // A length beyond the body.
    std::vector<uint8_t> past = body({"SERIAL"}, -1);
    // A length of 200 with only 6 bytes following is refused.
    past[0] = 200;
    EJRecord7AF r;
    EXPECT_FALSE(EJWorkingState::ParseRecord7AF(past.data(), past.size(), r));

    // The cut case again: 30 characters become 20, 0400 is cut to 040 and 05000 to 0500, and the
    // last byte 1 becomes the value.
    ASSERT_TRUE(EJWorkingState::ParseRecord7AF(cases[3].bytes.data(), cases[3].bytes.size(), r));
    EXPECT_EQ(r.texts[0], std::string(20, 'A'));
    EXPECT_EQ(std::string(r.first.begin(), r.first.end()), "040") << "cut to the field";
    EXPECT_EQ(std::string(r.second.begin(), r.second.end()), "0500");
    EXPECT_EQ(r.value, 1u);
    EJWorkingState s(4);
    // Storing puts the first text into identity[0] and the value into the identification block.
    s.StoreRecord7AF(r);
    EXPECT_EQ(s.Working().identification.identity[0], std::string(20, 'A'));
    EXPECT_EQ(s.Working().identification.value, 1u);
}

// Slot tables: entries 1..capacity of their size, the undo area bounded, for-each stopping.
TEST(EJWorkingState, SlotTablesStayWithinTheirEntries) {
    // Three entries of 4 bytes with an undo area of 2; Read answers 0 only for entries 1..3 with
    // size 4, and 1 for entry 0, entry 4 or a size of 3 or 5.
    EJSlotTable t(3, 4, 2);
    const uint8_t a[4] = {1, 2, 3, 4};
    uint8_t out[4] = {};
    struct Case {
        size_t n, size;
        int answer;
    } cases[] = {{0, 4, 1}, {1, 4, 0}, {3, 4, 0}, {4, 4, 1}, {2, 3, 1}, {2, 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.size));
        EXPECT_EQ(t.Read(c.n, out, c.size), c.answer);
    }
    EXPECT_EQ(t.Write(2, a, 4), 0);
    EXPECT_EQ(t.Write(3, a, 4), 0);
    // Each write saves into the undo area, so the third write is refused with 1 and entry 1 does
    // not get a's bytes, as the walk below shows.
    EXPECT_EQ(t.Write(1, a, 4), 1) << "the undo area holds two";
    EXPECT_EQ(t.Saved(), 2u);
    ASSERT_EQ(t.Read(2, out, 4), 0);
    EXPECT_EQ(out[3], 4);
    std::vector<size_t> seen;
    // ForEach walks from entry 1 and stops at the first nonzero answer, returning it: entry 1
    // answers 0, entry 2 starts with 1 and answers 9, and entry 3 is never visited.
    EXPECT_EQ(t.ForEach([&](size_t n, const uint8_t* e) {
        seen.push_back(n);
        return e[0] == 1 ? 9 : 0;
    }),
              9);
    EXPECT_EQ(seen, (std::vector<size_t>{1, 2}));
    EJSlotTable deep(2, 2, 7);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(deep.Write(1, a, 2), 0);
    EXPECT_EQ(deep.Write(1, a, 2), 1) << "an undo depth above 3 counts as 3";

    EJWorkingState s(3);
    uint8_t row[23];
    // A new generation-III state already has row 200 of the 23-byte table set: bytes 21 and 22
    // hold 5 and byte 20 holds 0.
    ASSERT_EQ(s.Working().rows23.Read(200, row, sizeof row), 0);
    EXPECT_EQ(row[21], 5);
    EXPECT_EQ(row[22], 5);
    EXPECT_EQ(row[20], 0);
}

// Keyed tables answer 3 empty, 6 without a comparison, 8 not found; ordered ones by halving.
TEST(EJWorkingState, KeyedTablesFindTheirEntries) {
    // Without a comparison the table answers kEmpty while empty and kNoComparison once it holds an
    // entry.
    EJKeyedTable none(4, 2, false, nullptr);
    const uint8_t k[2] = {5, 1};
    EXPECT_EQ(none.Find(k), EJKeyedTable::kEmpty);
    ASSERT_TRUE(none.Insert(k, 2));
    EXPECT_EQ(none.Find(k), EJKeyedTable::kNoComparison);

    EJKeyedTable ordered(5, 2, true, EJCompareFirstByte);
    // Entries go in out of order, 9, 3, 7, 1, 5, yet each is found by its first byte, with Record
    // giving the stored entry whose second byte is twice the first.
    for (uint8_t first : {9, 3, 7, 1, 5}) {
        const uint8_t e[2] = {first, static_cast<uint8_t>(first * 2)};
        ASSERT_TRUE(ordered.Insert(e, 2));
    }
    const uint8_t more[2] = {4, 4};
    EXPECT_FALSE(ordered.Insert(more, 2)) << "full";
    for (uint8_t first : {1, 3, 5, 7, 9}) {
        const uint8_t key[2] = {first, 0};
        ASSERT_EQ(ordered.Find(key), EJKeyedTable::kFound) << int(first);
        EXPECT_EQ(ordered.Record()[1], first * 2);
    }
    const uint8_t missing[2] = {4, 0};
    // 4 lies between stored keys and answers kNotFound.
    EXPECT_EQ(ordered.Find(missing), EJKeyedTable::kNotFound);

    // Unordered: the last match by default, the first when asked forwards.
    EJKeyedTable plain(3, 2, false, EJCompareFirstByte);
    const uint8_t first[2] = {2, 1};
    const uint8_t second[2] = {2, 9};
    plain.Insert(first, 2);
    plain.Insert(second, 2);
    // Two entries share first byte 2: a plain Find gives the later one, with second byte 9, and a
    // forward Find gives the earlier, with second byte 1.
    ASSERT_EQ(plain.Find(first), EJKeyedTable::kFound);
    EXPECT_EQ(plain.Record()[1], 9);
    ASSERT_EQ(plain.Find(first, true), EJKeyedTable::kFound);
    EXPECT_EQ(plain.Record()[1], 1);
}

// The 4-line block: generation III loads stored texts with the kind; IV stores the texts given
// and sets the kind only when one was stored.
TEST(EJWorkingState, TheLineBlock) {
    EJWorkingState s(4);
    // With every text empty or null nothing is stored, so the kind stays 0.
    s.StoreLineBlock("", nullptr, "", "", 3);
    EXPECT_EQ(s.Working().lineBlock.kind, 0u);
    // One stored text is enough to set the kind to 3; a 70-character text is cut to 56.
    s.StoreLineBlock(nullptr, "B", "", std::string(70, 'C').c_str(), 3);
    EXPECT_EQ(s.Working().lineBlock.kind, 3u);
    EXPECT_EQ(s.Working().lineBlock.lines[1], "B");
    EXPECT_EQ(s.Working().lineBlock.lines[3], std::string(56, 'C'));
    // Loading sets the kind given and cuts the texts to 56 characters as well.
    s.LoadLineBlock(2, {"1", "2", "3", std::string(60, 'x')});
    EXPECT_EQ(s.Working().lineBlock.kind, 2u);
    EXPECT_EQ(s.Working().lineBlock.lines[3].size(), 56u);
}

}  // namespace
}  // namespace journal
