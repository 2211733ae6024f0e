#pragma once
// Items numbered 0, 1, 2, ... worked out ahead on a few worker threads and handed out strictly in
// their order: a rebuild whose pieces do not depend on one another runs on several cores while
// its caller consumes the results one by one. At most `ahead` items are done or under way past
// the one the caller is waiting for, so that memory stays bounded whatever the length of the run.
// Where no thread can be started the caller works each item out itself when it asks for it: the
// results are the same, only later. Results the caller is done with may be given back, so that a
// later item is worked out in their storage instead of fresh memory. The threads are the
// process's parked ones (core::ParkedThreads), kept from one run to the next.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "core/parked_threads.h"
#include "platform/host.h"

namespace journal {

// The locks and conditions of an object that threads of the process's own work on. When the
// process ends, the system ends those threads first, wherever they are: one may hold a lock, or be
// half way through a condition's wait, so that taking one or destroying it could wait for good.
// The object's end then leaves them as they are; the process is going anyway.
template <class Sync>
class EJThreadsSync {
public:
    EJThreadsSync() : sync_(new Sync) {}
    ~EJThreadsSync() {
        if (!platform::ProcessEnding()) delete sync_;
    }
    EJThreadsSync(const EJThreadsSync&) = delete;
    EJThreadsSync& operator=(const EJThreadsSync&) = delete;
    Sync* operator->() const { return sync_; }

private:
    Sync* const sync_;
};

template <class Result>
class EJOrderedPipeline {
public:
    // Works out item `index` on lane `lane`: 0 .. workers-1 are the worker threads, `workers` is
    // the caller's own lane (an item nobody took yet). A lane is used by one thread at a time, so
    // per-lane state needs no lock. `spare` is a result given back (see GiveBack) or a new one.
    using Work = std::function<Result(uint64_t index, size_t lane, Result spare)>;
    // Runs the body on a thread of its own; false when none can be had.
    using Starter = std::function<bool(std::function<void()>)>;

    static bool StartThread(std::function<void()> body) {
        return core::ParkedThreads::Process().Run(std::move(body));
    }

    // `spares` are results an earlier run kept (see TakeSpares), there for the first items before
    // any worker starts. Results given back are kept up to `kept` beyond `ahead`: as many as the
    // caller holds at once between taking them and giving them back, so that none is made anew.
    EJOrderedPipeline(Work work, size_t workers, size_t ahead, const Starter& start = StartThread,
                      std::vector<Result> spares = {}, size_t kept = 2)
        : work_(std::move(work)),
          lanes_(workers),
          slots_(ahead == 0 ? 1 : ahead),
          kept_(slots_.size() + kept),
          spares_(std::move(spares)) {
        for (size_t lane = 0; lane < workers; ++lane) {
            {
                std::lock_guard lock(mutex_);
                ++serving_;
            }
            if (!start([this, lane] { Serve(lane); })) {
                std::lock_guard lock(mutex_);
                --serving_;
                break;
            }
            ++started_;
        }
    }
    // Once the workers are done with it; at the process's end there are none left.
    ~EJOrderedPipeline() {
        if (!platform::ProcessEnding()) Stop();
    }
    EJOrderedPipeline(const EJOrderedPipeline&) = delete;
    EJOrderedPipeline& operator=(const EJOrderedPipeline&) = delete;

    // Worker threads started (fewer than asked when some could not be).
    size_t Running() const { return started_; }

    // The result of the next item in order; waits for a worker that has it under way, or works it
    // out here when none took it. What the item's work threw is thrown here.
    Result Take() {
        std::unique_lock lock(mutex_);
        const uint64_t index = taken_;
        if (index >= claimed_) {
            claimed_ = index + 1;
            Result r{};
            std::exception_ptr error;
            WorkOut(lock, index, lanes_, r, error);
            ++taken_;
            lock.unlock();
            if (error) std::rethrow_exception(error);
            return r;
        }
        Slot& slot = slots_[index % slots_.size()];
        // Rather than wait for the worker that has the item under way, the caller works out a
        // later one nobody took, while there is room for it: the workers are what it waits on.
        while (!slot.done && !stopping_ && claimed_ < taken_ + slots_.size())
            WorkOutNext(lock, lanes_);
        if (!slot.done) {
            waiting_ = true;
            ready_.wait(lock, [&] { return slot.done; });
            waiting_ = false;
        }
        slot.done = false;
        ++taken_;
        std::exception_ptr error = std::move(slot.error);
        Result r = std::move(slot.result);
        slot.result = Result{};
        // One more item may be started: a worker waiting for room sees it within its next look.
        lock.unlock();
        if (error) std::rethrow_exception(error);
        return r;
    }

