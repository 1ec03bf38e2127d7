/*
 * Exercises handles, sends, posts and commands against live QObjects, on one thread and across
 * threads. A recording receiver keeps the messages it gets and the thread that handled the latest
 * one. Posted messages stay queued until drainEvents or a running event loop delivers them, so the
 * tests depend on the order of posting, draining and checking.
 */
#include "platform/window_handles.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace window_messages_gui_test {

struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A window that records what it receives and answers message + wParam.
class Window : public QObject, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({message, wParam, lParam});
        thread = QThread::currentThread();
        return LRESULT(message + wParam);
    }
    // Filled without a lock on the thread that handles the message, so another thread may read it
    // only once a send has returned.
    std::vector<Received> received;
    // Null until the first message arrives.
    QThread* thread = nullptr;
};

// Posts travel as queued calls, which Qt delivers as posted events, so this hands over those
// waiting for objects of the calling thread.
void drainEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(WindowHandles, AreStableNonZeroAndUniquePerObject) {
    Window a, b;
    HWND ha = platform::RegisterWindow(&a);
    HWND hb = platform::RegisterWindow(&b);
    EXPECT_NE(ha, 0u);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(platform::RegisterWindow(&a), ha);
    EXPECT_EQ(platform::HandleOf(&a), ha);
    EXPECT_EQ(platform::ObjectOf(hb), &b);
    EXPECT_TRUE(IsWindow(ha));
    platform::UnregisterWindow(ha);
    EXPECT_FALSE(IsWindow(ha));
    EXPECT_EQ(platform::HandleOf(&a), 0u);
    EXPECT_NE(platform::RegisterWindow(&a), ha); // handles are not reused
}

TEST(WindowHandles, GoAwayWithTheirObject) {
    auto* w = new Window;
    HWND h = platform::RegisterWindow(w);
    // Queued before the delete on purpose: destroying the object drops its posted events, and its
    // destroyed signal removes the handle.
    ASSERT_TRUE(PostMessage(h, WM_USER, 1, 0));
    delete w;
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(platform::ObjectOf(h), nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(h, WM_USER, 0, 0));
    drainEvents(); // the message posted before the delete reaches nobody
}

TEST(SendMessage, OnTheSameThreadRunsAtOnce) {
    Window w;
    HWND h = platform::RegisterWindow(&w);
    // The window answers message + wParam, here WM_USER + 5 + 10; the negative lParam shows that
    // the sign is kept.
    EXPECT_EQ(SendMessage(h, WM_USER + 5, 10, -3), LRESULT(WM_USER + 15));
    ASSERT_EQ(w.received.size(), 1u);
    EXPECT_EQ(w.received[0].lParam, -3);
}

TEST(PostMessage, IsDeliveredLaterAndInOrder) {
    Window a, b;
    HWND ha = platform::RegisterWindow(&a);
    HWND hb = platform::RegisterWindow(&b);
    // Even numbers go to a and odd ones to b, so a gets 0, 2 up to 18 and b gets 1, 3 up to 19.
    for (WPARAM i = 0; i < 20; ++i)
        ASSERT_TRUE(PostMessage(i % 2 ? hb : ha, WM_APP, i, 0));
    EXPECT_TRUE(a.received.empty()); // nothing before the event loop runs
    drainEvents();
    ASSERT_EQ(a.received.size(), 10u);
    ASSERT_EQ(b.received.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(a.received[i].wParam, 2 * i);
        EXPECT_EQ(b.received[i].wParam, 2 * i + 1);
    }
}

TEST(PostMessage, FromWorkerThreadsReachesTheGuiThread) {
    Window w;
    HWND h = platform::RegisterWindow(&w);
    std::vector<std::thread> workers;
    // wParam names the sender and lParam is its running number, so order can be checked per
    // sender; the order between senders is not fixed.
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([h, t] {
            for (int i = 0; i < 25; ++i)
                PostMessage(h, WM_APP, WPARAM(t), LPARAM(i));
        });
    for (auto& t : workers)
        t.join();
    drainEvents();
    ASSERT_EQ(w.received.size(), 100u);
    EXPECT_EQ(w.thread, QThread::currentThread());
    // Starting at -1 makes 0 the first number expected from a sender.
    std::vector<LPARAM> last(4, -1);
    for (const auto& r : w.received) { // each sender's messages keep their order
        EXPECT_EQ(r.lParam, last[r.wParam] + 1);
        last[r.wParam] = r.lParam;
    }
}

