/*
 * Asks for one line of text in a small fixed-size dialog and keeps the last submitted text in
 * FText. The caller sets the title, prompt and starting text, runs the dialog, then reads GetText.
 * OK stores the edit line and closes with mrOk only if the text passes the check; the Cancel
 * button, Escape and closing the window share one path that ends with mrCancel.
 */
#include "plotpane/EditZoomPercentage.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "editcell/TfrmEditCell.h"

TfrmEditZoomPercentage* frmEditZoomPercentage = nullptr;

TfrmEditZoomPercentage::TfrmEditZoomPercentage(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmEditZoomPercentage"));
    setWindowTitle(QStringLiteral("Comment"));
    setFixedSize(219, 100);
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setPixelSize(11);
    setFont(face);

    Label1 = new QLabel(QStringLiteral("Enter Comment:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont promptFont = Label1->font();
    promptFont.setPixelSize(13);
    Label1->setFont(promptFont);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(8, 8, 94, 16);

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    OK->setGeometry(16, 64, 81, 25);

    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Push buttons in a dialog are auto-default, so a focused Cancel would take over the Enter
    // key; this leaves Enter with OK.
    btnCancel->setAutoDefault(false);
    btnCancel->setGeometry(120, 64, 81, 25);

    editUserName = new QLineEdit(this);
    editUserName->setObjectName(QStringLiteral("editUserName"));
    editUserName->setGeometry(8, 32, 205, 21);

    connect(OK, &QPushButton::clicked, this, &TfrmEditZoomPercentage::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditZoomPercentage::btnCancelClick);
}

TfrmEditZoomPercentage::~TfrmEditZoomPercentage() = default;

void TfrmEditZoomPercentage::SetCaption(const QString& text) {
    setWindowTitle(text);
}

void TfrmEditZoomPercentage::SetPrompt(const QString& text) {
    Label1->setText(text);
}

void TfrmEditZoomPercentage::SetText(const QString& text) {
    FText = text;
    editUserName->setText(text);
}

QString TfrmEditZoomPercentage::GetText() const {
    return FText;
}

void TfrmEditZoomPercentage::OKClick() {
    // The check reads FText, so the typed text must be stored first. A refused text leaves the
    // dialog open for another try.
    FText = editUserName->text();
    if (FormCloseQuery())
        done(mrOk);
}

void TfrmEditZoomPercentage::btnCancelClick() {
    done(mrCancel);
}

void TfrmEditZoomPercentage::reject() {
    btnCancelClick();
}

bool TfrmEditZoomPercentage::FormCloseQuery() {
    return editcell::AcceptFileNameText(FText);
}

void TfrmEditZoomPercentage::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    editUserName->setFocus();
}

void TfrmEditZoomPercentage::closeEvent(QCloseEvent* event) {
    // Ignoring the event leaves the closing to done(), which hides the dialog and sets mrCancel.
    event->ignore();
    btnCancelClick();
}
