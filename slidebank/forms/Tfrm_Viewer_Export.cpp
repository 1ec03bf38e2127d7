// The main window's commands that write the active database elsewhere: the
// plain Access export and the stand-alone CD folder.
#include "forms/Tfrm_Viewer.h"

#include <QFileDialog>
#include <QFileInfo>

#include "core/export/access_export.h"
#include "core/standalone/cd_definition.h"
#include "core/standalone/copy_name.h"
#include "core/standalone/make_cd.h"
#include "forms/DatabaseServices.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_WaitMessage.h"
#include "platform/folders.h"
#include "platform/msgbox.h"

namespace {

constexpr unsigned kExportStop = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr unsigned kExportStopIcon = 0x10;
constexpr unsigned kExportQuestion = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;
// The message box's answer for No, the same value as IDNO in Windows.
constexpr int kExportNo = 7;
const std::string kExportCaption = "Export database";
const std::string kNoDatabaseToExport = "No selected database to export";

// "text|pattern|text|pattern" as Qt's name filters.
QString ExportQtNameFilters(const QString& filter) {
    const QStringList parts = filter.split('|');
    QStringList filters;
    // Parts are taken in pairs, so "MSAccess (.mdb)|*.mdb" becomes "MSAccess (.mdb) (*.mdb)". The
    // bound i + 1 drops a last text without a pattern: "A|*.a|B" gives only "A (*.a)". Several
    // pairs are joined with two semicolons, as Qt expects.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts[i] + " (" + parts[i + 1] + ")";
    return filters.join(";;");
}

// Lets the CD code in core report progress without knowing any form: its calls are passed to the
// wait window that the other commands use too.
class WaitWindowCdProgress : public slidebank::CdProgress {
public:
    void Show(const std::string& caption, const std::string& text) override {
        GetWaitMessage()->Display(caption, text, true);
    }
    void Position(int percent) override { GetWaitMessage()->SetPosition(percent); }
    void Hide() override { GetWaitMessage()->hide(); }
};

// Gives the CD code the program's own message box and returns the user's answer to it. The flags
// only change from int to unsigned.
class MessageBoxCdSink : public slidebank::db::MessageSink {
public:
    int Execute(const std::string& text, const std::string& caption, int flags) override {
        return GetMessageBox()->Execute(text, caption, unsigned(flags));
    }
};

} // namespace

// Folder and proposed name are joined so that the dialog opens there with the name filled in. A
// cancel gives an empty string.
std::function<QString(QWidget*, const QString&, const QString&, const QString&)>
    Tfrm_Viewer::RunSaveDialog =
        [](QWidget* owner, const QString& filter, const QString& folder, const QString& proposed) {
            return QFileDialog::getSaveFileName(owner, QString(), QDir(folder).filePath(proposed),
                                                ExportQtNameFilters(filter));
        };

// A cancel gives an empty string, which the CD command must test before it builds a target path.
std::function<QString(QWidget*)> Tfrm_Viewer::RunFolderBrowser = [](QWidget* owner) {
    return QFileDialog::getExistingDirectory(owner, "Select Drive to copy files to",
                                             QDir::homePath());
};

std::function<std::filesystem::path()> Tfrm_Viewer::ProgramFolder = [] {
    return platform::ProgramDir();
};

void Tfrm_Viewer::MSAccess1Click() {
    if (ActiveDatabase == nullptr) {
        GetMessageBox()->Execute(kNoDatabaseToExport, kExportCaption, kExportStop);
        return;
    }
    // The path is copied now because the database may be closed below, after which ActiveDatabase
    // can no longer be relied on to name it.
    const QString source = ActiveDatabase->FilePath();
    if (slidebank::IsAccessExportRefused(source.toStdString())) {
        GetMessageBox()->Execute(
            std::string("This is already an MSAccess database!  Cannot export."), kExportCaption,
            kExportStopIcon);
        return;
    }
    // Only a database open for writing has to be closed first. A read-only one is exported while
    // it stays open, and no question is asked.
    if (!ActiveDatabase->IsReadOnly()) {
        if (GetMessageBox()->Execute(
                std::string("Database will have to be closed before the export "
                            "can proceed.  Okay to continue?"),
                kExportCaption, kExportQuestion) == kExportNo)
            return;
        // The close comes before the save dialog, so a user who cancels there ends up with the
        // database closed and nothing exported.
        CloseDatabase1Click();
    }
    const QString chosen =
        RunSaveDialog(this, "MSAccess (.mdb)|*.mdb", QFileInfo(source).absolutePath(),
                      QString::fromStdString(slidebank::ProposedExportName(source.toStdString())));
    if (chosen.isEmpty())
        return;
    // A copy of a large database takes a while: the wait window shows it
    // running, as the other long commands do.
    GetWaitMessage()->Display(kExportCaption, std::string("Slidebank is exporting the database"),
                              false);
    // A missing CryptUtility counts as a failed export: the test stops at null before the pointer
    // is used, and the user gets the same message as for a failed write.
    const bool exported =
        CryptUtility != nullptr &&
        slidebank::ExportAccessFile(*CryptUtility, source.toStdString(), chosen.toStdString());
    // Hidden before the result is tested, so the wait window is gone on both paths and does not
    // stand beside the failure message.
    GetWaitMessage()->hide();
    if (!exported)
        platform::ShowMessageBox("Export failed", "", MB_OK);
}

void Tfrm_Viewer::MakeStandaloneCD1Click() {
    if (ActiveDatabase == nullptr) {
        GetMessageBox()->Execute(kNoDatabaseToExport, kExportCaption, kExportStop);
        return;
    }
    const std::string source = ActiveDatabase->FilePath().toStdString();
    const std::string copyName = slidebank::StandaloneCopyPath(source);
    const std::filesystem::path program = ProgramFolder();
    const std::filesystem::path definition = program / slidebank::kCdDefinitionFile;
    const QString folder = RunFolderBrowser(this);
    if (folder.isEmpty())
        return;
    // A database open for writing goes onto the CD as it is now: its file
    // is brought up to date (and signed) first.
    if (!ActiveDatabase->Db.WriteBackNow()) {
        GetMessageBox()->Execute("Unable to copy file '" + source + "' to selected directory:\n" +
                                     ActiveDatabase->Db.LastCloseError,
                                 "Error in Make CD", 0x40);
        return;
    }
    WaitWindowCdProgress progress;
    MessageBoxCdSink messages;
    // The Qt plug-ins go along into folders of their kind, as the build
    // listed them beside the definition file.
    slidebank::CdPlaces places{program, platform::SystemDir(), {}};
    // The list is read from the program folder, where the definition file also lies, and fills the
    // member left empty above. It must be set before the call below.
    places.libraries = slidebank::ReadCdPluginList(program / slidebank::kCdPluginListFile);
    // The target is passed with a slash at its end, and source and copyName as two separate paths.
    // Both progress and messages are locals that live only until this function returns, so they
    // must not be kept beyond the call.
    slidebank::MakeStandaloneCD(definition.string(), folder.toStdString() + "/", source, copyName,
                                places, progress, messages);
}
