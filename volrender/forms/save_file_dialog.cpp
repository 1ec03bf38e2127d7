/*
 * Asks the user where to save and returns the path, or nothing on cancel. AskSaveFileName hands
 * the request to the provider set last, or to a Qt dialog when none is set.
 */
#include "save_file_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/window_handles.h"

namespace volrender {
namespace {

// Borrowed, not owned: a provider has to outlive its use here or be replaced with null first.
SaveFileProvider* g_saveFileProvider = nullptr;

std::optional<std::string> ShowQtSaveDialog(const SaveFileRequest& r) {
    QFileDialog dialog(qobject_cast<QWidget*>(platform::ObjectOf(r.owner)),
                       QString::fromStdString(r.title), QString::fromStdString(r.initialFolder),
                       QString::fromStdString(r.filterDescription + " (" + r.filterPattern + ")"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QString::fromStdString(r.defaultSuffix));
    dialog.selectFile(QString::fromStdString(r.proposedName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !r.overwritePrompt);
    // Answering No to the create question comes back here and reopens the dialog, so a mistyped
    // name can be corrected. Only a cancel or an empty selection leaves the loop without a path.
    while (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        const QString path = dialog.selectedFiles().first();
        if (!r.createPrompt || QFileInfo::exists(path) ||
            QMessageBox::question(&dialog, dialog.windowTitle(),
                                  QStringLiteral("%1\nThis file does not exist.\nCreate the file?")
                                      .arg(QFileInfo(path).fileName())) == QMessageBox::Yes)
            return path.toStdString();
    }
    return std::nullopt;
}

} // namespace

void SetSaveFileProvider(SaveFileProvider* provider) {
    g_saveFileProvider = provider;
}

std::optional<std::string> AskSaveFileName(const SaveFileRequest& request) {
    return g_saveFileProvider != nullptr ? g_saveFileProvider->show(request)
                                         : ShowQtSaveDialog(request);
}

} // namespace volrender
