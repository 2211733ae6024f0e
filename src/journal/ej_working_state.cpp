#include "journal/ej_working_state.h"

#include <utility>

namespace journal {

uint8_t EJPackOptionFlags(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return static_cast<uint8_t>((a == 3 ? 1 : 0) | (b == 3 ? 2 : 0) | (c == 1 ? 4 : 0) |
                                (d == 1 ? 8 : 0));
}

void EJUnpackOptionFlags(uint8_t packed, uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d) {
    a = static_cast<uint8_t>(2 + (packed & 1));
    b = static_cast<uint8_t>(2 + (packed >> 1 & 1));
    c = packed >> 2 & 1;
    d = packed >> 3 & 1;
}

std::string EJTotaliserCodeText(uint8_t code) {
    const char letter = static_cast<char>('a' + (code & 0x1F));
    switch (code & 0xE0) {
        case 0x20:
            return std::string("T") + letter;
        case 0x40:
            return std::string("S") + letter;
        case 0x60:
        case 0x80:
        case 0xA0: {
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
            return text.size() > 1 && text[1] == 'S' ? 2 : 1;
        default:
            return 0;
    }
}

uint32_t EJFreeSpaceHundredths(uint64_t used, uint64_t capacity) {
    if (capacity == 0 || used > capacity) return 0;
    const uint64_t whole = used * 100 / capacity;
    const uint64_t rest = (used * 100 % capacity) * 100 / capacity;
    return static_cast<uint32_t>(10000 - whole * 100 - rest);
}

int EJDecimal::Add(const core::BigInteger& amount) {
    core::BigInteger sum = value_ + amount;
    core::BigInteger limit = 1;
    for (int i = 0; i < digits_; ++i) limit *= 10;
    const core::BigInteger magnitude = sum.Sign() < 0 ? -sum : sum;
    if (Compare(magnitude, limit) >= 0) return kOverflow;
    value_ = std::move(sum);
    return 0;
}

int EJTotals::Slot(int id) const {
    if (id >= 1 && id <= 25) return id - 1;
    if (id >= 28 && id <= 50) return 25 + (id - 28);
    if (id == 55) return 48;
    if (generation_ == 4 && id >= 51 && id <= kLastIdIV) return id < 55 ? 49 + (id - 51) : id - 3;
    return -1;
}

void EJTotals::Reset() {
    totals_.assign(generation_ == 4 ? 71 : 49, EJDecimal(15));
    totals_[48] = EJDecimal(19);
}

void EJTotals::ClearTotals() {
    const int last = generation_ == 4 ? kLastIdIV : 50;
    for (int id = 28; id <= last; ++id) {
        if (id != 55) totals_[static_cast<size_t>(Slot(id))] = EJDecimal(15);
    }
}

int EJTotals::AddToTotal(int id, const core::BigInteger& amount) {
    const int slot = Slot(id);
    if (slot < 0) return 0;
    return totals_[static_cast<size_t>(slot)].Add(amount) == EJDecimal::kOverflow ? kTotalOverflow
                                                                                  : 0;
}

bool EJTotals::GetTotal(int id, EJDecimal& out) const {
    const int slot = Slot(id);
    if (slot < 0) return false;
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
        if (slot == nullptr) return false;
    } else {
        slot = &entries_[n - 1];
    }
    ++uses_;
    *slot = Entry{};
    slot->inUse = 1;
    slot->value = value;
    slot->kind = kind;
    slot->counter25 = counter25;
    if (text != nullptr) std::strncpy(slot->text, text, sizeof slot->text - 1);
    return true;
}

const EJSlotEntries::Entry* EJSlotEntries::Get(size_t n) const {
    if (n < 1 || n > kEntries || entries_[n - 1].inUse == 0) return nullptr;
    return &entries_[n - 1];
}

}  // namespace journal
