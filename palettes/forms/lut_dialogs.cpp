/*
 * Puts real Qt dialogs behind the LUT library's questions and turns a cancelled file or colour
 * dialog into an empty optional.
 */
#include "lut_dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMenu>

namespace palettes {

namespace {

QAction* popUpMenu(QMenu& menu, QPoint at) {
    return menu.exec(at);
}

std::optional<QString> chooseImportFileWithDialog() {
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QStringLiteral("Load LUT"), QString(), QStringLiteral("LUT Files (*.lut)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QColor> chooseColourWithDialog() {
    const QColor colour = QColorDialog::getColor(Qt::white, nullptr);
    if (!colour.isValid())
        return std::nullopt;
    return colour;
}

} // namespace

std::optional<QString> askLutNameWithEditCell(HWND owner);

// The table is built on the first call and returned by reference, so a function assigned to a
// member stays in place for later callers.
LutDialogs& lutDialogs() {
    static LutDialogs dialogs{popUpMenu, chooseImportFileWithDialog, chooseColourWithDialog,
                              askLutNameWithEditCell};
    return dialogs;
}

} // namespace palettes
