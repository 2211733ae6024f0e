/*
 * Keeps one printer table as numbered 1-based positions backed by a comma-separated value in the
 * printer state. The constructor reads that value once into entries_. At, Taken, FirstFree and
 * Find answer from that in-memory list. Put and Free change one position and then write the whole
 * list back under the same key. SameName compares names trimmed and without regard to letter case.
 */
#include "configuration_tables.h"

#include <cctype>

#include "bytes.h"

namespace emulator {

PositionTable::PositionTable(PrinterState& state, std::string key, size_t capacity)
    : state_(state), key_(std::move(key)), capacity_(capacity) {
    const std::string text = state_.Get(key_);
    // An empty value leaves no entries; otherwise each comma piece becomes one position, so "a,,b"
    // holds a at 1, a free 2 and b at 3.
    if (!text.empty())
        for (const auto& e : Split(text, ',')) entries_.push_back(Trim(e));
}

std::string PositionTable::At(size_t position) const {
    if (position < 1 || position > entries_.size()) return "";
    return entries_[position - 1];
}

std::optional<size_t> PositionTable::FirstFree() const {
    // The scan runs up to the capacity, not the list size, so positions past the stored list count
    // as free; three taken entries give 4.
    for (size_t p = 1; p <= capacity_; ++p)
        if (!Taken(p)) return p;
    return std::nullopt;
}

void PositionTable::Put(size_t position, const std::string& entry) {
    if (position < 1) return;
    // Growing pads with empty strings, which read as free positions.
    if (entries_.size() < position) entries_.resize(position);
    entries_[position - 1] = entry;
    while (!entries_.empty() && entries_.back().empty()) entries_.pop_back();
    std::string text;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (i > 0) text.push_back(',');
        text += entries_[i];
    }
    state_.Set(key_, text);
}

bool SameName(const std::string& a, const std::string& b) {
    const std::string x = Trim(a), y = Trim(b);
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(x[i])) !=
            std::toupper(static_cast<unsigned char>(y[i])))
            return false;
    return true;
}

}  // namespace emulator
