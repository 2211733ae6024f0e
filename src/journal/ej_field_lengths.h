#pragma once
// The lengths of a batch's fields, one appended a field by a worker: the append is kept inline (a
// vector's was a call a field, among a worker's largest costs).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace journal {

class EJFieldLengths {
public:
    EJFieldLengths() = default;
    // The one moved from is left empty.
    EJFieldLengths(EJFieldLengths&& other) noexcept { *this = std::move(other); }
    EJFieldLengths& operator=(EJFieldLengths&& other) noexcept {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        return *this;
    }

    [[gnu::always_inline]] void push_back(uint16_t n) {
        if (size_ == capacity_) [[unlikely]]
            Grow();
        data_[size_++] = n;
    }
    const uint16_t* data() const { return data_.get(); }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Back to the first n (more than the size: nothing changes).
    void resize(size_t n) {
        if (n < size_) size_ = n;
    }

private:
    [[gnu::noinline]] void Grow() {
        const size_t capacity = capacity_ == 0 ? 4096 : 2 * capacity_;
        std::unique_ptr<uint16_t[]> grown(new uint16_t[capacity]);
        if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_ * sizeof(uint16_t));
        data_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<uint16_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace journal
