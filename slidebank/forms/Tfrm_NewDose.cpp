/*
 * Runs the dialog in which the user picks a dose with a unit or one of two controls. The widgets
 * hold the live state: current() copies them into model_, which then forms the dose text and
 * judges the input. Showing the dialog selects the dose option, OK accepts only when the model has
 * no refusals, and closing passes through done, which saves the units. The units list lives in
 * model_: it is loaded from the file, told of the typed unit when the units box is left, and
 * copied into the combo as its list opens.
 */
#include "forms/Tfrm_NewDose.h"

#include "core/id_codes/units_file.h"
#include "forms/Tfrm_MessageBox.h"
#include "platform/msgbox.h"
#include "userutility/userutility.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

using slidebank::id_codes::DoseOption;

constexpr unsigned kNewDoseStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;

// A combo box that tells before its list drops down.
class UnitsComboBox : public QComboBox {
public:
    UnitsComboBox(QWidget* parent, std::function<void()> onDropDown)
        : QComboBox(parent), onDropDown_(std::move(onDropDown)) {}
    // The callback must run first: it refills the list that the base class then shows.
    void showPopup() override {
        onDropDown_();
        QComboBox::showPopup();
    }

private:
    // Called without a check, so it must hold a target; an empty std::function would throw when
    // the list opens.
    std::function<void()> onDropDown_;
};

// Takes the first top-level widget that is, or derives from, a QMainWindow. With none, the dialog
// gets no owner.
QWidget* newDoseOwnerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

Tfrm_NewDose::Tfrm_NewDose(QWidget* owner)
    : QDialog(owner),
      unitsFile_(slidebank::id_codes::UnitsFilePath(UserUtility::GetWindowsUserDir())) {
    setObjectName("frm_NewDose");
    setWindowTitle("Create New DoseID");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    // The children sit at fixed pixel positions without a layout, so the size is fixed too.
    setFixedSize(306, 220);

    Label1 = new QLabel("Select DoseID:", this);
    Label1->setObjectName("Label1");
    Label1->setGeometry(16, 12, 200, 16);
    rbo_dose = new QRadioButton(this);
    rbo_dose->setObjectName("rbo_dose");
    rbo_dose->setGeometry(16, 52, 20, 20);
    Label2 = new QLabel("name", this);
    Label2->setObjectName("Label2");
    Label2->setGeometry(40, 34, 120, 16);
    txt_dose = new QLineEdit(this);
    txt_dose->setObjectName("txt_dose");
    txt_dose->setGeometry(40, 52, 121, 21);
    Label3 = new QLabel("units", this);
    Label3->setObjectName("Label3");
    Label3->setGeometry(172, 34, 120, 16);
    cbo_dose = new UnitsComboBox(this, [this] { cbo_doseDropDown(); });
    cbo_dose->setObjectName("cbo_dose");
    cbo_dose->setEditable(true);
    // Enter in the edit line adds nothing to the list; entries come from model_.units alone.
    cbo_dose->setInsertPolicy(QComboBox::NoInsert);
    cbo_dose->setGeometry(172, 52, 121, 21);
    rbo_pos = new QRadioButton("Positive Control", this);
    rbo_pos->setObjectName("rbo_pos");
    rbo_pos->setGeometry(16, 92, 200, 20);
    rbo_neg = new QRadioButton("Negative Control", this);
    rbo_neg->setObjectName("rbo_neg");
    rbo_neg->setGeometry(16, 120, 200, 20);
    cmd_Okay = new QPushButton("OK", this);
    cmd_Okay->setObjectName("cmd_Okay");
    cmd_Okay->setGeometry(64, 172, 75, 25);
    cmd_Okay->setDefault(true);
    cmd_Cancel = new QPushButton("Cancel", this);
    cmd_Cancel->setObjectName("cmd_Cancel");
    cmd_Cancel->setGeometry(168, 172, 75, 25);

    auto* options = new QButtonGroup(this);
    options->addButton(rbo_dose);
    options->addButton(rbo_pos);
    options->addButton(rbo_neg);
    for (QRadioButton* b : {rbo_dose, rbo_pos, rbo_neg})
        connect(b, &QRadioButton::clicked, this, &Tfrm_NewDose::rbo_doseClick);
    connect(cmd_Okay, &QPushButton::clicked, this, &Tfrm_NewDose::cmd_OkayClick);
    connect(cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Leaving the units box: the combo and its edit line each lose the focus.
    cbo_dose->installEventFilter(this);
    cbo_dose->lineEdit()->installEventFilter(this);
}

// Const for its callers, yet it overwrites the mutable model_. The reference returned is to that
// same object, so a later call changes what it shows.
const slidebank::id_codes::NewDoseModel& Tfrm_NewDose::current() const {
    model_.option = rbo_dose->isChecked()  ? DoseOption::Dose
                    : rbo_pos->isChecked() ? DoseOption::PositiveControl
                    : rbo_neg->isChecked() ? DoseOption::NegativeControl
                                           : DoseOption::None;
    model_.value = txt_dose->text().toStdString();
    model_.unit = cbo_dose->currentText().toStdString();
    return model_;
}

void Tfrm_NewDose::Prepare() {
    LoadUnits();
    // Only the value is emptied; the text in the units box stays from the last showing.
    txt_dose->clear();
}

std::string Tfrm_NewDose::GetDoseText() const {
    return current().DoseText();
}

void Tfrm_NewDose::LoadUnits() {
    slidebank::id_codes::LoadUnitsFile(unitsFile_, model_.units);
}

void Tfrm_NewDose::SaveUnits() {
    // A settings file that cannot be written is not worth a message: the
    // units typed in this run are still offered until it ends.
    slidebank::id_codes::SaveUnitsFile(unitsFile_, model_.units);
}

void Tfrm_NewDose::SetDecodedNameMode(bool decodedNames) {
    model_.decodedNameMode = decodedNames;
    Label3->setVisible(!decodedNames);
    cbo_dose->setVisible(!decodedNames);
}

// Serves all three radio buttons, so it reads rbo_dose rather than asking which one was clicked.
void Tfrm_NewDose::rbo_doseClick() {
    const bool dose = rbo_dose->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{txt_dose, cbo_dose, Label2, Label3})
        w->setEnabled(dose);
    if (dose)
        txt_dose->setFocus();
}

