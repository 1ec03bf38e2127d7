// Opens the user guide, which lies in the folder "Help" beside the
// program's folder, with the desktop's viewer for it.
#pragma once

#include <QString>
#include <filesystem>

class QWidget;

// The manual's path for a program folder (without a trailing separator).
std::filesystem::path HelpFilePath(const std::filesystem::path& programDir,
                                   const QString& fileName);

// The text for a failure code of the desktop's open call; empty for codes
// without one.
QString HelpErrorText(int code);

// Opens the file; on failure shows the reason and the full path.
void LaunchHelpFile(QWidget* owner, const QString& fileName);
