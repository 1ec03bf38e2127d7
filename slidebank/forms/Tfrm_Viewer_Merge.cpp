// The main window's merge command: the databases to merge and their order,
// the new file's name, and the merged database opened for writing in place
// of the merged ones.
#include "forms/Tfrm_Viewer.h"

#include <QFileInfo>

#include "core/datasets/dataset_names.h"
#include "core/db/file_kind.h"
#include "core/export/file_extension.h"
#include "core/merge/merge_files.h"
#include "core/merge/merge_rules.h"
#include "core/merge/slide_collisions.h"
#include "core/openroad/open_rules.h"
#include "core/records/session_records.h"
#include "core/session/identity.h"
#include "forms/DatabaseServices.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_SelectDataset.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/ViewerCommandHelpers.h"
#include "forms/ViewerMessages.h"
#include "platform/msgbox.h"

namespace {

constexpr const char* kMergeCaption = "Merge Databases";
constexpr unsigned kMergeStopTaskModal = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr unsigned kMergeStop = 0x10;
constexpr unsigned kMergeQuestionTaskModal = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;
constexpr unsigned kMergeQuestion = 0x24;
constexpr int kMergeYes = 6;

int mergeMessage(const QString& text, unsigned flags) {
    return GetMessageBox()->Execute(text, kMergeCaption, flags);
}

} // namespace

void Tfrm_Viewer::MergeDatabases1Click() {
    if (OpenDatabases.isEmpty()) {
        mergeMessage(viewer_messages::kNoDatabasesOpen, kMergeStopTaskModal);
        return;
    }
    Tfrm_SelectDataset dialog(this);
    dialog.setMessageFunction([](const std::string& text, const std::string& box, unsigned flags) {
        return GetMessageBox()->Execute(text, box, flags);
    });
    dialog.Clear();
    for (Tfrm_DatabaseComp* window : OpenDatabases) {
        const std::string path = window->FilePath().toStdString();
        if (slidebank::merge::IsMergeCandidate(path))
            dialog.AddDataset(path, window);
    }
    dialog.Setup(1, true, kMergeCaption, "");
    if (!RunDatasetDialog(dialog))
        return;
    std::vector<std::pair<std::string, QObject*>> ticked;
    dialog.GetSelected(ticked);
    QList<Tfrm_DatabaseComp*> windows;
    QStringList paths;
    for (const auto& [name, object] : ticked) {
        const QString path = QString::fromStdString(name);
        for (Tfrm_DatabaseComp* window : OpenDatabases) {
            if (window->FilePath() == path) {
                windows.append(window);
                paths.append(path);
                break;
            }
        }
    }
    if (windows.isEmpty())
        return;

    QString question = "Are you sure you want to merge the following databases:";
    for (const QString& path : paths)
        question += "\n" + path;
    if (mergeMessage(question + "?", kMergeQuestionTaskModal) != kMergeYes)
        return;
    if (!ConfirmSlideCollisions(windows))
        return;

    const QString chosen =
        RunSaveDialog(this, "Tarvine database files (*.qdb)|*.qdb", SaveDirectory, QString());
    if (chosen.isEmpty())
        return;
    const QString newFile =
        QString::fromStdString(slidebank::ChangeFileExt(chosen.toStdString(), ".qdb"));
    if (QFileInfo::exists(newFile) &&
        mergeMessage("A file named '" + newFile +
                         "' already exists!.  Are you sure you want to overwrite this file?",
                     kMergeQuestion) != kMergeYes)
        return;

    QString error;
    // A database window on the target would write its own content over the
    // merge when it closes.
    for (Tfrm_DatabaseComp* window : OpenDatabases) {
        if (slidebank::sameDatabaseFile(window->FilePath().toStdString(), newFile.toStdString())) {
            error = "The file '" + newFile + "' is open.  Close it before merging into it.";
            break;
        }
    }
    if (error.isEmpty() && MergeDatabaseFiles(newFile, windows, error, paths)) {
        Tfrm_DatabaseComp* merged = ActiveDatabase;
        for (Tfrm_DatabaseComp* window : windows) {
            if (!OpenDatabases.contains(window))
                continue;
            ActiveDatabase = window;
            CloseDatabase1Click();
        }
        ActiveDatabase = merged;
        if (merged != nullptr)
            merged->SetModified();
        slidebank::noteOpenedFile(RecentFiles, newFile.toStdString(), MaxRecentFiles);
        RebuildRecentMenu();
        SaveDirectory = QFileInfo(newFile).absolutePath();
        return;
    }
    mergeMessage("An error occured while merging databases:\n" + error, kMergeStop);
}

