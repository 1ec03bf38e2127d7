// The slide-ID editor: lists every distinct slide ID (with its replicate ID
// where the data have one) of the active database's measurement rows, lets
// the user choose a new ID for any of them and, when the decoder asks,
// writes the changes:
//
//     if (GetEditSlideIDs()->Execute(codedNames) == 1)
//         newNames = GetEditSlideIDs()->ApplyChanges();
//
// Nothing is written before ApplyChanges. The measurement table is detached
// from its grid from Execute until the change is written (or at once when
// the dialog is cancelled).
#pragma once

#include "core/id_codes/dose_ids.h"
#include "core/id_codes/slide_id_edit.h"
#include "forms/Tfrm_DatabaseComp.h"

#include <QDialog>
#include <QPointer>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

class Tfrm_EditSlideIDs : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_EditSlideIDs(QWidget* owner = nullptr);

    // On the copy a decode is decoding, else on the main window's active
    // database; 1 (OK) or 2. A database whose IDs cannot be edited is
    // reported and gives 2.
    int Execute(const slidebank::id_codes::NameList& codedNames);
    int Execute(Tfrm_DatabaseComp* window, const slidebank::id_codes::NameList& codedNames) {
        return Execute(window, window ? &window->Db : nullptr, codedNames);
    }
    // On a database and the window that shows it (none: it has no window).
    int Execute(Tfrm_DatabaseComp* window, slidebank::db::DatabaseComp* database,
                const slidebank::id_codes::NameList& codedNames);
    // Writes the changes and answers the new ";"-separated list of slide
    // names. A change the engine refuses is reported and undone whole; the
    // answer is then the coded names as they were.
    std::string ApplyChanges();

    const slidebank::id_codes::SlideIdList& Ids() const { return ids_; }

    void cmd_ChangeClick();

    // Shows the dialog modally and answers 1 or 2. Tests replace it.
    static std::function<int(Tfrm_EditSlideIDs&)> RunModal;

    QLabel* Label1;
    QListWidget* lbo_slides;
    QPushButton* cmd_Change;
    QPushButton* Button2;
    QPushButton* Button3;

private:
    void attachData();

    QPointer<Tfrm_DatabaseComp> window_;
    slidebank::db::DatabaseComp* database_ = nullptr;
    slidebank::id_codes::SlideIdSource source_;
    slidebank::id_codes::NameList codedNames_;
    slidebank::id_codes::SlideIdList ids_;
};

// The one slide-ID editor of the program (owner: the main window).
Tfrm_EditSlideIDs* GetEditSlideIDs();
