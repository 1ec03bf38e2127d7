#include "platform/msgbox.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <unistd.h>

namespace platform {
namespace {

struct Handlers {
    std::mutex mutex;
    MessageBoxPresenter presenter;
    MessageBoxPresenter hook;
    BeepHandler beep;
};

Handlers& handlers() {
    static Handlers h;
    return h;
}

template <class T> T exchange(T& slot, T value) {
    std::lock_guard lock(handlers().mutex);
    std::swap(slot, value);
    return value;
}

} // namespace

std::vector<int> MessageBoxButtons(UINT flags) {
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

MessageBoxIcon MessageBoxIconOf(UINT flags) {
    if ((flags & MB_ICONEXCLAMATION) == MB_ICONEXCLAMATION)
        return MessageBoxIcon::Exclamation;
    if (flags & MB_ICONINFORMATION)
        return MessageBoxIcon::Information;
    if (flags & MB_ICONQUESTION)
        return MessageBoxIcon::Question;
    if (flags & MB_ICONSTOP)
        return MessageBoxIcon::Stop;
    return MessageBoxIcon::None;
}

int MessageBoxDefaultResult(UINT flags) {
    auto buttons = MessageBoxButtons(flags);
    std::size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxCancelResult(UINT flags) {
    auto buttons = MessageBoxButtons(flags);
    for (int preferred : {IDCANCEL, IDNO, IDABORT}) {
        if (std::find(buttons.begin(), buttons.end(), preferred) != buttons.end())
            return preferred;
    }
    return IDOK;
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
    return exchange(handlers().presenter, std::move(presenter));
}

MessageBoxPresenter SetMessageBoxHook(MessageBoxPresenter hook) {
    return exchange(handlers().hook, std::move(hook));
}

BeepHandler SetBeepHandler(BeepHandler handler) {
    return exchange(handlers().beep, std::move(handler));
}

int ShowMessageBox(const MessageBoxRequest& request) {
    MessageBoxPresenter show;
    {
        std::lock_guard lock(handlers().mutex);
        show = handlers().hook ? handlers().hook : handlers().presenter;
    }
    if (show)
        return show(request);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    return MessageBoxCancelResult(request.flags);
}

int ShowMessageBox(std::string_view text, std::string_view caption, UINT flags) {
    return ShowMessageBox(MessageBoxRequest{std::string(text), std::string(caption), flags, 0});
}

void Beep(UINT type) {
    BeepHandler beep;
    {
        std::lock_guard lock(handlers().mutex);
        beep = handlers().beep;
    }
    if (beep)
        beep(type);
    else if (::isatty(STDERR_FILENO))
        std::fputc('\a', stderr);
}

} // namespace platform

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    return platform::ShowMessageBox(
        platform::MessageBoxRequest{text ? text : "", caption ? caption : "", flags, owner});
}

BOOL MessageBeep(UINT type) {
    platform::Beep(type);
    return 1;
}
