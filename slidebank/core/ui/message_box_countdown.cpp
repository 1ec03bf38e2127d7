/*
 * Keeps the count-down as plain state with no timer of its own: the caller arms it, begins it when
 * the message shows, ticks it and closes it. Ticks change only the view, so the armed seconds last
 * until the close.
 */
#include "core/ui/message_box_countdown.h"

#include <algorithm>

namespace slidebank {

int MessageBoxCountdown::Arm(int seconds, int maxDelay, int timeoutResult) {
    int previous = seconds_;
    seconds_ = std::min(seconds, maxDelay);
    timeoutResult_ = timeoutResult;
    return previous;
}

CountdownView MessageBoxCountdown::Begin(bool hasTimeoutButton) {
    hasTimeoutButton_ = hasTimeoutButton;
    view_ = {};
    if (seconds_ > 0) {
        view_.running = true;
        view_.shown = true;
        view_.secondsLeft = seconds_;
        view_.colour = CountdownColour::Green;
    }
    return view_;
}

CountdownView MessageBoxCountdown::Tick() {
    // Cleared first, so only the tick that reaches 0 reports the press.
    view_.pressTimeoutButton = false;
    if (!view_.running)
        return view_;
    --view_.secondsLeft;
    // From 3 seconds, the first tick leaves 2 and turns red.
    if (view_.secondsLeft < 3)
        view_.colour = CountdownColour::Red;
    if (view_.secondsLeft <= 0) {
        view_.running = false;
        view_.pressTimeoutButton = hasTimeoutButton_;
    }
    return view_;
}

void MessageBoxCountdown::Close() {
    seconds_ = 0;
    timeoutResult_ = 0;
    hasTimeoutButton_ = false;
    view_.running = false;
    view_.pressTimeoutButton = false;
}

} // namespace slidebank
