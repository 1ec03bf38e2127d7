// Controls of a dialog by their ids (platform_gui). A control is a child
// widget of the dialog carrying its id as the property "controlId"; it gets a
// window handle the first time one is asked for.
#pragma once

#include "platform/winmsg.h"

extern "C" {

// The control's handle, or 0 when the dialog has no child with the id.
TARVINE_PLATFORM_GUI_EXPORT HWND GetDlgItem(HWND dialog, int id);
// The control id of a registered window, 0 when it has none.
TARVINE_PLATFORM_GUI_EXPORT int GetDlgCtrlID(HWND window);
// The handle of the window's parent widget, 0 for a top-level window.
TARVINE_PLATFORM_GUI_EXPORT HWND GetParent(HWND window);
// Sets the control's text to the number, read as signed when isSigned is
// nonzero, else as unsigned. FALSE when there is no such control.
TARVINE_PLATFORM_GUI_EXPORT BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
TARVINE_PLATFORM_GUI_EXPORT BOOL SetDlgItemText(HWND dialog, int id, const char* text);
}
