#include "platform/dialog_items.h"

#include <string>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include "platform/window_handles.h"

namespace platform {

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
    for (QWidget* child : parent->findChildren<QWidget*>()) {
        bool ok = false;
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
    return object ? object->property("controlId").toInt() : 0;
}

HWND GetParent(HWND window) {
    auto* widget = qobject_cast<QWidget*>(platform::ObjectOf(window));
    if (widget == nullptr || widget->isWindow() || widget->parentWidget() == nullptr)
        return 0;
    return platform::RegisterWindow(widget->parentWidget());
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    const std::string text =
        isSigned ? std::to_string(static_cast<INT>(value)) : std::to_string(value);
    return SetDlgItemText(dialog, id, text.c_str());
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
    const HWND control = GetDlgItem(dialog, id);
    if (control == 0)
        return 0;
    SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
    return 1;
}

} // extern "C"
