/*
 * Asks for one line of text in a dialog and decides when it may close. OKClick copies the edit box
 * into acceptedText_, and FormCloseQuery then judges that copy, not the box itself. Cancel, Escape
 * and closing the window all end in btnCancelClick, which skips the check. Separately, a change of
 * the text runs through editUserNameChange, which strips refused characters as they arrive.
 */
#include "editcell/TfrmEditCell.h"

#include "editcell/entry_text_rules.h"

#include "platform/msgbox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>

namespace {

// Shows '*' for each character of a password.
class StarPasswordStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TfrmEditCell::TfrmEditCell(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("frmEditCell"));
    setWindowTitle(QStringLiteral("Comment"));

    Label1 = new QLabel(QStringLiteral("Enter Comment:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont promptFont = Label1->font();
    promptFont.setPixelSize(13);
    Label1->setFont(promptFont);
    Label1->setTextFormat(Qt::PlainText);

    editUserName = new QLineEdit(this);
    editUserName->setObjectName(QStringLiteral("editUserName"));
    editUserName->setMaxLength(32767);

    OK = new QPushButton(QStringLiteral("OK"), this);
    OK->setObjectName(QStringLiteral("OK"));
    OK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without auto-default, Cancel does not take over the default role when it gets the focus, so
    // Enter still presses OK.
    btnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(editUserName, 1, 0, 1, 3);
    grid->addWidget(OK, 2, 1);
    grid->addWidget(btnCancel, 2, 2);
    grid->setColumnStretch(0, 1);
    editUserName->setMinimumWidth(240);

    connect(OK, &QPushButton::clicked, this, &TfrmEditCell::OKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmEditCell::btnCancelClick);
    connect(editUserName, &QLineEdit::textChanged, this, &TfrmEditCell::editUserNameChange);
}

void TfrmEditCell::SetCaption(const QString& text) {
    setWindowTitle(text);
}

void TfrmEditCell::SetPrompt(const QString& text) {
    Label1->setText(text);
}

void TfrmEditCell::SetPasswordMode(bool on) {
    passwordMode_ = on;
    // Created once, on the first switch to password mode. QWidget::setStyle does not take
    // ownership, so the dialog becomes the style's parent and deletes it. Later calls only change
    // the echo mode.
    if (on && !passwordStyle_) {
        passwordStyle_ = new StarPasswordStyle;
        passwordStyle_->setParent(this);
        editUserName->setStyle(passwordStyle_);
    }
    editUserName->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void TfrmEditCell::OKClick() {
    // Stored before the check because FormCloseQuery reads it. A refused text such as "a:b"
    // therefore stays in GetText, even after Cancel, so callers must look at the result first.
    acceptedText_ = editUserName->text();
    if (FormCloseQuery())
        done(1);
}

void TfrmEditCell::btnCancelClick() {
    done(2);
}

bool TfrmEditCell::FormCloseQuery() {
    // A password is not a file name: any character may be part of it.
    return passwordMode_ || editcell::AcceptFileNameText(acceptedText_);
}

bool editcell::AcceptFileNameText(const QString& text) {
    if (!HasRefusedFileNameCharacter(text))
        return true;
    platform::ShowMessageBox(RefusedFileNameCharactersWarning().toStdString(), "Warning",
                             MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OK);
    return false;
}

void TfrmEditCell::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    editUserName->setFocus();
}

void TfrmEditCell::closeEvent(QCloseEvent* event) {
    event->ignore();
    btnCancelClick();
}

void TfrmEditCell::editUserNameChange() {
    if (!refusedCharacters_.isEmpty())
        StripRefusedCharacter(editUserName, refusedCharacters_);
}

void StripRefusedCharacter(QLineEdit* edit, const QString& refusedCharacters) {
    auto stripped = editcell::StripLastRefusedCharacter(edit->text(), refusedCharacters);
    if (!stripped)
        return;
    platform::Beep(MB_SIMPLEBEEP);
    // When the edit box is wired to editUserNameChange, this emits textChanged and re-enters this
    // function, which takes out the next refused character; the nesting ends once none is found.
    edit->setText(stripped->text);
    // Must follow setText, which moves the caret to the end of the text.
    edit->setCursorPosition(stripped->caret);
}
