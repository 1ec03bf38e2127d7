// The plain message box: a QMessageBox with the buttons, icon, default button
// and caption the flags choose. Lives in platform_gui.
#pragma once

#include "platform/platform_export.h"

#include "platform/msgbox.h"

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

// Shows the box modally over the owner window (a handle of window_handles.h;
// else the active window) and
// returns the result of the button pressed; closing it or pressing Escape
// gives MessageBoxCancelResult. Must run on the GUI thread.
int PresentWithQMessageBox(const MessageBoxRequest& request);

// Makes PresentWithQMessageBox the presenter and QApplication::beep the beep,
// each unless one is already registered (the program's own form, a test's
// script).
void InstallQtMessageBoxes();

} // namespace platform