void Tfrm_NewDose::cbo_doseDropDown() {
    // Taken before the refill, because clear() also empties the edit line.
    const QString text = cbo_dose->currentText();
    model_.unit = text.toStdString();
    const int selected = model_.SelectedUnit();
    // Keeps the combo's change signals quiet while its list is rebuilt.
    const QSignalBlocker quiet(cbo_dose);
    cbo_dose->clear();
    for (const std::string& unit : model_.units)
        cbo_dose->addItem(QString::fromStdString(unit));
    // A negative index means the typed text is not in the list. That leaves the edit line blank,
    // so the text is put back by hand.
    cbo_dose->setCurrentIndex(selected);
    if (selected < 0)
        cbo_dose->setEditText(text);
}

void Tfrm_NewDose::cbo_doseExit() {
    model_.unit = cbo_dose->currentText().toStdString();
    model_.NoteUnit();
}

// Shows the refusals one after another, each in its own modal box. A single one keeps the dialog
// open with the input intact.
void Tfrm_NewDose::cmd_OkayClick() {
    const std::vector<std::string> refusals = current().OkayRefusals(IsDoseUnused);
    for (const std::string& refusal : refusals)
        GetMessageBox()->Execute(refusal, std::string(slidebank::id_codes::kNewDoseCaption),
                                 kNewDoseStopBox);
    if (refusals.empty())
        accept();
}

// Accept and reject both end here, so units are saved after Cancel as well.
void Tfrm_NewDose::done(int result) {
    SaveUnits();
    QDialog::done(result);
}

void Tfrm_NewDose::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // setChecked does not emit clicked, so the handler is called directly to enable the boxes and
    // set the focus.
    rbo_dose->setChecked(true);
    rbo_doseClick();
}

bool Tfrm_NewDose::eventFilter(QObject* watched, QEvent* event) {
    // The list dropping down takes the focus too, but does not leave the box.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        (watched == cbo_dose || watched == cbo_dose->lineEdit()))
        cbo_doseExit();
    return QDialog::eventFilter(watched, event);
}

// The QPointer turns null when the owner window deletes the dialog, and the next call then builds
// a new one.
Tfrm_NewDose* GetNewDose() {
    static QPointer<Tfrm_NewDose> dialog;
    if (!dialog)
        dialog = new Tfrm_NewDose(newDoseOwnerWindow());
    return dialog;
}
