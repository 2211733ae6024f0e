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
    bool Wanted() const { return wanted_; }
    void SetActive(bool on) { active_ = on; }
    bool Active() const { return active_; }
    void Reset() {
        for (const uint16_t number : numbers_) entryOf_[number] = 0;
        numbers_.clear();
        active_ = false;
    }
    size_t Count() const { return numbers_.size(); }

    // 0: the caller writes the text itself (not wanted, or the table is full); 1 with code 0
    // while not active (nothing is written for the text); 1 with the text's code otherwise.
    int LookUp(uint16_t number, uint16_t& code) {
        code = 0;
        if (!wanted_) return 0;
        if (!active_) return 1;
        // Every printed line of a rebuild asks: the entries are found through their index, which
        // reaches as far as the highest number named yet.
        if (number < entryOf_.size() && entryOf_[number] != 0) {
            code = CodeOf(entryOf_[number] - 1u);
            return 1;
        }
        if (numbers_.size() >= kCapacity) return 0;
        if (number >= entryOf_.size()) entryOf_.resize(size_t{number} + 1, 0);
        numbers_.push_back(number);
        entryOf_[number] = static_cast<uint16_t>(numbers_.size());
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
                const auto body = text(numbers_[i]);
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
    static_assert(kCapacity < UINT16_MAX);
    std::vector<uint16_t> entryOf_;  // number -> its entry in numbers_ + 1, 0 for none
    bool wanted_ = false;
    bool active_ = false;
};

// The engine's decimal number: an amount of at most `digits` decimal digits (15; 19 for total 55),
// held as an arbitrary-precision integer so that no build needs a 128-bit type. While the amount
// fits 62 bits it is kept as a plain integer too: the replay adds to totals by the thousand.
class EJDecimal {
public:
    static constexpr int kOverflow = 2;

