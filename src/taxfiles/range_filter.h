#pragma once
// The record filter of a run: which day numbers or which numbers (CRZ or COO, as the decoder keys
// the records) the caller asked for.

#include <cstdint>

namespace taxfiles {

class RangeFilter {
public:
    enum Kind { kDays = 0, kNumbers = 1, kEverything = 2 };

    // Kinds other than 0 and 1 let everything through.
    void Set(int64_t first, int64_t last, int kind) {
        first_ = first;
        last_ = last;
        kind_ = kind;
    }
    // Open: everything passes whatever range is set (records the printer already cut to the
    // range); closed again, the range applies.
    void SetOpen(bool open) { off_ = open; }

    bool Passes(int dayNumber, int64_t number) const {
        if (off_) return true;
        if (kind_ == kDays) return dayNumber >= first_ && dayNumber <= last_;
        if (kind_ == kNumbers) return number >= first_ && number <= last_;
        return true;
    }

    int Kind() const { return kind_; }
    int64_t First() const { return first_; }
    int64_t Last() const { return last_; }
    bool IsOff() const { return off_; }

private:
    int64_t first_ = 0;
    int64_t last_ = 0;
    int kind_ = kEverything;
    bool off_ = false;
};

}  // namespace taxfiles
