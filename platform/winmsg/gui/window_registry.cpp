#include "platform/window_handles.h"

#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace platform {
namespace {

struct Entry {
    QObject* object = nullptr;
    MessageHandler handler; // empty: the object's MessageReceiver side
    QMetaObject::Connection destroyed;
};

// Settles a cross-thread send: with the window's answer, or with 0 when the
// queued call is dropped unrun because the window went away.
class Reply {
public:
    std::future<LRESULT> future() { return promise_.get_future(); }
    void set(LRESULT result) {
        promise_.set_value(result);
        settled_ = true;
    }
    ~Reply() {
        if (!settled_)
            promise_.set_value(0);
    }

private:
    std::promise<LRESULT> promise_;
    bool settled_ = false;
};

class Registry final : public MessageRouter {
public:
    HWND add(QObject* object, MessageHandler handler, bool replaceHandler) {
        std::lock_guard lock(mutex_);
        if (auto it = byObject_.find(object); it != byObject_.end()) {
            if (replaceHandler)
                byHandle_[it->second].handler = std::move(handler);
            return it->second;
        }
        HWND window = next_;
        next_ += 4;
        Entry entry;
        entry.object = object;
        entry.handler = std::move(handler);
        entry.destroyed =
            QObject::connect(object, &QObject::destroyed, [this, window] { remove(window); });
        byHandle_.emplace(window, std::move(entry));
        byObject_.emplace(object, window);
        return window;
    }

    void remove(HWND window) {
        std::lock_guard lock(mutex_);
        auto it = byHandle_.find(window);
        if (it == byHandle_.end())
            return;
        QObject::disconnect(it->second.destroyed);
        byObject_.erase(it->second.object);
        byHandle_.erase(it);
    }

    HWND handleOf(const QObject* object) {
        std::lock_guard lock(mutex_);
        auto it = byObject_.find(object);
        return it == byObject_.end() ? 0 : it->second;
    }

    QObject* objectOf(HWND window) {
        std::lock_guard lock(mutex_);
        auto it = byHandle_.find(window);
        return it == byHandle_.end() ? nullptr : it->second.object;
    }

    LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        std::future<LRESULT> answer;
        {
            std::unique_lock lock(mutex_);
            auto it = byHandle_.find(window);
            if (it == byHandle_.end())
                return 0;
            QObject* object = it->second.object;
            if (object->thread() == QThread::currentThread()) {
                lock.unlock();
                return deliver(window, message, wParam, lParam);
            }
            auto reply = std::make_shared<Reply>();
            answer = reply->future();
            // Posted while the lock is held, so the object cannot finish
            // going away in between; its destruction drops the call unrun.
            QMetaObject::invokeMethod(
                object,
                [this, reply, window, message, wParam, lParam] {
                    reply->set(deliver(window, message, wParam, lParam));
                },
                Qt::QueuedConnection);
        }
        return answer.get();
    }

    bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override {
        std::lock_guard lock(mutex_);
        auto it = byHandle_.find(window);
        if (it == byHandle_.end())
            return false;
        return QMetaObject::invokeMethod(
            it->second.object,
            [this, window, message, wParam, lParam] { deliver(window, message, wParam, lParam); },
            Qt::QueuedConnection);
    }

    bool IsWindow(HWND window) override {
        std::lock_guard lock(mutex_);
        return byHandle_.count(window) != 0;
    }

private:
    // Runs on the window's thread. The handle is looked up again: a window
    // unregistered since the message was queued does not get it.
    LRESULT deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        QObject* object = nullptr;
        MessageHandler handler;
        {
            std::lock_guard lock(mutex_);
            auto it = byHandle_.find(window);
            if (it == byHandle_.end())
                return 0;
            object = it->second.object;
            handler = it->second.handler;
        }
        if (handler)
            return handler(message, wParam, lParam);
        // Resolved at delivery, when the object is fully built; while it is
        // being destroyed the cast fails and the message is ignored.
        if (auto* receiver = dynamic_cast<MessageReceiver*>(object))
            return receiver->WindowMessage(message, wParam, lParam);
        return DefaultWindowMessage(object, message, wParam, lParam);
    }

    std::mutex mutex_;
    std::unordered_map<HWND, Entry> byHandle_;
    std::unordered_map<const QObject*, HWND> byObject_;
    HWND next_ = 0x00010004;
};

Registry& registry() {
    // Never destroyed: objects may be unregistered during static destruction.
    static Registry* r = [] {
        auto* created = new Registry;
        SetMessageRouter(created);
        return created;
    }();
    return *r;
}

} // namespace

HWND RegisterWindow(QObject* object) {
    return object ? registry().add(object, {}, false) : 0;
}

HWND RegisterWindow(QObject* object, MessageHandler handler) {
    return object ? registry().add(object, std::move(handler), true) : 0;
}

void UnregisterWindow(HWND window) {
    registry().remove(window);
}

HWND HandleOf(const QObject* object) {
    return registry().handleOf(object);
}

QObject* ObjectOf(HWND window) {
    return registry().objectOf(window);
}

} // namespace platform
