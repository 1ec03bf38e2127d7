/*
 * Exercises the queues with a real receiver thread in the first two tests. The receiver makes its
 * queue before it publishes its id through a promise, so the posts that follow find the queue.
 */
#include "platform/threadmsg.h"

#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(ThreadMessages, PostedInOrderAndFilteredByRange) {
    std::promise<DWORD> ready;
    std::promise<void> posted;
    std::vector<UINT> taken;
    std::thread receiver([&]() {
        platform::CreateThreadMessageQueue();
        ready.set_value(GetCurrentThreadId());
        // Holds the receiver until all four messages are queued, so taking with a time-out of 0
        // cannot run dry early.
        posted.get_future().wait();
        while (auto m = platform::TakeThreadMessage(0xC100, 0xC101, 0))
            taken.push_back(m->message + UINT(m->wParam) + UINT(m->lParam));
        // Messages outside the range stay queued until the queue goes.
        auto rest = platform::DestroyThreadMessageQueue();
        EXPECT_EQ(rest.size(), 1u);
        EXPECT_FALSE(platform::TakeThreadMessage(0, 0, 0));
    });
    const DWORD id = ready.get_future().get();
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(PostThreadMessage(id, 0xC100, 1, 0));
    EXPECT_TRUE(PostThreadMessage(id, 0x0400, 0, 0));
    EXPECT_TRUE(PostThreadMessage(id, 0xC101, 0, 2));
    EXPECT_TRUE(PostThreadMessage(id, 0xC100, 3, 0));
    posted.set_value();
    receiver.join();
    // Each entry is the sum of id and parameters: 0xC100 + 1, 0xC101 + 2, 0xC100 + 3. The 0x0400
    // message is the one left in `rest`.
    EXPECT_EQ(taken, (std::vector<UINT>{0xC101, 0xC103, 0xC103}));
    EXPECT_FALSE(PostThreadMessage(id, 0xC100, 0, 0));
}

TEST(ThreadMessages, WaitsUntilAMessageOrAWake) {
    std::promise<DWORD> ready;
    std::promise<bool> firstWasMessage, secondWasWake;
    std::thread receiver([&]() {
        platform::CreateThreadMessageQueue();
        ready.set_value(platform::CurrentThreadId());
        firstWasMessage.set_value(platform::TakeThreadMessage(0, 0, -1).has_value());
        // The wake is sent only after the first take has returned. It may still arrive before this
        // wait starts; the flag it leaves then ends the wait at once.
        secondWasWake.set_value(!platform::TakeThreadMessage(0, 0, -1).has_value());
        platform::DestroyThreadMessageQueue();
    });
    const DWORD id = ready.get_future().get();
    EXPECT_TRUE(PostThreadMessage(id, 0x401, 0, 0));
    EXPECT_TRUE(firstWasMessage.get_future().get());
    EXPECT_TRUE(platform::WakeThreadMessageQueue(id));
    EXPECT_TRUE(secondWasWake.get_future().get());
    receiver.join();
    EXPECT_FALSE(platform::WakeThreadMessageQueue(id));
}

TEST(ThreadMessages, NoQueueNoMessage) {
    // The test's own thread has made no queue, so this returns without waiting.
    EXPECT_FALSE(platform::TakeThreadMessage(0, 0, 0));
    EXPECT_FALSE(PostThreadMessage(0, 0x400, 0, 0));
}
