// The assign-IDs dialog: the user ticks the coded slides that belong to one
// dose ID. The decoder lends it its two lists for each showing, in add mode
// (the unassigned slides) or in edit mode (also the dose's own slides,
// ticked):
//
//     Tfrm_AssignIDs* dialog = GetAssignIDs();
//     dialog->Setup(codedNames, assignments, /*edit=*/false, dose);
//     if (dialog->exec() == QDialog::Accepted) ...
//
// OK writes the listed slides' assignments; Cancel after no OK leaves them
// as they were. Ctrl+A ticks every slide, Shift-click ticks a range from the
// last ticked slide, Ctrl-click toggles one.
#pragma once

#include "core/id_codes/assign_ids.h"

#include <QDialog>
#include <string>

class QLabel;
class QListWidget;
class QPushButton;

class Tfrm_AssignIDs : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_AssignIDs(QWidget* owner = nullptr);

    // The lists must outlive the showing.
    void Setup(slidebank::id_codes::NameList& codedNames,
               slidebank::id_codes::NameList& assignments, bool edit, const std::string& dose);
    // The prompt of the decode's mode: "Assign slides to dose:", or in
    // decoded-name mode "Assign <dataset field> to Decoded Name:".
    void SetModeTexts(bool decodedNames, const QString& datasetFieldName);

    const slidebank::id_codes::AssignIdsModel& Model() const { return model_; }

    // Handlers.
    void cmd_OkayClick();
    // True when the key was taken.
    bool clb_slidesKeyDown(int key, Qt::KeyboardModifiers modifiers);
    // True when the click was taken; a plain click is the list's own.
    bool clb_slidesMouseDown(const QPoint& at, Qt::KeyboardModifiers modifiers);

    QLabel* Label1;
    QLabel* lbl_dose;
    QLabel* Label2;
    QListWidget* clb_slides;
    QPushButton* cmd_Okay;
    QPushButton* cmd_Cancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeDoseLabel();
    void showTicks();

    slidebank::id_codes::AssignIdsModel model_;
};

// The one assign-IDs dialog of the program (owner: the main window).
Tfrm_AssignIDs* GetAssignIDs();
