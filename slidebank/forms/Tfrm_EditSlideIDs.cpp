/*
 * Edits slide IDs in two stages: Execute collects the distinct IDs of a database and lets the user
 * choose replacements in memory, and ApplyChanges writes them. Row i of the list box always stands
 * for entry i of the ID list, which is how a selected row finds its data. While the stages run,
 * the table is detached from the window that shows it, if there is one. An accepted Execute leaves
 * it detached, so ApplyChanges has to follow to attach it again; the cancel and error paths attach
 * it themselves.
 */
#include "forms/Tfrm_EditSlideIDs.h"

#include "core/db/db_error.h"
#include "core/id_codes/text_case.h"
#include "core/records/session_records.h"
#include "core/session/identity.h"
#include "forms/Tfrm_DatabaseComp.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_UpdateIDs.h"
#include "forms/Tfrm_Viewer.h"
#include "forms/Tfrm_WaitMessage.h"
#include "forms/ViewerMessages.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

namespace slide_id_rules = slidebank::id_codes;

constexpr unsigned kEditIdsStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr unsigned kEditIdsQuestion = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;

Tfrm_Viewer* editSlideIdsMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<Tfrm_Viewer*>(w))
            return viewer;
    return nullptr;
}

void showEditIdsStop(const std::string& text) {
    GetMessageBox()->Execute(text, std::string(slide_id_rules::kEditSlideIdsCaption),
                             kEditIdsStopBox);
}

// Puts a separator before each name but the first, so "A1", "A2" and "B" give "A1;A2;B", and an
// empty list gives an empty string.
std::string joinCodedNames(const slide_id_rules::NameList& names) {
    std::string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i)
            joined += ';';
        joined += names[i];
    }
    return joined;
}

} // namespace

// Turns the Qt result into the 1 or 2 that Execute reports; closing or cancelling gives 0 in Qt
// and becomes 2 here.
std::function<int(Tfrm_EditSlideIDs&)> Tfrm_EditSlideIDs::RunModal = [](Tfrm_EditSlideIDs& d) {
    return d.exec() == QDialog::Accepted ? 1 : 2;
};

Tfrm_EditSlideIDs::Tfrm_EditSlideIDs(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_EditSlideIDs");
    setWindowTitle("Edit SlideIDs");
    resize(380, 463);

    Label1 = new QLabel("Slide names:", this);
    Label1->setObjectName("Label1");
    lbo_slides = new QListWidget(this);
    lbo_slides->setObjectName("lbo_slides");
    cmd_Change = new QPushButton("Change", this);
    cmd_Change->setObjectName("cmd_Change");
    Button2 = new QPushButton("OK", this);
    Button2->setObjectName("Button2");
    Button2->setDefault(true);
    Button3 = new QPushButton("Cancel", this);
    Button3->setObjectName("Button3");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmd_Change);
    buttons->addStretch();
    buttons->addWidget(Button2);
    buttons->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lbo_slides, 1);
    layout->addLayout(buttons);

    connect(cmd_Change, &QPushButton::clicked, this, &Tfrm_EditSlideIDs::cmd_ChangeClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
}

// Picks the database to work on, with a running decode taking precedence over the active window.
// Without a main window or an active database it passes null on, which the full overload reports
// to the user.
int Tfrm_EditSlideIDs::Execute(const slide_id_rules::NameList& codedNames) {
    Tfrm_Viewer* viewer = editSlideIdsMainWindow();
    // A decode edits the copy it is decoding, which has no window yet.
    if (viewer && viewer->DecodingDatabase)
        return Execute(nullptr, viewer->DecodingDatabase, codedNames);
    Tfrm_DatabaseComp* window = viewer ? viewer->ActiveDatabase : nullptr;
    return Execute(window, window ? &window->Db : nullptr, codedNames);
}

