#pragma once
// The parts of a document that a COTEPE or PAF-ECF writer holds until their flush, each with the
// identity it came with. The list keeps its entries' storage when it is emptied, so that the
// items of one coupon after another reuse the texts of the last and a run does not allocate per
// item; it never holds more than the largest document of the run.

#include <cstddef>
#include <vector>

#include "taxfiles/tax_records.h"

namespace taxfiles {

template <typename Values>
struct Held {
    EcfIdentity id;
    Values values;
};

template <typename Values>
class HeldRecords {
public:
    void Add(const EcfIdentity& id, const Values& values) {
        if (size_ == held_.size()) held_.emplace_back();
        held_[size_].id = id;
        held_[size_].values = values;
        ++size_;
    }
    // Holds this one in place of whatever was held.
    void Replace(const EcfIdentity& id, const Values& values) {
        Clear();
        Add(id, values);
    }
    void Clear() { size_ = 0; }

    typename std::vector<Held<Values>>::const_iterator begin() const { return held_.begin(); }
    typename std::vector<Held<Values>>::const_iterator end() const {
        return held_.begin() + static_cast<std::ptrdiff_t>(size_);
    }

private:
    std::vector<Held<Values>> held_;
    std::size_t size_ = 0;
};

}  // namespace taxfiles