    explicit EJDecimal(int digits = 15) : digits_(digits) {}
    int Digits() const { return digits_; }
    const core::BigInteger& Value() const;
    int Sign() const;
    // 0 done; kOverflow when the sum needs more digits than the number has (it keeps its value).
    int Add(const core::BigInteger& amount);
    int Add(int64_t amount);
    // The amount becomes `amount`: 0, or kOverflow when it needs more digits than the number has
    // (it keeps its value).
    int Set(int64_t amount);
    // true when additions of at most `magnitude` in all, whatever their signs and order, keep
    // the amount within its digits and its plain form: each of them then adds as it would alone.
    bool Holds(uint64_t magnitude) const;

private:
    int digits_;
    bool small_ = true;  // the amount is `plain_`
    int64_t plain_ = 0;
    mutable bool bigCurrent_ = true;  // `big_` holds the amount
    mutable core::BigInteger big_;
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
    // One total back to zero (an id outside the list: nothing).
    void Zero(int id);
    // 0x901 when the addition overflows, 0 otherwise (an id outside the list adds to nothing).
    int AddToTotal(int id, const core::BigInteger& amount);
    int AddToTotal(int id, int64_t amount);
    // As AddToTotal, the total becoming `amount`.
    int SetTotal(int id, int64_t amount);
    // false for an id outside the list.
    bool GetTotal(int id, EJDecimal& out) const;
    // EJDecimal::Holds of the total (an id outside the list holds anything: nothing is added).
    bool Holds(int id, uint64_t magnitude) const;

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

// The identification block of a working copy.
struct EJIdentificationBlock {
    std::string productLine;   // "Tessora" at reset
    uint16_t productCode = 0;  // 99 at reset
    std::array<uint8_t, 3> version{};
    std::string versionText;                // "nn.nn.nn" from the three version bytes
    std::array<std::string, 4> fixedTexts;  // blank at reset
    // Identity texts of the printer (at most 20 characters each). Generation III: the serial
    // number and the detail-tape device's serial number; generation IV: three texts.
    std::array<std::string, 3> identity;
    // Set once the printer's identity was read from the journal: the configuration section then
    // carries it (record 0x79C).
    bool identityRead = false;
    // Generation IV only.
    std::array<uint8_t, 3> field3{};
    std::array<uint8_t, 4> field4{};
    std::array<uint8_t, 10> field10{};
    std::array<uint8_t, 4> bytes{};
    uint32_t value = 0;
    // The six pairs of flag bytes record 0x7AC carries.
    std::array<std::array<uint8_t, 2>, 6> extraFlags{};
};

// The configuration block of a working copy.
struct EJConfigurationBlock {
    std::array<uint8_t, 4> options{0xFF, 0xFF, 0, 0};
    std::array<char, 10> storedCode{};
    std::array<uint8_t, 5> field5{};
    std::array<uint8_t, 8> field8{};
    uint8_t flag = 0;
    std::array<std::string, 5> lines;  // the closing message's first line, then blank lines
    std::array<uint8_t, 4> field4{};   // from the currency symbol
};

// The counter block: the counters by id, three arrays of ten values with their counts, and the
// four fields a range request starts from zero (0x19 and 0x1D values and the two replay ends).
struct EJCounterBlock {
    static constexpr size_t kIds = 64;
    std::array<uint32_t, kIds> counters{};
    std::array<std::array<uint32_t, 10>, 3> arrays{};
    std::array<uint8_t, 3> arrayCounts{};
    uint32_t value19 = 0;
    uint32_t value1D = 0;
    uint32_t replayStart = 0;
    uint32_t replayEnd = 0;
};

// The 4-line text block.
struct EJLineBlock {
    uint32_t kind = 0;
    std::array<std::string, 4> lines;  // at most 56 characters each
};

// The parsed body of record 0x7AF: three texts (at most 20 characters), a 3-byte and a 4-byte
// field, one byte widened.
struct EJRecord7AF {
    std::array<std::string, 3> texts;
    std::array<uint8_t, 3> first{};
    std::array<uint8_t, 4> second{};
    uint32_t value = 0;
};

// A fixed-capacity table of entries of one size, numbered from 1, with an undo area.
class EJSlotTable {
public:
    EJSlotTable(size_t capacity, size_t entrySize, int undoDepth = 0);
    size_t Capacity() const { return capacity_; }
    size_t EntrySize() const { return entrySize_; }
    // 0 copied out; 1 refused (n outside 1..capacity or another entry size).
    int Read(size_t n, void* out, size_t size) const;
    // 0 stored; 1 refused (as Read, or the undo area is full).
    int Write(size_t n, const void* entry, size_t size);
    // Calls f(n, entry) from entry 1 up; answers the first non-zero answer (0 when none).
    template <class F>
    int ForEach(F&& f) const {
        for (size_t n = 1; n <= capacity_; ++n) {
            const int r = f(n, bytes_.data() + (n - 1) * entrySize_);
            if (r != 0) return r;
        }
        return 0;
    }
    // Every entry cleared; each then ends with `tail` when given (the 23-byte table's 5, 5).
    void Clear(const std::vector<uint8_t>& tail = {});
    size_t Saved() const { return saved_.size(); }

private:
    size_t capacity_;
    size_t entrySize_;
    int undoDepth_;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> undo_;
    std::vector<size_t> saved_;
    std::vector<uint8_t> tail_;
};

// A keyed table: entries found by a comparison on their bytes, by halving when ordered.
class EJKeyedTable {
public:
    static constexpr int kFound = 0;
    static constexpr int kEmpty = 3;
    static constexpr int kNoComparison = 6;
    static constexpr int kNotFound = 8;
    using Compare = int (*)(const uint8_t* key, const uint8_t* entry, size_t size);

