/*
 * Shows the model's slide names as a checkable list and keeps the check boxes and the model's
 * ticks equal in both directions. Setup loads the model and rebuilds the rows in the model's
 * order, so a row number doubles as an index into the ticks. Ctrl+A and modified clicks are caught
 * by the event filter, change the model first and are then painted by showTicks; a plain check box
 * click goes the other way, through itemChanged into SetTick. One dialog object is reused, so
 * Setup has to run before each showing.
 */
#include "forms/Tfrm_AssignIDs.h"

#include "forms/Tfrm_MessageBox.h"
#include "platform/msgbox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr unsigned kAssignStopBox = MB_TASKMODAL | MB_ICONSTOP | MB_OK;

// Matches by class name, so a subclass of QMainWindow counts too. Null when there is no such
// window yet; the dialog is then created without an owner.
QWidget* assignIdsOwnerWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

Tfrm_AssignIDs::Tfrm_AssignIDs(QWidget* owner) : QDialog(owner) {
    setObjectName("frm_AssignIDs");
    setWindowTitle("Assign IDs");
    resize(359, 401);

    // The prompt and the dose ID sit side by side at fixed places, so the
    // dose follows the prompt's width in either mode.
    auto* heading = new QWidget(this);
    heading->setMinimumHeight(20);
    Label1 = new QLabel("Assign slides to dose: ", heading);
    Label1->setObjectName("Label1");
    Label1->move(0, 2);
    lbl_dose = new QLabel(heading);
    lbl_dose->setObjectName("lbl_dose");
    Label2 = new QLabel("(CTRL + A selects all slides)", this);
    Label2->setObjectName("Label2");
    QFont small = Label2->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    Label2->setFont(small);
    clb_slides = new QListWidget(this);
    clb_slides->setObjectName("clb_slides");
    cmd_Okay = new QPushButton("OK", this);
    cmd_Okay->setObjectName("cmd_Okay");
    cmd_Okay->setDefault(true);
    cmd_Cancel = new QPushButton("Cancel", this);
    cmd_Cancel->setObjectName("cmd_Cancel");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmd_Okay);
    buttons->addWidget(cmd_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(Label2);
    layout->addWidget(clb_slides, 1);
    layout->addLayout(buttons);
    placeDoseLabel();

    connect(cmd_Okay, &QPushButton::clicked, this, &Tfrm_AssignIDs::cmd_OkayClick);
    connect(cmd_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fires for a change made by code as well as by the user, which is why the methods that fill
    // the list block its signals. The row is checked first because row() gives -1 for an item that
    // is not in the list.
    connect(clb_slides, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = clb_slides->row(item);
        if (row >= 0 && std::size_t(row) < model_.Ticks().size())
            model_.SetTick(std::size_t(row), item->checkState() == Qt::Checked);
    });
    // Key presses arrive at the list itself but mouse presses at its viewport, so the filter has
    // to sit on both.
    clb_slides->installEventFilter(this);
    clb_slides->viewport()->installEventFilter(this);
}

void Tfrm_AssignIDs::placeDoseLabel() {
    // A label outside a layout keeps its old size after setText, so both are resized before the
    // prompt's width is used. A prompt 120 pixels wide at x 0 puts the dose at 0 + 120 + 2 = 122.
    Label1->adjustSize();
    lbl_dose->adjustSize();
    lbl_dose->move(Label1->x() + Label1->width() + 2, Label1->y());
}

void Tfrm_AssignIDs::SetModeTexts(bool decodedNames, const QString& datasetFieldName) {
    Label1->setText(decodedNames ? "Assign " + datasetFieldName + " to Decoded Name:"
                                 : QString("Assign slides to dose:"));
    placeDoseLabel();
}

void Tfrm_AssignIDs::Setup(slidebank::id_codes::NameList& codedNames,
                           slidebank::id_codes::NameList& assignments, bool edit,
                           const std::string& dose) {
    model_.Setup(codedNames, assignments, edit, dose);
    lbl_dose->setText(QString::fromStdString(dose));
    placeDoseLabel();
    // Setting an item's flags raises itemChanged while its box is still unchecked; unblocked, that
    // would untick the row in the model that was loaded just above.
    const QSignalBlocker quiet(clb_slides);
    clb_slides->clear();
    for (const std::string& name : model_.Items()) {
        auto* item = new QListWidgetItem(QString::fromStdString(name), clb_slides);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    showTicks();
    clb_slides->setFocus();
}

void Tfrm_AssignIDs::showTicks() {
    // Without the block each box set here would come back through itemChanged as a SetTick on the
    // model being shown.
    const QSignalBlocker quiet(clb_slides);
    for (int row = 0; row < clb_slides->count(); ++row)
        clb_slides->item(row)->setCheckState(model_.Ticks()[std::size_t(row)] ? Qt::Checked
                                                                              : Qt::Unchecked);
}

void Tfrm_AssignIDs::cmd_OkayClick() {
    // When the model refuses, the dialog stays open behind the stop box, so the user can tick
    // something and press OK again.
    if (!model_.Okay()) {
        GetMessageBox()->Execute(std::string(slidebank::id_codes::kAssignNothingTicked),
                                 std::string(slidebank::id_codes::kAssignCaption), kAssignStopBox);
        return;
    }
    accept();
}

bool Tfrm_AssignIDs::clb_slidesKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // Only Ctrl is tested, so Ctrl+Shift+A ticks everything too.
    if (key != Qt::Key_A || !(modifiers & Qt::ControlModifier))
        return false;
    model_.TickAll();
    showTicks();
    return true;
}

bool Tfrm_AssignIDs::clb_slidesMouseDown(const QPoint& at, Qt::KeyboardModifiers modifiers) {
    QListWidgetItem* item = clb_slides->itemAt(at);
    // A press below the last row hits no item and is left to the list.
    if (!item)
        return false;
    const bool taken = model_.Click(std::size_t(clb_slides->row(item)),
                                    modifiers & Qt::ShiftModifier, modifiers & Qt::ControlModifier);
    if (taken)
        showTicks();
    return taken;
}

bool Tfrm_AssignIDs::eventFilter(QObject* watched, QEvent* event) {
    // Returning true ends the event here, so the list does not also apply its own selection
    // handling to a key or click the model has taken.
    if (watched == clb_slides && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (clb_slidesKeyDown(key->key(), key->modifiers()))
            return true;
    }
    if (watched == clb_slides->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (clb_slidesMouseDown(mouse->position().toPoint(), mouse->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

Tfrm_AssignIDs* GetAssignIDs() {
    // The guarded pointer turns null when the dialog is deleted, for instance together with its
    // owner window, and the next call then makes a new one.
    static QPointer<Tfrm_AssignIDs> dialog;
    if (!dialog)
        dialog = new Tfrm_AssignIDs(assignIdsOwnerWindow());
    return dialog;
}
