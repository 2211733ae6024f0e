#pragma once
// Pieces of the working state the generation-III and IV rebuild keeps while it walks a journal:
// counters with their wrap rules, the packed option byte, totaliser codes, the text-reference
// table with the two end tables of the stream, the free share of the journal memory and the
// slot entries of generation IV. The rules that differ by generation come from the trait sets
// (DUMP_III/source, DUMP_IV/source): kGeneration and kReferenceCapacity.

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/big_integer.h"

namespace journal {

// A counter's value after storing `value` over `old`, by the generation's wrap rules. Generation
// III: ids 25..32 hold document numbers that run through cycles of 1,000,000 (a non-zero multiple
// is moved one off it, towards where the value came from; 8,000,000 stays), ids 1..4 and 7..13
// above 9,999 become 0, ids 18..40 above 999,999 become 1. Generation IV: ids 25..32 keep the
// value, ids 1..5 above 9,999 become 0, id 37 above 999,999 becomes 1, ids 18..44 above 9,999,999
// become 1, other small ids above 9,999 become 0.
template <int kGeneration>
uint32_t EJWrapCounter(int id, uint32_t old, uint32_t value) {
    constexpr uint32_t kCycle = 1000000;
    if constexpr (kGeneration == 3) {
        if (id >= 25 && id <= 32) {
            if (value == 0 || value % kCycle != 0) return value;
            if (value / kCycle == 8) return 8 * kCycle;
            return value < old ? value - 1 : value + 1;
        }
        if ((id >= 1 && id <= 4) || (id >= 7 && id <= 13)) return value > 9999 ? 0 : value;
        if (id >= 18 && id <= 40) return value > 999999 ? 1 : value;
        return value;
    } else {
        if (id >= 25 && id <= 32) return value;
        if (id >= 1 && id <= 5) return value > 9999 ? 0 : value;
        if (id == 37) return value > 999999 ? 1 : value;
        if (id >= 18 && id <= 44) return value > 9999999 ? 1 : value;
        return value > 9999 ? 0 : value;
    }
}

// The four option values in one byte: bit 0 when a is 3, bit 1 when b is 3, bit 2 when c is 1,
// bit 3 when d is 1; and back (a = 2 + bit 0, b = 2 + bit 1, c = bit 2, d = bit 3).
uint8_t EJPackOptionFlags(uint8_t a, uint8_t b, uint8_t c, uint8_t d);
void EJUnpackOptionFlags(uint8_t packed, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d);

// The text of a totaliser code byte by its top three bits: 0x20 "T" and a letter ('a' plus the
// low five bits), 0x40 "S" and a letter, 0x60 "F", 0x80 "I", 0xA0 "N" (the last three followed by
// "S" when bit 0 is set, then "1"); "" for any other code.
std::string EJTotaliserCodeText(uint8_t code);
// The kind of a totaliser text: 1 for 'T', 2 for 'S', for 'F', 'I' or 'N' 2 when its second
// character is 'S' and 1 otherwise; 0 for any other text.
int EJTotaliserKind(const std::string& text);

// The free share of the journal memory in hundredths of a percent, from its used and capacity
// bytes (64-bit: no product wraps); 0 for a memory of no capacity, 0 when more is used than held.
uint32_t EJFreeSpaceHundredths(uint64_t used, uint64_t capacity);

// The text-reference table: while references are wanted and active, a text number gets the code
// of its entry (entry i: i x 2 | 0x8001), a new one the next entry while the table has room.
template <size_t kCapacity>
class EJTextReferences {
public:
    static constexpr uint16_t kCodeBit = 0x8001;

    void SetWanted(bool on) { wanted_ = on; }
    void SetActive(bool on) { active_ = on; }
    void Reset() {
        numbers_.clear();
        entryOf_.clear();
        active_ = false;
    }
    size_t Count() const { return numbers_.size(); }

    // 0: the caller writes the text itself (not wanted, or the table is full); 1 with code 0
    // while not active (nothing is written for the text); 1 with the text's code otherwise.
    int LookUp(uint16_t number, uint16_t& code) {
        code = 0;
        if (!wanted_) return 0;
        if (!active_) return 1;
        // Every printed line of a rebuild asks: the entries are found through their index.
        if (const auto at = entryOf_.find(number); at != entryOf_.end()) {
            code = CodeOf(at->second);
            return 1;
        }
        if (numbers_.size() >= kCapacity) return 0;
        entryOf_.emplace(number, numbers_.size());
        numbers_.push_back(number);
        code = CodeOf(numbers_.size() - 1);
        return 1;
    }

