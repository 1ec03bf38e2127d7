#include "forms/DatabaseWindowFront.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void ShowDatabaseWindow(QWidget* window) {
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    QMdiArea* area = frame != nullptr ? frame->mdiArea() : nullptr;
    if (area == nullptr) {
        window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    // The user's arrangement stays: while the user works with maximised
    // windows the database comes forward maximised as the area does it;
    // otherwise a minimised window comes back at its normal place and
    // size, and no other window moves.
    const QMdiSubWindow* active = area->activeSubWindow();
    const bool maximised = active != nullptr && active->isMaximized();
    area->setActiveSubWindow(frame);
    if (maximised)
        frame->showMaximized();
    else if (frame->isMinimized() || frame->isMaximized() || frame->isHidden())
        frame->showNormal();
    frame->raise();
}
