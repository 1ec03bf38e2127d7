/*
 * Forwards sends, posts and window checks to the router held in one atomic pointer. A call loads
 * the pointer once, so its null check and its use see the same router.
 */
#include <atomic>

#include "platform/winmsg.h"

namespace platform {
namespace {
std::atomic<MessageRouter*> router{nullptr};
}

void SetMessageRouter(MessageRouter* r) {
    router.store(r);
}

LRESULT SendCommand(HWND owner, WORD id, WORD code, HWND from) {
    // Id 7 with code 2 packs into wParam as 0x00020007.
    return SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(from));
}

bool PostCommand(HWND owner, WORD id, WORD code, HWND from) {
    return PostMessage(owner, WM_COMMAND, MAKEWPARAM(id, code), LPARAM(from)) != 0;
}

} // namespace platform

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* r = platform::router.load();
    return r ? r->Send(window, message, wParam, lParam) : 0;
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* r = platform::router.load();
    return r && r->Post(window, message, wParam, lParam) ? 1 : 0;
}

BOOL IsWindow(HWND window) {
    auto* r = platform::router.load();
    return r && r->IsWindow(window) ? 1 : 0;
}
