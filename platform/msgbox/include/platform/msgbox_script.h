// For tests: answers the message boxes shown while it lives and records
// every box and beep, so that no test needs a display or a person.
//
// A box with one button is answered by that button. A question (two or three
// buttons) takes the next queued answer; when none is left it is backed out
// of (MessageBoxCancelResult) and counted in Unanswered(), which a test
// should expect to be 0. So is an answer that is not one of the box's
// buttons (it is used up).
#pragma once

#include "platform/platform_export.h"

#include <deque>
#include <mutex>
#include <vector>

#include "platform/msgbox.h"

namespace TARVINE_PLATFORM_EXPORT platform {

class MessageBoxScript {
public:
    MessageBoxScript();
    ~MessageBoxScript();
    MessageBoxScript(const MessageBoxScript&) = delete;
    MessageBoxScript& operator=(const MessageBoxScript&) = delete;

    // Queues the answer to the next question.
    MessageBoxScript& Answer(int result);

    std::vector<MessageBoxRequest> Shown() const;
    std::vector<UINT> Beeps() const;
    int Unanswered() const;
    std::size_t PendingAnswers() const;

private:
    int respond(const MessageBoxRequest& request);

    mutable std::mutex mutex_;
    std::deque<int> answers_;
    std::vector<MessageBoxRequest> shown_;
    std::vector<UINT> beeps_;
    int unanswered_ = 0;
    MessageBoxPresenter previousHook_;
    BeepHandler previousBeep_;
};

} // namespace platform
