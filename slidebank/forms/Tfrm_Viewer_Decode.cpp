// The Decode command: a blinded database is copied into a private folder,
// the copy's setup tables made ready, the raw database closed, the ID
// decoder run and the decoding written into the copy, which then takes its
// decoded file's name whole and signed and opens for writing. The raw file
// is only ever read.
#include "forms/Tfrm_Viewer.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardPaths>
#include <filesystem>

#include "core/datasets/dataset_names.h"
#include "core/decode/coded_names.h"
#include "core/decode/decode_copy.h"
#include "core/decode/decode_writer.h"
#include "core/decode/decoded_path.h"
#include "core/openroad/open_rules.h"
#include "core/records/session_records.h"
#include "core/session/identity.h"
#include "forms/DatabaseServices.h"
#include "forms/StartFolder.h"
#include "forms/Tfrm_AssignIDs.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_Decoder.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_NewDose.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/ViewerMessages.h"
#include "forms/WindowPlacement.h"
#include "platform/msgbox.h"

namespace {

constexpr unsigned kDecodeStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr unsigned kDecodeQuestion = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;
constexpr unsigned kDecodeNotice = MB_TASKMODAL | MB_ICONINFORMATION | MB_OK;
constexpr unsigned kDecodeYesNoCancel = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNOCANCEL;
// The message box's answer for No, the same value as IDNO in Windows.
constexpr int kDecodeAnswerNo = 7;
constexpr const char* kDecodeCaption = "Decode Database";

int decodeMessage(const QString& text, const QString& caption, unsigned flags) {
    return GetMessageBox()->Execute(text, caption, flags);
}

const char* const kCopyFailed =
    "Unable to copy Decode database. \nPlease make sure the storage medium is not readonly, there "
    "is enough space to copy the database file and you have right to write data to there. "
    "\n\nDo you wish to select another writable location to save the Decoded database?\n";

} // namespace

// The raw result is returned, not a bool, because the caller compares it with Tfrm_Decoder::kOk.
std::function<int(Tfrm_Decoder&)> Tfrm_Viewer::RunDecoderDialog = [](Tfrm_Decoder& dialog) {
    return dialog.exec();
};

// Qt returns an empty string when the user cancels, and Decode1Click ends the command on it.
std::function<QString(QWidget*)> Tfrm_Viewer::ChooseDecodeFolder = [](QWidget* parent) {
    return QFileDialog::getExistingDirectory(parent,
                                             "Select a Folder to save the Decode database to",
                                             ExistingStartFolder(QStandardPaths::DesktopLocation));
};

// Returns true only with the database open, framed and set as ActiveDatabase. The result of
// OpenDatabase steers it: 1 means open, 0 means the password was wrong, and anything else on the
// first try is reported as an invalid file. The window joins OpenDatabases before it is opened, so
// each failure must take it out again.
bool Tfrm_Viewer::OpenDatabaseForWriting(const QString& path) {
    auto* window = new Tfrm_DatabaseComp(this);
    window->hide();
    OpenDatabases.append(window);
    // The window leaves the list before it is closed and deleted, so OpenDatabases never holds a
    // deleted pointer. Each failing path below, exceptions included, has to call this exactly
    // once.
    auto drop = [this, window] {
        OpenDatabases.removeAll(window);
        window->CloseDatabase();
        delete window;
    };
    try {
        // The default password is tried first without asking. Only a result of 0 leads to the
        // password prompt.
        int result = window->OpenDatabase(
            path, QString::fromStdString(window->Db.DefaultPassword()), false, true);
        if (result == 0) {
            decodeMessage("For security purposes you must now re-enter the database password",
                          "Enter password", kDecodeNotice);
            // The loop ends with a successful open or with an empty password, which counts as a
            // cancel. There is no limit on the number of tries.
            while (result != 1) {
                const QString password = AskPassword(QFileInfo(path).fileName());
                if (password.isEmpty()) {
                    decodeMessage("Open Database cancelled", "Open database", kDecodeNotice);
                    drop();
                    return false;
                }
                result = window->OpenDatabase(path, password, false, true);
                if (result == 0)
                    decodeMessage("Incorrect password!", "Enter password", kDecodeNotice);
            }
        } else if (result != 1) {
            decodeMessage("This is not a valid Tarvine database file.\rPlease select another file.",
                          "Tarvine Slidebank", kDecodeStopBox);
            drop();
            return false;
        }
    } catch (...) {
        // The half-opened window is removed before the exception travels on, so the caller only
        // has to show the message.
        drop();
        throw;
    }
    // The callbacks are attached only after a successful open, so a window closed by drop has none
    // that could call back into the main window.
    window->OnActivate = [this](Tfrm_DatabaseComp* w) { DatabaseActivated(w); };
    window->OnClose = [this](Tfrm_DatabaseComp* w) { DatabaseClosed(w); };
    QMdiSubWindow* frame = AddMdiChild(window);
    frame->resize(window_placement::DatabaseFrameSize(MdiArea()->size()));
    frame->show();
    MdiArea()->setActiveSubWindow(frame);
    // Set directly as well, so the caller can rely on ActiveDatabase at return without depending
    // on what activating the frame does.
    ActiveDatabase = window;
    return true;
}

