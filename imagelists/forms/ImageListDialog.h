// "IMAGELIST": the images in memory (or the acquired images) in a combo box,
// with showing, renaming, deleting and a collapsible data panel. Controls
// keep the template's ids as their "controlId" property; the buttons and
// the combo box notify the dialog as WM_COMMAND, so the exported dialog
// procedure and the widgets take one road.
#pragma once

#include <QDialog>

#include "imagestore/images.h"
#include "platform/window_handles.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QLabel;

namespace imagelists {

class ImageListDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit ImageListDialog(HWND owner, QWidget* parent = nullptr);

    HWND Handle() const { return handle_; }
    // The dialog procedure: 1 for a handled message, else 0.
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    MM_IMAGE_HANDLE SelectedImage() const;
    void ShowData();
    void Refill();
    void Collapse();
    void ToggleInformation();

    HWND owner_;
    HWND handle_ = 0;
    QComboBox* combo_ = nullptr;
    QRadioButton* images_ = nullptr;
    QRadioButton* acquired_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QListWidget* data_ = nullptr;
    QPushButton* delete_ = nullptr;
    QLabel* marker100_ = nullptr;
    QLabel* marker101_ = nullptr;
};

} // namespace imagelists
