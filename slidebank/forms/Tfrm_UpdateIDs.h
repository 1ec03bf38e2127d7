// The update-IDs dialog: asks for the new slide ID (and replicate ID) of one
// entry of the slide-ID editor. The replicate boxes show only when the
// entry has a replicate ID; neither new ID may be left blank.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfrm_UpdateIDs : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_UpdateIDs(QWidget* owner = nullptr);

    // Shows the current IDs in the labels and the boxes; 1 (OK) or 2.
    int Execute(const std::string& slide, const std::string& replicate);
    // The texts of the two boxes.
    void GetValues(std::string& slide, std::string& replicate) const;

    void cmd_okClick();

    // Shows the dialog modally and answers 1 or 2. Tests replace it to
    // answer without a user.
    static std::function<int(Tfrm_UpdateIDs&)> RunModal;

    QLabel* Label3;
    QLabel* Label1;
    QLabel* lbl_slide;
    QLineEdit* txt_slide;
    QLabel* Label2;
    QLabel* lbl_rep;
    QLineEdit* txt_rep;
    QPushButton* cmd_ok;
    QPushButton* Button2;
};

// The one update-IDs dialog of the program (owner: the main window).
Tfrm_UpdateIDs* GetUpdateIDs();
