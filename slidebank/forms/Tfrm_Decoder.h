// The ID decoder dialog: the user makes dose IDs one at a time and ticks the
// coded slides of each; the grid shows every dose ID with its slides. The
// decode command lends it the coded names and their assignments, sets the
// mode and shows it modally (1 OK, 2 Cancel):
//
//     Tfrm_Decoder* dialog = GetDecoder();
//     dialog->SetMode(DecoderMode::DoseId, "Slide");
//     dialog->SetLists(codedNames, assignments);
//     if (dialog->exec() == 1) ...
//
// It runs the program's new-dose, assign-IDs and slide-ID dialogs through
// the functions below (tests replace them).
#pragma once

#include "core/decode/decoder_model.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QPushButton;
class TFormattedStringGrid;

class Tfrm_Decoder : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Decoder(QWidget* owner = nullptr);

    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    // Empties the grid and the dose IDs and takes the caller's lists.
    void SetLists(std::vector<std::string>& codedNames, std::vector<std::string>& assignments);
    // The texts of the mode; the slides header names the dataset field in
    // decoded-name mode.
    void SetMode(slidebank::decode::DecoderMode mode, const std::string& datasetFieldName);
    slidebank::decode::DecoderMode Mode() const { return mode_; }
    // True when no assignment is the text (letter case aside).
    bool IsDoseUnused(const std::string& text) const { return model_.IsDoseUnused(text); }
    void RefreshGrid();
    // The header and one empty row.
    void ClearGrid();
    slidebank::decode::DecoderModel& Model() { return model_; }

    // A new dose: its text, or nothing when the new-dose dialog was
    // cancelled.
    std::function<std::optional<std::string>(Tfrm_Decoder&)> AskNewDose;
    // Assigns slides to the dose on the model's lists (edit: the dose's own
    // slides shown ticked); false when cancelled.
    std::function<bool(Tfrm_Decoder&, const std::string& dose, bool edit)> AssignSlides;
    // Runs the slide-ID editor on the coded names and applies its changes
    // to the database; the new ";"-separated list of coded names, or
    // nothing when cancelled.
    std::function<std::optional<std::string>(Tfrm_Decoder&)> EditCodedNames;

    // Handlers.
    void cmd_AddClick();
    void cmd_ClearClick();
    void cmd_DeletelastClick();
    void cmd_editClick();
    void cmd_OkayClick();
    void Edit1Click();
    // A right click on a filled dose cell pops the edit menu up; true when
    // it did.
    bool grd_pairsMouseDown(Qt::MouseButton button, const QPoint& at);

    QLabel* Label1;
    TFormattedStringGrid* grd_pairs;
    QLabel* Label2;
    QPushButton* cmd_Add;
    QPushButton* cmd_Clear;
    QPushButton* cmd_Deletelast;
    QPushButton* cmd_edit;
    QPushButton* cmd_Okay;
    QPushButton* cmd_Cancel;
    QMenu* pop_edit;
    QAction* Edit1;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    slidebank::decode::DecoderModel model_;
    slidebank::decode::DecoderMode mode_ = slidebank::decode::DecoderMode::DoseId;
};

// The one ID decoder dialog of the program (owner: the main window).
Tfrm_Decoder* GetDecoder();