void Tfrm_Viewer::activateDatabaseWindow(Tfrm_DatabaseComp* window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        MdiArea()->setActiveSubWindow(frame);
    ActiveDatabase = window;
}

void Tfrm_Viewer::Decode1Click() {
    if (ActiveDatabase == nullptr || ActiveDatabase->Db.EngineDatabase() == nullptr) {
        decodeMessage(viewer_messages::kNoActiveDatabase, kDecodeCaption, kDecodeStopBox);
        return;
    }
    // Kept in a local because the dialogs below may change which database is active, while the
    // command must copy and later close this one.
    Tfrm_DatabaseComp* raw = ActiveDatabase;
    // No path comes back for a database that is already decoded, and this is the only test for
    // that case.
    const std::optional<std::string> decodedPath =
        slidebank::decode::DecodedCopyPath(raw->FilePath().toStdString());
    if (!decodedPath) {
        decodeMessage(
            "This is already a decoded database.  Please select a raw database to decode.",
            kDecodeCaption, kDecodeStopBox);
        return;
    }
    // A database of table pairs names its setup table through the current
    // pair; without one there are no coded names to decode.
    if (raw->Db.FindTable("SETUP") == nullptr &&
        raw->Db.FindTable(slidebank::CurrentSetupTable) == nullptr) {
        decodeMessage(viewer_messages::kNotDataTable, kDecodeCaption, kDecodeStopBox);
        return;
    }

    QString copy = QString::fromStdString(*decodedPath);
    std::unique_ptr<slidebank::decode::DecodeCopy> building;
    // Each retry may bring a new folder, so the open check and the overwrite question must be
    // repeated for the new path. The loop is left by break only when the copy exists. Every other
    // way out is a return, so building is never null below it.
    for (;;) {
        // The window would write its own working copy over the new decode
        // when it closes.
        for (Tfrm_DatabaseComp* open : OpenDatabases) {
            if (slidebank::sameDatabaseFile(open->FilePath().toStdString(), copy.toStdString())) {
                decodeMessage("Database '" + copy +
                                  "' is open!\rPlease close it before decoding into it.",
                              kDecodeCaption, kDecodeStopBox);
                return;
            }
        }
        // With an error code, exists returns false instead of throwing. A path that cannot be
        // examined then skips the question, and the copy attempt decides.
        std::error_code ec;
        if (std::filesystem::exists(copy.toStdString(), ec) &&
            decodeMessage("Database has already been decoded! Continue?\n(Warning:  This will "
                          "overwrite the previous decoded database.)",
                          kDecodeCaption, kDecodeQuestion) == kDecodeAnswerNo)
            return;
        GetWaitMessage()->Display(QString("Copying data"),
                                  QString("Slidebank is copying the raw data"), false);
        try {
            // The constructor throws when copying fails, which leaves building empty and leads to
            // the question about another folder. After success the wait window stays up until the
            // setup tables are ready.
            building = std::make_unique<slidebank::decode::DecodeCopy>(raw->Db, copy.toStdString());
            break;
        } catch (const std::exception&) {
            GetWaitMessage()->hide();
        }
        // Only a folder the user chose is written to: No, like Cancel, ends
        // the command rather than opening whatever lies at the old path.
        if (platform::ShowMessageBox(kCopyFailed, kDecodeCaption, kDecodeYesNoCancel) != IDYES)
            return;
        const QString folder = ChooseDecodeFolder(this);
        if (folder.isEmpty())
            return;
        // Only the folder changes and the file name is kept: C:/raw/Study.abc with the chosen
        // folder D:/out becomes D:/out/Study.abc.
        copy = QDir(folder).filePath(QFileInfo(copy).fileName());
    }

    // The copy is prepared and decoded in a private folder; its file
    // appears only whole, signed, once the decoding is written, and only
    // then opens in a window. Every way out before that leaves the file
    // that was at its path (if any) as it was.
    try {
        // This step reads raw->Db too, so it must run before the raw database is closed below. The
        // name of a missing table comes back in the result rather than as an exception.
        const slidebank::decode::SetupPreparation prepared =
            slidebank::decode::PrepareSetupTables(building->Db(), raw->Db);
        if (!prepared.missingTable.empty()) {
            GetWaitMessage()->hide();
            platform::ShowMessageBox("Problem copying database", "", MB_OK);
            return;
        }
    } catch (const std::exception& e) {
        GetWaitMessage()->hide();
        platform::ShowMessageBox(e.what(), kDecodeCaption, kDecodeStopBox);
        return;
    }

    GetWaitMessage()->hide();
    // CloseDatabase1Click takes no window argument, so the raw window is made active again first.
    // Without this another database could be closed if the focus had moved.
    activateDatabaseWindow(raw);
    CloseDatabase1Click();

    try {
        // Despite its name, this works on the copy passed to it, not on ActiveDatabase. False
        // covers a cancelled decoder as well as a missing setup table or a failed write, and in
        // each case Finish is never reached.
        if (!DecodeActiveDatabase(building->Db())) {
            decodeMessage("Decode database cancelled.", kDecodeCaption, kDecodeNotice);
            return;
        }
        building->Finish(DatabaseServices().signer);
    } catch (const std::exception& e) {
        decodeMessage(QString::fromStdString(e.what()), kDecodeCaption, kDecodeStopBox);
        return;
    }
    // The copy object is released before the finished file is opened, so no builder is still alive
    // while the window works on the file.
    building.reset();

    bool opened = false;
    try {
        opened = OpenDatabaseForWriting(copy);
    } catch (const std::exception& e) {
        decodeMessage(QString::fromStdString(e.what()), kDecodeCaption, kDecodeStopBox);
    }
    if (!opened)
        return;
    // ActiveDatabase is now the new window, because OpenDatabaseForWriting set it before it
    // returned true.
    ActiveDatabase->SetModified();
    // The file is noted only after it has opened, so a failed open leaves the recent list and the
    // save folder as they were. The menu is rebuilt after the list has changed.
    slidebank::noteOpenedFile(RecentFiles, copy.toStdString(), MaxRecentFiles);
    RebuildRecentMenu();
    SaveDirectory = QFileInfo(copy).absolutePath();
}

