/*
 * Runs one owner's write batches, one at a time, on a worker thread started at the first Submit. A
 * single mutex and condition variable guard the pending batch and the busy, stopping and failed
 * flags. Submit waits until the batch before it is done, then hands the new one over. Work takes
 * the batch, runs it unlocked and clears busy. Wait, Reset and the destructor all wait on that
 * same busy flag.
 */
#include "taxfiles/write_behind.h"

#include <utility>

namespace taxfiles {

WriteBehind::~WriteBehind() {
    if (!worker_.joinable()) return;
    {
        std::unique_lock lock(mutex_);
        // Stopping only after the batch in hand is done keeps a handed-over batch from being
        // dropped.
        changed_.wait(lock, [this] { return !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

bool WriteBehind::Run(const std::function<bool()>& batch) {
    try {
        return batch();
    } catch (...) {
        return false;
    }
}

void WriteBehind::Submit(std::function<bool()> batch) {
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { Work(); });
            } catch (...) {
                // No thread to be had: the batch is written here, as it would be without one.
                if (!Run(batch)) failed_ = true;
                return;
            }
        }
        batch_ = std::move(batch);
        busy_ = true;
    }
    changed_.notify_all();
}

void WriteBehind::Work() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        // Woken with no batch means the stop.
        if (!busy_) return;
        const std::function<bool()> batch = std::move(batch_);
        lock.unlock();
        const bool ok = Run(batch);
        lock.lock();
        if (!ok) failed_ = true;
        busy_ = false;
        changed_.notify_all();
    }
}

bool WriteBehind::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    return !failed_;
}

void WriteBehind::Reset() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    failed_ = false;
}

}  // namespace taxfiles
