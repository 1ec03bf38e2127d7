// Window classes by name (platform_gui): a class is a name with a factory
// that makes the class's widget under a parent window, given the creator's
// parameter. The table is one per process, so a host creates a window of a
// class that a library it loaded registered, by name alone. Names compare
// without case, as class names always have.
#pragma once

#include "platform/platform_export.h"

#include <functional>
#include <string>

#include "platform/winmsg.h"

class QWidget;

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

// Makes the window under `parent` (null for a top-level window) with the
// creator's parameter; null when it cannot be made.
using WindowFactory = std::function<QWidget*(QWidget* parent, void* parameter)>;

// False when the name is empty or a class of that name is registered.
bool RegisterWindowClass(const std::string& name, WindowFactory factory);
// False when no class of that name is registered.
bool UnregisterWindowClass(const std::string& name);
bool IsWindowClassRegistered(const std::string& name);

// A new window of the class, registered with a window handle, which is
// returned; 0 when the class is unknown, the calling thread has no GUI
// application, `parent` is non-zero but reaches no widget of this thread,
// or the factory makes nothing. A factory that throws makes nothing.
HWND CreateWindowOfClass(const std::string& name, HWND parent, void* parameter);

} // namespace platform
