// The colour dialog of the chart views. It lives with the program, not with
// the chart module, because the colour grid of the multi-database views
// asks it too and must not load the module for it.
#include <QColorDialog>

#include "forms/ChartWindow.h"

std::function<std::optional<QColor>(const QColor&, QWidget*)> ChartWindow::ChooseColour =
    [](const QColor& start, QWidget* parent) -> std::optional<QColor> {
    const QColor chosen = QColorDialog::getColor(start, parent);
    if (!chosen.isValid())
        return std::nullopt;
    return chosen;
};
