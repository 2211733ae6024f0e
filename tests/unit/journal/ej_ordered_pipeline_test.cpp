#include "journal/ej_ordered_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace journal {
namespace {

// Items take uneven times so that later ones often finish first.
void Jitter(uint64_t index) {
    if (index % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

struct Counts {
    std::vector<std::atomic<int>> runs;
    std::atomic<uint64_t> highest{0};
    explicit Counts(size_t n) : runs(n) {}
    void Note(uint64_t index) {
        ++runs[index];
        uint64_t h = highest.load();
        while (index > h && !highest.compare_exchange_weak(h, index)) {
        }
    }
};

// A starter that lets the first `allowed` threads start and refuses the rest.
EJOrderedPipeline<uint64_t>::Starter StartOnly(size_t allowed) {
    auto started = std::make_shared<size_t>(0);
    return [allowed, started](std::function<void()> body) {
        if ((*started)++ >= allowed) return false;
        return EJOrderedPipeline<uint64_t>::StartThread(std::move(body));
    };
}

TEST(EJOrderedPipeline, HandsOutEveryItemOnceInOrderWhateverThreadsStart) {
    const struct {
        size_t workers, ahead, allowed;
    } cases[] = {{4, 8, 4}, {3, 1, 3}, {1, 2, 1}, {4, 6, 1}, {4, 6, 0}, {0, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.ahead << " ahead, "
                                        << c.allowed << " start");
        constexpr size_t kItems = 300;
        Counts counts(kItems + 64);
        std::atomic<int> onCallerLane{0};
        EJOrderedPipeline<uint64_t> pipe(
            [&](uint64_t index, size_t lane, uint64_t) {
                counts.Note(index);
                if (lane == c.workers) ++onCallerLane;
                Jitter(index);
                return index * 7 + 1;
            },
            c.workers, c.ahead, StartOnly(c.allowed));
        EXPECT_EQ(pipe.Running(), std::min(c.workers, c.allowed));
        for (uint64_t i = 0; i < kItems; ++i) {
            ASSERT_EQ(pipe.Take(), i * 7 + 1);
            // Never more than `ahead` items worked out past the one handed out.
            EXPECT_LE(counts.highest.load(), i + c.ahead);
        }
        const size_t running = pipe.Running();
        pipe.Stop();
        for (uint64_t i = 0; i < kItems; ++i) EXPECT_EQ(counts.runs[i].load(), 1) << i;
        // With no worker at all every item is worked out on the caller's lane.
        if (running == 0) {
            EXPECT_EQ(onCallerLane.load(), int{kItems});
        }
    }
}

TEST(EJOrderedPipeline, AnItemThatThrowsIsThrownInItsPlace) {
    for (size_t workers : {0u, 3u}) {
        EJOrderedPipeline<uint64_t> pipe(
            [](uint64_t index, size_t, uint64_t) -> uint64_t {
                Jitter(index);
                if (index == 5) throw std::runtime_error("item 5");
                return index;
            },
            workers, 4);
        for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(pipe.Take(), i);
        EXPECT_THROW(pipe.Take(), std::runtime_error);
        // The items after it are still handed out in order.
        EXPECT_EQ(pipe.Take(), 6u);
        pipe.Stop();
    }
}

TEST(EJOrderedPipeline, StoppingEarlyJoinsWithoutWaitingForTheRest) {
    constexpr size_t kWorkers = 3;
    constexpr size_t kAhead = 5;
    Counts counts(256);
    std::atomic<bool> release{false};
    std::atomic<bool> stopped{false};
    std::atomic<int> onWorkerAfterStop{0};
    {
        EJOrderedPipeline<uint64_t> pipe(
            [&](uint64_t index, size_t lane, uint64_t) {
                counts.Note(index);
                if (stopped.load() && lane < kWorkers) ++onWorkerAfterStop;
                // Items past the first few wait on the workers until the test lets them go (the
                // caller, which may take one up while its own is under way, would wait for itself).
                while (index >= 2 && lane < kWorkers && !release.load())
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                return index;
            },
            kWorkers, kAhead);
        EXPECT_EQ(pipe.Take(), 0u);
        EXPECT_EQ(pipe.Take(), 1u);
        release = true;
        pipe.Stop();
        stopped = true;
        EXPECT_LE(counts.highest.load(), 1u + kAhead);
        // What was under way is kept; the rest is worked out on the caller's lane.
        for (uint64_t i = 2; i < 12; ++i) EXPECT_EQ(pipe.Take(), i);
    }
    EXPECT_EQ(onWorkerAfterStop.load(), 0);
    for (auto& r : counts.runs) EXPECT_LE(r.load(), 1);
}

// While the worker that holds the caller's item is slow, the caller works out later items
// itself, in their places: the item waits until the caller has worked one out.
TEST(EJOrderedPipeline, TheCallerWorksOutLaterItemsWhileItsOwnIsUnderWay) {
    constexpr size_t kWorkers = 1;
    std::atomic<bool> firstStarted{false};
    std::atomic<bool> callerWorked{false};
    std::atomic<bool> firstWaitedOut{false};
    EJOrderedPipeline<uint64_t> pipe(
        [&](uint64_t index, size_t lane, uint64_t) {
            if (lane == kWorkers) callerWorked = true;
            if (index == 0 && lane != kWorkers) {
                firstStarted = true;
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!callerWorked && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                firstWaitedOut = !callerWorked;
            }
            return index * 10;
        },
        kWorkers, 4);
    ASSERT_EQ(pipe.Running(), kWorkers);
    while (!firstStarted) std::this_thread::yield();
    for (uint64_t i = 0; i < 8; ++i) EXPECT_EQ(pipe.Take(), i * 10);
    EXPECT_TRUE(callerWorked);
    EXPECT_FALSE(firstWaitedOut);
}

// A result given back is the storage a later item is worked out in, on a worker or on the
// caller's lane, and never while the caller still holds it.
TEST(EJOrderedPipeline, AResultGivenBackIsTheStorageOfALaterItem) {
    using Buffer = std::vector<uint64_t>;
    for (const size_t workers : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(::testing::Message() << workers << " workers");
        std::atomic<int> reused{0};
        EJOrderedPipeline<Buffer> pipe(
            [&](uint64_t index, size_t, Buffer spare) {
                if (spare.capacity() >= 1000) ++reused;
                spare.assign(1000, index);
                return spare;
            },
            workers, 2);
        std::vector<const uint64_t*> given;
        for (uint64_t i = 0; i < 40; ++i) {
            Buffer b = pipe.Take();
            ASSERT_EQ(b.size(), 1000u);
            ASSERT_TRUE(std::all_of(b.begin(), b.end(), [&](uint64_t v) { return v == i; }));
            given.push_back(b.data());
            pipe.GiveBack(std::move(b));
        }
        pipe.Stop();
        // Past the first few, every item was worked out in storage given back.
        EXPECT_GE(reused.load(), 30);
        // On the caller's lane alone the next item is surely made in one given back (workers
        // may have taken theirs before anything was given back).
        if (workers == 0) {
            Buffer later = pipe.Take();
            EXPECT_NE(std::find(given.begin(), given.end(), later.data()), given.end());
        }
    }
}

// Once stopped, the pipeline hands over what later runs may work in: the results given back and
// those worked out but never taken.
TEST(EJOrderedPipeline, AStoppedPipelineHandsOverItsStorage) {
    using Buffer = std::vector<uint64_t>;
    EJOrderedPipeline<Buffer> pipe(
        [](uint64_t index, size_t, Buffer spare) {
            spare.assign(10, index);
            return spare;
        },
        2, 3);
    Buffer first = pipe.Take();
    const uint64_t* given = first.data();
    pipe.GiveBack(std::move(first));
    // Items under way are finished and kept at the stop.
    pipe.Stop();
    std::vector<Buffer> spares = pipe.TakeSpares();
    ASSERT_FALSE(spares.empty());
    // Worked out ahead in the one given back, or handed over as it was given.
    EXPECT_TRUE(std::any_of(spares.begin(), spares.end(),
                            [&](const Buffer& b) { return b.data() == given; }));
    for (const Buffer& b : spares) EXPECT_TRUE(b.empty() || b.size() == 10u);
    EXPECT_TRUE(pipe.TakeSpares().empty()) << "handed over once";
}

// What an earlier run handed over is there for the first items, the workers' too: none is made
// anew. Given back beyond the items ahead, as many as the caller said it holds are kept.
TEST(EJOrderedPipeline, StorageHandedInServesTheFirstItemsAndAsManyAsAskedAreKept) {
    using Buffer = std::vector<uint64_t>;
    constexpr size_t kWorkers = 3;
    constexpr size_t kAhead = 4;
    constexpr size_t kHeld = 5;
    std::vector<Buffer> earlier(kAhead + kHeld);
    std::vector<const uint64_t*> handed;
    for (Buffer& b : earlier) {
        b.reserve(10);
        handed.push_back(b.data());
    }
    std::atomic<int> fresh{0};
    EJOrderedPipeline<Buffer> pipe(
        [&](uint64_t index, size_t, Buffer spare) {
            if (spare.capacity() == 0) ++fresh;
            spare.assign(10, index);
            return spare;
        },
        kWorkers, kAhead, EJOrderedPipeline<Buffer>::StartThread, std::move(earlier), kHeld);
    // The caller holds up to kHeld at once before it gives them back.
    std::vector<Buffer> held;
    for (uint64_t i = 0; i < 60; ++i) {
        held.push_back(pipe.Take());
        ASSERT_EQ(held.back().front(), i);
        if (held.size() == kHeld) {
            for (Buffer& b : held) pipe.GiveBack(std::move(b));
            held.clear();
        }
    }
    pipe.Stop();
    EXPECT_EQ(fresh.load(), 0);
    for (Buffer& b : held) pipe.GiveBack(std::move(b));
    std::vector<Buffer> spares = pipe.TakeSpares();
    EXPECT_EQ(spares.size(), kAhead + kHeld);
    for (const Buffer& b : spares)
        EXPECT_NE(std::find(handed.begin(), handed.end(), b.data()), handed.end());

    // Given back beyond what is kept, the rest are let go.
    EJOrderedPipeline<Buffer> few([](uint64_t, size_t, Buffer spare) { return spare; }, 0, 2,
                                  EJOrderedPipeline<Buffer>::StartThread, {}, 1);
    for (int i = 0; i < 6; ++i) few.GiveBack(Buffer(1));
    few.Stop();
    EXPECT_EQ(few.TakeSpares().size(), 3u);
}

}  // namespace
}  // namespace journal
