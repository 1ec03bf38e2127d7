// Watching memory for another thread: it ends as soon as the condition
// holds, sees a change another thread makes, and gives up once its time is
// over.
#include "processors/spin_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace spin_until_test {

using namespace std::chrono_literals;

TEST(SpinUntil, EndsWhenTheConditionHoldsOrTheTimeIsOver) {
    int polls = 0;
    EXPECT_TRUE(processors::SpinUntil([&] { return ++polls == 1; }, 0us));
    EXPECT_EQ(polls, 1);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(processors::SpinUntil([] { return false; }, 2000us));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2000us);

    std::atomic<bool> set{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(1ms);
        set.store(true, std::memory_order_release);
    });
    EXPECT_TRUE(processors::SpinUntil([&] { return set.load(std::memory_order_acquire); }, 10s));
    setter.join();
}

} // namespace spin_until_test
