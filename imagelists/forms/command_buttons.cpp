/*
 * Turns clicks on Qt buttons into direct WM_COMMAND calls on a receiver. The connections hold the
 * receiver by reference, so it must live as long as the dialog.
 */
#include "command_buttons.h"

#include <QPushButton>

#include "platform/dialog_items.h"

namespace imagelists {

void ConnectCommandButtons(QWidget* dialog, platform::MessageReceiver& receiver,
                           const QList<QAbstractButton*>& buttons) {
    for (QAbstractButton* button : buttons) {
        // Read once, at connection time: the property must be set before this, and a button
        // without it reports id 0.
        const WORD id = WORD(button->property("controlId").toInt());
        QObject::connect(button, &QAbstractButton::clicked, dialog, [&receiver, id] {
            receiver.WindowMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
        });
    }
}

QPushButton* AddCommandButton(QWidget* dialog, platform::MessageReceiver& receiver,
                              const CommandButton& button) {
    auto* made = new QPushButton(button.text, dialog);
    made->setProperty("controlId", button.id);
    made->setGeometry(button.area);
    ConnectCommandButtons(dialog, receiver, {made});
    return made;
}

} // namespace imagelists