bool Tfrm_Viewer::DecodeActiveDatabase(slidebank::db::DatabaseComp& db) {
    slidebank::db::Table* setup = db.FindTable("SETUP");
    // A table named SETUP takes precedence. The current pair's setup table is used only when there
    // is none.
    if (setup == nullptr)
        setup = db.FindTable(slidebank::CurrentSetupTable);
    if (setup == nullptr) {
        decodeMessage(viewer_messages::kNotDataTable, kDecodeCaption, kDecodeStopBox);
        return false;
    }
    // Unlike the chart commands, this passes no decode fields and takes its record from
    // CodedNamesRecord, since the coded names are what the user is about to decode.
    const slidebank::DatasetNames names =
        slidebank::GetDatasetNames(slidebank::decode::CodedNamesRecord(*setup), false, std::nullopt,
                                   DatasetFieldName.toStdString(), DatasetTypeChoice,
                                   [this](const slidebank::DatasetTypeButtons& buttons) {
                                       return ChooseDatasetType(buttons, this);
                                   });
    DatasetFieldName = QString::fromStdString(names.fieldName);
    std::vector<std::string> coded = slidebank::SplitDatasetNames(names.names);
    // The two lists run in parallel: assigned[i] belongs to coded[i]. Three coded names start with
    // three kUnassigned entries, and both lists must keep the same length and order until they are
    // written.
    std::vector<std::string> assigned(coded.size(), slidebank::decode::kUnassigned);

    // The table's name picks the mode: SETUP means dose IDs, any other name means decoded names.
    // The decoder and its two helper dialogs must all be given the same mode before the decoder
    // runs.
    const bool decodedNames = setup->TableName() != "SETUP";
    Tfrm_Decoder* decoder = GetDecoder();
    decoder->SetMode(decodedNames ? slidebank::decode::DecoderMode::DecodedName
                                  : slidebank::decode::DecoderMode::DoseId,
                     names.fieldName);
    GetNewDose()->SetDecodedNameMode(decodedNames);
    GetAssignIDs()->SetModeTexts(decodedNames, DatasetFieldName);
    decoder->SetLists(coded, assigned);
    // The pointer is set only while the dialog runs. It is cleared straight afterwards because the
    // copy belongs to the caller and may be destroyed soon after.
    DecodingDatabase = &db;
    const int answer = RunDecoderDialog(*decoder);
    DecodingDatabase = nullptr;
    if (answer != Tfrm_Decoder::kOk)
        return false;

    // User name and time are taken after OK, so they record when the decoding was confirmed, not
    // when the dialog opened.
    const slidebank::decode::Decoding decoding{names.fieldName, coded, assigned,
                                               slidebank::GetDomainUserName(),
                                               slidebank::records::LocalNow()};
    if (!slidebank::decode::WriteDecoding(db, decoding)) {
        platform::ShowMessageBox("Unable to create decode table", "", MB_OK);
        return false;
    }
    return true;
}
