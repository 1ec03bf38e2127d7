// Controls of a dialog by their ids (platform_gui). A control is a child
// widget of the dialog carrying its id as the property "controlId"; it gets a
// window handle the first time one is asked for.
#pragma once

#include "platform/platform_export.h"

#include "platform/winmsg.h"

// The message a dialog procedure gets before its dialog is first shown; it
// answers FALSE when it has put the focus itself.
inline constexpr UINT WM_INITDIALOG = 0x0110;
// Notification codes of WM_COMMAND: a button was clicked, an edit's text
// changed.
inline constexpr WORD BN_CLICKED = 0;
inline constexpr WORD EN_CHANGE = 0x0300;
// States of a check box.
inline constexpr UINT BST_UNCHECKED = 0;
inline constexpr UINT BST_CHECKED = 1;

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
// Copies at most size - 1 bytes of the control's text (UTF-8) with a NUL
// into the buffer and returns the bytes copied; 0 (and an empty buffer when
// it has room) when there is no such control.
TARVINE_PLATFORM_GUI_EXPORT UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size);
// The control's text as a decimal number (signed when isSigned is nonzero);
// *ok (when given) is FALSE, and the result 0, when the text is no number in
// range or there is no such control.
TARVINE_PLATFORM_GUI_EXPORT UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
// Checks (BST_CHECKED) or clears a check box; FALSE when there is none.
TARVINE_PLATFORM_GUI_EXPORT BOOL CheckDlgButton(HWND dialog, int id, UINT check);
TARVINE_PLATFORM_GUI_EXPORT UINT IsDlgButtonChecked(HWND dialog, int id);
// Ends a modal dialog (a QDialog) with the result; FALSE for any other
// window.
TARVINE_PLATFORM_GUI_EXPORT BOOL EndDialog(HWND dialog, std::intptr_t result);
// Gives the window the keyboard focus; returns the window that had it (0
// when none had a handle).
TARVINE_PLATFORM_GUI_EXPORT HWND SetFocus(HWND window);
}
