// The library's own open and save dialogs: Qt file dialogs (not the
// desktop's native ones) with the library's filter lists.
#include "file_dialogs.h"

#include "platform/window_handles.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace imgio {
namespace {

// What a dialog that cannot be created reports (no GUI in the process).
constexpr uint32_t kFileDialogCannotInitialise = 0x0002;

// "*.bmp; *.dib; *.rle" and "*.jpg;*.jpeg;" as the dialog's patterns.
QString fileDialogPatterns(const char* pattern) {
    QStringList parts;
    for (const QString& part : QString::fromLatin1(pattern).split(';', Qt::SkipEmptyParts)) {
        const QString p = part.trimmed();
        if (!p.isEmpty())
            parts << p;
    }
    return parts.join(' ');
}

QStringList fileDialogFilterTexts(std::span<const FilterRow> rows) {
    QStringList texts;
    for (const FilterRow& row : rows) {
        const QString label = QString::fromLatin1(row.label);
        const QString patterns = fileDialogPatterns(row.pattern);
        // A label that already ends with its patterns shows them once.
        texts << (label.endsWith('(' + patterns + ')') ? label : label + " (" + patterns + ')');
    }
    return texts;
}

class QtFileDialogProvider final : public FileDialogProvider {
public:
    FileDialogAnswer show(const FileDialogRequest& request) override {
        FileDialogAnswer answer;
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            answer.extendedError = kFileDialogCannotInitialise;
            return answer;
        }
        auto* owner = qobject_cast<QWidget*>(platform::ObjectOf(request.owner));
        QFileDialog dialog(owner, QString::fromStdString(request.title));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        const QStringList filters = fileDialogFilterTexts(request.filters);
        dialog.setNameFilters(filters);
        if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters[request.filterIndex - 1]);
        if (!request.initialFolder.empty())
            dialog.setDirectory(QString::fromLocal8Bit(request.initialFolder.c_str()));
        if (!request.proposedName.empty())
            dialog.selectFile(QString::fromLocal8Bit(request.proposedName.c_str()));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return answer;
        answer.chosen = true;
        answer.path = dialog.selectedFiles().first().toLocal8Bit().toStdString();
        answer.filterIndex = static_cast<int32_t>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        return answer;
    }
};

} // namespace

FileDialogProvider& defaultFileDialogProvider() {
    static QtFileDialogProvider provider;
    return provider;
}

} // namespace imgio
