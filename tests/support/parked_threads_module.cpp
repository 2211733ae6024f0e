// A module holding the library's parked threads, for the tests of what its unloading does: one
// call runs a piece of work on a parked thread and waits for it; the thread then waits in the
// module for more. Another leaves a pipeline's workers waiting for room until the module's end
// stops them, as a range left part-way does when the process ends.

#include <atomic>
#include <memory>
#include <thread>

#include "core/parked_threads.h"
#include "journal/ej_ordered_pipeline.h"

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

namespace {
std::unique_ptr<journal::EJOrderedPipeline<int>> g_waiting;
}  // namespace

// The number of workers started (2).
PARKED_MODULE_API int LeaveWorkersWaiting() {
    g_waiting = std::make_unique<journal::EJOrderedPipeline<int>>(
        [](uint64_t, size_t, int) { return 0; }, 2, 1);
    return static_cast<int>(g_waiting->Running());
}
