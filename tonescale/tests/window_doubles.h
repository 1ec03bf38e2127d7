// Test doubles of the library's windows and of the GUI thread: a thread of
// the test's own runs the posted work in order, and the doubles record what
// was done to them.
#pragma once

#include "gui_seam.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tonescale_test {

// Work posted from any thread goes into a queue, and one thread takes it out in order, with the
// mutex guarding the queue and the stop flag.
class GuiThread : public tonescale::GuiPoster {
public:
    GuiThread() : thread_([this]() { loop(); }) {}
    // Work already queued still runs, because the loop leaves only when the queue is empty. The
    // join waits for that, so whatever the work refers to must still exist here.
    ~GuiThread() override {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    bool onGuiThread() const override { return std::this_thread::get_id() == thread_.get_id(); }
    void post(std::function<void()> work) override {
        {
            std::lock_guard<std::mutex> g(mutex_);
            queue_.push_back(std::move(work));
        }
        wake_.notify_all();
    }
    // Runs the work on the GUI thread and waits for it (and all before it).
    void run(std::function<void()> work) {
        // The posted work refers to these locals, which is sound because this call does not return
        // before `done` is set. Calling it on the GUI thread itself would wait forever for work
        // that cannot start.
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        post([&]() {
            work();
            // The flag is set and the signal sent under the lock, so the waiting caller cannot
            // return and destroy `cv` while it is still in use.
            std::lock_guard<std::mutex> g(m);
            done = true;
            cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&]() { return done; });
    }

private:
    void loop() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this]() { return stop_ || !queue_.empty(); });
            // Awake with an empty queue can only mean that stop was asked for.
            if (queue_.empty())
                return;
            auto work = std::move(queue_.front());
            queue_.pop_front();
            // The lock is released while the work runs, so the work can post more without blocking
            // on the mutex.
            lock.unlock();
            work();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    // This member must stay last: the thread starts in the constructor and at once uses the mutex,
    // queue and flag declared above it.
    std::thread thread_;
};

// What happened to the windows, in order ("grey load 5 keep", "notice show").
class Journal {
public:
    void add(std::string event) {
        std::lock_guard<std::mutex> g(mutex_);
        events_.push_back(std::move(event));
        changed_.notify_all();
    }
    // Returns a copy made under the lock, so the caller can compare it while other threads go on
    // adding.
    std::vector<std::string> events() const {
        std::lock_guard<std::mutex> g(mutex_);
        return events_;
    }
    // Waits until `count` events were recorded.
    void waitFor(size_t count) {
        // The count is the total since the journal was made, not the number of new events. There
        // is no time limit, so a count that is never reached blocks the test.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&]() { return events_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> events_;
};

// Writes each call as one line of text, for example "grey load 5 at 2 keep" for image 5 at third
// coordinate 2. The journal and the GUI thread are held by reference and must outlive the double.
class DialogDouble : public tonescale::MappingDialog {
public:
    DialogDouble(Journal& journal, std::string name, const GuiThread& gui)
        : journal_(journal), name_(std::move(name)), gui_(gui) {}
    void load(MM_IMAGE_HANDLE image, const MM_VECTOR& position, bool keep) override {
        record("load " + std::to_string(image) + " at " + std::to_string(position.Position[2]) +
               (keep ? " keep" : ""));
    }
    void show(HWND parent) override {
        visible_ = true;
        record("show " + std::to_string(parent));
    }
    void hide() override {
        // Hiding a hidden dialog leaves no entry, whereas the notice double below records every
        // hide.
        if (visible_)
            record("hide");
        visible_ = false;
    }
    bool visible() const override { return visible_; }
    void setAutoMapState(bool on) override { record(on ? "automap on" : "automap off"); }

private:
    void record(const std::string& what) {
        // The suffix appears only for a call from the wrong thread, so a test that compares the
        // exact text fails without a separate thread check.
        journal_.add(name_ + " " + what + (gui_.onGuiThread() ? "" : " OFF THE GUI THREAD"));
    }
    Journal& journal_;
    std::string name_;
    const GuiThread& gui_;
    bool visible_ = false;
};

class NoticeDouble : public tonescale::SaturationNotice {
public:
    NoticeDouble(Journal& journal, const GuiThread& gui) : journal_(journal), gui_(gui) {}
    void show(const std::string& caption, const std::string& text) override {
        visible_ = true;
        journal_.add("notice show " + caption + ": " + text +
                     (gui_.onGuiThread() ? "" : " OFF THE GUI THREAD"));
    }
    void hide() override {
        visible_ = false;
        journal_.add(std::string("notice hide") +
                     (gui_.onGuiThread() ? "" : " OFF THE GUI THREAD"));
    }
    bool visible() const override { return visible_; }

private:
    Journal& journal_;
    const GuiThread& gui_;
    bool visible_ = false;
};

inline tonescale::WindowFactory DoubleFactory(Journal& journal, const GuiThread& gui) {
    tonescale::WindowFactory f;
    // Both lambdas keep references, so the journal and the GUI thread must outlive the factory as
    // well as the windows it makes.
    f.mappingDialog = [&journal, &gui](bool colour) -> std::unique_ptr<tonescale::MappingDialog> {
        return std::make_unique<DialogDouble>(journal, colour ? "colour" : "grey", gui);
    };
    f.saturationNotice = [&journal, &gui]() -> std::unique_ptr<tonescale::SaturationNotice> {
        return std::make_unique<NoticeDouble>(journal, gui);
    };
    return f;
}

} // namespace tonescale_test
