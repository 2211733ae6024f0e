#pragma once
// The printer's configurable tables as numbered positions: the n-th entry of a comma list in the
// state file is position n, and an empty entry is a free position. Deleting leaves the position
// free, so the numbers of the other entries never move.

#include <optional>
#include <string>
#include <vector>

#include "printer_state.h"

namespace emulator {

// Capacities of the tables a program configures.
constexpr size_t kTaxRateCapacity = 16;
constexpr size_t kPaymentCapacity = 20;
constexpr size_t kNonFiscalCapacity = 20;
constexpr size_t kReportCapacity = 20;

class PositionTable {
public:
    PositionTable(PrinterState& state, std::string key, size_t capacity);

    size_t capacity() const { return capacity_; }
    // The raw entry at a 1-based position ("" when free or beyond the list).
    std::string At(size_t position) const;
    bool Taken(size_t position) const { return !At(position).empty(); }
    // The first free position within the capacity; nullopt when the table is full.
    std::optional<size_t> FirstFree() const;
    // The first position whose entry satisfies the test.
    template <class Test>
    std::optional<size_t> Find(Test test) const {
        for (size_t i = 0; i < entries_.size(); ++i)
            if (!entries_[i].empty() && test(entries_[i])) return i + 1;
        return std::nullopt;
    }
    // Writes the entry (raw, already encoded) and saves the list without trailing free positions.
    void Put(size_t position, const std::string& entry);
    void Free(size_t position) { Put(position, ""); }

private:
    PrinterState& state_;
    std::string key_;
    size_t capacity_;
    std::vector<std::string> entries_;
};

// Names compare as the printer shows them: blanks around them and letter case do not count.
bool SameName(const std::string& a, const std::string& b);

}  // namespace emulator