    // The end table through the field writer (each field one call; true when the page is full):
    // FF FF, then while wanted each entry's code and text (text(number) gives it, terminator
    // included), then the u32 total of the entries' lengths + 2.
    template <class Write, class Text>
    bool EmitTable(Write&& write, Text&& text) const {
        static constexpr uint8_t kMark[2] = {0xFF, 0xFF};
        if (write(kMark, sizeof kMark)) return true;
        uint32_t total = 0;
        if (wanted_) {
            for (size_t i = 0; i < numbers_.size(); ++i) {
                const uint16_t code = CodeOf(i);
                const uint8_t head[2] = {static_cast<uint8_t>(code),
                                         static_cast<uint8_t>(code >> 8)};
                const std::string body = text(numbers_[i]);
                if (write(head, sizeof head) || write(body.data(), body.size())) return true;
                total += static_cast<uint32_t>(body.size() + 2);
            }
        }
        const uint8_t sum[4] = {static_cast<uint8_t>(total), static_cast<uint8_t>(total >> 8),
                                static_cast<uint8_t>(total >> 16),
                                static_cast<uint8_t>(total >> 24)};
        return write(sum, sizeof sum);
    }

private:
    static uint16_t CodeOf(size_t i) { return static_cast<uint16_t>(i * 2 | kCodeBit); }

    std::vector<uint16_t> numbers_;
    std::unordered_map<uint16_t, size_t> entryOf_;  // number -> its entry in numbers_
    bool wanted_ = false;
    bool active_ = false;
};

// The engine's decimal number: an amount of at most `digits` decimal digits (15; 19 for total 55),
// held as an arbitrary-precision integer so that no build needs a 128-bit type.
class EJDecimal {
public:
    static constexpr int kOverflow = 2;

    explicit EJDecimal(int digits = 15) : digits_(digits) {}
    int Digits() const { return digits_; }
    const core::BigInteger& Value() const { return value_; }
    int Sign() const { return value_.Sign(); }
    // 0 done; kOverflow when the sum needs more digits than the number has (it keeps its value).
    int Add(const core::BigInteger& amount);

private:
    int digits_;
    core::BigInteger value_;
};

// The totals of a working copy: ids 1..25 and 28..50 of 15 digits, 55 of 19 (beside it a u16);
// generation IV also 51..73 (but 55) of 15 digits, the day totals its configuration shows.
class EJTotals {
public:
    static constexpr int kTotalOverflow = 0x901;
    static constexpr int kLastIdIV = 73;

    EJTotals() : EJTotals(3) {}
    explicit EJTotals(int generation) : generation_(generation) { Reset(); }
    // Every total back to zero with its digit count.
    void Reset();
    // Totals 28..50 (generation IV: 28..73 but 55) back to zero.
    void ClearTotals();
    // 0x901 when the addition overflows, 0 otherwise (an id outside the list adds to nothing).
    int AddToTotal(int id, const core::BigInteger& amount);
    // false for an id outside the list.
    bool GetTotal(int id, EJDecimal& out) const;

private:
    int Slot(int id) const;  // -1 outside the list
    int generation_;
    std::vector<EJDecimal> totals_;
};

// Generation IV's slot entries: 20 entries and a use counter that stops at 30.
class EJSlotEntries {
public:
    static constexpr size_t kEntries = 20;
    static constexpr int kMostUses = 30;
    struct Entry {
        uint8_t inUse = 0;
        uint32_t value = 0;
        uint8_t kind = 0;
        uint32_t counter25 = 0;
        char text[21] = {};
    };

    // Stores {value, kind, text} into entry n (1..20), or into the first free entry when n is 0;
    // false when the uses are spent, n is above 20 or no entry is free (nothing changes then).
    bool Add(uint8_t kind, uint32_t value, size_t n, const char* text, uint32_t counter25);
    // Entry n (1..20) when it is in use.
    const Entry* Get(size_t n) const;
    int Uses() const { return uses_; }

private:
    std::array<Entry, kEntries> entries_{};
    int uses_ = 0;
};

}  // namespace journal
