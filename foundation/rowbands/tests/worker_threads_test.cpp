// The host's cap on the pool's threads: 1 keeps every row on the caller's
// thread and starts no thread, a lower cap ends the threads it leaves
// without work, and the rows come out the same whatever the cap.
#include "rowbands/row_bands.h"
#include "rowbands/worker_threads.h"

#include "processors/usable_processors.h"

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace worker_threads_test {

// The threads that did rows of one plane, and the rows' sum.
struct PlaneRun {
    std::mutex lock;
    std::set<std::thread::id> threads;
    std::vector<std::uint32_t> rows;
};

void RecordBand(const void* context, std::uint32_t first, std::uint32_t end) {
    auto* run = static_cast<PlaneRun*>(const_cast<void*>(context));
    const std::lock_guard guard(run->lock);
    run->threads.insert(std::this_thread::get_id());
    for (std::uint32_t r = first; r < end; ++r)
        run->rows[r] = r * 2654435761u;
}

std::size_t RunPlane(std::vector<std::uint32_t>& rows) {
    PlaneRun run;
    run.rows.assign(4096, 0);
    // Enough planes that a pool with threads gives some of them work.
    for (int plane = 0; plane < 50; ++plane)
        rowbands::RunInBands(4096, 8, RecordBand, &run);
    rows = run.rows;
    return run.threads.size();
}

class WorkerThreads : public ::testing::Test {
protected:
    void TearDown() override { TV_SetWorkerThreads(0); }
};

TEST_F(WorkerThreads, CapOfOneRunsOnTheCallerAlone) {
    ASSERT_EQ(TV_SetWorkerThreads(1), 0);
    EXPECT_EQ(TV_GetWorkerThreads(), 1);
    EXPECT_EQ(rowbands::AllBandThreads(), 1u);
    const int before = testsupport::threadsOfProcess();
    std::vector<std::uint32_t> capped;
    EXPECT_EQ(RunPlane(capped), 1u);
    EXPECT_EQ(testsupport::threadsOfProcess(), before);

    ASSERT_EQ(TV_SetWorkerThreads(0), 1);
    std::vector<std::uint32_t> pooled;
    RunPlane(pooled);
    EXPECT_EQ(capped, pooled);
    const unsigned all = std::min(processors::UsableProcessors(), 8u);
    EXPECT_EQ(TV_GetWorkerThreads(), int32_t(all));
    EXPECT_EQ(testsupport::threadsOfProcess(), before + int(all) - 1);

    // Lowering the cap ends the threads at once.
    EXPECT_EQ(TV_SetWorkerThreads(1), 0);
    EXPECT_EQ(testsupport::threadsOfProcess(), before);
}

TEST_F(WorkerThreads, CapsAboveTheLimitAndBelowZero) {
    EXPECT_EQ(TV_SetWorkerThreads(2), 0);
    EXPECT_EQ(TV_GetWorkerThreads(), 2);
    std::vector<std::uint32_t> rows;
    EXPECT_LE(RunPlane(rows), 2u);
    EXPECT_EQ(TV_SetWorkerThreads(64), 2);
    EXPECT_EQ(TV_GetWorkerThreads(), 8);
    EXPECT_EQ(TV_SetWorkerThreads(-1), -1);
    EXPECT_EQ(TV_GetWorkerThreads(), 8);
}

void Nothing(const void*, std::uint32_t, std::uint32_t) {}

// Threads that keep every processor busy while they live.
class BusyProcessors {
public:
    BusyProcessors() {
        for (unsigned k = 0; k < std::thread::hardware_concurrency(); ++k)
            threads_.emplace_back([this] {
                while (busy_.load(std::memory_order_relaxed))
                    std::this_thread::yield();
            });
    }
    ~BusyProcessors() {
        busy_.store(false);
        for (std::thread& t : threads_)
            t.join();
    }
    BusyProcessors(const BusyProcessors&) = delete;
    BusyProcessors& operator=(const BusyProcessors&) = delete;

private:
    std::atomic<bool> busy_{true};
    std::vector<std::thread> threads_;
};

// A worker woken by the last band of a plane may look at the word just as
// the cap's change ends the threads: it must see the change and end, not
// wait for a plane that never comes. Planes and caps in quick turns, with
// the processors busy so that threads are preempted anywhere.
TEST_F(WorkerThreads, LoweringTheCapRightAfterPlanesEndsEveryThread) {
    const BusyProcessors busy;
    TV_SetWorkerThreads(1);
    const int before = testsupport::threadsOfProcess();
    TV_SetWorkerThreads(0);
    for (int turn = 0; turn < 2000; ++turn) {
        rowbands::RunInBands(64, 8, Nothing, nullptr);
        ASSERT_EQ(TV_SetWorkerThreads(1), 0);
        ASSERT_EQ(TV_SetWorkerThreads(0), 1);
    }
    rowbands::RunInBands(64, 8, Nothing, nullptr);
    EXPECT_EQ(TV_SetWorkerThreads(1), 0);
    EXPECT_EQ(testsupport::threadsOfProcess(), before);
}

} // namespace worker_threads_test
