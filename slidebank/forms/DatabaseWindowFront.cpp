#include "forms/DatabaseWindowFront.h"

#include <QMdiArea>
#include <QMdiSubWindow>

void ShowDatabaseWindow(QWidget* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget())) {
        if (QMdiArea* area = frame->mdiArea())
            area->setActiveSubWindow(frame);
        frame->showNormal();
        frame->raise();
    } else {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
}
