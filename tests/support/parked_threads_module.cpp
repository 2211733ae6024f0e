// A module holding the library's parked threads, for the tests of what its unloading does: one
// call runs a piece of work on a parked thread and waits for it; the thread then waits in the
// module for more.

#include <atomic>
#include <thread>

#include "core/parked_threads.h"

#if defined(_WIN32)
#define PARKED_MODULE_API extern "C" __declspec(dllexport)
#else
#define PARKED_MODULE_API extern "C" __attribute__((visibility("default")))
#endif

PARKED_MODULE_API int RunOnAParkedThread() {
    std::atomic<bool> done{false};
    if (!core::ParkedThreads::Process().Run([&] { done = true; })) return 0;
    while (!done) std::this_thread::yield();
    return 1;
}
