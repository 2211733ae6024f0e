#pragma once
// Records handed to one writer on a worker thread of its own, in the order they come, while the
// caller goes on decoding: a writer that shares nothing with the others need not hold up the run.
// The caller fills each record in a slot whose storage is kept from batch to batch (no allocation
// per record once the slots have grown), and a full batch goes to the worker while the next one
// fills. Several full batches may wait for the worker, so that a worker the system leaves
// unscheduled for a moment does not stop the caller. Sync before anything else touches the
// writer.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace taxfiles {

template <typename Record>
class RecordFeed {
public:
    // Records per batch, and batches: one filling, the others waiting for the worker or under
    // way. A batch is handed over in one step, and a sleeping worker is woken only once two wait
    // for it (or at a sync): waking a thread costs as much as formatting dozens of records, so
    // large batches and few wake-ups keep that cost out of the profile, while the slots of all
    // the batches stay about 2 MiB for the largest records.
    static constexpr std::size_t kBatch = 512;
    static constexpr std::size_t kDepth = 4;
    static constexpr std::size_t kWakeAt = 2;

    // apply hands one record to the writer, on the worker. release, when given, lets go of what
    // a record holds that a batch cut short by a throw leaves unapplied (apply lets go of its own
    // record's, thrown or not).
    explicit RecordFeed(std::function<void(const Record&)> apply,
                        std::function<void(const Record&)> release = {})
        : apply_(std::move(apply)), release_(std::move(release)) {}
    ~RecordFeed() {
        Sync();
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_one();
        worker_.join();
    }
    RecordFeed(const RecordFeed&) = delete;
    RecordFeed& operator=(const RecordFeed&) = delete;

    // The slot of the next record; Done once it is filled.
    Record& Next() {
        Batch& batch = batches_[filling_];
        if (batch.count == batch.slots.size()) batch.slots.emplace_back();
        return batch.slots[batch.count++];
    }
    void Done() {
        if (batches_[filling_].count >= kBatch) Hand();
    }
    // Every record handed over is in the writer; false when handing one threw since the last
    // Reset.
    bool Sync() {
        Hand();
        std::unique_lock lock(mutex_);
        if (queued_ > 0 && workerWaiting_) work_.notify_one();
        WaitUntil(lock, [this] { return queued_ == 0; });
        return !failed_;
    }
    // Syncs and forgets a failure: the writer starts afresh.
    void Reset() {
        Sync();
        std::lock_guard lock(mutex_);
        failed_ = false;
    }

private:
    struct Batch {
        std::vector<Record> slots;
        std::size_t count = 0;  // slots filled
    };

    // Queues the batch being filled and goes on with the next free one.
    void Hand() {
        if (batches_[filling_].count == 0) return;
        if (!StartWorker()) {
            // No thread to be had: the records go to the writer here, as they would without one.
            Apply(batches_[filling_]);
            return;
        }
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            ++queued_;
            wake = workerWaiting_ && queued_ >= kWakeAt;
        }
        if (wake) work_.notify_one();
        filling_ = (filling_ + 1) % kDepth;
        // The batch to fill next is free once fewer than all of them are queued.
        std::unique_lock lock(mutex_);
        WaitUntil(lock, [this] { return queued_ < kDepth; });
    }

    bool StartWorker() {
        if (worker_.joinable()) return true;
        try {
            worker_ = std::thread([this] { Work(); });
            return true;
        } catch (...) {
            return false;
        }
    }

    // Waits on the caller's side, telling the worker that a done batch should wake it.
    template <typename Predicate>
    void WaitUntil(std::unique_lock<std::mutex>& lock, Predicate ready) {
        while (!ready()) {
            callerWaiting_ = true;
            done_.wait(lock);
            callerWaiting_ = false;
        }
    }

    void Work() {
        std::unique_lock lock(mutex_);
        while (true) {
            while (queued_ == 0 && !stopping_) {
                workerWaiting_ = true;
                work_.wait(lock);
                workerWaiting_ = false;
            }
            if (queued_ == 0) return;
            Batch& batch = batches_[taking_];
            lock.unlock();
            Apply(batch);
            lock.lock();
            taking_ = (taking_ + 1) % kDepth;
            --queued_;
            if (callerWaiting_) done_.notify_one();
        }
    }

    // Hands the batch's records to the writer and empties it; a record that throws fails the
    // feed and ends the batch.
    void Apply(Batch& batch) {
        std::size_t i = 0;
        try {
            for (; i < batch.count; ++i) apply_(batch.slots[i]);
        } catch (...) {
            {
                std::lock_guard lock(mutex_);
                failed_ = true;
            }
            if (release_) {
                for (std::size_t rest = i + 1; rest < batch.count; ++rest)
                    release_(batch.slots[rest]);
            }
        }
        batch.count = 0;
    }

    std::function<void(const Record&)> apply_, release_;
    std::array<Batch, kDepth> batches_;
    std::size_t filling_ = 0;  // the caller's batch
    std::size_t taking_ = 0;   // the worker's next batch
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::size_t queued_ = 0;  // batches handed over and not yet done
    bool workerWaiting_ = false, callerWaiting_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace taxfiles
