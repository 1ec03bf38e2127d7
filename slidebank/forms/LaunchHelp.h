// Opens the user guide, which lies in the folder "Help" beside the
// program's folder, with the desktop's viewer for it.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>

class QWidget;

// The manual's path for a program folder (without a trailing separator).
std::filesystem::path HelpFilePath(const std::filesystem::path& programDir,
                                   const QString& fileName);

// The text for a failure code of the desktop's open call; empty for codes
// without one.
QString HelpErrorText(int code);

// Opens the file; on failure shows the reason and the full path.
void LaunchHelpFile(QWidget* owner, const QString& fileName);
// The same for the manual of a program in `programDir`.
void LaunchHelpFile(QWidget* owner, const QString& fileName,
                    const std::filesystem::path& programDir);

// What opens an existing manual: the desktop's viewer for its kind of file.
// Tests put a recorder in its place; an empty one restores the desktop's.
// Returns the launcher it replaced.
using HelpLauncher = std::function<bool(const QString& path)>;
HelpLauncher SetHelpLauncher(HelpLauncher launcher);
