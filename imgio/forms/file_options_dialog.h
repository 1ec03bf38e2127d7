// The "Default File Options" dialog and its help dialog. Each routes its
// initialisation and its buttons, as window messages, to the library's
// exported dialog procedure.
#pragma once

#include "platform/winmsg.h"

#include <QDialog>

namespace imgio {

inline constexpr UINT WM_INITDIALOG = 0x0110;

// Control ids of the options dialog.
inline constexpr int kOptionsOpenFolder = 101;
inline constexpr int kOptionsSaveFolder = 102;
inline constexpr int kOptionsOpenType = 201;
inline constexpr int kOptionsSaveType = 202;
inline constexpr int kDialogOk = 1;
inline constexpr int kDialogCancel = 2;
inline constexpr int kOptionsHelp = 9;

using DialogProcedure = int32_t (*)(uint32_t, uint32_t, uintptr_t, intptr_t);

// A modal dialog whose buttons send WM_COMMAND with their ids to its
// procedure; exec() sends WM_INITDIALOG first.
class RoutedDialog : public QDialog {
public:
    RoutedDialog(QWidget* owner, DialogProcedure procedure);
    ~RoutedDialog() override;
    RoutedDialog(const RoutedDialog&) = delete;
    RoutedDialog& operator=(const RoutedDialog&) = delete;

    HWND handle() const { return handle_; }
    int exec() override;

protected:
    // Gives the control its id and, for a button, routes its clicks.
    void addControl(QWidget* control, int id);

private:
    HWND handle_ = 0;
};

class FileOptionsDialog final : public RoutedDialog {
public:
    explicit FileOptionsDialog(QWidget* owner);
};

class FileHelpDialog final : public RoutedDialog {
public:
    explicit FileHelpDialog(QWidget* owner);
};

// What the help dialog shows.
extern const char* const kFileHelpTexts[3];

} // namespace imgio
