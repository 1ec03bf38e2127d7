// The main window's road from a file name to an open database window, and
// back: the already-open check, the read-only and plain-file rules, the
// signature check, the password loop, the tamper question, registration,
// closing and activation.
#include "forms/Tfrm_Viewer.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "core/db/integrity_bridge.h"
#include "core/integrity/crypt_utility.h"
#include "core/openroad/failed_signature.h"
#include "core/openroad/open_rules.h"
#include "editcell/TfrmEditCell.h"
#include "forms/DatabaseServices.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/WindowPlacement.h"
#include "platform/msgbox.h"

namespace {

constexpr int kStopOk = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr int kExclamationYesNo = MB_TASKMODAL | MB_ICONEXCLAMATION | MB_YESNO;
constexpr int kInformationOk = MB_TASKMODAL | MB_ICONINFORMATION | MB_OK;

int message(const QString& text, const QString& caption, int flags) {
    return GetMessageBox()->Execute(text, caption, unsigned(flags));
}

// The record check's progress in the program's wait window.
class WaitWindowProgress : public slidebank::ChecksumProgress {
public:
    ~WaitWindowProgress() override { GetWaitMessage()->hide(); }
    void Display(const std::string& caption, const std::string& text) override {
        GetWaitMessage()->Display(caption, text, true);
    }
    void SetPosition(int position) override { GetWaitMessage()->SetPosition(position); }
};

} // namespace

void Tfrm_Viewer::Open1Click() {
    QFileDialog dialog(this);
    dialog.setNameFilters({"Tarvine database files (*.qdb)", "MSAccess database files (*.mdb)"});
    dialog.setDirectory(SaveDirectory);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    if (!IsDatabaseOpen(path))
        OpenDatabaseFile(path);
}

bool Tfrm_Viewer::IsDatabaseOpen(const QString& path) {
    for (Tfrm_DatabaseComp* window : OpenDatabases) {
        // The same file reached through another spelling of its path counts
        // as open too: two windows on one file would each write it back.
        if (slidebank::sameDatabaseFile(window->FilePath().toStdString(), path.toStdString())) {
            message(QString::fromStdString(slidebank::alreadyOpenMessage(path.toStdString())),
                    "Open Database", kStopOk);
            return true;
        }
    }
    return false;
}

void Tfrm_Viewer::OpenDatabaseFile(const QString& path) {
    if (path.isEmpty())
        return;
    SaveDirectory = QFileInfo(path).absolutePath();
    if (!OpenDatabase(path))
        return;
    slidebank::noteOpenedFile(RecentFiles, path.toStdString(), MaxRecentFiles);
    RebuildRecentMenu();
}

bool Tfrm_Viewer::OpenDatabase(const QString& path) {
    const std::string file = path.toStdString();
    const slidebank::OpenPlan plan = slidebank::planOpen(file);
    // The signature's digest is taken while the working copy is made and
    // the database opened; its answer is needed only for the tamper check.
    // Whatever the check reports still comes before every message and
    // dialog of the road: the check is settled before any of them shows.
    std::optional<slidebank::PendingSignatureCheck> signature;
    if (plan.verifiesSignature && CryptUtility != nullptr)
        signature.emplace(CryptUtility->BeginCheckFile(file));
    const auto settleSignature = [&signature] {
        if (signature)
            signature->Result();
    };

    auto* window = new Tfrm_DatabaseComp(this);
    window->hide();
    window->Db.OnBeforeMessage = settleSignature;
    int attempts = 0;
    QString password = QString::fromStdString(window->Db.DefaultPassword());
    for (;;) {
        int result = 0;
        try {
            result = window->OpenDatabase(path, password, plan.readOnly, true, false);
        } catch (...) {
            // A table that fails to open after the connection stood: the
            // half-built window goes, the failure is shown by the caller.
            window->CloseDatabase();
            delete window;
            settleSignature();
            throw;
        }
        if (result == 1)
            break;
        if (result == slidebank::db::DatabaseComp::kFileRefused) {
            delete window;
            return false;
        }
        if (slidebank::asksBeforeRetry(attempts) &&
            message(slidebank::kRetryQuestion, "Tarvine Slidebank", kExclamationYesNo) == IDNO) {
            delete window;
            return false;
        }
        settleSignature();
        password = AskPassword(QFileInfo(path).fileName());
        if (password.isEmpty()) {
            message(slidebank::kOpenCancelled, "Open database", kInformationOk);
            delete window;
            return false;
        }
        ++attempts;
    }
    window->Db.OnBeforeMessage = nullptr;

    if (slidebank::signatureFailed(plan, signature ? std::optional<bool>(signature->Verified())
                                                   : std::nullopt)) {
        slidebank::DataHashAlgorithm hash;
        slidebank::db::DatabaseChecksumSource tables(window->Db);
        slidebank::RecordCheckFindings findings;
        {
            WaitWindowProgress progress;
            findings = slidebank::CheckRecordsAfterFailedSignature(tables, hash, &progress);
        }
        if (message(QString::fromStdString(slidebank::FailedSignatureQuestion(findings)),
                    "Tarvine Slidebank", kExclamationYesNo) == IDNO) {
            window->CloseDatabase();
            delete window;
            return false;
        }
    }

    window->OnActivate = [this](Tfrm_DatabaseComp* w) { DatabaseActivated(w); };
    window->OnClose = [this](Tfrm_DatabaseComp* w) { DatabaseClosed(w); };
    OpenDatabases.append(window);
    // A frame elides its child's title afresh at each step of being set up
    // and shown, and a database's title holds its whole path: the frame
    // takes the title once it is shown.
    const QString title = window->windowTitle();
    window->setWindowTitle(QString());
    QMdiSubWindow* frame = AddMdiChild(window);
    frame->resize(window_placement::DatabaseFrameSize(MdiArea()->size()));
    // Shown for the first time with its frame, at the frame's size.
    window->show();
    frame->show();
    window->setWindowTitle(title);
    ActiveDatabase = window;
    return true;
}

QString Tfrm_Viewer::AskPassword(const QString& fileName) {
    TfrmEditCell ask(this);
    ask.SetPasswordMode(true);
    ask.SetPrompt(QString::fromStdString(slidebank::passwordPrompt(fileName.toStdString())));
    ask.SetCaption("Enter password");
    ask.adjustSize();
    if (const QScreen* screen = ask.screen())
        ask.move(screen->geometry().center() - ask.rect().center());
    return ask.exec() != IDCANCEL ? ask.GetText() : QString();
}

void Tfrm_Viewer::CloseDatabase1Click() {
    if (ActiveDatabase == nullptr) {
        message("No selected database to close", "Close database", kStopOk);
        return;
    }
    Tfrm_DatabaseComp* window = ActiveDatabase;
    OpenDatabases.removeAll(window);
    ActiveDatabase = nullptr;
    window->OnClose = nullptr;
    window->CloseDatabase();
    deleteDatabaseWindow(window);
}

void Tfrm_Viewer::DatabaseClosed(Tfrm_DatabaseComp* window) {
    if (window == ActiveDatabase)
        ActiveDatabase = nullptr;
    OpenDatabases.removeAll(window);
    window->OnClose = nullptr;
    window->OnActivate = nullptr;
    window->CloseDatabase();
    // Deleted once its close handling has returned, never inside it.
    PostDeleteRequest(window);
}

void Tfrm_Viewer::DatabaseActivated(Tfrm_DatabaseComp* window) {
    ActiveDatabase = window;
}
