// Where a file or folder dialog (or a printout to a file) starts: the
// desktop's folder of that kind when it exists, else the home folder, which
// always does. Many accounts have no Documents or Desktop folder.
#pragma once

#include <QStandardPaths>
#include <QString>

QString ExistingStartFolder(QStandardPaths::StandardLocation kind);
