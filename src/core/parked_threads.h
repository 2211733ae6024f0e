#pragma once
// Threads kept from one piece of work to the next. Made anew for every long journal range, a
// thread's start, its fresh stack and its end cost the range's first and last pages about a fifth
// of the whole range's rebuild. A thread that has done its work waits here for more, and ends once
// it has waited `idle` for none.
//
// A waiting thread runs the library's own code, so that the library must not be unloaded under
// it: the first thread keeps the module loaded for the rest of the process.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace core {

class ParkedThreads {
public:
    explicit ParkedThreads(std::chrono::milliseconds idle);
    // Wakes the waiting threads and waits until every thread has ended (its work done).
    ~ParkedThreads();
    ParkedThreads(const ParkedThreads&) = delete;
    ParkedThreads& operator=(const ParkedThreads&) = delete;

    // The process's own, kept for the whole process.
    static ParkedThreads& Process();

    // Runs `body` on a waiting thread, or on a new one; false, with `body` not run, when no
    // thread can be had. The body must not throw.
    bool Run(std::function<void()> body);

    size_t Threads() const;  // threads alive
    size_t Waiting() const;  // of them, waiting for work

private:
    void Serve(std::function<void()> body);

    const std::chrono::milliseconds idle_;
    mutable std::mutex mutex_;
    std::condition_variable work_;   // waiting threads: work handed in, or the end
    std::condition_variable ended_;  // the destructor: a thread ended
    std::deque<std::function<void()>> bodies_;
    size_t threads_ = 0;
    size_t waiting_ = 0;
    bool stopping_ = false;
};

}  // namespace core
