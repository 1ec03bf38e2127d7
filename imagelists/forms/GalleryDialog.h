// "IMAGEGALLERY": seven thumbnails of the image list around a position, the
// data of the image in the middle and a scroll bar that steps through the
// list. Modeless; the owner destroys it with its second ID_IGallery call.
#pragma once

#include <array>

#include <QDialog>

#include "imagestore/images.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"
#include "scroll_bars.h"

class QLabel;
class QRadioButton;
class QScrollBar;

namespace imagelists {

class GalleryDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit GalleryDialog(HWND owner, QWidget* parent = nullptr);
    ~GalleryDialog() override;

    HWND Handle() const { return handle_; }
    int Position() const;
    MM_IMAGE_HANDLE ShownImage() const { return shown_; }
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Draws thumbnail k (301 to 307) into a device context.
    void DrawThumbnail(int id, HDC dc);

protected:
    bool event(QEvent* e) override;

private:
    MM_IMAGE_HANDLE EntryAt(int index) const;
    void Recompute();
    void MoveTo(int position);
    void ShowData();

    HWND owner_;
    HWND handle_ = 0;
    HGLOBAL dib8_ = 0;
    HGLOBAL dib24_ = 0;
    MM_IMAGE_HANDLE shown_ = 0;
    QScrollBar* bar_ = nullptr;
    QRadioButton* vim_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* type_ = nullptr;
    std::array<QLabel*, 10> sizes_{};
};

} // namespace imagelists
