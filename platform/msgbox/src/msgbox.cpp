/*
 * Reads a box's flag word into buttons, icon, default and cancel results, and passes boxes and
 * beeps to replaceable handlers. The button table is the one source: the result list, the default
 * and the cancel result are all derived from it. A box goes to the hook, else to the presenter,
 * else to stderr with the cancel result as its answer. The handlers are shared by the whole
 * process, so they are swapped and copied under one mutex but called without it.
 */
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

// The swap leaves the old handler in value, so the caller gets it back and can restore it later.
// It is returned rather than destroyed here under the lock.
template <class T> T exchange(T& slot, T value) {
    std::lock_guard lock(handlers().mutex);
    std::swap(slot, value);
    return value;
}

} // namespace

MessageBoxPlaces MessageBoxButtonPlaces(UINT flags) {
    struct Button {
        const char* caption;
        int result;
    };
    constexpr Button kOk{"OK", IDOK}, kCancel{"Cancel", IDCANCEL}, kAbort{"Abort", IDABORT},
        kRetry{"Retry", IDRETRY}, kIgnore{"Ignore", IDIGNORE}, kYes{"Yes", IDYES}, kNo{"No", IDNO};
    MessageBoxPlaces places;
    auto put = [&places](std::size_t place, const Button& button) {
        places[place] = {true, button.caption, button.result};
    };
    switch (flags & MB_TYPEMASK) {
    case MB_OKCANCEL:
        put(0, kOk);
        put(1, kCancel);
        break;
    case MB_ABORTRETRYIGNORE:
        put(0, kAbort);
        put(1, kRetry);
        put(2, kIgnore);
        break;
    case MB_YESNOCANCEL:
        put(0, kYes);
        put(1, kNo);
        put(2, kCancel);
        break;
    case MB_YESNO:
        put(0, kYes);
        put(1, kNo);
        break;
    case MB_RETRYCANCEL:
        put(0, kRetry);
        put(1, kCancel);
        break;
    default:
        // A lone OK takes the middle place, leaving 0 and 2 empty. MB_OK and unknown button sets
        // such as 0x6 both end here, so every flag word yields at least one button.
        put(1, kOk);
        break;
    }
    return places;
}

int MessageBoxPlaceOf(const MessageBoxPlaces& places, int result) {
    // Checking shown first matters: an empty place holds result 0, and a search for 0 must give
    // -1.
    for (std::size_t i = 0; i < places.size(); ++i)
        if (places[i].shown && places[i].result == result)
            return int(i);
    return -1;
}

std::vector<int> MessageBoxButtons(UINT flags) {
    std::vector<int> results;
    for (const MessageBoxPlace& place : MessageBoxButtonPlaces(flags))
        if (place.shown)
            results.push_back(place.result);
    return results;
}

MessageBoxIcon MessageBoxIconOf(UINT flags) {
    // The exclamation value contains both the question and the stop bit, so it is compared as a
    // whole and before them; 0x2034 would otherwise come out as Question.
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
    // MB_DEFBUTTON3 gives index 2; with Retry and Cancel only, that is past the end and the first
    // button is used. front() is valid because the list has at least one entry.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxCancelResult(UINT flags) {
    auto buttons = MessageBoxButtons(flags);
    // The order decides: Yes/No/Cancel gives Cancel although No is there too, Yes/No gives No, and
    // a lone OK falls through to IDOK.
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
        // The handler is copied and the lock released before the call, because the mutex is not
        // recursive: a handler that shows another box or sets a handler would deadlock.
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
    // Without a handler the bell character is written only to a terminal, so that redirected
    // output does not collect it.
    if (beep)
        beep(type);
    else if (::isatty(STDERR_FILENO))
        std::fputc('\a', stderr);
}

} // namespace platform

int MessageBox(HWND owner, const char* text, const char* caption, UINT flags) {
    // A std::string cannot be built from a null pointer, so null text or caption becomes empty.
    return platform::ShowMessageBox(
        platform::MessageBoxRequest{text ? text : "", caption ? caption : "", flags, owner});
}

BOOL MessageBeep(UINT type) {
    platform::Beep(type);
    return 1;
}
