#pragma once
// Records handed to one writer on a worker thread of its own, in the order they come, while the
// caller goes on decoding: a writer that shares nothing with the others need not hold up the run.
// The caller fills each record in a slot whose storage is kept from batch to batch (no allocation
// per record once the slots have grown), and a full batch goes to the worker while the next one
// fills. Sync before anything else touches the writer.

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "taxfiles/write_behind.h"

namespace taxfiles {

template <typename Record>
class RecordFeed {
public:
    // Records per batch. Handing a batch over wakes the worker, which costs about as much as
    // formatting a few dozen records (more under a virtual machine's locks): batches of a
    // thousand keep that cost out of the profile, for two batches of slots per feed (about 2 MiB
    // for the largest records).
    static constexpr std::size_t kBatch = 1024;

    // apply hands one record to the writer, on the worker.
    explicit RecordFeed(std::function<void(const Record&)> apply) : apply_(std::move(apply)) {}
    ~RecordFeed() { Sync(); }
    RecordFeed(const RecordFeed&) = delete;
    RecordFeed& operator=(const RecordFeed&) = delete;

    // The slot of the next record; Done once it is filled.
    Record& Next() {
        if (filled_ == filling_.size()) filling_.emplace_back();
        return filling_[filled_++];
    }
    void Done() {
        if (filled_ >= kBatch) Hand();
    }
    // Every record handed over is in the writer; false when handing one threw.
    bool Sync() {
        Hand();
        return behind_.Wait();
    }
    // Syncs and forgets a failure: the writer starts afresh.
    void Reset() {
        Hand();
        behind_.Reset();
    }

private:
    void Hand() {
        if (filled_ == 0) return;
        behind_.Wait();
        filling_.swap(running_);
        running_count_ = filled_;
        filled_ = 0;
        behind_.Submit([this] {
            for (std::size_t i = 0; i < running_count_; ++i) apply_(running_[i]);
            return true;
        });
    }

    std::function<void(const Record&)> apply_;
    std::vector<Record> filling_, running_;
    std::size_t filled_ = 0, running_count_ = 0;
    WriteBehind behind_;
};

}  // namespace taxfiles
