// The callbacks talk to the host's windows on the GUI thread only: there
// directly, followed by the pending events so the windows stay alive; from
// any other thread by queuing a copy of the text, never by a blocking send
// (the GUI thread may itself be waiting on the reporting library).
#include <atomic>
#include <exception>
#include <string>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "platform/dialog_items.h"
#include "platform/events.h"
#include "statusline/statusline.h"

namespace {

std::atomic<HWND> g_messageWindow{0};
std::atomic<HWND> g_percentWindow{0};

template <class F> void OnGuiThread(F work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (QThread::currentThread() == app->thread()) {
        work();
        platform::ProcessPendingEvents();
        return;
    }
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

extern "C" {

STATUSLINE_EXPORT SB_STATUS_FUNCTION SB_InitialiseStatusFunction(HWND hWndStatusMessage,
                                                                 HWND hWndStatusBar) {
    g_messageWindow = hWndStatusMessage;
    g_percentWindow = hWndStatusBar;
    return &SB_UpdateStatus;
}

STATUSLINE_EXPORT int32_t SB_UpdateStatus(int16_t, const char*) {
    return 0;
}

STATUSLINE_EXPORT MM_PROGRESS_PERCENT_CALLBACK SB_GetStatusPercentFunction(void) {
    return &SB_UpdateStatusPercent;
}

STATUSLINE_EXPORT MM_PROGRESS_TEXT_CALLBACK SB_GetStatusMessageFunction(void) {
    return &SB_UpdateStatusMessage;
}

STATUSLINE_EXPORT int32_t SB_UpdateStatusPercent(int16_t percent, void*) {
    try {
        const HWND window = g_percentWindow;
        // Sign-extended, then shown as an unsigned number.
        const UINT value = UINT(int32_t(percent));
        OnGuiThread(
            [window, value] { SetDlgItemInt(GetParent(window), GetDlgCtrlID(window), value, 0); });
    } catch (const std::exception&) {
    }
    return 0;
}

STATUSLINE_EXPORT int32_t SB_UpdateStatusMessage(const char* message, void*) {
    try {
        const HWND window = g_messageWindow;
        OnGuiThread([window, text = std::string(message ? message : "")] {
            SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        });
    } catch (const std::exception&) {
    }
    return 0;
}

} // extern "C"
