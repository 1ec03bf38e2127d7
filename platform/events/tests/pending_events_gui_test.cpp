/*
 * Checks that pending events run when asked for, that a nested call is refused and that other
 * threads are turned away. It needs a running application object whose thread is the one the tests
 * run on.
 */
#include "platform/events.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace pending_events_gui_test {

TEST(PendingEvents, RunsQueuedWorkDuringALongLoop) {
    int ran = 0;
    QObject context;
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(
            &context, [&] { ++ran; }, Qt::QueuedConnection);
    // Queued calls wait for the event loop, so nothing has run yet.
    EXPECT_EQ(ran, 0);
    EXPECT_TRUE(platform::ProcessPendingEvents());
    EXPECT_EQ(ran, 3);
}

TEST(PendingEvents, ANestedCallReturnsAtOnce) {
    QObject context;
    int nestedResult = -1;
    bool insideFlag = false;
    int innerRan = 0;
    QMetaObject::invokeMethod(
        &context,
        [&] {
            insideFlag = platform::ProcessingPendingEvents();
            // Queued behind us: a nested pump would run it now.
            QMetaObject::invokeMethod(
                &context, [&] { ++innerRan; }, Qt::QueuedConnection);
            nestedResult = platform::ProcessPendingEvents() ? 1 : 0;
            EXPECT_EQ(innerRan, 0);
        },
        Qt::QueuedConnection);
    EXPECT_TRUE(platform::ProcessPendingEvents());
    EXPECT_EQ(nestedResult, 0);
    EXPECT_TRUE(insideFlag);
    EXPECT_FALSE(platform::ProcessingPendingEvents());
    // The first pump may or may not have reached the inner call; after this one it must have run
    // exactly once.
    platform::ProcessPendingEvents();
    EXPECT_EQ(innerRan, 1);
}

TEST(PendingEvents, OtherThreadsDoNothing) {
    // Starts at -1 so that 0 proves the worker ran and was refused.
    std::atomic<int> result{-1};
    std::thread worker([&] { result = platform::ProcessPendingEvents() ? 1 : 0; });
    worker.join();
    EXPECT_EQ(result, 0);
}

} // namespace pending_events_gui_test
