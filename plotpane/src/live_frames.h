// The live-frame side of an image view, Qt-free: the view's DIB and plane
// position under one mutex that a host's frame thread and the window's
// thread share, the frame path (image test, conversion, copy into the image
// surface, all under the mutex) and the notice posted to the host's thread
// after each frame shown. What the frame path converts with and copies into
// is handed in, so the same core runs under the view and in tests.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "imagestore/images.h"
#include "platform/global_memory.h"
#include "platform/wintypes.h"

namespace plotpane {

class LiveFrames {
public:
    struct Hooks {
        // Whether the handle names an image of the store.
        std::function<bool(MM_IMAGE_HANDLE)> valid;
        // The frame as a DIB, reusing the one given (see ConvertFrame).
        std::function<HGLOBAL(MM_IMAGE_HANDLE, const void*, HGLOBAL)> convert;
        // Copies the DIB into the image surface.
        std::function<void(HGLOBAL)> present;
    };

    explicit LiveFrames(Hooks hooks) : hooks_(std::move(hooks)) {}
    ~LiveFrames();
    LiveFrames(const LiveFrames&) = delete;
    LiveFrames& operator=(const LiveFrames&) = delete;

    // Shows one frame of the image: under the mutex tests the image,
    // converts the frame into the view's DIB and presents it; then posts
    // the notice when both of its values are set. False, nothing presented
    // or posted, for an invalid image or a failed conversion.
    bool ShowFrame(MM_IMAGE_HANDLE image, const void* bits);

    // The thread and message of the notice; 0 in either turns it off.
    void SetNotice(DWORD thread, UINT message);

    void SetPosition(const MM_VECTOR& position);
    MM_VECTOR Position() const;

    // Runs f(dib) with the mutex held, f may replace the DIB; for the
    // window thread's rebuilds and for reading the surface it guards.
    template <class F> auto WithDib(F&& f) {
        const std::lock_guard<std::mutex> lock(mutex_);
        return f(dib_);
    }

private:
    Hooks hooks_;
    mutable std::mutex mutex_;
    HGLOBAL dib_ = 0;
    MM_VECTOR position_{};
    std::atomic<DWORD> noticeThread_{0};
    std::atomic<UINT> noticeMessage_{0};
};

} // namespace plotpane
