#pragma once
// Batches of work made ahead of their reader on a few worker threads and handed to it in their
// order: batch k is made while the reader still works on an earlier one, at most a fixed number
// of batches ahead of the one it holds, so the memory stays that of those batches however many
// there are. Each worker keeps a context of its own (what it reads through). When no thread can be
// started, the reader makes each batch itself as it takes it.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace journal {

template <class Batch, class Context>
class EJBatchPool {
public:
    using Make = std::function<void(Context&, size_t index, Batch&)>;

    // Batches 0..count-1, made by make on up to `workers` threads, `ahead` batches in memory.
    EJBatchPool(size_t count, size_t workers, size_t ahead, Make make)
        : make_(std::move(make)), count_(count), slots_(ahead < 2 ? 2 : ahead) {
        for (size_t i = 0; i < workers; ++i) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (...) {
                break;  // fewer workers, or none: the reader makes the batches
            }
        }
    }
    // Stops the workers (a batch under way is finished first) and joins them.
    ~EJBatchPool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        more_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    EJBatchPool(const EJBatchPool&) = delete;
    EJBatchPool& operator=(const EJBatchPool&) = delete;

    size_t Count() const { return count_; }
    size_t Workers() const { return threads_.size(); }

    // Batch k once made (k below Count(), never below a k taken before). Taking it gives back
    // every batch before it: a reference to one of those is no longer valid.
    Batch& Take(size_t k) {
        std::unique_lock lock(mutex_);
        if (k > released_) {
            // Waking a thread costs about as much as building a few documents: only when one
            // waits, and one for each batch given back.
            if (workersWaiting_ > 0) {
                if (k - released_ == 1) {
                    more_.notify_one();
                } else {
                    more_.notify_all();
                }
            }
            released_ = k;
        }
        Slot& slot = slots_[k % slots_.size()];
        if (threads_.empty()) {
            if (slot.index != k) {
                make_(own_, k, slot.batch);
                slot.index = k;
                slot.made = true;
            }
            return slot.batch;
        }
        while (slot.index != k || !slot.made) {
            readerWaiting_ = true;
            made_.wait(lock);
            readerWaiting_ = false;
        }
        return slot.batch;
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);
    struct Slot {
        Batch batch;
        size_t index = kNone;
        bool made = false;
    };

    void Work() {
        Context context;
        std::unique_lock lock(mutex_);
        while (true) {
            while (!stopping_ && (next_ >= count_ || next_ >= released_ + slots_.size())) {
                ++workersWaiting_;
                more_.wait(lock);
                --workersWaiting_;
            }
            if (stopping_) return;
            const size_t k = next_++;
            Slot& slot = slots_[k % slots_.size()];
            slot.index = k;
            slot.made = false;
            lock.unlock();
            make_(context, k, slot.batch);
            lock.lock();
            slot.made = true;
            if (readerWaiting_) made_.notify_one();
        }
    }

    Make make_;
    const size_t count_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    Context own_;  // the reader's, when no worker could start
    std::mutex mutex_;
    std::condition_variable more_;  // workers wait for room
    std::condition_variable made_;  // the reader waits for its batch
    size_t next_ = 0;               // the next batch a worker takes
    size_t released_ = 0;           // batches before it are given back
    bool stopping_ = false;
    bool readerWaiting_ = false;
    size_t workersWaiting_ = 0;
};

}  // namespace journal