    EJKeyedTable(size_t capacity, size_t entrySize, bool ordered, Compare compare);
    size_t Count() const { return count_; }
    // Appends (an ordered table keeps its order); false when full or of another size.
    bool Insert(const void* entry, size_t size);
    // kFound with the entry in Record(), kEmpty, kNoComparison or kNotFound.
    int Find(const void* key, bool forwards = false);
    const std::vector<uint8_t>& Record() const { return record_; }
    void Clear() { count_ = 0; }

private:
    size_t capacity_;
    size_t entrySize_;
    bool ordered_;
    Compare compare_;
    size_t count_ = 0;
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> record_;
};

// Compares the first byte of a key with an entry's (the order of the ordered 18-byte table).
int EJCompareFirstByte(const uint8_t* key, const uint8_t* entry, size_t size);
// Compares whole entries byte by byte.
int EJCompareBytes(const uint8_t* key, const uint8_t* entry, size_t size);

// One working copy: what the rebuild replays of the printer's state.
struct EJWorkingCopy {
    EJIdentificationBlock identification;
    EJConfigurationBlock configuration;
    EJCounterBlock counters;
    EJTotals totals;
    uint16_t besideTotal55 = 0;
    uint16_t day79D = 0;  // the pair of record 0x79D
    uint32_t seconds79D = 0;
    uint16_t stateA = 0;  // the state record
    uint32_t stateB = 0;
    uint16_t stateC = 0;
    uint32_t stateD = 0;
    uint32_t stateValue = 0;  // the state word's record
    uint16_t stateWord = 0;
    EJLineBlock lineBlock;
    // Name and value tables.
    EJSlotTable names20{20, 20};
    EJSlotTable names18{20, 18};
    EJSlotTable names17{20, 17};
    EJSlotTable totaliserCodes{20, 18};
    EJSlotTable rows33{30, 33};
    EJSlotTable rows23{200, 23};
    EJKeyedTable keyed21{20, 21, false, EJCompareBytes};
    EJKeyedTable keyed18{20, 18, false, EJCompareBytes};
    EJKeyedTable keyed18Ordered{20, 18, true, EJCompareFirstByte};
    EJKeyedTable keyed69a{30, 69, false, EJCompareBytes};
    EJKeyedTable keyed69b{30, 69, false, EJCompareBytes};
    // Generation IV only.
    EJSlotEntries slotEntries;
};

// The working state of the generation-III/IV rebuild: a main and a shadow copy, the shadow the
// working copy while a range request is served. Every operation reads and writes the working
// copy. Generation-dependent rules (counter ids and wraps, identification) follow `generation`.
class EJWorkingState {
public:
    // The retry statistic of the record reader.
    static constexpr int kRetryCounter = 0x33;

    explicit EJWorkingState(int generation);
    int Generation() const { return generation_; }

    // full: the identification and configuration blocks too (and the 0x79D pair, raising the
    // change flag unless the shadow is in use); always the totals, the counter block (counters
    // 1..4, IV 1..5, and 7..13 with the three arrays), stored pairs, tables and the 4-line block.
    void ResetWorkingState(bool full);
    // On (a range starts): the identification head and the counter block are copied from the
    // main copy, and the shadow's four request fields cleared. Off: the main copy is current
    // again.
    void SetShadow(bool on);
    bool ShadowOn() const { return shadowOn_; }
    bool ChangeFlag() const { return changed_; }
    EJWorkingCopy& Working() { return shadowOn_ ? shadow_ : main_; }
    const EJWorkingCopy& Working() const { return shadowOn_ ? shadow_ : main_; }
    const EJWorkingCopy& Main() const { return main_; }
    const EJWorkingCopy& Shadow() const { return shadow_; }

    // Counters: ids outside the generation's list address nothing (0 read, nothing stored).
    static bool CounterId(int generation, int id);
    void SetCounter(int id, uint32_t value);
    uint32_t GetCounter(int id) const;
    void IncrementCounter(int id) { SetCounter(id, GetCounter(id) + 1); }
    void DecrementCounter(int id) { SetCounter(id, GetCounter(id) - 1); }
    // Ids 18..40 and 43..52 (generation IV: 18..56) back to 0.
    void ClearCounters();
    void SetCounterBlockValue19(uint32_t v) { Working().counters.value19 = v; }
    void SetCounterBlockValue1D(uint32_t v) { Working().counters.value1D = v; }

