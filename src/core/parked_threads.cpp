#include "core/parked_threads.h"

#include <thread>
#include <utility>

#include "platform/host.h"

namespace core {

namespace {

// Long enough for the ranges of one download, one after the other, to find their threads.
constexpr std::chrono::milliseconds kProcessIdle{5000};

}  // namespace

ParkedThreads::ParkedThreads(std::chrono::milliseconds idle) : idle_(idle) {}

ParkedThreads::~ParkedThreads() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    work_.notify_all();
    ended_.wait(lock, [&] { return threads_ == 0; });
}

ParkedThreads& ParkedThreads::Process() {
    // Never destroyed: a thread may still be waiting when the process ends.
    static ParkedThreads* const threads = new ParkedThreads(kProcessIdle);
    return *threads;
}

bool ParkedThreads::Run(std::function<void()> body) {
    {
        std::lock_guard lock(mutex_);
        if (waiting_ > bodies_.size()) {
            bodies_.push_back(std::move(body));
            work_.notify_one();
            return true;
        }
        ++threads_;
    }
    static const bool kept = platform::KeepModuleLoaded();
    (void)kept;
    try {
        std::thread([this, body = std::move(body)]() mutable { Serve(std::move(body)); }).detach();
        return true;
    } catch (...) {
        std::lock_guard lock(mutex_);
        --threads_;
        ended_.notify_all();
        return false;
    }
}

void ParkedThreads::Serve(std::function<void()> body) {
    for (;;) {
        body();
        body = nullptr;
        std::unique_lock lock(mutex_);
        ++waiting_;
        const bool more =
            work_.wait_for(lock, idle_, [&] { return stopping_ || !bodies_.empty(); });
        --waiting_;
        if (!more || bodies_.empty()) {
            // Nothing touches this object once the count is down: the destructor may be done.
            --threads_;
            ended_.notify_all();
            return;
        }
        body = std::move(bodies_.front());
        bodies_.pop_front();
    }
}

size_t ParkedThreads::Threads() const {
    std::lock_guard lock(mutex_);
    return threads_;
}

size_t ParkedThreads::Waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

}  // namespace core
