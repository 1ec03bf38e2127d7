// The cap a host sets in the environment before the pool's first use: read
// once, then the calls change it.
#include "rowbands/row_bands.h"
#include "rowbands/worker_threads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace worker_threads_env_test {

std::size_t ThreadsOfProcess() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

void Nothing(const void*, std::uint32_t, std::uint32_t) {}

TEST(WorkerThreadsFromEnvironment, ReadOnceAtFirstUse) {
    ASSERT_EQ(setenv("TARVINE_WORKER_THREADS", "1", 1), 0);
    const std::size_t before = ThreadsOfProcess();
    rowbands::RunInBands(4096, 8, Nothing, nullptr);
    EXPECT_EQ(TV_GetWorkerThreads(), 1);
    EXPECT_EQ(ThreadsOfProcess(), before);
    // Changed afterwards, the variable no longer counts.
    ASSERT_EQ(setenv("TARVINE_WORKER_THREADS", "3", 1), 0);
    EXPECT_EQ(TV_GetWorkerThreads(), 1);
    EXPECT_EQ(TV_SetWorkerThreads(2), 1);
    EXPECT_EQ(TV_GetWorkerThreads(), 2);
}

} // namespace worker_threads_env_test
