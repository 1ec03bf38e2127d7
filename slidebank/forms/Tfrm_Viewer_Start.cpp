// The program's first screen.
#include "forms/Tfrm_Viewer.h"

#include <QApplication>
#include <QFileInfo>

void Tfrm_Viewer::ShowAndOpen(const QString& file) {
    showMaximized();
    // The MDI area takes its size from the layout that showing starts; a
    // database window sized before that would be sized from nothing.
    QApplication::processEvents();
    if (!file.isEmpty())
        OpenDatabaseFile(QFileInfo(file).absoluteFilePath());
}