    // A result taken and done with: a later item is worked out in it. A few are kept, the rest
    // let go.
    void GiveBack(Result&& spent) {
        std::lock_guard lock(mutex_);
        if (spares_.size() < kept_) spares_.push_back(std::move(spent));
    }

    // Stops the workers: items under way are finished and kept, nothing new is started; waits
    // until every worker is done with the pipeline. Take goes on working items out on the
    // caller's lane.
    void Stop() {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        room_.notify_all();
        ended_.wait(lock, [&] { return serving_ == 0; });
        started_ = 0;
    }

    // Once stopped: the results given back and those done but not taken, for a later run to work
    // in.
    std::vector<Result> TakeSpares() {
        std::lock_guard lock(mutex_);
        std::vector<Result> out = std::move(spares_);
        spares_.clear();
        for (Slot& slot : slots_) {
            if (slot.done) out.push_back(std::move(slot.result));
            slot = Slot{};
        }
        return out;
    }

private:
    struct Slot {
        bool done = false;
        Result result{};
        std::exception_ptr error;
    };

    // Works the item out; what it throws is kept for Take to throw.
    void Attempt(uint64_t index, size_t lane, Result&& spare, Result& result,
                 std::exception_ptr& error) {
        try {
            result = work_(index, lane, std::move(spare));
        } catch (...) {
            error = std::current_exception();
        }
    }

    void Serve(size_t lane) {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Workers ahead look for room every little while rather than being woken for it: a
            // wake costs the caller, whose thread is the one the results wait on, a call into the
            // system for every item it takes.
            while (!stopping_ && claimed_ >= taken_ + slots_.size())
                room_.wait_for(lock, kRoomLook);
            if (stopping_) {
                // The last touch of the pipeline, which Stop may then end.
                if (--serving_ == 0) ended_.notify_all();
                return;
            }
            WorkOutNext(lock, lane);
            if (waiting_) ready_.notify_one();
        }
    }

    // Claims the next item, works it out on `lane` and leaves its result in its place.
    void WorkOutNext(std::unique_lock<std::mutex>& lock, size_t lane) {
        const uint64_t index = claimed_++;
        Result r{};
        std::exception_ptr error;
        WorkOut(lock, index, lane, r, error);
        Slot& slot = slots_[index % slots_.size()];
        slot.result = std::move(r);
        slot.error = std::move(error);
        slot.done = true;
    }

    // Works the item out in a spare result, with the lock given up meanwhile.
    void WorkOut(std::unique_lock<std::mutex>& lock, uint64_t index, size_t lane, Result& result,
                 std::exception_ptr& error) {
        Result spare{};
        if (!spares_.empty()) {
            spare = std::move(spares_.back());
            spares_.pop_back();
        }
        lock.unlock();
        Attempt(index, lane, std::move(spare), result, error);
        lock.lock();
    }

    struct Sync {
        std::mutex mutex;
        std::condition_variable room;   // workers wait here for an item to start (woken to stop)
        std::condition_variable ready;  // the caller waits here for its item
        std::condition_variable ended;  // Stop waits here for the workers to be done
    };

    Work work_;
    const size_t lanes_;
    EJThreadsSync<Sync> sync_;
    std::mutex& mutex_ = sync_->mutex;
    static constexpr std::chrono::microseconds kRoomLook{100};
    std::condition_variable& room_ = sync_->room;
    std::condition_variable& ready_ = sync_->ready;
    std::condition_variable& ended_ = sync_->ended;
    bool waiting_ = false;
    std::vector<Slot> slots_;
    const size_t kept_;           // spares kept at most
    std::vector<Result> spares_;  // given back, for later items
    size_t started_ = 0;          // workers started
    size_t serving_ = 0;          // workers not yet done with the pipeline
    uint64_t claimed_ = 0;        // items handed to a lane so far
    uint64_t taken_ = 0;          // items handed out by Take so far
    bool stopping_ = false;
};

}  // namespace journal