bool Tfrm_Viewer::ConfirmSlideCollisions(const QList<Tfrm_DatabaseComp*>& databases) {
    std::vector<std::filesystem::path> contents;
    for (Tfrm_DatabaseComp* window : databases)
        contents.push_back(window->Db.WorkingFile());
    std::vector<std::string> colliding;
    try {
        colliding = slidebank::merge::CollidingSlideNames(contents);
    } catch (const std::exception&) {
        // An unreadable source fails the merge itself, with its reason.
    }
    return colliding.empty() ||
           mergeMessage(QString::fromStdString(slidebank::merge::SlideCollisionQuestion(colliding)),
                        kMergeQuestionTaskModal) == kMergeYes;
}

bool Tfrm_Viewer::MergeDatabaseFiles(const QString& newFile,
                                     const QList<Tfrm_DatabaseComp*>& databases, QString& error,
                                     const QStringList& paths) {
    std::vector<slidebank::merge::ChosenDatabase> chosen;
    for (qsizetype i = 0; i < databases.size(); ++i) {
        Tfrm_DatabaseComp* window = databases[i];
        slidebank::merge::ChosenDatabase source{
            paths.value(i).toStdString(), window->Db.WorkingFile(), {}, {}};
        window->Db.GetTableNames(source.tables);
        if (window->Db.IsAccessFile())
            source.jetPassword = slidebank::db::ReadJetPassword(window->FilePath().toStdString());
        chosen.push_back(std::move(source));
    }

    slidebank::merge::MergeOptions options;
    options.readNames = [this](const slidebank::SetupRecord& record) {
        try {
            const slidebank::DatasetNames names = slidebank::GetDatasetNames(
                record, false, std::nullopt, DatasetFieldName.toStdString(), DatasetTypeChoice,
                [this](const slidebank::DatasetTypeButtons& buttons) {
                    return ChooseDatasetType(buttons, this);
                });
            DatasetFieldName = QString::fromStdString(names.fieldName);
            return names;
        } catch (const std::exception&) {
            // A setup record without a names list adds no names.
            return slidebank::DatasetNames{"", DatasetFieldName.toStdString()};
        }
    };
    bool waitShown = false;
    options.progress = [&waitShown](int position) {
        if (!waitShown) {
            GetWaitMessage()->Display(std::string(kMergeCaption),
                                      std::string("Slidebank is merging the selected databases"),
                                      true);
            waitShown = true;
        }
        GetWaitMessage()->SetPosition(position);
    };
    options.user = slidebank::GetDomainUserName();
    options.now = slidebank::records::LocalNow();

    Tfrm_DatabaseComp* merged = nullptr;
    slidebank::merge::MergeTarget target;
    target.signer = DatabaseServices().signer;
    target.open = [this, &merged](const std::string& path) -> slidebank::db::DatabaseComp* {
        if (!OpenDatabaseForWriting(QString::fromStdString(path)))
            return nullptr;
        merged = ActiveDatabase;
        return &merged->Db;
    };
    std::string reason;
    const bool done = slidebank::merge::MergeDatabaseFiles(newFile.toStdString(), chosen,
                                                           std::move(options), target, reason);
    GetWaitMessage()->hide();
    error = QString::fromStdString(reason);
    if (done && merged != nullptr) {
        for (auto& table : merged->Db.Tables)
            merged->SetTableDisplay(QString::fromStdString(table->TableName()), true);
    }
    return done;
}
