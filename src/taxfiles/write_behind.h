#pragma once
// The writes of one file owner done on a worker thread of its own, one batch at a time, while the
// owner goes on making the next batch: a file run spends much of its time in the system's write,
// and that time need not hold up the formatting of the following records. The owner hands a
// batch over only after Wait (so it may reuse the batch's storage), and waits before it touches
// the file itself. The worker is started on the first batch and stopped with the object.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace taxfiles {

class WriteBehind {
public:
    WriteBehind() = default;
    ~WriteBehind();
    WriteBehind(const WriteBehind&) = delete;
    WriteBehind& operator=(const WriteBehind&) = delete;

    // Runs the batch on the worker once the batch before it is done (here, when no worker can
    // be started). A batch that returns false or throws marks the object failed.
    void Submit(std::function<bool()> batch);
    // Waits until the batch handed over is done; false once any batch failed since the last
    // Reset.
    bool Wait();
    // Waits, then forgets earlier failures.
    void Reset();

private:
    void Work();
    // Runs the batch; false when it failed or threw.
    static bool Run(const std::function<bool()>& batch);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::function<bool()> batch_;
    bool busy_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread worker_;
};

}  // namespace taxfiles
