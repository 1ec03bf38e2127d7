/*
 * Asks for a new slide ID and, when the entry has a replicate ID, a new one of that too, and stays
 * open on OK while the check refuses the texts. Execute fills the labels and boxes and runs the
 * dialog through the replaceable RunModal; a caller that gets 1 back then fetches the texts with
 * GetValues. GetUpdateIDs hands out one shared dialog, so typed texts stay in the boxes until the
 * next Execute overwrites them.
 */
#include "forms/Tfrm_UpdateIDs.h"

#include "core/id_codes/slide_ids.h"
#include "forms/Tfrm_MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr unsigned kUpdateIdStopBox = 0x10;

// inherits also matches classes derived from QMainWindow. Without such a window the null result
// gives a dialog with no parent.
QWidget* updateIdsOwnerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

std::function<int(Tfrm_UpdateIDs&)> Tfrm_UpdateIDs::RunModal = [](Tfrm_UpdateIDs& dialog) {
    return dialog.exec() == QDialog::Accepted ? 1 : 2;
};

Tfrm_UpdateIDs::Tfrm_UpdateIDs(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_UpdateIDs");
    setWindowTitle("Update IDs");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(360, 253);

    Label3 = new QLabel("Please enter the new slide ID:", this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(16, 12, 320, 16);
    Label1 = new QLabel("Current SlideID:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 44, 130, 16);
    lbl_slide = new QLabel(this);
    lbl_slide->setObjectName("lbl_slide");
    lbl_slide->setGeometry(150, 44, 190, 16);
    txt_slide = new QLineEdit(this);
    txt_slide->setObjectName("txt_slide");
    txt_slide->setGeometry(16, 68, 321, 21);
    Label2 = new QLabel("Current ReplicateID:", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(16, 108, 130, 16);
    lbl_rep = new QLabel(this);
    lbl_rep->setObjectName("lbl_rep");
    lbl_rep->setGeometry(150, 108, 190, 16);
    txt_rep = new QLineEdit(this);
    txt_rep->setObjectName("txt_rep");
    txt_rep->setGeometry(16, 132, 321, 21);
    cmd_ok = new QPushButton("OK", this);
    cmd_ok->setObjectName("cmd_ok");
    cmd_ok->setGeometry(88, 200, 75, 25);
    cmd_ok->setDefault(true);
    Button2 = new QPushButton("Cancel", this);
    Button2->setObjectName("Button2");
    Button2->setGeometry(196, 200, 75, 25);

    connect(cmd_ok, &QPushButton::clicked, this, &Tfrm_UpdateIDs::cmd_okClick);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int Tfrm_UpdateIDs::Execute(const std::string& slide, const std::string& replicate) {
    txt_slide->setText(QString::fromStdString(slide));
    lbl_slide->setText(QString::fromStdString(slide));
    txt_rep->setText(QString::fromStdString(replicate));
    lbl_rep->setText(QString::fromStdString(replicate));
    // An empty replicate hides its two labels and its box. cmd_okClick reads that hidden state
    // later, so it must be set before the dialog runs.
    const bool withReplicate = !replicate.empty();
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, lbl_rep, txt_rep})
        w->setVisible(withReplicate);
    return RunModal(*this);
}

void Tfrm_UpdateIDs::GetValues(std::string& slide, std::string& replicate) const {
    slide = txt_slide->text().toStdString();
    replicate = txt_rep->text().toStdString();
}

void Tfrm_UpdateIDs::cmd_okClick() {
    std::string slide, replicate;
    GetValues(slide, replicate);
    // isHidden tells whether the box itself was hidden, even while the dialog is not on screen.
    // isVisible would be false then, and a RunModal that answers without showing the dialog would
    // skip the replicate check.
    const std::string refusal =
        slidebank::id_codes::UpdateIdRefusal(slide, replicate, !txt_rep->isHidden());
    if (!refusal.empty()) {
        GetMessageBox()->Execute(refusal, std::string(slidebank::id_codes::kUpdateIdCaption),
                                 kUpdateIdStopBox);
        // Leaving without accept keeps the dialog open with the typed texts, so the user can
        // correct them.
        return;
    }
    accept();
}

Tfrm_UpdateIDs* GetUpdateIDs() {
    // The QPointer turns null when the main window deletes the dialog as its child, and the next
    // call then builds a new one instead of returning a dangling pointer.
    static QPointer<Tfrm_UpdateIDs> dialog;
    if (!dialog)
        dialog = new Tfrm_UpdateIDs(updateIdsOwnerWindow());
    return dialog;
}
