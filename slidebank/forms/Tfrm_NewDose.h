// The new-dose dialog: the user names a new dose ID while decoding, a value
// with its unit ("10 mg") or one of the two controls. The decoder prepares
// it before each showing and asks whether a dose text is still free through
// IsDoseUnused:
//
//     Tfrm_NewDose* dialog = GetNewDose();
//     dialog->IsDoseUnused = [&](const std::string& dose) { return ...; };
//     dialog->Prepare();
//     if (dialog->exec() == QDialog::Accepted)
//         use(dialog->GetDoseText());
//
// The units typed are kept per user in Units.ini, written whenever the
// dialog closes and read again by Prepare.
#pragma once

#include "core/id_codes/new_dose.h"

#include <QDialog>
#include <filesystem>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tfrm_NewDose : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_NewDose(QWidget* owner = nullptr);

    // The decoder's question: true when no coded name carries the dose yet.
    // Without it every dose counts as free.
    slidebank::id_codes::DoseCheck IsDoseUnused;

    // Reloads the units list and empties the value box.
    void Prepare();
    // The dose ID text of the option chosen; empty when none is chosen.
    std::string GetDoseText() const;
    void LoadUnits();
    void SaveUnits();

    // Decoded-name mode hides the unit and drops its check.
    void SetDecodedNameMode(bool decodedNames);
    bool DecodedNameMode() const { return model_.decodedNameMode; }

    const std::vector<std::string>& Units() const { return model_.units; }
    const std::filesystem::path& UnitsFile() const { return unitsFile_; }

    // Handlers.
    void rbo_doseClick();
    void cbo_doseDropDown();
    void cbo_doseExit();
    void cmd_OkayClick();

    QLabel* Label1;
    QRadioButton* rbo_dose;
    QLabel* Label2;
    QLineEdit* txt_dose;
    QLabel* Label3;
    QComboBox* cbo_dose;
    QRadioButton* rbo_pos;
    QRadioButton* rbo_neg;
    QPushButton* cmd_Okay;
    QPushButton* cmd_Cancel;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The model with the boxes' current state.
    const slidebank::id_codes::NewDoseModel& current() const;

    mutable slidebank::id_codes::NewDoseModel model_;
    std::filesystem::path unitsFile_;
};

// The one new-dose dialog of the program (owner: the main window).
Tfrm_NewDose* GetNewDose();
