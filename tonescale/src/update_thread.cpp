/*
 * Runs a worker loop fed by a thread message queue. The post methods put heap copies into a
 * message and ownership travels with it: the loop copies the payload out, frees it and then calls
 * a sink, while a failed post frees its own copies. The notice state belongs to the loop's thread
 * and needs no lock; stop_ is atomic because the destructor sets it from another thread.
 */
#include "update_thread.h"

#include "platform/threadmsg.h"
#include "platform/winmsg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>

namespace tonescale {

namespace {

// Uses malloc because release() hands the block to free; size + 1 takes the terminator along.
char* CopyText(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

UpdateThread::UpdateThread(UpdateSinks sinks, Clock clock)
    : sinks_(std::move(sinks)), clock_(clock ? std::move(clock) : Clock(SteadyMilliseconds)) {
    // Both ids must be set before the thread starts, since run() builds its filter from them
    // without a lock.
    imageUpdate_ = RegisterWindowMessage(kImageUpdateMessage);
    saturation_ = RegisterWindowMessage(kSaturationMessage);
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    thread_ = std::thread(&UpdateThread::run, this, &started);
    // Blocks until run() has made its queue and reported its id.
    threadId_ = id.get();
}

UpdateThread::~UpdateThread() {
    // The flag goes first: a thread woken before it is set could block again, and join() would not
    // return.
    stop_.store(true);
    platform::WakeThreadMessageQueue(threadId_);
    thread_.join();
}

void UpdateThread::wake() const {
    platform::WakeThreadMessageQueue(threadId_);
}

bool UpdateThread::postSaturation(const std::string& caption, const std::string& text) const {
    char* c = CopyText(caption);
    char* t = CopyText(text);
    if (c && t &&
        PostThreadMessage(threadId_, saturation_, reinterpret_cast<WPARAM>(c),
                          reinterpret_cast<LPARAM>(t)))
        return true;
    std::free(c);
    std::free(t);
    return false;
}

bool UpdateThread::postImageUpdate(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const {
    auto* block = static_cast<MM_VECTOR*>(std::malloc(sizeof(MM_VECTOR)));
    if (block == nullptr)
        return false;
    *block = position;
    if (PostThreadMessage(threadId_, imageUpdate_, image, reinterpret_cast<LPARAM>(block)))
        return true;
    std::free(block);
    return false;
}

void UpdateThread::run(std::promise<DWORD>* started) {
    platform::CreateThreadMessageQueue();
    started->set_value(platform::CurrentThreadId());
    // The two registered ids come in no fixed order, so the filter range is sorted here.
    const UINT first = std::min(imageUpdate_, saturation_);
    const UINT last = std::max(imageUpdate_, saturation_);
    while (!stop_.load()) {
        // Minus one waits without limit. With the notice shown at 5000 and the clock at 5600 the
        // wait is 5000 + 2000 + 1 - 5600 = 1401 ms, which ends at 7001, the first time that passes
        // the strict test below.
        std::int64_t wait = -1;
        if (noticeUp_)
            wait = std::max<std::int64_t>(0, lastShown_ + kNoticeHideMs + 1 - clock_());
        if (auto m = platform::TakeThreadMessage(first, last, wait)) {
            handle(m->message, m->wParam, m->lParam);
            // Drain what else is pending before looking at the clock.
            while (auto more = platform::TakeThreadMessage(first, last, 0))
                handle(more->message, more->wParam, more->lParam);
        }
        if (noticeUp_ && clock_() > lastShown_ + kNoticeHideMs) {
            noticeUp_ = false;
            if (sinks_.hideNotice)
                sinks_.hideNotice();
        }
    }
    for (const platform::ThreadMessage& m : platform::DestroyThreadMessageQueue())
        release(m.message, m.wParam, m.lParam);
}

void UpdateThread::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == imageUpdate_) {
        MM_VECTOR position{};
        if (lParam != 0)
            position = *reinterpret_cast<const MM_VECTOR*>(lParam);
        release(message, wParam, lParam);
        if (sinks_.reloadDialogs)
            sinks_.reloadDialogs(static_cast<MM_IMAGE_HANDLE>(wParam), position);
    } else if (message == saturation_) {
        const char* caption = reinterpret_cast<const char*>(wParam);
        const char* text = reinterpret_cast<const char*>(lParam);
        const std::string c = caption ? caption : "", t = text ? text : "";
        release(message, wParam, lParam);
        // The hide delay counts from the moment the notice was asked for;
        // stamping it after the sink ran let a slow sink push it later.
        noticeUp_ = true;
        lastShown_ = clock_();
        if (sinks_.showNotice)
            sinks_.showNotice(c, t);
    }
}

// Only a saturation message owns its wParam; in an image update that is the image handle and must
// not be freed.
void UpdateThread::release(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (message == saturation_)
        std::free(reinterpret_cast<void*>(wParam));
    std::free(reinterpret_cast<void*>(lParam));
}

} // namespace tonescale
