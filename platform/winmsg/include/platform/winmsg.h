// Window messages between the parts of the program: 32-bit window handles,
// synchronous sends, queued posts, registered message ids and WM_COMMAND
// notifications. This header is Qt-free, so libraries without a GUI can post
// to a window; the windows themselves are QObjects registered through
// window_handles.h (platform_gui), which routes the messages. Until a window
// is registered nothing is routed: sends return 0 and posts fail.
#pragma once

#include "platform/platform_export.h"

#include <string_view>

#include "platform/wintypes.h"

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_DESTROY = 0x0002;
// lParam: the new text (const char*, UTF-8); answers TRUE when set.
inline constexpr UINT WM_SETTEXT = 0x000C;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_TIMER = 0x0113;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_MDIDESTROY = 0x0221;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;
// Registered messages take the ids from here to 0xFFFF.
inline constexpr UINT WM_REGISTERED_FIRST = 0xC000;

inline constexpr WPARAM MK_LBUTTON = 0x0001;

constexpr WORD LOWORD(std::uintptr_t v) {
    return WORD(v & 0xFFFF);
}
constexpr WORD HIWORD(std::uintptr_t v) {
    return WORD((v >> 16) & 0xFFFF);
}
constexpr WPARAM MAKEWPARAM(WORD low, WORD high) {
    return WPARAM(DWORD(low) | (DWORD(high) << 16));
}
constexpr LPARAM MAKELPARAM(WORD low, WORD high) {
    return LPARAM(std::int32_t(DWORD(low) | (DWORD(high) << 16)));
}

namespace TARVINE_PLATFORM_EXPORT platform {

// What routes messages to windows; window_handles installs the one that
// knows the registered QObjects.
class MessageRouter {
public:
    virtual LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual bool IsWindow(HWND window) = 0;

protected:
    ~MessageRouter() = default;
};
void SetMessageRouter(MessageRouter* router);

// WM_COMMAND from a control or a child window to its owner: the low word of
// wParam is the command id, the high word the notification code, lParam the
// sender's handle.
LRESULT SendCommand(HWND owner, WORD id, WORD code = 0, HWND from = 0);
bool PostCommand(HWND owner, WORD id, WORD code = 0, HWND from = 0);

} // namespace platform

// A process-wide id for the name (names compare without case), the same id
// for the same name on every call and thread; 0 for an empty name or when
// the 0x4000 ids are used up.
TARVINE_PLATFORM_EXPORT UINT RegisterWindowMessage(const char* name);
// Delivers the message and returns the window's answer: directly when the
// window belongs to the calling thread, else through the window's thread,
// waiting until it has been handled (so the window's thread must be running
// its event loop, and must not itself be waiting on the sender). 0 for a
// window that does not exist.
TARVINE_PLATFORM_EXPORT LRESULT SendMessage(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
// Queues the message to the window's thread and returns at once; messages
// posted from one thread arrive in the order posted. FALSE for a window that
// does not exist. A window that goes away before the message arrives never
// sees it.
TARVINE_PLATFORM_EXPORT BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
TARVINE_PLATFORM_EXPORT BOOL IsWindow(HWND window);
