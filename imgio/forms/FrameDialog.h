// The "AVI File Save" form: asks for the playback frame rate of an AVI file.
// One instance, made on first use into frm_FrameDialog, keeps the last
// accepted rate (and its text) for the next save.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_FrameDialog : public QDialog {
public:
    explicit Tfrm_FrameDialog(QWidget* parent = nullptr);

    double GetFrameRate() const { return FrameRate; }
    // Takes the edit's text as the rate; a text that is no number is put
    // back to the current rate's.
    void edit_framesChange();

    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* edit_frames;
    QPushButton* cmd_okay;
    QPushButton* cmd_cancel;
    double FrameRate = 20.0;

private:
    // OK closes the form only for a rate a stream can carry.
    void okayClick();
};

// The form, made when first asked for.
Tfrm_FrameDialog* frameDialog();
