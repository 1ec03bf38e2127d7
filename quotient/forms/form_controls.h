// Helpers of the quotient dialogs: controls named as the dialogs' designs
// name them (the object name), a fixed dialog, edits in the button-face
// colour, and placing a dialog after a window of the host.
#pragma once

#include "platform/wintypes.h"

#include <QDialog>
#include <QString>

#include <string>

class QHBoxLayout;
class QLineEdit;

namespace quotient {

template <class W> W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Caption, dialog border at the client size, optionally kept on top.
void MakeFixedDialog(QDialog& dialog, const char* caption, int width, int height, bool onTop);
void ButtonFaceColour(QLineEdit& edit);
// The row of cmd_Ok (closes with 1), cmd_Cancel (closes with 2) and
// cmd_Help (does nothing).
QHBoxLayout* DialogButtons(QDialog& dialog);
// Keeps the dialog in front of the host's window that the handle names.
void PlaceAfter(QDialog& dialog, HWND window);

// Store names and edit texts.
QString FromStore(const std::string& text);
std::string ToStore(const QString& text);

} // namespace quotient
