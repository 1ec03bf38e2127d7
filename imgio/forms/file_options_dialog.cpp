// "Default File Options" (FM_FileMenu, FM_FileDLG) and its help dialog
// (FileHelp, FileHelpProc): the forms, and the procedures that fill them
// from the bound record and store the user's choices back.
#include "file_options_dialog.h"

#include "bound_record.h"

#include "imgio/imgio_open.h"
#include "platform/dialog_items.h"
#include "platform/window_handles.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <sys/stat.h>

#include <array>
#include <exception>
#include <string>

namespace imgio {

const char* const kFileHelpTexts[3] = {
    "Enter default Open and Save paths as appropriate. Leave Selection 'Blank' in order to use "
    "current directory only. ",
    "Press 'OK' to exit and enter new default values.",
    "Press 'Cancel' to exit and leave default values.",
};

namespace {

// Entry i of a list is type i + 1.
constexpr std::array<const char*, 12> kOptionsOpenTypes = {
    "BioradMRC",    "Bitmaps", "Fenestra", "Kontron", "Micro Voxel", "MIF",
    "Photometrics", "Targa",   "TIFF",     "UserDef", "Visilog",     "All Files"};
// Numbered separately from the open list: TIFF is type 9 there but type 7 here, so a type number
// means nothing without its list.
constexpr std::array<const char*, 8> kOptionsSaveTypes = {
    "BioradMRC",   "Bitmaps",      "Fenestra", "Kontron",
    "Micro Voxel", "Photometrics", "TIFF",     "TIFF(LZW)"};

// Dialog units of the resources, as pixels.
constexpr int kOptionsWidth = 190 * 3 / 2;
// Multiplied before dividing, as 13 / 8 alone would be 1 in integers: 105 * 13 / 8 gives 170.
constexpr int kOptionsHeight = 105 * 13 / 8;
constexpr int kFileHelpWidth = 180 * 3 / 2;
constexpr int kFileHelpHeight = 120 * 13 / 8;
// Longest folder text; with its terminating zero it fills the 256-byte buffer of optionsInit.
constexpr int kOptionsFolderLimit = 255;

// Gives null when the dialog has no such control or it is of another class, so callers test the
// result before use.
template <class W> W* optionsControl(HWND dialog, int id) {
    return qobject_cast<W*>(platform::ObjectOf(GetDlgItem(dialog, id)));
}

QDialog* optionsDialogOf(HWND dialog) {
    return qobject_cast<QDialog*>(platform::ObjectOf(dialog));
}

// Refills a list and selects the entry of a 1-based type. Type 9 selects row 8 of the 12 open
// types, but is out of range for the 8 save types and selects nothing (-1), as does type 0.
// Clearing first keeps a repeated WM_INITDIALOG from doubling the entries.
void optionsFillList(QComboBox* list, const char* const* names, size_t count, int type) {
    if (list == nullptr)
        return;
    list->clear();
    for (size_t i = 0; i < count; ++i)
        list->addItem(QString::fromLatin1(names[i]));
    list->setCurrentIndex(type >= 1 && static_cast<size_t>(type) <= count ? type - 1 : -1);
}

// The edit's folder as the record would keep it: empty, or an existing
// file-system object; nullopt keeps the record's folder.
bool optionsFolderFromEdit(QLineEdit* edit, std::string& folder) {
    if (edit == nullptr)
        return false;
    std::string text = edit->text().toLocal8Bit().toStdString();
    // setMaxLength on the edit counts characters, but this limit counts bytes of the local
    // encoding, so a text with multi-byte characters can still be too long here.
    if (text.size() > kOptionsFolderLimit)
        text.resize(kOptionsFolderLimit);
    struct stat st {};
    // An empty text skips the check, since stat fails on an empty path and the folder could then
    // never be cleared. On failure the output argument stays untouched.
    if (!text.empty() && ::stat(text.c_str(), &st) != 0)
        return false;
    folder = text;
    return true;
}

// Reverse of optionsFillList: row 8 gives type 9, and no selection or no list gives 0.
int optionsSelectedType(QComboBox* list) {
    return list && list->currentIndex() >= 0 ? list->currentIndex() + 1 : 0;
}

// Fills the controls from the bound record, so bindFileRecord has to come first, as in
// FM_FileMenu. Both getters borrow the same buffer in turn; each result is copied into a QString
// before the next call.
void optionsInit(HWND dialog) {
    char folder[256];
    if (auto* edit = optionsControl<QLineEdit>(dialog, kOptionsOpenFolder))
        edit->setText(QString::fromLocal8Bit(FM_GetOpenPath(folder)));
    if (auto* edit = optionsControl<QLineEdit>(dialog, kOptionsSaveFolder))
        edit->setText(QString::fromLocal8Bit(FM_GetSavePath(folder)));
    optionsFillList(optionsControl<QComboBox>(dialog, kOptionsOpenType), kOptionsOpenTypes.data(),
                    kOptionsOpenTypes.size(), FM_GetOpenExt());
    optionsFillList(optionsControl<QComboBox>(dialog, kOptionsSaveType), kOptionsSaveTypes.data(),
                    kOptionsSaveTypes.size(), FM_GetSaveExt());
}

// Each setting is stored on its own: a folder that does not exist leaves that one path as it was,
// while the other path and both types are still stored. FM_FileDLG closes the dialog in either
// case, without a message.
void optionsAccept(HWND dialog) {
    std::string folder;
    if (optionsFolderFromEdit(optionsControl<QLineEdit>(dialog, kOptionsOpenFolder), folder))
        FM_SetOpenPath(folder.c_str());
    if (optionsFolderFromEdit(optionsControl<QLineEdit>(dialog, kOptionsSaveFolder), folder))
        FM_SetSavePath(folder.c_str());
    FM_SetOpenExt(optionsSelectedType(optionsControl<QComboBox>(dialog, kOptionsOpenType)));
    FM_SetSaveExt(optionsSelectedType(optionsControl<QComboBox>(dialog, kOptionsSaveType)));
}

// A process with only a QCoreApplication counts as having no GUI, as it cannot create widgets.
bool optionsGuiAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

} // namespace

// Registers a callback that hands the window's messages to the procedure. It captures this rather
// than the handle, which is known only once RegisterWindow returns. A click on OK thus runs from
// SendCommand through this callback to the procedure, whose accept() ends exec().
RoutedDialog::RoutedDialog(QWidget* owner, DialogProcedure procedure) : QDialog(owner) {
    handle_ = platform::RegisterWindow(this, [this, procedure](UINT message, WPARAM w, LPARAM l) {
        return static_cast<LRESULT>(procedure(handle_, message, w, l));
    });
}

RoutedDialog::~RoutedDialog() {
    // The callback points to this object, so it must be unregistered before the dialog is gone.
    platform::UnregisterWindow(handle_);
}

int RoutedDialog::exec() {
    // Sent here and not from the base constructor, because the derived constructors add their
    // controls after it. Each exec() therefore fills the form anew.
    SendMessage(handle_, WM_INITDIALOG, 0, 0);
    return QDialog::exec();
}

// Only push buttons are wired to send a command; edits and lists just get their id, and their
// contents are read when OK is handled. With autoDefault off, and no button made the default,
// Enter in an edit does not press one.
void RoutedDialog::addControl(QWidget* control, int id) {
    control->setProperty("controlId", id);
    if (auto* button = qobject_cast<QPushButton*>(control)) {
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this,
                [this, id] { platform::SendCommand(handle_, static_cast<WORD>(id)); });
    }
}

