// "IMAGEDELETE": the images in memory in a multiple-selection list, their
// data in a collapsible panel, and deletion of the selected ones.
#pragma once

#include <QDialog>

#include "imagestore/images.h"
#include "platform/window_handles.h"

class QLabel;
class QListWidget;

namespace imagelists {

class ImageDeleteDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit ImageDeleteDialog(HWND owner, QWidget* parent = nullptr);

    HWND Handle() const { return handle_; }
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void DeleteSelected();

    HWND owner_;
    HWND handle_ = 0;
    QListWidget* list_ = nullptr;
    QListWidget* data_ = nullptr;
    QLabel* marker100_ = nullptr;
    QLabel* marker101_ = nullptr;
};

} // namespace imagelists