int Tfrm_EditSlideIDs::Execute(Tfrm_DatabaseComp* window, slidebank::db::DatabaseComp* database,
                               const slide_id_rules::NameList& codedNames) {
    // The dialog is shared between uses, so the list and IDs of the last run are dropped before
    // anything can fail.
    lbo_slides->clear();
    ids_ = slide_id_rules::SlideIdList();
    window_ = window;
    database_ = database;
    codedNames_ = codedNames;
    if (!database) {
        showEditIdsStop(viewer_messages::kNoActiveDatabase);
        return 2;
    }
    slidebank::db::DatabaseComp& db = *database;
    // A table with the fixed name wins; otherwise the session's current table name is used,
    // separately for the data and the setup table.
    const std::string data = db.HasTable("DATA") ? "DATA" : slidebank::CurrentDataTable;
    const std::string setup = db.HasTable("SETUP") ? "SETUP" : slidebank::CurrentSetupTable;
    // Filled in before the search below, because attachData needs the table name even when that
    // search throws.
    source_ = {data, setup, {}};
    if (window_)
        window_->SetTableDisplay(QString::fromStdString(data), false);
    try {
        source_ = slide_id_rules::FindSlideIdSource(db, data, setup);
        ids_ = slide_id_rules::GatherSlideIds(*db.EngineDatabase(), source_);
    } catch (const std::exception& e) {
        attachData();
        showEditIdsStop(e.what());
        return 2;
    }
    for (std::size_t i = 0; i < ids_.Size(); ++i)
        lbo_slides->addItem(QString::fromStdString(ids_.Line(i)));
    const int result = RunModal(*this);
    // After an OK the table stays detached, since the rows are still to be rewritten by
    // ApplyChanges.
    if (result != 1)
        attachData();
    return result;
}

// Does nothing for a database without a window, such as the copy of a running decode. The QPointer
// also makes this hold if the window was closed meanwhile.
void Tfrm_EditSlideIDs::attachData() {
    if (window_)
        window_->SetTableDisplay(QString::fromStdString(source_.dataTable), true);
}

// Records a replacement for the selected row in memory and redraws that row. With no row selected
// currentRow is -1, and the handler returns.
void Tfrm_EditSlideIDs::cmd_ChangeClick() {
    const int row = lbo_slides->currentRow();
    if (row < 0 || std::size_t(row) >= ids_.Size())
        return;
    const slide_id_rules::SlideId& old = ids_.Old(std::size_t(row));
    Tfrm_UpdateIDs* update = GetUpdateIDs();
    if (update->Execute(old.slide, ids_.HasReplicate() ? old.replicate : std::string()) != 1)
        return;
    slide_id_rules::SlideId now;
    update->GetValues(now.slide, now.replicate);
    // Data without replicate IDs must not pick one up from the dialog, so whatever it returned is
    // dropped.
    if (!ids_.HasReplicate())
        now.replicate.clear();
    // The question appears only for a name missing from the coded names, and answering No discards
    // the new ID. The list of coded names is not extended, so choosing the same new name for
    // another row asks again.
    if (slide_id_rules::IndexOfText(codedNames_, now.slide) < 0 &&
        GetMessageBox()->Execute(slide_id_rules::NotACodedNameQuestion(now.slide),
                                 std::string(slide_id_rules::kEditSlideIdsCaption),
                                 kEditIdsQuestion) == IDNO)
        return;
    ids_.Change(std::size_t(row), now);
    lbo_slides->item(row)->setText(QString::fromStdString(ids_.Line(std::size_t(row))));
}

// Both the success and the failure path hide the wait message and attach the table again. The
// caller gets a usable list either way: the new names, or the ones given to Execute when there is
// no database or the write throws.
std::string Tfrm_EditSlideIDs::ApplyChanges() {
    if (!database_)
        return joinCodedNames(codedNames_);
    Tfrm_WaitMessage* wait = GetWaitMessage();
    wait->Display(std::string(slide_id_rules::kEditSlideIdsCaption),
                  std::string("Slidebank is changing the selected Slide IDs"), true);
    wait->SetPosition(0);
    slide_id_rules::SlideIdChange change;
    change.user = slidebank::GetDomainUserName();
    change.now = slidebank::records::LocalNow();
    change.progress = [wait](int percent) { wait->SetPosition(percent); };
    std::string names;
    try {
        names = slide_id_rules::ApplySlideIdChanges(*database_, source_, ids_, change);
    } catch (const std::exception& e) {
        // The wait message goes away before the error box is shown, so that it does not stay up
        // while the user reads the error.
        wait->hide();
        attachData();
        showEditIdsStop(std::string("The slide IDs could not be changed; nothing was changed.\r") +
                        e.what());
        return joinCodedNames(codedNames_);
    }
    wait->hide();
    attachData();
    return names;
}

Tfrm_EditSlideIDs* GetEditSlideIDs() {
    static QPointer<Tfrm_EditSlideIDs> dialog;
    if (!dialog)
        dialog = new Tfrm_EditSlideIDs(editSlideIdsMainWindow());
    return dialog;
}
