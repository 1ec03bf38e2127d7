/*
 * Lets the user build dose IDs and assign coded slides to them, with the model holding the data
 * and the grid showing a redrawn copy of its rows. Each button handler first runs a helper dialog
 * or asks the model, and changes the model and grid when that step was not cancelled. A right
 * click in the grid is caught by an event filter, which stores the clicked dose in the model
 * before the edit menu opens. The dialog ends with 1 once the model reports no unassigned names,
 * or with 2 on any cancel. Callers set the mode and lists before each run, since the one dialog is
 * reused.
 */
#include "forms/Tfrm_Decoder.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/TFormattedStringGrid.h"
#include "forms/Tfrm_AssignIDs.h"
#include "forms/Tfrm_EditSlideIDs.h"
#include "forms/Tfrm_MessageBox.h"
#include "forms/Tfrm_NewDose.h"
#include "platform/msgbox.h"

namespace {

constexpr unsigned kDecoderStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;
constexpr unsigned kDecoderQuestion = MB_TASKMODAL | MB_ICONQUESTION | MB_YESNO;
// This is the Windows IDNO value. The question in cmd_editClick is abandoned on this answer alone;
// another result lets the edit go on.
constexpr int kDecoderAnswerNo = 7;

// Finds the main window by its Qt class name. Without one the result is null, and the dialog is
// then created without a parent.
QWidget* decoderOwnerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

Tfrm_Decoder::Tfrm_Decoder(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_Decoder");
    setWindowTitle("ID Decoder");
    setModal(true);
    resize(456, 411);
    QFont font("MS Sans Serif");
    font.setPixelSize(13);
    setFont(font);

    Label1 = new QLabel("Dose IDs:", this);
    Label1->setObjectName("Label1");
    grd_pairs = new TFormattedStringGrid(this);
    grd_pairs->setObjectName("grd_pairs");
    grd_pairs->SetColCount(2);
    grd_pairs->SetFixedCols(0);
    grd_pairs->SetFixedRows(1);
    grd_pairs->SetRowCount(2);
    grd_pairs->SetDefaultColWidth(110);
    grd_pairs->SetDefaultRowHeight(20);
    grd_pairs->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // An item view receives its mouse presses on the viewport, not on the view itself, so the
    // filter has to be installed there for eventFilter to see them.
    grd_pairs->viewport()->installEventFilter(this);

    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    Label2->setWordWrap(true);
    Label2->setFixedSize(137, 97);
    cmd_Add = new QPushButton("Add DoseID...", this);
    cmd_Add->setObjectName("cmd_Add");
    cmd_Clear = new QPushButton("Clear All", this);
    cmd_Clear->setObjectName("cmd_Clear");
    cmd_Deletelast = new QPushButton("Delete Last", this);
    cmd_Deletelast->setObjectName("cmd_Deletelast");
    cmd_edit = new QPushButton("Edit SlideIDs", this);
    cmd_edit->setObjectName("cmd_edit");
    cmd_Okay = new QPushButton("OK", this);
    cmd_Okay->setObjectName("cmd_Okay");
    cmd_Okay->setDefault(true);
    cmd_Cancel = new QPushButton("Cancel", this);
    cmd_Cancel->setObjectName("cmd_Cancel");

    pop_edit = new QMenu(this);
    pop_edit->setObjectName("pop_edit");
    Edit1 = pop_edit->addAction("Edit");
    Edit1->setObjectName("Edit1");

    auto* left = new QVBoxLayout;
    left->addWidget(Label1);
    left->addWidget(grd_pairs, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(Label2);
    for (QPushButton* b : {cmd_Add, cmd_Clear, cmd_Deletelast, cmd_edit})
        right->addWidget(b);
    right->addStretch(1);
    auto* rightPanel = new QWidget(this);
    rightPanel->setLayout(right);
    rightPanel->setFixedWidth(151);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addWidget(rightPanel);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cmd_Okay);
    bottom->addWidget(cmd_Cancel);
    auto* bottomPanel = new QWidget(this);
    bottomPanel->setLayout(bottom);
    bottomPanel->setFixedHeight(57);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(bottomPanel);

    connect(cmd_Add, &QPushButton::clicked, this, &Tfrm_Decoder::cmd_AddClick);
    connect(cmd_Clear, &QPushButton::clicked, this, &Tfrm_Decoder::cmd_ClearClick);
    connect(cmd_Deletelast, &QPushButton::clicked, this, &Tfrm_Decoder::cmd_DeletelastClick);
    connect(cmd_edit, &QPushButton::clicked, this, &Tfrm_Decoder::cmd_editClick);
    connect(cmd_Okay, &QPushButton::clicked, this, &Tfrm_Decoder::cmd_OkayClick);
    // Goes straight to the dialog's own cancel code 2, because QDialog's standard rejected code is
    // 0 and callers expect 1 or 2.
    connect(cmd_Cancel, &QPushButton::clicked, this, [this] { done(kCancel); });
    connect(Edit1, &QAction::triggered, this, &Tfrm_Decoder::Edit1Click);

    grd_pairs->SetCell(0, 0, "DoseID");
    grd_pairs->SetCell(1, 0, "Slides");

    // These three functions are the default links to the other dialogs; replacing one changes how
    // the handlers get their answers without touching the handlers. The dose check is set again on
    // each call so that it asks the decoder that is running now.
    AskNewDose = [](Tfrm_Decoder& decoder) -> std::optional<std::string> {
        Tfrm_NewDose* dialog = GetNewDose();
        dialog->IsDoseUnused = [&decoder](const std::string& dose) {
            return decoder.IsDoseUnused(dose);
        };
        dialog->Prepare();
        if (dialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog->GetDoseText();
    };
    // Hands over the model's own name and assignment lists, so the assign dialog works on the
    // decoder's current data. The edit flag tells a new dose from one already in the grid.
    AssignSlides = [](Tfrm_Decoder& decoder, const std::string& dose, bool edit) {
        Tfrm_AssignIDs* dialog = GetAssignIDs();
        dialog->Setup(decoder.Model().CodedNames(), decoder.Model().Assignments(), edit, dose);
        return dialog->exec() == QDialog::Accepted;
    };
    // Changes are applied only after the editor returned 1. From then on they have gone to the
    // database, and the decoder's Cancel, which just closes with 2, does not take them back.
    EditCodedNames = [](Tfrm_Decoder& decoder) -> std::optional<std::string> {
        Tfrm_EditSlideIDs* editor = GetEditSlideIDs();
        if (editor->Execute(decoder.Model().CodedNames()) != kOk)
            return std::nullopt;
        return editor->ApplyChanges();
    };
}

// Changes texts and column widths only; the model and its rows stay untouched. The mode is kept
// because cmd_editClick needs it later to pick its question.
void Tfrm_Decoder::SetMode(slidebank::decode::DecoderMode mode,
                           const std::string& datasetFieldName) {
    mode_ = mode;
    const auto texts = slidebank::decode::TextsFor(mode, datasetFieldName);
    grd_pairs->SetCell(0, 0, QString::fromStdString(texts.doseHeader));
    grd_pairs->SetCell(1, 0, QString::fromStdString(texts.slideHeader));
    grd_pairs->SetColWidth(0, 110);
    grd_pairs->SetColWidth(1, 110);
    Label1->setText(QString::fromStdString(texts.heading));
    cmd_edit->setText(QString::fromStdString(texts.editCaption));
    cmd_edit->setVisible(texts.editVisible);
    Label2->setText(QString::fromStdString(texts.instructions));
    cmd_Add->setText(QString::fromStdString(texts.addCaption));
}

void Tfrm_Decoder::SetLists(std::vector<std::string>& codedNames,
                            std::vector<std::string>& assignments) {
    ClearGrid();
    model_.SetLists(codedNames, assignments);
}

// Two rows are the smallest layout used: row 0 is the fixed header and row 1 a blank line, which
// must be emptied by hand because shrinking the grid keeps its old text.
void Tfrm_Decoder::ClearGrid() {
    grd_pairs->SetRowCount(2);
    grd_pairs->SetCell(0, 1, QString());
    grd_pairs->SetCell(1, 1, QString());
}

// Rebuilds the grid from the model, so it has to follow each change to the dose IDs or their
// slides.
void Tfrm_Decoder::RefreshGrid() {
    const auto rows = model_.Rows();
    if (rows.empty()) {
        ClearGrid();
        return;
    }
    // One row more than the doses leaves room for the header. With 3 doses the grid has 4 rows,
    // and dose r, counted from 0, lands on row r + 1.
    grd_pairs->SetRowCount(static_cast<int>(rows.size()) + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        grd_pairs->SetCell(0, static_cast<int>(r) + 1, QString::fromStdString(rows[r].dose));
        grd_pairs->SetCell(1, static_cast<int>(r) + 1, QString::fromStdString(rows[r].slides));
    }
    grd_pairs->FormatCellWidth(-1);
}

// The dose is added to the model last, after both dialogs were accepted, so cancelling either one
// adds no dose and leaves the grid as it was.
void Tfrm_Decoder::cmd_AddClick() {
    const std::optional<std::string> dose = AskNewDose(*this);
    if (!dose)
        return;
    if (!AssignSlides(*this, *dose, false))
        return;
    model_.AddDose(*dose);
    RefreshGrid();
}

// Works on the dose that grd_pairsMouseDown stored in CurrentDose. The dose is already in the
// model, so nothing is added and only the display is renewed.
void Tfrm_Decoder::Edit1Click() {
    if (AssignSlides(*this, model_.CurrentDose, true))
        RefreshGrid();
}

// The position is in viewport coordinates, as both indexAt and mapToGlobal need. False leaves the
// press to the grid's normal handling, as for other buttons, clicks outside the cells and cells
// the model does not accept.
bool Tfrm_Decoder::grd_pairsMouseDown(Qt::MouseButton button, const QPoint& at) {
    if (button != Qt::RightButton)
        return false;
    const QModelIndex cell = grd_pairs->indexAt(at);
    if (!cell.isValid())
        return false;
    const std::string text = grd_pairs->Cell(cell.column(), cell.row()).toStdString();
    if (!slidebank::decode::DecoderModel::OpensEditMenu(cell.row(), cell.column(), text))
        return false;
    // Must be set before the menu opens, since popup returns at once and Edit1Click reads the dose
    // later.
    model_.CurrentDose = text;
    pop_edit->popup(grd_pairs->viewport()->mapToGlobal(at));
    return true;
}

void Tfrm_Decoder::cmd_DeletelastClick() {
    if (model_.DeleteLast())
        RefreshGrid();
}

void Tfrm_Decoder::cmd_ClearClick() {
    model_.ClearAll();
    ClearGrid();
}

void Tfrm_Decoder::cmd_editClick() {
    const auto texts = slidebank::decode::TextsFor(mode_, "");
    if (GetMessageBox()->Execute(texts.editQuestion, texts.editQuestionCaption, kDecoderQuestion) ==
        kDecoderAnswerNo)
        return;
    // An editor whose write failed still returns a list, the old names, so the model is given that
    // list and the grid is emptied in that case too.
    const std::optional<std::string> list = EditCodedNames(*this);
    if (!list)
        return;
    model_.ReplaceCodedNames(*list);
    ClearGrid();
}

// A non-empty message from the model means the decode cannot go on yet; the dialog then stays open
// with its data so that the user can complete it.
void Tfrm_Decoder::cmd_OkayClick() {
    const std::string refusal = model_.UnassignedMessage();
    if (!refusal.empty()) {
        GetMessageBox()->Execute(refusal, std::string("Decode"), kDecoderStopBox);
        return;
    }
    done(kOk);
}

// Escape and the window's close button arrive here through QDialog, so they end with 2 just as the
// Cancel button does.
void Tfrm_Decoder::reject() {
    done(kCancel);
}

// Returning true swallows a press that opened the menu, so the grid does not also act on it, for
// example by changing its selection.
bool Tfrm_Decoder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grd_pairs->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (grd_pairsMouseDown(press->button(), press->position().toPoint()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The QPointer turns null when the dialog is destroyed with its owner, and the next call then
// builds a new one instead of returning a dead pointer.
Tfrm_Decoder* GetDecoder() {
    static QPointer<Tfrm_Decoder> dialog;
    if (!dialog)
        dialog = new Tfrm_Decoder(decoderOwnerWindow());
    return dialog;
}
