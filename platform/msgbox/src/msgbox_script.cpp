/*
 * Stands in for the person at the screen by taking over the message box hook and the beep handler
 * for the object's lifetime. Each box passes through respond, which records it and picks the
 * result, while beeps are only recorded. One mutex guards the queue, the records and the count,
 * and the readers return copies made under it.
 */
#include "platform/msgbox_script.h"

#include <algorithm>

namespace platform {

MessageBoxScript::MessageBoxScript() {
    previousHook_ = SetMessageBoxHook([this](const MessageBoxRequest& r) { return respond(r); });
    previousBeep_ = SetBeepHandler([this](UINT type) {
        std::lock_guard lock(mutex_);
        beeps_.push_back(type);
    });
}

MessageBoxScript::~MessageBoxScript() {
    // Scripts that overlap must end in reverse order of creation, since each puts back what it
    // found.
    SetMessageBoxHook(std::move(previousHook_));
    SetBeepHandler(std::move(previousBeep_));
}

MessageBoxScript& MessageBoxScript::Answer(int result) {
    std::lock_guard lock(mutex_);
    answers_.push_back(result);
    return *this;
}

int MessageBoxScript::respond(const MessageBoxRequest& request) {
    std::lock_guard lock(mutex_);
    shown_.push_back(request);
    auto buttons = MessageBoxButtons(request.flags);
    // Returns before the queue is touched, so a notice between two questions does not shift their
    // answers.
    if (buttons.size() == 1)
        return buttons.front();
    if (answers_.empty()) {
        ++unanswered_;
        return MessageBoxCancelResult(request.flags);
    }
    int result = answers_.front();
    answers_.pop_front();
    if (std::find(buttons.begin(), buttons.end(), result) == buttons.end()) {
        ++unanswered_;
        return MessageBoxCancelResult(request.flags);
    }
    return result;
}

std::vector<MessageBoxRequest> MessageBoxScript::Shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<UINT> MessageBoxScript::Beeps() const {
    std::lock_guard lock(mutex_);
    return beeps_;
}

int MessageBoxScript::Unanswered() const {
    std::lock_guard lock(mutex_);
    return unanswered_;
}

std::size_t MessageBoxScript::PendingAnswers() const {
    std::lock_guard lock(mutex_);
    return answers_.size();
}

} // namespace platform
