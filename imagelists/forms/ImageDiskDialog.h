// "IMAGEDISK2" ("Image Memory"): the images held by the store and the
// acquired images, the data and thumbnail of one of them, showing,
// renaming, deleting and commenting, and the store's disk figures.
#pragma once

#include <QDialog>

#include "imagestore/images.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace imagelists {

class ImageDiskDialog : public QDialog, public platform::MessageReceiver {
public:
    explicit ImageDiskDialog(HWND owner, QWidget* parent = nullptr);
    ~ImageDiskDialog() override;

    HWND Handle() const { return handle_; }
    MM_IMAGE_HANDLE ShownImage() const { return shown_; }
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawThumbnail(HDC dc);

private:
    void UpdateDiskData();
    void ShowEntry(bool acquired);
    void ShowSelected();
    void Rename();
    void DeleteSelected();
    void Refill();

    HWND owner_;
    HWND handle_ = 0;
    HGLOBAL dib8_ = 0;
    HGLOBAL dib24_ = 0;
    MM_IMAGE_HANDLE shown_ = 0;
    QListWidget* images_ = nullptr;
    QListWidget* acquired_ = nullptr;
    QLineEdit* newName_ = nullptr;
    QListWidget* data_ = nullptr;
    QWidget* thumbnail_ = nullptr;
    QWidget* bar_ = nullptr;
    QLabel* vim_ = nullptr;
    QLabel* total_ = nullptr;
    QLabel* vam_ = nullptr;
    QPushButton* disk_ = nullptr;
};

} // namespace imagelists
