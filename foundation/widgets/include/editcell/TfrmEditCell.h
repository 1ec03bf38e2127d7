// A small modal dialog that asks for one line of text. Made per question:
//
//     TfrmEditCell ask(parent);
//     ask.SetCaption("Enter password");
//     ask.SetPrompt("Password for 'assay7'");
//     ask.SetPasswordMode(true);
//     QString password = ask.exec() != 2 ? ask.GetText() : QString();
//
// OK (result 1) is refused, with a warning, while the text holds a character
// that may not stand in a file name; in password mode any character is
// accepted. Cancel (result 2) always closes.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QProxyStyle;

class TARVINE_WIDGETS_EXPORT TfrmEditCell : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditCell(QWidget* owner = nullptr);

    void SetCaption(const QString& text);
    void SetPrompt(const QString& text);
    // True: every typed character shows as '*'.
    void SetPasswordMode(bool on);
    // The edit box's text as it was when OK was last pressed.
    QString GetText() const { return acceptedText_; }
    // Characters the edit box drops as they are typed (none by default).
    void SetRefusedCharacters(const QString& characters) { refusedCharacters_ = characters; }

    QLabel* Label1;
    QLineEdit* editUserName;
    QPushButton* OK;
    QPushButton* btnCancel;

    void OKClick();
    void btnCancelClick();
    void reject() override { btnCancelClick(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The closing check: false keeps the dialog open.
    bool FormCloseQuery();
    void editUserNameChange();

    QString acceptedText_;
    QString refusedCharacters_;
    bool passwordMode_ = false;
    QProxyStyle* passwordStyle_ = nullptr;
};

// Drops the last of the refused characters from the edit box, with a beep,
// and leaves the caret where it stood.
TARVINE_WIDGETS_EXPORT void StripRefusedCharacter(QLineEdit* edit,
                                                  const QString& refusedCharacters);

namespace editcell {

// True when the text may stand as a file name; otherwise shows the
// "Warning" box that lists the refused characters and answers false.
TARVINE_WIDGETS_EXPORT bool AcceptFileNameText(const QString& text);

} // namespace editcell
