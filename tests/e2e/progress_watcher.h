#pragma once
// Watches a progress text the library rewrites in place while a call runs in this thread: from
// another thread, each value read twice a moment apart with the same result, in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace e2e {

class ProgressWatcher {
public:
    // The text must stay put until Stop(); `bytes` is its size.
    ProgressWatcher(const char* text, size_t bytes) : text_(text), bytes_(bytes) {
        seen_.push_back(Read());
        thread_ = std::thread([this] {
            while (running_.load()) {
                // A value counts once two reads a moment apart agree, so that a text caught
                // half rewritten is not taken for a value.
                const int a = Read();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (Read() == a && a != seen_.back()) seen_.push_back(a);
            }
        });
    }
    ~ProgressWatcher() { Stop(); }

    // Ends the watch; the values seen, the text's last value at the end.
    const std::vector<int>& Stop() {
        if (thread_.joinable()) {
            running_ = false;
            thread_.join();
            if (Read() != seen_.back()) seen_.push_back(Read());
        }
        return seen_;
    }

private:
    int Read() const {
        char copy[32] = {};
        const size_t n = bytes_ < sizeof copy ? bytes_ : sizeof copy - 1;
        for (size_t i = 0; i < n; ++i) copy[i] = static_cast<const volatile char*>(text_)[i];
        copy[sizeof copy - 1] = '\0';
        return std::atoi(copy);
    }

    const char* text_;
    size_t bytes_;
    std::atomic<bool> running_{true};
    std::vector<int> seen_;
    std::thread thread_;
};

// The values a watch saw rise, show a value on the way and end at `last`.
inline void ExpectRisingTo(const std::vector<int>& seen, int last) {
    EXPECT_EQ(seen.back(), last) << ::testing::PrintToString(seen);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](int v) { return v > 0 && v < last; }))
        << "no value on the way: " << ::testing::PrintToString(seen);
}

}  // namespace e2e