TEST(SendMessage, AcrossThreadsWaitsForTheWindowsOwnThread) {
    QThread worker;
    worker.start();
    auto* w = new Window;
    // Must come before the send: the registry compares the object's thread with the caller's to
    // choose between a direct call and a queued one.
    w->moveToThread(&worker);
    HWND h = platform::RegisterWindow(w);

    EXPECT_EQ(SendMessage(h, WM_USER, 7, 0), LRESULT(WM_USER + 7));
    EXPECT_EQ(w->thread, &worker);
    EXPECT_EQ(w->received.size(), 1u); // the send has returned: handled already

    // And from the worker back to a window of the GUI thread, which is
    // running its event loop meanwhile.
    Window gui;
    HWND hg = platform::RegisterWindow(&gui);
    std::atomic<LRESULT> answer{-1};
    QEventLoop loop;
    // The sender blocks until this thread handles the message, so this thread has to run the loop
    // before it joins; joining first would deadlock.
    std::thread sender([&] {
        answer = SendMessage(hg, WM_USER, 1, 0);
        // The send can finish only once exec() is delivering events, so the quit cannot arrive
        // before the loop has started.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    sender.join();
    EXPECT_EQ(answer.load(), LRESULT(WM_USER + 1));
    EXPECT_EQ(gui.thread, QThread::currentThread());

    // Deletes the object on the thread it lives on and waits for that, so the worker's loop must
    // still be running here and is stopped only afterwards.
    QMetaObject::invokeMethod(
        w, [w] { delete w; }, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(IsWindow(h));
    worker.quit();
    worker.wait();
}

TEST(Notifications, CommandsReachTheOwnerWithIdCodeAndSender) {
    Window owner, control;
    HWND ho = platform::RegisterWindow(&owner);
    HWND hc = platform::RegisterWindow(&control);
    // Both objects live on this thread, so the command has been handled when the call returns.
    platform::SendCommand(ho, 1043, 0, hc);
    ASSERT_EQ(owner.received.size(), 1u);
    EXPECT_EQ(owner.received[0].message, WM_COMMAND);
    EXPECT_EQ(LOWORD(owner.received[0].wParam), 1043);
    EXPECT_EQ(HIWORD(owner.received[0].wParam), 0);
    EXPECT_EQ(HWND(owner.received[0].lParam), hc);
    EXPECT_TRUE(platform::PostCommand(ho, 7, 2, hc));
    drainEvents();
    ASSERT_EQ(owner.received.size(), 2u);
    EXPECT_EQ(owner.received[1].wParam, MAKEWPARAM(7, 2));
}

// A view asks the main window to delete it; the deletion must come after
// the view's own close handling has finished.
TEST(Notifications, DeferredDeletionThroughAPostedMdiDestroy) {
    QObject mainWindow;
    QPointer<QObject> view = new QObject;
    HWND hv = platform::RegisterWindow(view);
    bool closeHandlingDone = false;
    bool deletedDuringClose = false;
    HWND hm = platform::RegisterWindow(&mainWindow, [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        // The registry copies the handler and releases its lock before calling it, so deleting the
        // view here, which makes the registry remove the view's handle, does not deadlock.
        if (m == WM_MDIDESTROY)
            delete platform::ObjectOf(HWND(w));
        return 0;
    });
    // Only queues the request, so the view is still alive on the next line; drainEvents runs the
    // handler, which finds the view by the handle in wParam.
    ASSERT_TRUE(PostMessage(hm, WM_MDIDESTROY, hv, 0));
    deletedDuringClose = view.isNull();
    closeHandlingDone = true;
    drainEvents();
    EXPECT_TRUE(closeHandlingDone);
    EXPECT_FALSE(deletedDuringClose);
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(IsWindow(hv));
}

TEST(Receivers, AnObjectWithoutAReceiverTakesMessagesAndIgnoresThem) {
    QObject plain;
    HWND h = platform::RegisterWindow(&plain);
    EXPECT_EQ(SendMessage(h, WM_USER, 1, 1), 0);
    EXPECT_TRUE(PostMessage(h, WM_USER, 1, 1));
    // The handler is looked up at delivery, so a message still queued after the next registration
    // would go to the new handler.
    drainEvents();
    int calls = 0;
    // The object keeps its handle and only the handler changes, so h now reaches the lambda, whose
    // first call answers 1.
    platform::RegisterWindow(&plain, [&](UINT, WPARAM, LPARAM) -> LRESULT { return ++calls; });
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), 1);
}

} // namespace window_messages_gui_test
