// The program's own modal message box. Every message of slidebank goes
// through Execute:
//
//     int answer = GetMessageBox()->Execute("Delete the dataset?", "Confirm",
//                                           MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO);
//     if (answer == IDYES) ...
//
// Execute hands the message to the platform's message box road with this
// form as the presenter, so that a test's MessageBoxScript answers it and
// otherwise this form shows it. GetMessageBox also registers the form as the
// platform's presenter, so the plain messages of other units (platform
// MessageBox calls) appear in it too. The flags choose buttons, icon and
// results (MB_ and ID values of platform/msgbox.h).
#pragma once

#include "core/ui/message_box_countdown.h"

#include "platform/msgbox.h"

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QPushButton;
class QTimer;

class Tfrm_MessageBox : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MessageBox(QWidget* owner = nullptr);
    ~Tfrm_MessageBox() override;

    int Execute(const QString& text, const QString& caption, unsigned flags);
    int Execute(const std::string& text, const std::string& caption, unsigned flags);

    // Arms (seconds above 0) or disarms the count-down of the next message:
    // when it reaches 0 the button with `timeoutResult` is pressed. The
    // seconds are capped by "Max Delay" in ZQ.INI. Returns the seconds armed
    // before.
    int SetAutoClose(int seconds, int timeoutResult);

    // Lays the box out for the request and shows it modally; the presenter
    // behind Execute.
    int Present(const platform::MessageBoxRequest& request);

    // The count-down timer's handler, once a second.
    void CountDownTimerTimer();

    QLabel* lbl_message;
    QLabel* img_exclamation;
    QLabel* img_question;
    QLabel* img_stop;
    QLabel* img_info;
    QPushButton* cmd_button1;
    QPushButton* cmd_button2;
    QPushButton* cmd_button3;
    QLabel* lbl_CountDown;
    QLabel* lbl_TimeOutCount;
    QTimer* CountDownTimer;

    QPushButton* TimeOutButton() const { return timeOutButton_; }
    QLabel* ShownIcon() const { return shownIcon_; }

    void done(int result) override;
    // No cancel button and no close box: Escape does nothing.
    void reject() override {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showCountdown(const slidebank::CountdownView& view);

    slidebank::MessageBoxCountdown countdown_;
    std::array<QPushButton*, 3> buttons_{};
    std::array<int, 3> results_{};
    QPushButton* timeOutButton_ = nullptr;
    QLabel* shownIcon_ = nullptr;
    platform::MessageBoxPresenter previousPresenter_;
    friend Tfrm_MessageBox* GetMessageBox();
};

// The program's message box, created on first use (owner: the main window)
// and made the platform's presenter.
extern Tfrm_MessageBox* frm_MessageBox;
Tfrm_MessageBox* GetMessageBox();
