/*
 * Implements the working state a journal rebuild replays. Small codecs handle option bytes,
 * totaliser codes and the free share of memory. EJDecimal amounts keep a plain 64-bit fast path
 * over a BigInteger, and EJTotals maps total ids to slots of those amounts. Fixed-size byte tables
 * come in two forms: numbered slots with an undo area, and keyed tables searched linearly or by
 * halving. EJWorkingState sends every call through Working() to the main or the shadow
 * EJWorkingCopy, and entry n of its totaliser-code table owns total n.
 */
#include "journal/ej_working_state.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "journal/ej_fixed_texts.h"

namespace journal {

// Example: a=3, b=2, c=1, d=0 packs to 1|4 = 5. Any a or b other than 3 packs as 0 and so unpacks
// as 2; only the values 2 and 3 (for a, b) and 0 and 1 (for c, d) survive a round trip.
uint8_t EJPackOptionFlags(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>((a == 3 ? 1 : 0) | (b == 3 ? 2 : 0) | (c == 1 ? 4 : 0) |
                                (d == 1 ? 8 : 0));
}

// Example: packed 5 gives a=3, b=2, c=1, d=0. Bits above bit 3 are ignored.
void EJUnpackOptionFlags(uint8_t packed, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d) {
    a = static_cast<uint8_t>(2 + (packed & 1));
    b = static_cast<uint8_t>(2 + (packed >> 1 & 1));
    c = packed >> 2 & 1;
    d = packed >> 3 & 1;
}

std::string EJTotaliserCodeText(uint8_t code) {
    // The letter is computed for every code but used only by the 0x20 and 0x40 kinds; 0x23 gives
    // 'd' and so "Td".
    const char letter = static_cast<char>('a' + (code & 0x1F));
    switch (code & 0xE0) {
        case 0x20:
            return std::string("T") + letter;
        case 0x40:
            return std::string("S") + letter;
        case 0x60:
        case 0x80:
        case 0xA0: {
            // Bit 0 alone picks the optional 'S': 0x60 gives "F1", 0x61 gives "FS1", 0xA1 gives
            // "NS1". The low five bits are otherwise unused here.
            std::string text(1, (code & 0xE0) == 0x60 ? 'F' : (code & 0xE0) == 0x80 ? 'I' : 'N');
            if (code & 1) text += 'S';
            return text + '1';
        }
        default:
            return std::string();
    }
}

int EJTotaliserKind(const std::string& text) {
    if (text.empty()) return 0;
    switch (text[0]) {
        case 'T':
            return 1;
        case 'S':
            return 2;
        case 'F':
        case 'I':
        case 'N':
            // Mirrors EJTotaliserCodeText: "FS1" is kind 2, "F1" kind 1, a bare "I" kind 1.
            return text.size() > 1 && text[1] == 'S' ? 2 : 1;
        default:
            return 0;
    }
}

uint32_t EJFreeSpaceHundredths(uint64_t used, uint64_t capacity) {
    // Guards the divisions below and keeps the subtraction from going negative.
    if (capacity == 0 || used > capacity) return 0;
    const uint64_t whole = used * 100 / capacity;
    // The used share is split into whole percents and the hundredths of the remainder, both
    // truncated. Example: used 1 of 3 gives whole 33 and rest (100 % 3 = 1) * 100 / 3 = 33, so the
    // result is 10000 - 3300 - 33 = 6667.
    const uint64_t rest = (used * 100 % capacity) * 100 / capacity;
    return static_cast<uint32_t>(10000 - whole * 100 - rest);
}

namespace {

// Plain values stay strictly inside ±2^62, so the sum of two of them always fits int64 without
// wrapping.
constexpr int64_t kPlainBound = int64_t{1} << 62;

constexpr int64_t PowerOfTen(int digits) {
    int64_t p = 1;
    for (int i = 0; i < digits; ++i) p *= 10;
    return p;
}

}  // namespace

// Builds big_ from plain_ only on demand; the mutable cache lets the fast path skip BigInteger
// work until a caller reads the value.
const core::BigInteger& EJDecimal::Value() const {
    if (!bigCurrent_) {
        big_ = core::BigInteger(plain_);
        bigCurrent_ = true;
    }
    return big_;
}

int EJDecimal::Sign() const {
    if (small_) return plain_ < 0 ? -1 : plain_ > 0 ? 1 : 0;
    // When small_ is false, the last Add(BigInteger) has stored the amount in big_ and marked it
    // current.
    return big_.Sign();
}

int EJDecimal::Add(int64_t amount) {
    // Fast path: taken only while the amount is plain and the addend is within the plain range;
    // every other case goes to the BigInteger overload below.
    if (small_ && amount > -kPlainBound && amount < kPlainBound) {
        const int64_t sum = plain_ + amount;  // both below 2^62: no wrap
        // The bounds of 0..18 digits, made at compile time.
        static constexpr auto kLimits = [] {
            std::array<int64_t, 19> limits{};
            for (int d = 0; d <= 18; ++d) limits[static_cast<size_t>(d)] = PowerOfTen(d);
            return limits;
        }();
        // Only digit counts 0..18 have an int64 bound; for 19 digits (total 55) the check is left
        // to the BigInteger path. Example: 15 digits, 999999999999999 + 1 reaches 10^15 and
        // returns kOverflow with the value unchanged.
        if (digits_ >= 0 && digits_ <= 18) {
            const int64_t limit = kLimits[static_cast<size_t>(digits_)];
            if (sum >= limit || sum <= -limit) return kOverflow;
        }
        // A sum that leaves the plain range drops through to the BigInteger path, which recomputes
        // it from Value().
        if (sum > -kPlainBound && sum < kPlainBound) {
            plain_ = sum;
            bigCurrent_ = false;
            return 0;
        }
    }
    return Add(core::BigInteger(amount));
}

int EJDecimal::Set(int64_t amount) {
    if (amount > -kPlainBound && amount < kPlainBound) {
        // The magnitude is taken in unsigned arithmetic so the digit check treats negative amounts
        // like positive ones.
        const uint64_t magnitude =
            amount < 0 ? 0 - static_cast<uint64_t>(amount) : static_cast<uint64_t>(amount);
        if (digits_ >= 0 && digits_ <= 18 &&
            magnitude >= static_cast<uint64_t>(PowerOfTen(digits_)))
            return kOverflow;
        small_ = true;
        plain_ = amount;
        bigCurrent_ = false;
        return 0;
    }
    // An amount outside the plain range is set by adding its difference to the current value, so
    // the BigInteger path applies its digit limit and keeps the old value on overflow.
    const core::BigInteger now = Value();
    return Add(core::BigInteger(amount) - now);
}

bool EJDecimal::Holds(uint64_t magnitude) const {
    if (!small_ || magnitude >= static_cast<uint64_t>(kPlainBound)) return false;
    // Additions of total magnitude m, in any order and with any signs, can move the absolute value
    // to at most |plain| + m, so checking that worst case covers them all. Both terms are below
    // 2^62, so their sum cannot wrap.
    const uint64_t most =
        (plain_ < 0 ? 0 - static_cast<uint64_t>(plain_) : static_cast<uint64_t>(plain_)) +
        magnitude;
    // Digit counts above 18 have no int64 power of ten; for them only the plain range limits the
    // result.
    const uint64_t limit = digits_ >= 0 && digits_ <= 18
                               ? static_cast<uint64_t>(PowerOfTen(digits_))
                               : static_cast<uint64_t>(kPlainBound);
    return most < limit && most < static_cast<uint64_t>(kPlainBound);
}

int EJDecimal::Add(const core::BigInteger& amount) {
    core::BigInteger sum = Value() + amount;
    // The bounds of the two digit counts in use are made once.
    static const core::BigInteger kLimit15 = core::BigInteger(1000000000000000LL);
    static const core::BigInteger kLimit19 = core::BigInteger(1000000000000000000LL) * 10;
    core::BigInteger other;
    // Any digit count other than 15 or 19 builds its bound 10^digits on each call.
    if (digits_ != 15 && digits_ != 19) {
        other = 1;
        for (int i = 0; i < digits_; ++i) other *= 10;
    }
    const core::BigInteger& limit = digits_ == 15 ? kLimit15 : digits_ == 19 ? kLimit19 : other;
    const core::BigInteger magnitude = sum.Sign() < 0 ? -sum : sum;
    // On overflow nothing is stored, so the number keeps its earlier value.
    if (Compare(magnitude, limit) >= 0) return kOverflow;
    big_ = std::move(sum);
    bigCurrent_ = true;
    // Back to the plain form when the amount fits it again.
    static const core::BigInteger kLow = core::BigInteger(-kPlainBound);
    static const core::BigInteger kHigh = core::BigInteger(kPlainBound);
    // Once the sum fits the plain range again, plain_ is refreshed and small_ set, so later int64
    // additions take the fast path; bigCurrent_ stays true, so Value() needs no rebuild.
    small_ = Compare(big_, kLow) > 0 && Compare(big_, kHigh) < 0;
    if (small_) plain_ = big_.ToInt64().value_or(0);
    return 0;
}

int EJTotals::Slot(int id) const {
    // Slots are packed without gaps: ids 1..25 take slots 0..24, ids 28..50 take 25..47, and id 55
    // takes 48. Ids 26, 27 and anything unlisted answer -1.
    if (id >= 1 && id <= 25) return id - 1;
    if (id >= 28 && id <= 50) return 25 + (id - 28);
    if (id == 55) return 48;
    // Generation IV only: ids 51..54 take slots 49..52, and ids 56..73 take id - 3, for example 56
    // becomes 53 and 73 becomes 70. That gives the 71 slots Reset makes.
    if (generation_ == 4 && id >= 51 && id <= kLastIdIV) return id < 55 ? 49 + (id - 51) : id - 3;
    return -1;
}

void EJTotals::Reset() {
    totals_.assign(generation_ == 4 ? 71 : 49, EJDecimal(15));
    // Slot 48 is total 55, the one 19-digit amount.
    totals_[48] = EJDecimal(19);
}

void EJTotals::ClearTotals() {
    const int last = generation_ == 4 ? kLastIdIV : 50;
    for (int id = 28; id <= last; ++id) {
        // Total 55 is skipped, so its 19-digit amount survives a ClearTotals.
        if (id != 55) totals_[static_cast<size_t>(Slot(id))] = EJDecimal(15);
    }
}

int EJTotals::AddToTotal(int id, int64_t amount) {
    const int slot = Slot(id);
    // An unknown id is neither an error nor an addition: the caller sees 0.
    if (slot < 0) return 0;
    // The decimal's kOverflow (2) is translated into the totals' own code 0x901.
    return totals_[static_cast<size_t>(slot)].Add(amount) == EJDecimal::kOverflow ? kTotalOverflow
                                                                                  : 0;
}

int EJTotals::SetTotal(int id, int64_t amount) {
    const int slot = Slot(id);
    if (slot < 0) return 0;
    return totals_[static_cast<size_t>(slot)].Set(amount) == EJDecimal::kOverflow ? kTotalOverflow
                                                                                  : 0;
}

int EJTotals::AddToTotal(int id, const core::BigInteger& amount) {
    const int slot = Slot(id);
    if (slot < 0) return 0;
    return totals_[static_cast<size_t>(slot)].Add(amount) == EJDecimal::kOverflow ? kTotalOverflow
                                                                                  : 0;
}

bool EJTotals::Holds(int id, uint64_t magnitude) const {
    const int slot = Slot(id);
    return slot < 0 || totals_[static_cast<size_t>(slot)].Holds(magnitude);
}

void EJTotals::Zero(int id) {
    const int slot = Slot(id);
    if (slot >= 0)
        totals_[static_cast<size_t>(slot)] = EJDecimal(totals_[static_cast<size_t>(slot)].Digits());
}

bool EJTotals::GetTotal(int id, EJDecimal& out) const {
    const int slot = Slot(id);
    if (slot < 0) return false;
    // The whole EJDecimal is assigned, cached big form and digit count included.
    out = totals_[static_cast<size_t>(slot)];
    return true;
}

bool EJSlotEntries::Add(uint8_t kind, uint32_t value, size_t n, const char* text,
                        uint32_t counter25) {
    // A number from a dump indexes the table: one beyond it is refused, never written past it.
    if (uses_ >= kMostUses || n > kEntries) return false;
    Entry* slot = nullptr;
    if (n == 0) {
        for (Entry& e : entries_) {
            if (e.inUse == 0) {
                slot = &e;
                break;
            }
        }
        // With n 0 and all 20 entries in use, the call fails without spending a use.
        if (slot == nullptr) return false;
    } else {
        // A given n overwrites that entry whether or not it is already in use.
        slot = &entries_[n - 1];
    }
    // Each successful store counts a use, overwrites included; after the 30th, every later Add is
    // refused until the entries are replaced.
    ++uses_;
    *slot = Entry{};
    slot->inUse = 1;
    slot->value = value;
    slot->kind = kind;
    slot->counter25 = counter25;
    // The entry was just zeroed and at most 20 bytes are copied, so the 21-byte text always keeps
    // a terminating NUL.
    if (text != nullptr) std::strncpy(slot->text, text, sizeof slot->text - 1);
    return true;
}

const EJSlotEntries::Entry* EJSlotEntries::Get(size_t n) const {
    // Entries are numbered 1..20; n 0 and unused entries both answer null.
    if (n < 1 || n > kEntries || entries_[n - 1].inUse == 0) return nullptr;
    return &entries_[n - 1];
}

}  // namespace journal

