// "IMAGEDATA" (the data list and an editable comment, modal) and
// "ImageComment" (the comment read-only, modeless).
#pragma once

#include <QDialog>

#include "imagestore/images.h"
#include "platform/window_handles.h"

class QGroupBox;
class QListWidget;
class QPlainTextEdit;

namespace imagelists {

// The image's comment, bounded by its stored size.
QString ReadComment(MM_IMAGE_HANDLE image);

class ImageDataDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    ImageDataDialog(MM_IMAGE_HANDLE image, QWidget* parent = nullptr);

    HWND Handle() const { return handle_; }
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    MM_IMAGE_HANDLE image_;
    HWND handle_ = 0;
    QListWidget* data_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
};

class ImageCommentDialog : public QDialog, public platform::MessageReceiver {
    Q_OBJECT
public:
    ImageCommentDialog(MM_IMAGE_HANDLE image, QWidget* parent = nullptr);

    HWND Handle() const { return handle_; }
    LRESULT WindowMessage(UINT, WPARAM, LPARAM) override { return 0; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    HWND handle_ = 0;
    QGroupBox* group_ = nullptr;
    QPlainTextEdit* comment_ = nullptr;
};

} // namespace imagelists
