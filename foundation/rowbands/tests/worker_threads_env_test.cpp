// The cap a host sets in the environment before the pool's first use: read
// once, then the calls change it.
#include "rowbands/row_bands.h"
#include "rowbands/worker_threads.h"

#include <gtest/gtest.h>

#include "testsupport/testsupport.h"

#include <cstdint>
#include <cstdlib>

namespace worker_threads_env_test {

void Nothing(const void*, std::uint32_t, std::uint32_t) {}

TEST(WorkerThreadsFromEnvironment, ReadOnceAtFirstUse) {
    ASSERT_EQ(setenv("TARVINE_WORKER_THREADS", "1", 1), 0);
    const int before = testsupport::threadsOfProcess();
    rowbands::RunInBands(4096, 8, Nothing, nullptr);
    EXPECT_EQ(TV_GetWorkerThreads(), 1);
    EXPECT_EQ(testsupport::threadsOfProcess(), before);
    // Changed afterwards, the variable no longer counts.
    ASSERT_EQ(setenv("TARVINE_WORKER_THREADS", "3", 1), 0);
    EXPECT_EQ(TV_GetWorkerThreads(), 1);
    EXPECT_EQ(TV_SetWorkerThreads(2), 1);
    EXPECT_EQ(TV_GetWorkerThreads(), 2);
}

} // namespace worker_threads_env_test
