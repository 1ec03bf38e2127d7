// The push buttons of the list dialogs: a click sends the dialog WM_COMMAND
// with the button's control id and BN_CLICKED, as a dialog template's
// buttons do.
#pragma once

#include <QList>
#include <QRect>

#include "platform/window_handles.h"

class QAbstractButton;
class QPushButton;
class QWidget;

namespace imagelists {

// One entry of a dialog's button table.
struct CommandButton {
    int id;
    const char* text;
    QRect area;
};

// Each button, clicked, sends the receiver WM_COMMAND with the button's
// control id (the property "controlId") and BN_CLICKED. The connections go
// with the dialog.
void ConnectCommandButtons(QWidget* dialog, platform::MessageReceiver& receiver,
                           const QList<QAbstractButton*>& buttons);

// A push button of the dialog with the entry's id, text and place, connected
// as above.
QPushButton* AddCommandButton(QWidget* dialog, platform::MessageReceiver& receiver,
                              const CommandButton& button);

} // namespace imagelists
