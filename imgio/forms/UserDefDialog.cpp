/*
 * Lays out the raw-file form and passes its edits, clicks and button presses through command() to
 * UserDefDlgProc, by a direct call rather than a message queue. The class keeps no field values
 * and does not close itself: OK, Cancel and reject() merely send commands, and the procedure
 * decides what follows. The controls must all exist before the constructor registers the handle
 * and sends WM_INITDIALOG.
 */
#include "UserDefDialog.h"

#include "imgio/imgio.h"
#include "platform/dialog_items.h"
#include "platform/window_handles.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace imgio {
namespace {

// Returns the control with its own type, so that it can be created, tagged and placed in one
// expression.
template <class Control> Control* userDefControl(Control* control, int id) {
    control->setObjectName(QString::number(id));
    control->setProperty("controlId", id);
    return control;
}

} // namespace

UserDefDialog::UserDefDialog(QWidget* owner) : QDialog(owner) {
    setWindowTitle("UserDef Dialog");
    auto* group = new QGroupBox("Image Dimensions", this);
    auto* grid = new QGridLayout(group);
    int row = 0;
    const auto addEdit = [&](int id, const char* label, const char* unit) {
        auto* edit = userDefControl(new QLineEdit(group), id);
        grid->addWidget(new QLabel(label, group), row, 0);
        grid->addWidget(edit, row, 1);
        if (unit)
            grid->addWidget(new QLabel(unit, group), row, 2);
        ++row;
        // The id is captured by value because this handler outlives the constructor's locals.
        // textChanged also fires when code sets the text, so fields filled by a program send
        // EN_CHANGE too.
        connect(edit, &QLineEdit::textChanged, this, [this, id] { command(id, EN_CHANGE); });
    };
    addEdit(100, "Width", nullptr);
    addEdit(101, "Height", nullptr);
    addEdit(102, "Bits per pixel", nullptr);
    auto* swap = userDefControl(new QCheckBox("Swap", group), 103);
    grid->addWidget(swap, row++, 1);
    // Unlike textChanged, clicked fires for the user's clicks but not for setChecked() from code.
    connect(swap, &QCheckBox::clicked, this, [this] { command(103, BN_CLICKED); });
    addEdit(104, "Header length", "in bytes");
    addEdit(105, "Tail length", "in bytes");
    grid->addWidget(new QLabel("  File Size", group), row, 0);
    grid->addWidget(userDefControl(new QLabel(group), 106), row++, 1);
    grid->addWidget(new QLabel("  Actual File Size", group), row, 0);
    grid->addWidget(userDefControl(new QLabel(group), 107), row++, 1);

    auto* ok = userDefControl(new QPushButton("OK", this), 1);
    auto* cancel = userDefControl(new QPushButton("Cancel", this), 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { command(1, BN_CLICKED); });
    connect(cancel, &QPushButton::clicked, this, [this] { command(2, BN_CLICKED); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    handle_ = platform::RegisterWindow(this);
    // Comes last: handle_ must be set by now, since an edit filled during initialisation calls
    // command() with it.
    UserDefDlgProc(handle_, WM_INITDIALOG, 0, 0);
}

// QDialog::reject() is not called, so the dialog stays open unless the procedure ends it. A
// virtual reject() call from there would come back here as another Cancel.
void UserDefDialog::reject() {
    // Escape and the close button count as Cancel.
    command(2, BN_CLICKED);
}

void UserDefDialog::command(int id, int code) {
    // The id goes in the low word and the notification in the high word: EN_CHANGE (0x0300) from
    // edit 100 gives 0x03000064. The last argument, where Windows puts the control's handle, is 0.
    UserDefDlgProc(handle_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                   0);
}

} // namespace imgio
