// "REVIEWICON": a plane of the current image beside the image's thumbnail;
// Prev and Next step through dimension 2 and Set makes the thumbnail from
// the plane shown.
#pragma once

#include <QDialog>

#include "imagestore/images.h"
#include "platform/gdi.h"
#include "platform/window_handles.h"

namespace imagelists {

class ReviewIconDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    explicit ReviewIconDialog(QWidget* parent = nullptr);
    ~ReviewIconDialog() override;

    HWND Handle() const { return handle_; }
    // False when there was no image to review: the dialog ends at once.
    bool HasImage() const { return image_ != 0; }
    MM_IMAGE_HANDLE Image() const { return image_; }
    MM_VECTOR Position() const { return position_; }
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DrawItem(int id, HDC dc, const RECT& item);

private:
    void Step(int delta);
    void Set();

    HWND handle_ = 0;
    MM_IMAGE_HANDLE image_ = 0;
    MM_VECTOR position_{};
    bool colour_ = false;
    HGLOBAL thumb_ = 0;
    HGLOBAL plane_ = 0;
    QWidget* planeItem_ = nullptr;
    QWidget* thumbItem_ = nullptr;
};

} // namespace imagelists
