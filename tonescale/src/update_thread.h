// The library's one thread of its own: it takes the two registered
// messages from its queue and turns them into work for the GUI thread
// (reloading the visible mapping dialogs, showing the saturation notice),
// and hides the notice once no saturation request came for 2 s.
//
// It blocks on its queue, with a time-out only while the notice is up. The
// queue exists and the messages are registered before the constructor
// returns, so a post right after it never fails. The destructor stops and
// joins the thread and frees what pending messages still carry.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/wintypes.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace tonescale {

inline constexpr char kImageUpdateMessage[] = "Tonescale Image Update Required.";
inline constexpr char kSaturationMessage[] = "Tonescale Saturation Update Required.";
inline constexpr std::int64_t kNoticeHideMs = 2000;

// Milliseconds of a steady clock; tests pass their own.
using Clock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

struct UpdateSinks {
    // Called on the update thread; each hands its work to the GUI thread.
    std::function<void(MM_IMAGE_HANDLE, const MM_VECTOR&)> reloadDialogs;
    std::function<void(const std::string& caption, const std::string& text)> showNotice;
    std::function<void()> hideNotice;
};

class UpdateThread {
public:
    UpdateThread(UpdateSinks sinks, Clock clock);
    ~UpdateThread();
    UpdateThread(const UpdateThread&) = delete;
    UpdateThread& operator=(const UpdateThread&) = delete;

    DWORD threadId() const { return threadId_; }
    UINT imageUpdateMessage() const { return imageUpdate_; }
    UINT saturationMessage() const { return saturation_; }
    // Makes the thread look at the clock again (tests that move their clock).
    void wake() const;

    // Posts a saturation request with copies of the texts; false when the
    // thread's queue did not take it.
    bool postSaturation(const std::string& caption, const std::string& text) const;
    // Posts an image update request; the position is copied.
    bool postImageUpdate(MM_IMAGE_HANDLE image, const MM_VECTOR& position) const;

private:
    void run(std::promise<DWORD>* started);
    void handle(UINT message, WPARAM wParam, LPARAM lParam);
    void release(UINT message, WPARAM wParam, LPARAM lParam) const;

    UpdateSinks sinks_;
    Clock clock_;
    UINT imageUpdate_ = 0;
    UINT saturation_ = 0;
    DWORD threadId_ = 0;
    std::atomic<bool> stop_{false};
    bool noticeUp_ = false;
    std::int64_t lastShown_ = 0;
    std::thread thread_;
};

} // namespace tonescale
