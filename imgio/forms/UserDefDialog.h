// USERDEFDLGBOX, the dialog in which the user describes a raw file: sizes,
// bits per pixel, byte order, header and tail lengths, with the size the
// layout accounts for beside the file's real size. The controls carry their
// ids (as object names and as the "controlId" property); every event goes
// to UserDefDlgProc as the window message it stands for.
#pragma once

#include <QDialog>

namespace imgio {

class UserDefDialog final : public QDialog {
public:
    explicit UserDefDialog(QWidget* owner = nullptr);

    // The dialog's window handle, which UserDefDlgProc receives.
    uint32_t handle() const { return handle_; }

    void reject() override;

private:
    void command(int id, int code);

    uint32_t handle_ = 0;
};

} // namespace imgio