FileOptionsDialog::FileOptionsDialog(QWidget* owner) : RoutedDialog(owner, FM_FileDLG) {
    setWindowTitle("Default File Options");
    setMinimumSize(kOptionsWidth, kOptionsHeight);
    auto* grid = new QGridLayout;
    // Created without a parent: once the layouts are attached to the dialog's own layout, Qt makes
    // the controls its children, and they are freed with it.
    auto* openFolder = new QLineEdit;
    auto* saveFolder = new QLineEdit;
    auto* openType = new QComboBox;
    auto* saveType = new QComboBox;
    openFolder->setMaxLength(kOptionsFolderLimit);
    saveFolder->setMaxLength(kOptionsFolderLimit);
    addControl(openFolder, kOptionsOpenFolder);
    addControl(saveFolder, kOptionsSaveFolder);
    addControl(openType, kOptionsOpenType);
    addControl(saveType, kOptionsSaveType);
    grid->addWidget(new QLabel("Open File Path  "), 0, 0);
    grid->addWidget(openFolder, 0, 1);
    grid->addWidget(new QLabel("File Type"), 1, 0);
    grid->addWidget(openType, 1, 1);
    grid->addWidget(new QLabel("Save File Path"), 2, 0);
    grid->addWidget(saveFolder, 2, 1);
    grid->addWidget(new QLabel("File Type"), 3, 0);
    grid->addWidget(saveType, 3, 1);
    auto* buttons = new QHBoxLayout;
    for (const auto& [text, id] : {std::pair{"OK", kDialogOk}, std::pair{"Cancel", kDialogCancel},
                                   std::pair{"Help", kOptionsHelp}}) {
        auto* button = new QPushButton(text);
        addControl(button, id);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

FileHelpDialog::FileHelpDialog(QWidget* owner) : RoutedDialog(owner, FileHelpProc) {
    setWindowTitle("Help!");
    setMinimumSize(kFileHelpWidth, kFileHelpHeight);
    auto* layout = new QVBoxLayout(this);
    for (const char* text : kFileHelpTexts) {
        auto* label = new QLabel(QString::fromLatin1(text));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* ok = new QPushButton("OK");
    addControl(ok, kDialogOk);
    layout->addWidget(ok, 0, Qt::AlignHCenter);
}

} // namespace imgio

extern "C" {

// Binds the record even when no dialog can be shown, so the binding does not depend on a GUI. The
// result is 1 after OK, after Cancel, without a GUI and after a caught exception, so a caller
// cannot tell from it whether anything was changed.
IMGIO_API int32_t FM_FileMenu(uint32_t owner, FM_FILE_RECORD* record) {
    try {
        imgio::bindFileRecord(record);
        if (!imgio::optionsGuiAvailable())
            return 1;
        // An owner handle that stands for no QWidget gives a null parent, and the dialog opens
        // without an owner.
        imgio::FileOptionsDialog dialog(qobject_cast<QWidget*>(platform::ObjectOf(owner)));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

// Dialog procedure of the options form: 1 means the message was handled, 0 that it was not. A
// command with an unknown id also counts as handled.
IMGIO_API int32_t FM_FileDLG(uint32_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    try {
        if (message == imgio::WM_INITDIALOG) {
            imgio::optionsInit(dialog);
            return 1;
        }
        if (message != WM_COMMAND)
            return 0;
        switch (LOWORD(wParam)) {
        case imgio::kDialogOk:
            // The choices are stored before accept() ends the dialog. If the handle belongs to no
            // QDialog they are still stored, and nothing is closed.
            imgio::optionsAccept(dialog);
            if (QDialog* d = imgio::optionsDialogOf(dialog))
                d->accept();
            break;
        case imgio::kDialogCancel:
            if (QDialog* d = imgio::optionsDialogOf(dialog))
                d->reject();
            break;
        case imgio::kOptionsHelp:
            // Modal on top of the options form, which stays open with its unsaved entries and
            // continues when the help is closed.
            FileHelp(dialog);
            break;
        default:
            break;
        }
        return 1;
    } catch (const std::exception&) {
        return 1;
    }
}

IMGIO_API int32_t FileHelp(uint32_t owner) {
    try {
        if (!imgio::optionsGuiAvailable())
            return 1;
        imgio::FileHelpDialog dialog(qobject_cast<QWidget*>(platform::ObjectOf(owner)));
        dialog.exec();
    } catch (const std::exception&) {
    }
    return 1;
}

// The help form has nothing to fill in, so WM_INITDIALOG is only acknowledged. OK closes it; other
// commands return 1 without effect, and other messages return 0.
IMGIO_API int32_t FileHelpProc(uint32_t dialog, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message == imgio::WM_INITDIALOG)
        return 1;
    if (message != WM_COMMAND)
        return 0;
    if (LOWORD(wParam) == imgio::kDialogOk) {
        if (QDialog* d = imgio::optionsDialogOf(dialog))
            d->accept();
    }
    return 1;
}
}
