/*
 * Keeps one message queue per thread in a process-wide map keyed by kernel thread id. Posting and
 * waking look up the target's queue, change it under its own mutex and then signal its condition
 * variable; taking works on the calling thread's queue and sleeps on that variable. The map's
 * mutex is held only for lookup, insertion and removal, so a waiting thread does not block others.
 * Shared ownership keeps a queue alive for a caller that found it just before its removal.
 */
#include "platform/threadmsg.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace platform {

namespace {

struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<ThreadMessage> pending;
    // Set by a wake and kept until a take finds no matching message, so a wake sent before the
    // wait begins is not lost.
    bool woken = false;
};

struct QueueRegistry {
    std::mutex mutex;
    std::map<DWORD, std::shared_ptr<Queue>> queues;
};

// Never destroyed: threads of libraries whose own state ends at process
// exit still post, wake and remove their queues then.
QueueRegistry& queueRegistry() {
    static QueueRegistry& r = *new QueueRegistry;
    return r;
}

std::shared_ptr<Queue> queueOf(DWORD thread) {
    QueueRegistry& r = queueRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    auto it = r.queues.find(thread);
    return it == r.queues.end() ? nullptr : it->second;
}

bool inRange(UINT message, UINT first, UINT last) {
    // Only the pair 0, 0 means any id; with first = 0 and last = 5 the normal range test applies.
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

} // namespace

DWORD CurrentThreadId() {
    return static_cast<DWORD>(syscall(SYS_gettid));
}

void CreateThreadMessageQueue() {
    QueueRegistry& r = queueRegistry();
    std::lock_guard<std::mutex> g(r.mutex);
    // operator[] adds a null pointer for a new thread id, which the test below turns into a queue;
    // an existing queue keeps its messages.
    auto& q = r.queues[CurrentThreadId()];
    if (!q)
        q = std::make_shared<Queue>();
}

std::vector<ThreadMessage> DestroyThreadMessageQueue() {
    std::shared_ptr<Queue> q;
    {
        QueueRegistry& r = queueRegistry();
        std::lock_guard<std::mutex> g(r.mutex);
        auto it = r.queues.find(CurrentThreadId());
        if (it == r.queues.end())
            return {};
        // The queue leaves the map before its messages are read, so later lookups fail. The map's
        // mutex is released before the queue's is taken.
        q = std::move(it->second);
        r.queues.erase(it);
    }
    std::lock_guard<std::mutex> g(q->mutex);
    return {q->pending.begin(), q->pending.end()};
}

std::optional<ThreadMessage> TakeThreadMessage(UINT first, UINT last, int64_t timeoutMs) {
    std::shared_ptr<Queue> q = queueOf(CurrentThreadId());
    if (!q)
        return std::nullopt;
    std::unique_lock<std::mutex> lock(q->mutex);
    auto found = [&]() {
        for (auto it = q->pending.begin(); it != q->pending.end(); ++it)
            if (inRange(it->message, first, last))
                return it;
        return q->pending.end();
    };
    // Tested before sleeping as well as after each signal. Messages outside the range do not end
    // the wait.
    auto ready = [&]() { return q->woken || found() != q->pending.end(); };
    if (timeoutMs < 0)
        q->arrived.wait(lock, ready);
    else
        q->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    // A matching message goes ahead of a wake: it is returned and `woken` stays set for a later
    // call. The flag is cleared only when nothing matches.
    auto it = found();
    if (it == q->pending.end()) {
        q->woken = false;
        return std::nullopt;
    }
    ThreadMessage m = *it;
    q->pending.erase(it);
    return m;
}

BOOL WakeThreadMessageQueue(DWORD thread) {
    std::shared_ptr<Queue> q = queueOf(thread);
    if (!q)
        return 0;
    {
        std::lock_guard<std::mutex> g(q->mutex);
        q->woken = true;
    }
    q->arrived.notify_all();
    return 1;
}

} // namespace platform

BOOL PostThreadMessage(DWORD thread, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<platform::Queue> q = platform::queueOf(thread);
    if (!q)
        return 0;
    {
        std::lock_guard<std::mutex> g(q->mutex);
        q->pending.push_back({message, wParam, lParam});
    }
    // Signalled after the mutex is released, so the receiver does not wake only to wait for it.
    q->arrived.notify_all();
    return 1;
}

DWORD GetCurrentThreadId() {
    return platform::CurrentThreadId();
}
