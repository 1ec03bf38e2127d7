/*
 * Tests the comment dialogs: the modal one that edits an image's comment and the window that only
 * shows it. The modal calls block, so each dialog is handled by a timer queued just before the
 * call. The comment is then read back from the store to see whether the edit arrived.
 */
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "ImageDataDialog.h"
#include "imagelists/imagelists.h"
#include "imagestore/imagestore.h"
#include "store_fixture.h"

namespace image_data_gui_test {

class ImageData : public imageliststest::StoreTest {};

TEST_F(ImageData, OkStoresTheCommentWithItsZeroAndCancelDoesNot) {
    const MM_IMAGE_HANDLE image = create(16, 16, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    ASSERT_EQ(MM_SetName(image, "slide 7"), 1);
    const char first[] = "first";
    // sizeof counts the terminating zero, so six bytes are stored for "first".
    ASSERT_EQ(MM_WriteComment(image, first, sizeof first), 1);

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<imagelists::ImageDataDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "slide 7");
        auto* edit = d->findChild<QPlainTextEdit*>();
        EXPECT_EQ(edit->toPlainText(), "first");
        edit->setPlainText("line one\nline two");
        // Command 1 stores the text and ends the dialog, which lets ID_IData below return 1.
        EXPECT_EQ(ID_ImageData(d->Handle(), WM_COMMAND, 1, 0), 1);
    });
    EXPECT_EQ(ID_IData(0, image), 1);
    // 17 characters and the zero make 18 bytes; ReadComment gives the text without the zero.
    EXPECT_EQ(MM_GetCommentSize(image), sizeof "line one\nline two");
    EXPECT_EQ(imagelists::ReadComment(image), "line one\nline two");

    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<imagelists::ImageDataDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->findChild<QPlainTextEdit*>()->setPlainText("dropped");
        // Command 2 closes without storing, so "dropped" must not appear below.
        ID_ImageData(d->Handle(), WM_COMMAND, 2, 0);
    });
    ID_IData(0, image);
    EXPECT_EQ(imagelists::ReadComment(image), "line one\nline two");

    // This window is not modal: the call returns its handle at once, and no timer is needed.
    const HWND comment = ID_IComment(0, image, 0);
    ASSERT_NE(comment, 0u);
    auto* shown = dynamic_cast<imagelists::ImageCommentDialog*>(platform::ObjectOf(comment));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->findChild<QPlainTextEdit*>()->isReadOnly());
    EXPECT_EQ(shown->findChild<QPlainTextEdit*>()->toPlainText(), "line one\nline two");
    // Passing the handle back closes the window and returns 0.
    EXPECT_EQ(ID_IComment(0, image, comment), 0u);
    EXPECT_EQ(IsWindow(comment), 0);
}

} // namespace image_data_gui_test
