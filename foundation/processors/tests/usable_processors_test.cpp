// The count follows the affinity set, also when a thread narrows it.
#include "processors/usable_processors.h"
#include "testsupport/first_processors.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace usable_processors_test {

TEST(UsableProcessors, FollowTheAffinitySet) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(processors::UsableProcessors(), unsigned(CPU_COUNT(&all)));
    EXPECT_LE(processors::UsableProcessors(), std::thread::hardware_concurrency());

    // A thread held to one processor counts one.
    unsigned narrowed = 0;
    std::thread([&] {
        const testsupport::FirstProcessors one(1);
        if (one.Limited())
            narrowed = processors::UsableProcessors();
    }).join();
    EXPECT_EQ(narrowed, 1u);
}

} // namespace usable_processors_test