    int AddToTotal(int id, const core::BigInteger& amount) {
        return Working().totals.AddToTotal(id, amount);
    }
    int AddToTotal(int id, int64_t amount) { return Working().totals.AddToTotal(id, amount); }
    int SetTotal(int id, int64_t amount) { return Working().totals.SetTotal(id, amount); }
    bool GetTotal(int id, EJDecimal& out) const { return Working().totals.GetTotal(id, out); }
    void ClearTotals() { Working().totals.ClearTotals(); }
    // See EJDecimal::Holds.
    bool TotalHolds(int id, uint64_t magnitude) const {
        return Working().totals.Holds(id, magnitude);
    }

    // The tax table: the 20-entry totaliser-code table, entry n (18 bytes): the kind text ("T" or
    // "S" and the letter of the tax's index, 'a' for 01; "F1", "I1", "N1", "FS1", ...) NUL-padded
    // in bytes 0..3, the rate in hundredths of a percent (u16) at 4, the item's tax code as the
    // stream writes it ("01T1800", "F1", ...) NUL-padded in bytes 6..13; its amount is total n.
    // Adds an item's amount to its tax code's entry, taking the first free entry for a new code;
    // false when the table is full (nothing added).
    bool AddToTaxTotal(const char* taxCode, size_t size, int64_t amount);
    // Totals 1..20 (the tax table's amounts) back to zero; the entries stay.
    void ClearTaxTotals();
    // Every tax table's amount holds additions of `magnitude` (see EJDecimal::Holds).
    bool TaxTotalsHold(uint64_t magnitude) const;
    static constexpr size_t kTaxEntry = 18;

    // The four option bytes of the configuration block (n 1..4; 0 otherwise).
    uint8_t GetDocumentOption(int n) const;
    void SetRecord79D(uint16_t day, uint32_t seconds);
    // Outside the working copies: the pair of a journal that ends inside a coupon.
    void SetCouponEndPair(uint16_t a, uint32_t b) {
        couponEndA_ = a;
        couponEndB_ = b;
    }
    uint16_t CouponEndA() const { return couponEndA_; }
    uint32_t CouponEndB() const { return couponEndB_; }
    uint16_t GetStateWord() const { return Working().stateWord; }
    // The 10-byte stored code with its terminator.
    std::array<char, 11> GetStoredCode10() const;
    uint8_t GetConfigurationFlag() const { return Working().configuration.flag; }

    // The 4-line block: the kind and four stored texts (III), or the non-empty texts given (IV:
    // the kind set only when one was stored).
    void LoadLineBlock(uint32_t kind, const std::array<std::string, 4>& stored);
    void StoreLineBlock(const char* t1, const char* t2, const char* t3, const char* t4,
                        uint32_t kind);

    // Generation III: the identity texts (the serial numbers of the printer and of its device).
    void SetIdentityTexts(const std::string& first, const std::string& second);
    // Generation IV: the identification of a source record, and the pair beside it.
    void SetIdentification(const EJIdentificationBlock& source, uint16_t day, uint32_t seconds);
    // Parses the body of record 0x7AF after its code; false when a length runs past the body.
    static bool ParseRecord7AF(const uint8_t* body, size_t size, EJRecord7AF& out);
    void StoreRecord7AF(const EJRecord7AF& record);
    // Generation IV: the six pairs of flag bytes of the identification (record 0x7AC).
    std::array<std::array<uint8_t, 2>, 6>& GetIdentificationExtra() {
        return Working().identification.extraFlags;
    }

    // Generation IV's slot entries (n above 20 refused; the use counter stops at 30).
    bool AddSlotEntry(uint8_t kind, uint32_t value, size_t n, const char* text) {
        return Working().slotEntries.Add(kind, value, n, text, GetCounter(25));
    }
    const EJSlotEntries::Entry* GetSlotEntry(size_t n) const {
        return Working().slotEntries.Get(n);
    }

private:
    int generation_;
    EJWorkingCopy main_;
    EJWorkingCopy shadow_;
    bool shadowOn_ = false;
    bool changed_ = false;
    uint16_t couponEndA_ = 0;
    uint32_t couponEndB_ = 0;
};

}  // namespace journal
