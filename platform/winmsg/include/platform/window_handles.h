// 32-bit window handles over QObjects (platform_gui). A registered object
// keeps its handle until it is unregistered or destroyed; handles are never
// reused within a process, so a stale handle reaches nothing.
#pragma once

#include "platform/platform_export.h"

#include <functional>

#include "platform/winmsg.h"

class QObject;

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

// Implemented by a QObject (usually a form) that handles window messages.
class MessageReceiver {
public:
    virtual LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageReceiver() = default;
};

using MessageHandler = std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)>;

// The object's handle, registering it first when needed. Messages go to the
// object's MessageReceiver side when it has one; an object without one
// takes messages and ignores them (sends answer 0). The handle goes when the
// object is destroyed.
HWND RegisterWindow(QObject* object);
// The same with an explicit handler, which replaces any earlier one.
HWND RegisterWindow(QObject* object, MessageHandler handler);
void UnregisterWindow(HWND window);
// 0 when the object has no handle.
HWND HandleOf(const QObject* object);
// What a registered object with neither handler nor MessageReceiver answers:
// WM_SETTEXT sets the text of a label, line edit or button (the window title
// of any other widget) and answers 1; everything else answers 0.
LRESULT DefaultWindowMessage(QObject* object, UINT message, WPARAM wParam, LPARAM lParam);

// Null when the handle reaches nothing. Use the result on the object's own
// thread only.
QObject* ObjectOf(HWND window);

} // namespace platform
