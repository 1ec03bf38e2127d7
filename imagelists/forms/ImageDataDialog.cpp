/*
 * Builds two dialogs for one image: one shows its data list with an editable comment, the other
 * only the comment, read-only. Both fill their text box through ReadComment. In the editable one
 * the buttons arrive in WindowMessage as WM_COMMAND, where id 1 stores the text and id 2 closes
 * without storing. The window has to be registered before the data list is filled, because the
 * list is addressed by handle and control id.
 */
#include "ImageDataDialog.h"

#include <algorithm>
#include <vector>

#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "command_buttons.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"

namespace imagelists {

namespace {

QString Title(MM_IMAGE_HANDLE image) {
    char name[1024] = {};
    MM_GetName(image, name);
    return QString::fromUtf8(name);
}

} // namespace

// An image without a comment and a failed read both give an empty string, so callers can't tell
// them apart. Text after the first zero byte is dropped.
QString ReadComment(MM_IMAGE_HANDLE image) {
    const uint32_t size = MM_GetCommentSize(image);
    if (size == 0)
        return {};
    // One more byte for the terminating zero the stored text may lack.
    std::vector<char> text(std::size_t(size) + 1, '\0');
    if (MM_ReadCommentExt(image, text.data(), uint32_t(text.size())) == nullptr)
        return {};
    text.back() = '\0';
    return QString::fromUtf8(text.data());
}

ImageDataDialog::ImageDataDialog(MM_IMAGE_HANDLE image, QWidget* parent)
    : QDialog(parent), image_(image) {
    setWindowTitle(Title(image));
    // The dialog is still hidden, so Qt holds the resize event back until it is shown; by then the
    // children that resizeEvent uses exist.
    resize(320, 360);
    data_ = new QListWidget(this);
    data_->setProperty("controlId", 108);
    comment_ = new QPlainTextEdit(this);
    comment_->setProperty("controlId", 109);
    auto* ok = new QPushButton("OK", this);
    ok->setProperty("controlId", 1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setProperty("controlId", 2);
    handle_ = platform::RegisterWindow(this);
    ConnectCommandButtons(this, *this, {ok, cancel});
    ID_UpdateImageDataList(handle_, image, 108, 0);
    comment_->setPlainText(ReadComment(image));
}

void ImageDataDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // The data list fills the upper part, less 20 left and right, 30 at the
    // top; the comment and the buttons share the rest.
    const int listHeight = std::max(0, (height() - 30 - 20) / 2);
    // At 320 by 360 listHeight is (360 - 50) / 2 = 155, so the comment starts at 191, is 119 high
    // and ends at 310, ten above the buttons.
    data_->setGeometry(20, 30, std::max(0, width() - 40), listHeight);
    comment_->setGeometry(20, 30 + listHeight + 6, std::max(0, width() - 40),
                          std::max(0, height() - listHeight - 30 - 6 - 50));
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setGeometry(b->property("controlId").toInt() == 1 ? 20 : 120, height() - 40, 90, 26);
}

LRESULT ImageDataDialog::WindowMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND)
        return 0;
    if (LOWORD(wParam) == 1) {
        // Stored with its terminating zero.
        const QByteArray text = comment_->toPlainText().toUtf8();
        // constData() has a zero after its size() bytes, so one byte more may be read; an empty
        // box still writes one byte.
        MM_WriteComment(image_, text.constData(), uint32_t(text.size() + 1));
        done(1);
        return 1;
    }
    if (LOWORD(wParam) == 2) {
        done(0);
        return 1;
    }
    return 0;
}

ImageCommentDialog::ImageCommentDialog(MM_IMAGE_HANDLE image, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Title(image));
    setModal(false);
    // Created before its sibling comment_, so the text box is stacked above the frame.
    group_ = new QGroupBox("Comments", this);
    group_->setProperty("controlId", 100);
    comment_ = new QPlainTextEdit(this);
    comment_->setProperty("controlId", 109);
    comment_->setReadOnly(true);
    comment_->setPlainText(ReadComment(image));
    handle_ = platform::RegisterWindow(this);
    resize(300, 200);
}

void ImageCommentDialog::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    group_->setGeometry(rect());
    comment_->setGeometry(8, 24, std::max(0, width() - 16), std::max(0, height() - 32));
}

} // namespace imagelists
