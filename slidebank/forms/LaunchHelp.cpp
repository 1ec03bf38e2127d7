/*
 * Checks that the manual's folder and file exist, opens the file, and turns a step that fails into
 * a numeric code whose text goes into a message box. The three-argument LaunchHelpFile does the
 * work; the two-argument one supplies the running program's folder. Launch asks the launcher set
 * by SetHelpLauncher first, then xdg-open, then Qt.
 */
#include "forms/LaunchHelp.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <map>

#include "forms/Tfrm_MessageBox.h"
#include "platform/folders.h"

namespace {

constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoAssociation = 31;

// Empty until SetHelpLauncher fills it, which Launch takes as the sign to use the desktop.
HelpLauncher& Launcher() {
    static HelpLauncher launcher;
    return launcher;
}

// The desktop's document opener (xdg-open, which finds the PDF viewer the
// user prefers) is asked directly, whatever display the program runs on;
// without it the toolkit's own way is tried.
bool Launch(const QString& path) {
    if (Launcher())
        return Launcher()(path);
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    // True means only that xdg-open was started; its own outcome is not waited for.
    if (!opener.isEmpty())
        return QProcess::startDetached(opener, {path});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

HelpLauncher SetHelpLauncher(HelpLauncher launcher) {
    // Moving from a std::function leaves its state unspecified, so the slot must be assigned
    // before anyone calls Launcher() again.
    HelpLauncher old = std::move(Launcher());
    Launcher() = std::move(launcher);
    return old;
}

std::filesystem::path HelpFilePath(const std::filesystem::path& programDir,
                                   const QString& fileName) {
    // parent_path drops the last part: "/opt/app/bin" gives "/opt/app/Help". With a trailing
    // separator it would drop only that and look for "/opt/app/bin/Help".
    return programDir.parent_path() / "Help" / fileName.toStdString();
}

QString HelpErrorText(int code) {
    static const std::map<int, const char*> texts = {
        {0, "The operating system is out of memory or resources."},
        {2, "The specified file was not found."},
        {3, "The specified path was not found."},
        {5, "The operating system denied access to the specified file."},
        {8, "There was not enough memory to complete the operation."},
        {11, "The .EXE file is invalid (non-Win32 .EXE or error in .EXE image)."},
        {26, "A sharing violation occurred."},
        {27, "The filename association is incomplete or invalid."},
        {28, "The DDE transaction could not be completed because the request timed out."},
        {29, "The DDE transaction failed."},
        {30, "The DDE transaction could not be completed because other DDE transactions were "
             "being processed."},
        {31, "There is no application associated with the given filename extension."},
        {32, "The specified dynamic-link library was not found."},
    };
    const auto found = texts.find(code);
    return found == texts.end() ? QString() : QString(found->second);
}

void LaunchHelpFile(QWidget* owner, const QString& fileName) {
    LaunchHelpFile(owner, fileName, platform::ProgramDir());
}

void LaunchHelpFile(QWidget*, const QString& fileName, const std::filesystem::path& programDir) {
    const auto path = HelpFilePath(programDir, fileName);
    std::error_code ec;
    int code = 0;
    // The folder is tested first, so a missing folder gives code 3 and not 2. With the error_code
    // overloads a failed check returns false instead of throwing, and so counts as missing.
    if (!std::filesystem::is_directory(path.parent_path(), ec))
        code = kPathNotFound;
    else if (!std::filesystem::exists(path, ec))
        code = kFileNotFound;
    else if (Launch(QString::fromStdString(path.string())))
        return;
    else
        code = kNoAssociation;
    const QString text = HelpErrorText(code);
    // The three codes set above all have a text, so each of these failures reaches the box.
    if (!text.isEmpty())
        GetMessageBox()->Execute(text + "\n" + QString::fromStdString(path.string()),
                                 "Error Launching Help File.", 0);
}
