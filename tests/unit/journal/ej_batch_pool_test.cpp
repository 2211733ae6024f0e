// Batches made ahead on worker threads come to their reader in order, made whole, never more of
// them at once than the pool holds; a pool given up early stops its workers.

#include "journal/ej_batch_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "journal/ej_dump_interface.h"

namespace journal {
namespace {

struct Numbers {
    std::vector<size_t> values;
};
struct Counting {
    int made = 0;  // batches this context made
};

TEST(EJBatchPool, BatchesComeInOrderMadeWholeAndNoFurtherAheadThanThePoolHolds) {
    struct Case {
        size_t count;
        size_t workers;
        size_t ahead;
    };
    for (const Case c : {Case{1, 0, 2}, Case{9, 0, 3}, Case{1, 3, 7}, Case{2, 1, 2}, Case{50, 1, 3},
                         Case{50, 3, 7}, Case{200, 2, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.count << " batches, " << c.workers << " workers, "
                                          << c.ahead << " ahead");
        std::atomic<size_t> taken{0};  // the batch the reader holds
        std::atomic<size_t> farthest{0};
        EJBatchPool<Numbers, Counting> pool(
            c.count, c.workers, c.ahead, [&](Counting& own, size_t k, Numbers& batch) {
                ++own.made;
                // Made only while its slot is free: the reader holds a batch at most `ahead`
                // behind.
                const size_t gap = k - std::min(k, taken.load());
                size_t seen = farthest.load();
                while (gap > seen && !farthest.compare_exchange_weak(seen, gap)) {
                }
                batch.values.assign(5 + k % 3, 0);
                for (size_t i = 0; i < batch.values.size(); ++i) batch.values[i] = k * 10 + i;
            });
        for (size_t k = 0; k < c.count; ++k) {
            taken = k;
            const Numbers& batch = pool.Take(k);
            ASSERT_EQ(batch.values.size(), 5 + k % 3);
            for (size_t i = 0; i < batch.values.size(); ++i) ASSERT_EQ(batch.values[i], k * 10 + i);
            // Taken again (a document cut by a full page): the same batch.
            ASSERT_EQ(&pool.Take(k), &batch);
        }
        EXPECT_LT(farthest.load(), c.ahead);
    }
}

TEST(EJBatchPool, APoolGivenUpEarlyStopsItsWorkers) {
    for (const size_t workers : {size_t{1}, size_t{3}}) {
        std::atomic<int> made{0};
        {
            EJBatchPool<Numbers, Counting> pool(1000, workers, 4,
                                                [&](Counting&, size_t, Numbers&) { ++made; });
            pool.Take(0);
            pool.Take(2);
        }  // joined here: nothing runs after
        const int after = made.load();
        EXPECT_LE(after, 2 + 4);
        EXPECT_GE(after, 3);
    }
}

// A run of fields is written as the field writer writes them one by one: the same bytes, counts,
// mark and page-full answer, from every starting state.
TEST(EJPageState, ARunOfFieldsIsWrittenAsFieldByField) {
    using Page = EJPageState<64, 80>;
    const std::vector<std::vector<uint16_t>> runs = {
        {3},         {64},          {65},         {8, 8, 8, 8, 8, 8, 8, 8},
        {20, 1, 40}, {62, 1, 1, 1}, {5, 59, 2},   {30, 30, 3, 1},
        {1, 1, 1},   {33, 31, 1},   {10, 60, 10}, {7, 7, 7, 7, 7, 7, 7, 7, 7, 7}};
    int cases = 0;
    for (const auto& lengths : runs) {
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < lengths.size(); ++i)
            bytes.insert(bytes.end(), lengths[i], static_cast<uint8_t>(0x10 + i));
        for (uint32_t filled : {0u, 2u, 30u, 61u, 64u}) {
            for (uint32_t delivered = 0; delivered <= lengths.size() + 1; ++delivered) {
                for (const bool resumed : {false, true}) {
                    for (const bool markSkips : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "run " << lengths.size() << "/" << lengths[0] << " filled "
                                     << filled << " delivered " << delivered << " resumed "
                                     << resumed << " mark skips " << markSkips);
                        Page start;
                        start.length = filled;
                        for (uint32_t i = 0; i < filled; ++i) start.buffer[i] = 0xAA;
                        start.fieldsDelivered = delivered;
                        start.resumed = resumed;
                        Page one = start;
                        bool oneFull = false;
                        const uint8_t* p = bytes.data();
                        for (const uint16_t n : lengths) {
                            oneFull = one.Write(p, n, markSkips);
                            p += n;
                        }
                        Page run = start;
                        const bool runFull =
                            run.WriteRun(bytes.data(), lengths.data(), lengths.size(), markSkips);
                        ASSERT_EQ(runFull, oneFull);
                        ASSERT_EQ(run.length, one.length);
                        ASSERT_TRUE(run.buffer == one.buffer);
                        ASSERT_EQ(run.fieldsDelivered, one.fieldsDelivered);
                        ASSERT_EQ(run.fieldsCounted, one.fieldsCounted);
                        ASSERT_EQ(run.resumed, one.resumed);
                        ASSERT_EQ(run.full, one.full);
                        ++cases;
                    }
                }
            }
        }
    }
    EXPECT_GT(cases, 500);
}

}  // namespace
}  // namespace journal
