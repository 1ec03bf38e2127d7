// The modeless please-wait window shown while a long operation runs on the
// user-interface thread:
//
//     GetWaitMessage()->Display("Checksums", "Verifying records...", true);
//     for (...) { ...; GetWaitMessage()->SetPosition(percent); }
//     GetWaitMessage()->hide();
//
// Display and SetPosition each let the pending window events run once, so
// the window paints while the caller keeps the thread busy.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;

class Tfrm_WaitMessage : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_WaitMessage(QWidget* owner = nullptr);
    ~Tfrm_WaitMessage() override;

    // Lays the window out for the texts, shows it and returns at once.
    void Display(const QString& caption, const QString& message, bool showBar);
    void Display(const std::string& caption, const std::string& message, bool showBar);
    // Moves the bar (clamped to 1..100).
    void SetPosition(int percentage);

    QLabel* lbl_message;
    QLabel* lbl_wait;
    QProgressBar* Bar;

    // No close box: Escape does not end a wait; the caller hides the window.
    void reject() override {}
};

extern Tfrm_WaitMessage* frm_WaitMessage;
Tfrm_WaitMessage* GetWaitMessage();
