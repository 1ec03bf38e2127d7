/*
 * Gives the dialogs their shared window frame, button row, edit colour and text conversion. These
 * serve construction and the handlers, while PlaceAfter works on a finished dialog before it is
 * shown.
 */
#include "form_controls.h"

#include "platform/window_handles.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QWindow>

namespace quotient {

void MakeFixedDialog(QDialog& dialog, const char* caption, int width, int height, bool onTop) {
    dialog.setWindowTitle(QString::fromLatin1(caption));
    dialog.setFixedSize(width, height);
    // Replaces all window flags. Qt::Dialog keeps a dialog with an owner a window of its own, and
    // setWindowFlags hides a visible widget, so this belongs before the first showing.
    Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
    if (onTop)
        flags |= Qt::WindowStaysOnTopHint;
    dialog.setWindowFlags(flags);
}

void ButtonFaceColour(QLineEdit& edit) {
    QPalette palette = edit.palette();
    // A line edit paints its background in the Base colour.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    edit.setPalette(palette);
}

QHBoxLayout* DialogButtons(QDialog& dialog) {
    auto* ok = Named(new QPushButton(QStringLiteral("Ok")), "cmd_Ok");
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel")), "cmd_Cancel");
    auto* help = Named(new QPushButton(QStringLiteral("Help")), "cmd_Help");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    // exec() returns the value given to done(), and NDR_RatioOptions counts just 1 as Ok.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(1); });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(2); });
    return buttons;
}

void PlaceAfter(QDialog& dialog, HWND window) {
    auto* owner = qobject_cast<QWidget*>(platform::ObjectOf(window));
    if (owner == nullptr)
        return;
    QWidget* top = owner->window();
    // winId() forces the native windows into being; without it windowHandle() can be null and
    // there is nothing to link.
    top->winId();
    dialog.winId();
    if (dialog.windowHandle() != nullptr)
        dialog.windowHandle()->setTransientParent(top->windowHandle());
}

QString FromStore(const std::string& text) {
    // Stops at the first null character, as c_str() carries no length.
    return QString::fromUtf8(text.c_str());
}

std::string ToStore(const QString& text) {
    return text.toUtf8().toStdString();
}

} // namespace quotient
