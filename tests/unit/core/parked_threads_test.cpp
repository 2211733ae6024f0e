#include "core/parked_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace core {
namespace {

using namespace std::chrono_literals;

// Waits (in real time, briefly) until `done` answers true.
template <class Done>
bool Eventually(Done done) {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Work handed in one piece after another finds the thread the first one started, waiting.
TEST(ParkedThreads, AThreadDoneWithItsWorkTakesTheNext) {
    ParkedThreads threads(10min);
    std::set<std::thread::id> ran;
    for (int i = 0; i < 20; ++i) {
        std::atomic<bool> done{false};
        std::thread::id on;
        ASSERT_TRUE(threads.Run([&] {
            on = std::this_thread::get_id();
            done = true;
        }));
        ASSERT_TRUE(Eventually([&] { return done.load() && threads.Waiting() == 1; }));
        ran.insert(on);
    }
    EXPECT_EQ(ran.size(), 1u);
    EXPECT_EQ(threads.Threads(), 1u);
}

// Pieces of work that run at once each get a thread; once done, all wait, and those that wait
// past their idle time end.
TEST(ParkedThreads, WorkAtOnceGetsAThreadEachAndIdleThreadsEnd) {
    constexpr size_t kAtOnce = 6;
    ParkedThreads threads(20ms);
    std::mutex m;
    std::condition_variable cv;
    size_t arrived = 0;
    bool go = false;
    for (size_t i = 0; i < kAtOnce; ++i)
        ASSERT_TRUE(threads.Run([&] {
            std::unique_lock lock(m);
            ++arrived;
            cv.notify_all();
            cv.wait(lock, [&] { return go; });
        }));
    {
        std::unique_lock lock(m);
        // Each waits for the others: they can only all arrive on threads of their own.
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return arrived == kAtOnce; }));
        go = true;
        cv.notify_all();
    }
    EXPECT_EQ(threads.Threads(), kAtOnce);
    EXPECT_TRUE(Eventually([&] { return threads.Threads() == 0; }));
    // Work after they ended starts a thread again.
    std::atomic<bool> done{false};
    ASSERT_TRUE(threads.Run([&] { done = true; }));
    EXPECT_TRUE(Eventually([&] { return done.load(); }));
}

// The end of the threads waits for the work under way.
TEST(ParkedThreads, EndingWaitsForTheWorkUnderWay) {
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    {
        ParkedThreads threads(10min);
        ASSERT_TRUE(threads.Run([&] {
            started = true;
            std::this_thread::sleep_for(50ms);
            finished = true;
        }));
        ASSERT_TRUE(Eventually([&] { return started.load(); }));
    }
    EXPECT_TRUE(finished);
}

#if !defined(_WIN32)
// Once a thread has waited in it, the library stays loaded when its last user closes it: the
// thread runs its code when it wakes.
TEST(ParkedThreads, TheModuleStaysLoadedOnceItsThreadsWait) {
    void* module = dlopen(TAVRO_PARKED_THREADS_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto run = reinterpret_cast<int (*)()>(dlsym(module, "RunOnAParkedThread"));
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run(), 1);
    dlclose(module);
    EXPECT_NE(dlopen(TAVRO_PARKED_THREADS_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}

// Without such a thread it is unloaded as any module.
TEST(ParkedThreads, AModuleWithoutThreadsIsUnloaded) {
    if (dlopen(TAVRO_PARKED_THREADS_MODULE, RTLD_NOW | RTLD_NOLOAD) != nullptr)
        GTEST_SKIP() << "kept loaded by an earlier case of this process";
    void* module = dlopen(TAVRO_PARKED_THREADS_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    dlclose(module);
    EXPECT_EQ(dlopen(TAVRO_PARKED_THREADS_MODULE, RTLD_NOW | RTLD_NOLOAD), nullptr);
}
#endif

}  // namespace
}  // namespace core