namespace journal {

// The undo depth is clamped to 0..3; the entries start zeroed.
EJSlotTable::EJSlotTable(size_t capacity, size_t entrySize, int undoDepth)
    : capacity_(capacity),
      entrySize_(entrySize),
      undoDepth_(undoDepth < 0   ? 0
                 : undoDepth > 3 ? 3
                                 : undoDepth),
      bytes_(capacity * entrySize, 0) {}

int EJSlotTable::Read(size_t n, void* out, size_t size) const {
    // The caller must pass exactly the entry size; this is the only check on the out buffer.
    if (n < 1 || n > capacity_ || size != entrySize_) return 1;
    std::memcpy(out, bytes_.data() + (n - 1) * entrySize_, entrySize_);
    return 0;
}

int EJSlotTable::Write(size_t n, const void* entry, size_t size) {
    if (n < 1 || n > capacity_ || size != entrySize_) return 1;
    uint8_t* at = bytes_.data() + (n - 1) * entrySize_;
    // With an undo depth, each write first saves the entry's old bytes and its number. Once
    // undoDepth writes are saved, further writes are refused until Clear empties the undo area.
    if (undoDepth_ != 0) {
        if (saved_.size() >= static_cast<size_t>(undoDepth_)) return 1;
        undo_.insert(undo_.end(), at, at + entrySize_);
        saved_.push_back(n);
    }
    std::memcpy(at, entry, entrySize_);
    return 0;
}

void EJSlotTable::Clear(const std::vector<uint8_t>& tail) {
    // An empty tail keeps the one given earlier, so the 23-byte table set up with {5, 5} keeps
    // that tail on later plain clears.
    if (!tail.empty()) tail_ = tail;
    std::fill(bytes_.begin(), bytes_.end(), 0);
    if (!tail_.empty() && tail_.size() <= entrySize_) {
        for (size_t n = 0; n < capacity_; ++n)
            std::memcpy(bytes_.data() + (n + 1) * entrySize_ - tail_.size(), tail_.data(),
                        tail_.size());
    }
    undo_.clear();
    saved_.clear();
}

int EJCompareFirstByte(const uint8_t* key, const uint8_t* entry, size_t) {
    // Only the first byte orders the entries; the size is ignored, so entries with equal first
    // bytes compare as equal.
    return int(key[0]) - int(entry[0]);
}

int EJCompareBytes(const uint8_t* key, const uint8_t* entry, size_t size) {
    return std::memcmp(key, entry, size);
}

EJKeyedTable::EJKeyedTable(size_t capacity, size_t entrySize, bool ordered, Compare compare)
    : capacity_(capacity),
      entrySize_(entrySize),
      ordered_(ordered),
      compare_(compare),
      bytes_(capacity * entrySize, 0),
      record_(entrySize, 0) {}

bool EJKeyedTable::Insert(const void* entry, size_t size) {
    if (size != entrySize_ || count_ >= capacity_) return false;
    const auto* e = static_cast<const uint8_t*>(entry);
    size_t at = count_;
    if (ordered_ && compare_ != nullptr) {
        while (at > 0 && compare_(e, bytes_.data() + (at - 1) * entrySize_, entrySize_) < 0) --at;
        std::memmove(bytes_.data() + (at + 1) * entrySize_, bytes_.data() + at * entrySize_,
                     (count_ - at) * entrySize_);
    }
    std::memcpy(bytes_.data() + at * entrySize_, e, entrySize_);
    ++count_;
    return true;
}

int EJKeyedTable::Find(const void* key, bool forwards) {
    // An empty table answers kEmpty before the comparison is checked.
    if (count_ == 0) return kEmpty;
    if (compare_ == nullptr) return kNoComparison;
    const auto* k = static_cast<const uint8_t*>(key);
    const auto entry = [this](size_t i) { return bytes_.data() + i * entrySize_; };
    const auto found = [&](size_t i) {
        std::memcpy(record_.data(), entry(i), entrySize_);
        return kFound;
    };
    if (ordered_) {
        size_t lo = 0;
        size_t hi = count_;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            const int c = compare_(k, entry(mid), entrySize_);
            // With EJCompareFirstByte, any of several entries sharing a first byte may be the one
            // found.
            if (c == 0) return found(mid);
            if (c < 0) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        return kNotFound;
    }
    // Unordered tables are scanned linearly. The default direction runs from the last entry back,
    // so the most recently inserted match wins.
    for (size_t i = 0; i < count_; ++i) {
        const size_t at = forwards ? i : count_ - 1 - i;
        if (compare_(k, entry(at), entrySize_) == 0) return found(at);
    }
    return kNotFound;
}

namespace {

void ResetTables(EJWorkingCopy& c) {
    for (EJSlotTable* t : {&c.names20, &c.names18, &c.names17, &c.totaliserCodes, &c.rows33})
        t->Clear();
    // The 23-byte rows table is the one table whose entries carry a tail, and this call sets it.
    c.rows23.Clear({5, 5});
    for (EJKeyedTable* t : {&c.keyed21, &c.keyed18, &c.keyed18Ordered, &c.keyed69a, &c.keyed69b})
        t->Clear();
    // A fresh value also resets the use counter to 0.
    c.slotEntries = EJSlotEntries{};
}

std::string Cut(const std::string& text, size_t most) {
    const size_t n = text.find('\0');
    // Stops at the first NUL, then caps the length; "AB\0CD" cut to 20 gives "AB".
    return text.substr(0, std::min(n == std::string::npos ? text.size() : n, most));
}

}  // namespace

EJWorkingState::EJWorkingState(int generation) : generation_(generation) {
    // The generation is set on the totals first, because the reset below only re-sizes them by
    // their own generation.
    main_.totals = EJTotals(generation);
    ResetWorkingState(true);
    // The shadow starts as a copy of the freshly reset main copy. The change flag raised by the
    // full reset is then cleared, so a new state reports no change.
    shadow_ = main_;
    changed_ = false;
}

void EJWorkingState::ResetWorkingState(bool full) {
    // Resets whichever copy is current, so a reset while the shadow is on leaves the main copy
    // untouched.
    EJWorkingCopy& c = Working();
    if (full) {
        EJIdentificationBlock id;
        id.productLine = "Tessora";
        id.productCode = 99;
        id.version = {1, 0, 1};
        char text[16];
        // Example: version {1, 0, 1} gives "01.00.01".
        std::snprintf(text, sizeof text, "%02u.%02u.%02u", id.version[0], id.version[1],
                      id.version[2]);
        id.versionText = text;
        c.identification = id;
        c.configuration = EJConfigurationBlock{};
        // The configuration as the printer starts it: its closing message's first line, blank
        // lines after it, and the currency symbol in its 4-byte field.
        const EJFixedTextTable& texts = EJFixedTexts(generation_);
        std::array<std::string, 5>& lines = c.configuration.lines;
        lines[0] = texts.Text(kEJMessageLineText);
        for (size_t i = 1; i < lines.size(); ++i) lines[i] = texts.Text(kEJBlankLineText);
        const std::string_view currency = texts.Text(kEJCurrencySymbolText);
        // The symbol is cut to the 4-byte field; a shorter one leaves the rest zero, since the
        // block was just reset.
        std::copy_n(currency.begin(), std::min(currency.size(), c.configuration.field4.size()),
                    c.configuration.field4.begin());
        c.day79D = 0;
        c.seconds79D = 0;
        if (!shadowOn_) changed_ = true;
    }
    c.totals.Reset();
    c.besideTotal55 = 0;
    // The counter block: the small counters and the three arrays; the others (document numbers,
    // document counters, the retry statistic) stay until ClearCounters.
    for (int id = 1; id <= 13; ++id) {
        // Counter 6 is never reset here, and counter 5 only in generation IV. Ids 14 and up wait
        // for ClearCounters.
        if (id <= (generation_ == 4 ? 5 : 4) || id >= 7)
            c.counters.counters[static_cast<size_t>(id)] = 0;
    }
    c.counters.arrays = {};
    c.counters.arrayCounts = {};
    c.stateA = c.stateC = 0;
    c.stateB = c.stateD = 0;
    c.stateValue = 0;
    c.stateWord = 0;
    ResetTables(c);
    c.lineBlock = EJLineBlock{};
}

void EJWorkingState::SetShadow(bool on) {
    // Only the identification and the counter block are copied. The shadow's totals, tables and
    // other fields keep whatever the shadow last held, and turning the shadow off copies nothing
    // back.
    if (on) {
        shadow_.identification = main_.identification;
        shadow_.counters = main_.counters;
        shadow_.counters.value19 = shadow_.counters.value1D = 0;
        shadow_.counters.replayStart = shadow_.counters.replayEnd = 0;
    }
    shadowOn_ = on;
}

bool EJWorkingState::CounterId(int generation, int id) {
    // Every id listed stays below EJCounterBlock::kIds (64), so it indexes the counter array.
    if (generation == 4) return id >= 1 && id <= 56;
    return (id >= 1 && id <= 4) || (id >= 7 && id <= 13) || (id >= 18 && id <= 40) ||
           (id >= 43 && id <= 52);
}

void EJWorkingState::SetCounter(int id, uint32_t value) {
    if (!CounterId(generation_, id)) return;
    uint32_t& c = Working().counters.counters[static_cast<size_t>(id)];
    // The wrap sees the old value. Example in generation III: id 10 set to 10000 becomes 0, and id
    // 26 moving from 1999999 to 2000000 becomes 2000001. A decrement of 0 passes 4294967295, which
    // ids 1..4 turn into 0.
    c = generation_ == 4 ? EJWrapCounter<4>(id, c, value) : EJWrapCounter<3>(id, c, value);
}

uint32_t EJWorkingState::GetCounter(int id) const {
    if (!CounterId(generation_, id)) return 0;
    return Working().counters.counters[static_cast<size_t>(id)];
}

void EJWorkingState::ClearCounters() {
    auto& counters = Working().counters.counters;
    const int last = generation_ == 4 ? 56 : 52;
    // Starting at 18 leaves counters 1..13 alone; the CounterId check skips generation III's ids
    // 41 and 42.
    for (int id = 18; id <= last; ++id) {
        if (CounterId(generation_, id)) counters[static_cast<size_t>(id)] = 0;
    }
}

uint8_t EJWorkingState::GetDocumentOption(int n) const {
    if (n < 1 || n > 4) return 0;
    return Working().configuration.options[static_cast<size_t>(n - 1)];
}

void EJWorkingState::SetRecord79D(uint16_t day, uint32_t seconds) {
    Working().day79D = day;
    Working().seconds79D = seconds;
}

std::array<char, 11> EJWorkingState::GetStoredCode10() const {
    std::array<char, 11> out{};
    // The 11th character stays 0 from the value initialisation, so the result is always
    // terminated.
    std::memcpy(out.data(), Working().configuration.storedCode.data(), 10);
    return out;
}

void EJWorkingState::LoadLineBlock(uint32_t kind, const std::array<std::string, 4>& stored) {
    EJLineBlock& b = Working().lineBlock;
    b.kind = kind;
    for (size_t i = 0; i < b.lines.size(); ++i) b.lines[i] = Cut(stored[i], 56);
}

void EJWorkingState::StoreLineBlock(const char* t1, const char* t2, const char* t3, const char* t4,
                                    uint32_t kind) {
    EJLineBlock& b = Working().lineBlock;
    // The block is cleared first, so a null or empty text leaves an empty line rather than the
    // previous one.
    b = EJLineBlock{};
    bool stored = false;
    const char* texts[4] = {t1, t2, t3, t4};
    for (size_t i = 0; i < 4; ++i) {
        if (texts[i] == nullptr || texts[i][0] == '\0') continue;
        b.lines[i] = Cut(texts[i], 56);
        stored = true;
    }
    // When every text is empty the kind stays 0.
    if (stored) b.kind = kind;
}

void EJWorkingState::SetIdentityTexts(const std::string& first, const std::string& second) {
    EJIdentificationBlock& id = Working().identification;
    id.identity[0] = Cut(first, 20);
    // Only the first two identity texts are written; the third keeps its value.
    id.identity[1] = Cut(second, 20);
    // The identity counts as read only when the first text is non-empty.
    id.identityRead = !id.identity[0].empty();
}

void EJWorkingState::SetIdentification(const EJIdentificationBlock& source, uint16_t day,
                                       uint32_t seconds) {
    EJIdentificationBlock& id = Working().identification;
    // Only the identity texts and the generation-IV fields are taken from the source; the product
    // line, code and version stay as they are.
    for (size_t i = 0; i < id.identity.size(); ++i) id.identity[i] = Cut(source.identity[i], 20);
    id.identityRead = !id.identity[0].empty();
    id.field3 = source.field3;
    id.field4 = source.field4;
    id.field10 = source.field10;
    id.bytes = source.bytes;
    id.value = source.value;
    SetRecord79D(day, seconds);
}

bool EJWorkingState::ParseRecord7AF(const uint8_t* body, size_t size, EJRecord7AF& out) {
    out = EJRecord7AF{};
    size_t at = 0;
    // Each field is preceded by its length; a length is never trusted beyond the body or field.
    const auto field = [&](uint8_t* into, size_t most, std::string* text) {
        if (at >= size) return false;
        const size_t n = body[at++];
        // The check on size - at cannot underflow because at < size was checked before the length
        // byte was read.
        if (n > size - at) return false;
        if (text != nullptr) {
            *text = Cut(std::string(reinterpret_cast<const char*>(body + at), n), 20);
        } else {
            // A byte field longer than its array is cut to fit; a shorter one leaves the rest zero
            // from the reset above.
            std::memcpy(into, body + at, std::min(n, most));
        }
        at += n;
        return true;
    };
    for (std::string& t : out.texts)
        if (!field(nullptr, 0, &t)) return false;
    // Layout: three length-prefixed texts, then the 3-byte and 4-byte fields, each
    // length-prefixed, then one value byte. Example: 02 'A' 'B' 00 00 03 x y z 04 a b c d 07 gives
    // texts "AB", "", "" and value 7. Bytes after the value byte are ignored.
    if (!field(out.first.data(), out.first.size(), nullptr) ||
        !field(out.second.data(), out.second.size(), nullptr) || at >= size)
        return false;
    out.value = body[at];
    return true;
}

void EJWorkingState::StoreRecord7AF(const EJRecord7AF& record) {
    EJIdentificationBlock& id = Working().identification;
    // The texts are stored as given; ParseRecord7AF has already cut them to 20 characters.
    id.identity = record.texts;
    id.identityRead = !id.identity[0].empty();
    id.field3 = record.first;
    id.field4 = record.second;
    id.value = record.value;
}

bool EJWorkingState::AddToTaxTotal(const char* taxCode, size_t size, int64_t amount) {
    constexpr size_t kCodeAt = 6;
    constexpr size_t kCodeWidth = 7;
    char code[kCodeWidth] = {};
    // The code is cut or NUL-padded to 7 bytes, so "F1" compares as 'F' '1' and five NULs.
    std::memcpy(code, taxCode, std::min(size, kCodeWidth));
    EJSlotTable& table = Working().totaliserCodes;
    uint8_t entry[kTaxEntry] = {};
    size_t n = 0;
    // A zero first byte marks a free entry. The scan remembers the first free one but keeps
    // looking, so a code stored after a gap is still found.
    const int found = table.ForEach([&](size_t at, const uint8_t* e) {
        if (e[0] == 0) {
            if (n == 0) n = at;  // the first free entry, should the code be new
            return 0;
        }
        if (std::memcmp(e + kCodeAt, code, kCodeWidth) != 0) return 0;
        n = at;
        return 1;
    });
    if (found == 0) {
        if (n == 0) return false;
        // "01T1800": the tax's index, its kind letter and its rate; otherwise the text is the kind.
        const auto digit = [&](size_t i) { return code[i] >= '0' && code[i] <= '9'; };
        if (digit(0) && digit(1) && (code[2] == 'T' || code[2] == 'S') && digit(3) && digit(4) &&
            digit(5) && digit(6)) {
            // Example "01T1800": index 1 gives letter 'a', and the rate 18 * 100 + 0 * 10 + 0 =
            // 1800 (18.00%) is stored little-endian as 0x08, 0x07.
            const int index = (code[0] - '0') * 10 + (code[1] - '0');
            entry[0] = static_cast<uint8_t>(code[2]);
            entry[1] = static_cast<uint8_t>('a' + (index > 0 ? index - 1 : 0) % 26);
            const int rate = ((code[3] - '0') * 10 + (code[4] - '0')) * 100 + (code[5] - '0') * 10 +
                             (code[6] - '0');
            entry[4] = static_cast<uint8_t>(rate);
            entry[5] = static_cast<uint8_t>(rate >> 8);
        } else {
            // Any other code keeps up to its first three characters as the kind text, such as "F1"
            // or "FS1"; an empty code is refused.
            for (size_t i = 0; i < 3 && code[i] != '\0'; ++i)
                entry[i] = static_cast<uint8_t>(code[i]);
            if (entry[0] == 0) return false;
        }
        std::memcpy(entry + kCodeAt, code, kCodeWidth);
        table.Write(n, entry, sizeof entry);
    }
    // The entry number doubles as the total id, so entries 1..20 own totals 1..20. An overflow
    // code from the addition is not passed on.
    AddToTotal(static_cast<int>(n), amount);
    return true;
}

bool EJWorkingState::TaxTotalsHold(uint64_t magnitude) const {
    for (int id = 1; id <= 20; ++id)
        if (!TotalHolds(id, magnitude)) return false;
    return true;
}

void EJWorkingState::ClearTaxTotals() {
    // Each total keeps its digit count, and the table entries stay, so codes keep their numbers.
    for (int id = 1; id <= 20; ++id) Working().totals.Zero(id);
}

}  // namespace journal
