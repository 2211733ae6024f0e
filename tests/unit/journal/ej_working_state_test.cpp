// The working-state pieces of the generation-III and IV rebuild, as tables of cases, each rule
// that differs by generation run on both trait sets.

#include "journal/ej_working_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DUMP_III/source/ej_document_dumper_iii.h"
#include "DUMP_IV/source/ej_document_dumper_iv.h"

namespace journal {
namespace {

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
    for (const Case& c : cases) {
        SCOPED_TRACE("generation " + std::to_string(c.generation) + " id " + std::to_string(c.id) +
                     " value " + std::to_string(c.value));
        const uint32_t got = c.generation == 3 ? EJWrapCounter<3>(c.id, c.old, c.value)
                                               : EJWrapCounter<4>(c.id, c.old, c.value);
        EXPECT_EQ(got, c.want);
    }
}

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
        EJUnpackOptionFlags(c.packed, a, b, cc, d);
        EXPECT_EQ((std::vector<int>{a, b, cc, d}),
                  (std::vector<int>{c.back[0], c.back[1], c.back[2], c.back[3]}));
    }
}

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
        EXPECT_EQ(EJFreeSpaceHundredths(c.used, c.capacity), c.want);
    }
}

TEST(EJWorkingState, TotalsKeepTheirDigitsAndAnswerOverflow) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE("total " + std::to_string(c.id) + ": " + c.start + " + " + c.add);
        EJTotals totals;
        EXPECT_EQ(totals.AddToTotal(c.id, big(c.start)), 0);
        EXPECT_EQ(totals.AddToTotal(c.id, big(c.add)), c.result);
        EJDecimal out;
        EXPECT_EQ(totals.GetTotal(c.id, out), c.value != nullptr);
        if (c.value != nullptr) {
            EXPECT_EQ(out.Value().ToDecimal(), c.value);
        }
    }
    // Generation IV also keeps the day totals 51..73 (55 stays the 19-digit total).
    const struct {
        int generation, id;
        bool held;
    } ids[] = {{4, 51, true},  {4, 54, true},  {4, 56, true},  {4, 73, true},
               {4, 74, false}, {4, 26, false}, {3, 51, false}, {3, 73, false}};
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
    iv.ClearTotals();
    EJDecimal kept, cleared, first;
    ASSERT_TRUE(iv.GetTotal(55, kept) && iv.GetTotal(60, cleared) && iv.GetTotal(3, first));
    EXPECT_EQ(kept.Value().ToDecimal(), "9999999999999999");
    EXPECT_EQ(cleared.Value().ToDecimal(), "0");
    EXPECT_EQ(first.Value().ToDecimal(), "10");

    EJTotals totals;
    totals.AddToTotal(3, 10);
    totals.AddToTotal(30, 10);
    totals.ClearTotals();
    EJDecimal three, thirty;
    ASSERT_TRUE(totals.GetTotal(3, three));
    ASSERT_TRUE(totals.GetTotal(30, thirty));
    EXPECT_EQ(three.Value().ToDecimal(), "10");
    EXPECT_TRUE(thirty.Value().IsZero());
    EXPECT_EQ(thirty.Digits(), 15);
}

template <class Traits>
class ReferenceTables : public ::testing::Test {};
using TraitSets = ::testing::Types<EJTraitsIII, EJTraitsIV>;
TYPED_TEST_SUITE(ReferenceTables, TraitSets);

// Codes 0x8001, 0x8003, ...; a repeated text its own code; not wanted or full: the text whole.
TYPED_TEST(ReferenceTables, CodesByEntryUpToTheGenerationsCapacity) {
    constexpr size_t kCapacity = TypeParam::kReferenceCapacity;
    EJTextReferences<kCapacity> refs;
    uint16_t code = 7;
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
    for (const auto& s : steps) {
        EXPECT_EQ(refs.LookUp(s.number, code), s.answer);
        EXPECT_EQ(code, s.code);
    }
    for (uint16_t n = 100; refs.Count() < kCapacity; ++n) ASSERT_EQ(refs.LookUp(n, code), 1);
    EXPECT_EQ(refs.LookUp(60000, code), 0) << "a full table has the text written whole";
    EXPECT_EQ(refs.LookUp(11, code), 1);
    EXPECT_EQ(code, 0x8003);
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
    const auto write = [&](const void* p, size_t n) {
        out.insert(out.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        fields.push_back(n);
        return false;
    };
    const auto text = [](uint16_t number) { return std::string(number == 10 ? "A" : "BC") + '\0'; };
    EXPECT_FALSE(refs.EmitTable(write, text));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(fields, (std::vector<size_t>{2, 4}));

    refs.SetWanted(true);
    refs.SetActive(true);
    uint16_t code = 0;
    refs.LookUp(10, code);
    refs.LookUp(11, code);
    out.clear();
    EXPECT_FALSE(refs.EmitTable(write, text));
    EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0xFF, 0x01, 0x80, 'A', 0, 0x03, 0x80, 'B', 'C', 0, 9,
                                         0, 0, 0}));
    int calls = 0;
    EXPECT_TRUE(refs.EmitTable([&](const void*, size_t) { return ++calls == 3; }, text));
    EXPECT_EQ(calls, 3);
}

TEST(EJWorkingState, SlotEntriesStayInTheirTable) {
    EJSlotEntries slots;
    EXPECT_FALSE(slots.Add(1, 5, 21, "BEYOND", 0)) << "an entry past the table";
    EXPECT_EQ(slots.Uses(), 0);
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
    EXPECT_FALSE(slots.Add(1, 99, 6, "AFTER", 0)) << "the uses are spent";
    EXPECT_EQ(slots.Get(6), nullptr);
    // Text longer than its field is cut, and its terminator kept.
    EJSlotEntries other;
    ASSERT_TRUE(other.Add(1, 1, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0));
    EXPECT_EQ(std::string(other.Get(1)->text), "ABCDEFGHIJKLMNOPQRST");
}

}  // namespace
}  // namespace journal
