/*
 * Checks the disk as well, because the platform can name a folder that was never created.
 */
#include "forms/StartFolder.h"

#include <QDir>
#include <QFileInfo>

QString ExistingStartFolder(QStandardPaths::StandardLocation kind) {
    const QString folder = QStandardPaths::writableLocation(kind);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    return QDir::homePath();
}
