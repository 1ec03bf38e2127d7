/*
 * Carries out dialog-item calls in the desktop API's form on Qt widgets. A dialog handle is
 * resolved to its widget, and the control is then found among its descendants by the integer
 * property "controlId". Setting text goes through a WM_SETTEXT message, while reading text, check
 * states and focus use the widgets directly. A handle or id that matches no suitable widget gives
 * 0 or an unchecked state.
 */
#include "platform/dialog_items.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/window_handles.h"

namespace platform {

// Handles only WM_SETTEXT, whose lParam points to UTF-8 text; null sets an empty text. Widgets
// that are none of the listed kinds get it as window title. Returns 1 once the text is set and 0
// for other messages or objects that are not widgets.
LRESULT DefaultWindowMessage(QObject* object, UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_SETTEXT)
        return 0;
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return 0;
    const auto text = QString::fromUtf8(lParam ? reinterpret_cast<const char*>(lParam) : "");
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        plain->setPlainText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else
        widget->setWindowTitle(text);
    return 1;
}

} // namespace platform

namespace {

QWidget* Control(HWND dialog, int id) {
    auto* parent = qobject_cast<QWidget*>(platform::ObjectOf(dialog));
    if (parent == nullptr)
        return nullptr;
    // Looks through all descendants, not just direct children, and returns the first match.
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        bool ok = false;
        // `ok` matters for id 0: a widget without the property also converts to 0 and would
        // otherwise match.
        if (child->property("controlId").toInt(&ok) == id && ok)
            return child;
    }
    return nullptr;
}

} // namespace

extern "C" {

HWND GetDlgItem(HWND dialog, int id) {
    QWidget* control = Control(dialog, id);
    return control ? platform::RegisterWindow(control) : 0;
}

int GetDlgCtrlID(HWND window) {
    const QObject* object = platform::ObjectOf(window);
    // 0 stands both for an unknown handle and for a widget without an id.
    return object ? object->property("controlId").toInt() : 0;
}

HWND GetParent(HWND window) {
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(window));
    // A window of its own reports no parent, even when Qt has one for it, as with a dialog opened
    // over another window.
    if (widget == nullptr || widget->isWindow() || widget->parentWidget() == nullptr)
        return 0;
    return platform::RegisterWindow(widget->parentWidget());
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    // The same bits print differently: 0xFFFFFFFF gives "-1" when signed and "4294967295"
    // otherwise.
    const std::string text =
        isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    const HWND control = GetDlgItem(dialog, id);
    if (control == 0)
        return 0;
    // The message's result is not passed on; the return value tells only that the control was
    // found.
    SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return 1;
}

} // extern "C"

extern "C" {

UINT GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
    if (buffer == nullptr || size <= 0)
        return 0;
    // Emptied before the lookup so that the buffer holds a valid string even when the control is
    // missing.
    buffer[0] = '\0';
    QWidget* control = Control(dialog, id);
    if (control == nullptr)
        return 0;
    QString text;
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        text = edit->text();
    else if (auto* label = qobject_cast<QLabel*>(control))
        text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        text = button->text();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        text = plain->toPlainText();
    else
        text = control->windowTitle();
    const QByteArray bytes = text.toUtf8();
    // `size` includes the terminating zero: with size 5, "Hello" is cut to "Hell" and 4 is
    // returned. The count is in UTF-8 bytes, not characters.
    const auto n = static_cast<size_t>(std::min<qsizetype>(bytes.size(), size - 1));
    std::memcpy(buffer, bytes.constData(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// Since 0 is also a valid number, only `ok` tells it from a failure. A missing control yields
// empty text, which fails to convert. The text " -5 " gives 0xFFFFFFFB when signed and fails when
// unsigned.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned) {
    if (ok != nullptr)
        *ok = 0;
    char text[64];
    GetDlgItemText(dialog, id, text, sizeof text);
    const QString trimmed = QString::fromUtf8(text).trimmed();
    bool valid = false;
    UINT value = 0;
    if (isSigned) {
        const int v = trimmed.toInt(&valid);
        value = static_cast<UINT>(v);
    } else {
        value = trimmed.toUInt(&valid);
    }
    if (!valid)
        return 0;
    if (ok != nullptr)
        *ok = 1;
    return value;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    if (button == nullptr)
        return 0;
    // Any value other than BST_CHECKED clears the button.
    button->setChecked(check == BST_CHECKED);
    return 1;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, id));
    return button != nullptr && button->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

BOOL EndDialog(HWND dialog, std::intptr_t result) {
    auto* box = qobject_cast<QDialog*>(platform::ObjectOf(dialog));
    if (box == nullptr)
        return 0;
    // QDialog::done closes the dialog and makes the result, narrowed to int, the return value of
    // exec().
    box->done(static_cast<int>(result));
    return 1;
}

HWND SetFocus(HWND window) {
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(window));
    // Read before the focus moves, since afterwards it could name the new widget. An unknown
    // handle leaves the focus alone but still returns the current holder.
    QWidget* before = QApplication::focusWidget();
    const HWND previous = before ? platform::HandleOf(before) : 0;
    if (widget != nullptr)
        widget->setFocus(Qt::OtherFocusReason);
    return previous;
}

} // extern "C"
