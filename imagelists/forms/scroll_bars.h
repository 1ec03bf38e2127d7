// The horizontal scroll bars of the list dialogs: each action reaches the
// dialog as WM_HSCROLL, as a dialog template's scroll bar reports it.
#pragma once

#include "platform/window_handles.h"

class QScrollBar;
class QWidget;

namespace imagelists {

// The scroll code (kLineLeft ... kRight) in the low word of wParam, the
// slider's position in the high word.
inline constexpr UINT kWmHScroll = 0x0114;

// The bar's actions go to the receiver as kWmHScroll. The connection goes
// with the dialog.
void ConnectHorizontalScroll(QWidget* dialog, platform::MessageReceiver& receiver, QScrollBar* bar);

} // namespace imagelists
