// The writes done on a worker: batches in the order handed over, never two at once, a failed one
// reported to the owner however late it fails, and the owners (scratch groups, outputs) learning
// of it before they read back or name a file.

#include "taxfiles/write_behind.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.h"
#include "platform/staged_file.h"
#include "support/temp_dir.h"
#include "taxfiles/atomic_output_file.h"
#include "taxfiles/record_feed.h"
#include "taxfiles/spool_set.h"
#include "unit/taxfiles/tax_file_reader.h"

namespace taxfiles {
namespace {

TEST(WriteBehind, BatchesRunOneAtATimeInTheOrderHandedOver) {
    std::vector<int> done;
    std::atomic<int> running{0};
    bool overlapped = false;
    {
        WriteBehind behind;
        for (int i = 0; i < 200; ++i) {
            behind.Submit([&, i] {
                overlapped = overlapped || running.fetch_add(1) != 0;
                done.push_back(i);
                running.fetch_sub(1);
                return true;
            });
        }
        EXPECT_TRUE(behind.Wait());
        EXPECT_EQ(done.size(), 200u) << "Wait returns once the last batch is done";
    }
    EXPECT_FALSE(overlapped);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(done[i], i);
}

TEST(WriteBehind, AFailedBatchIsReportedUntilReset) {
    const struct {
        const char* name;
        std::function<bool()> batch;
    } cases[] = {
        {"returns false", [] { return false; }},
        {"throws", []() -> bool { throw std::runtime_error("disk gone"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBehind behind;
        behind.Submit([] { return true; });
        behind.Submit(c.batch);
        behind.Submit([] { return true; });
        EXPECT_FALSE(behind.Wait()) << "a later good batch does not hide the failure";
        EXPECT_FALSE(behind.Wait());
        behind.Reset();
        behind.Submit([] { return true; });
        EXPECT_TRUE(behind.Wait());
    }
}

TEST(RecordFeed, EveryRecordReachesTheWriterInOrderBySync) {
    constexpr int kBatch = static_cast<int>(RecordFeed<std::string>::kBatch);
    constexpr int kAll = kBatch * static_cast<int>(RecordFeed<std::string>::kDepth);
    // Up to a batch, a batch and more, every batch at once and around them several times.
    for (const int count : {0, 1, kBatch - 1, kBatch, kBatch + 1, 3 * kBatch + 7, kAll - 1, kAll,
                            kAll + 1, 5 * kAll + 3}) {
        SCOPED_TRACE(count);
        std::vector<std::string> seen;
        RecordFeed<std::string> feed([&seen](const std::string& r) { seen.push_back(r); });
        for (int i = 0; i < count; ++i) {
            // A slot keeps what an earlier batch left in it: every record is set whole.
            feed.Next() = std::to_string(i);
            feed.Done();
        }
        ASSERT_TRUE(feed.Sync());
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) ASSERT_EQ(seen[i], std::to_string(i));
    }
}

TEST(RecordFeed, ACallerAheadOfItsWriterNeverRefillsABatchTheWriterHolds) {
    // The writer takes its time over the first record of each batch: the caller fills the other
    // batches meanwhile and must wait for a free one rather than overwrite one still queued.
    constexpr int kCount =
        6 * static_cast<int>(RecordFeed<std::string>::kBatch * RecordFeed<std::string>::kDepth);
    std::vector<std::string> seen;
    RecordFeed<std::string> feed([&seen](const std::string& r) {
        if (seen.size() % RecordFeed<std::string>::kBatch == 0) std::this_thread::yield();
        seen.push_back(r);
    });
    for (int i = 0; i < kCount; ++i) {
        feed.Next() = "record " + std::to_string(i);
        feed.Done();
    }
    ASSERT_TRUE(feed.Sync());
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(seen[i], "record " + std::to_string(i));
}

TEST(RecordFeed, AWriterThatThrowsFailsTheSyncUntilReset) {
    int taken = 0;
    RecordFeed<int> feed([&taken](const int& r) {
        if (r == 3) throw std::runtime_error("no memory");
        ++taken;
    });
    for (int i = 0; i < 5; ++i) {
        feed.Next() = i;
        feed.Done();
    }
    EXPECT_FALSE(feed.Sync());
    feed.Reset();
    feed.Next() = 7;
    feed.Done();
    EXPECT_TRUE(feed.Sync());
    EXPECT_EQ(taken, 4);
}

// A record that throws ends its batch: every record after it in that batch is let go of instead
// (what it holds would otherwise never be given back), the records of the other batches are
// applied, and none is both.
TEST(RecordFeed, ARecordThatThrowsLetsGoOfTheRestOfItsBatchOnly) {
    constexpr int kBatch = static_cast<int>(RecordFeed<int>::kBatch);
    for (const int thrower : {0, 5, kBatch - 1, kBatch + 2}) {
        SCOPED_TRACE(thrower);
        std::vector<int> applied, released;
        {
            RecordFeed<int> feed(
                [&](const int& r) {
                    if (r == thrower) throw std::runtime_error("no memory");
                    applied.push_back(r);
                },
                [&](const int& r) { released.push_back(r); });
            for (int i = 0; i < 3 * kBatch; ++i) {
                feed.Next() = i;
                feed.Done();
            }
            EXPECT_FALSE(feed.Sync());
        }
        const int batchEnd = (thrower / kBatch + 1) * kBatch;
        std::vector<int> expectApplied, expectReleased;
        for (int i = 0; i < 3 * kBatch; ++i) {
            if (i == thrower) continue;
            (i > thrower && i < batchEnd ? expectReleased : expectApplied).push_back(i);
        }
        EXPECT_EQ(applied, expectApplied);
        EXPECT_EQ(released, expectReleased);
    }
}

// Enough records to pass a group's memory, so that a chunk goes to its scratch file.
void AppendPastOneChunk(SpoolSet& spools) {
    const std::string line = std::string(98, 'x') + "\r\n";
    for (int i = 0; i < 3000; ++i) ASSERT_TRUE(spools.Append("E15", line) || i > 0);
}

TEST(WriteBehind, AScratchChunkThatFailsOnTheWorkerFailsTheSet) {
    testsupport::TempDir dir;
    SpoolSet spools;
    ASSERT_TRUE(spools.Start(dir.File("base_CTP.txt"), dir.Path()));
    platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
    AppendPastOneChunk(spools);
    EXPECT_TRUE(spools.Failed()) << "the chunk's failure is learnt before the close goes on";
    EXPECT_FALSE(spools.DrainChunks("E15", [](std::span<char>) { return true; }));
}

TEST(WriteBehind, AnOutputChunkThatFailsOnTheWorkerFailsTheCommit) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_SIN.txt");
    platform::TemporaryFileFault full(platform::TemporaryFileFault::Kind::kDiskFull);
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    const std::string line = std::string(98, 'x') + "\r\n";
    // Less than a chunk: the commit hands the last chunk to the worker, where it fails.
    for (int i = 0; i < 600; ++i) ASSERT_TRUE(out.Write(line));
    EXPECT_FALSE(out.Commit());
    EXPECT_FALSE(platform::PathExists(path)) << "no half file under the name";
    EXPECT_TRUE(platform::TemporaryFilesOf(path).empty());
}

TEST(WriteBehind, AnOutputWrittenOnTheWorkerHoldsEveryByteInOrder) {
    testsupport::TempDir dir;
    const std::string path = dir.File("out_PAF.txt");
    std::string expected;
    AtomicOutputFile out;
    ASSERT_TRUE(out.Open(path));
    for (int i = 0; i < 20000; ++i) {
        std::string line = "R05" + std::to_string(i) + std::string(i % 130, '.') + "\r\n";
        if (i == 10000) line = std::string(600000, 'L') + "\r\n";  // a piece past a chunk
        expected += line;
        ASSERT_TRUE(out.Write(line));
    }
    ASSERT_TRUE(out.Overwrite(0, "R01"));
    expected.replace(0, 3, "R01");
    ASSERT_TRUE(out.Commit());
    EXPECT_TRUE(testing::FileContent(path) == expected);
}

}  // namespace
}  // namespace taxfiles
