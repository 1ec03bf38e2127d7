/*
 * Converts each live frame into one reused DIB and presents it, then posts the notice.
 */
#include "live_frames.h"

#include "platform/threadmsg.h"

namespace plotpane {

LiveFrames::~LiveFrames() {
    if (dib_ != 0)
        GlobalFree(dib_);
}

bool LiveFrames::ShowFrame(MM_IMAGE_HANDLE image, const void* bits) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!hooks_.valid(image))
            return false;
        // The converter takes over the old DIB, so its result is stored even when it is 0;
        // otherwise the destructor would free a handle that is gone.
        dib_ = hooks_.convert(image, bits, dib_);
        if (dib_ == 0)
            return false;
        hooks_.present(dib_);
    }
    // Done with the mutex released, so a thread woken by the notice need not wait for this call.
    const DWORD thread = noticeThread_.load();
    const UINT message = noticeMessage_.load();
    if (thread != 0 && message != 0)
        PostThreadMessage(thread, message, 0, 0);
    return true;
}

void LiveFrames::SetNotice(DWORD thread, UINT message) {
    const std::lock_guard<std::mutex> lock(mutex_);
    noticeThread_.store(thread);
    noticeMessage_.store(message);
}

void LiveFrames::SetPosition(const MM_VECTOR& position) {
    const std::lock_guard<std::mutex> lock(mutex_);
    position_ = position;
}

MM_VECTOR LiveFrames::Position() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return position_;
}

} // namespace plotpane
