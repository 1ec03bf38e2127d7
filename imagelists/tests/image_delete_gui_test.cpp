/*
 * Deletes two of four listed images through the delete dialog, then checks the store, the current
 * image, the owner's notices and the list itself. A recording owner window shows what the dialog
 * reported and in which order.
 */
#include <vector>

#include <QCoreApplication>
#include <QListWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include "ImageDeleteDialog.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "store_fixture.h"

namespace image_delete_gui_test {

// Keeps each message with both parameters, so the full sequence can be compared at the end.
class Owner : public QWidget, public platform::MessageReceiver {
public:
    LRESULT WindowMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        received.push_back({LPARAM(message), LPARAM(wParam), lParam});
        return 0;
    }
    std::vector<std::array<LPARAM, 3>> received;
};

class ImageDelete : public imageliststest::StoreTest {};

TEST_F(ImageDelete, SelectedImagesGoFromTheHighestIndexAndTheCurrentOneIsCleared) {
    for (const char* name : {"a", "b", "c", "d"}) {
        const MM_IMAGE_HANDLE image = create(16, 16, MM_8_BIT_GREY);
        ASSERT_NE(image, 0u);
        ASSERT_EQ(MM_SetName(image, name), 1);
    }
    std::vector<MM_IMAGE_HANDLE> listed;
    // Handles are read in list order, so listed[i] belongs to row i of the dialog.
    for (uint32_t i = 0; i < 4; ++i)
        listed.push_back(MM_GetImageHandle(i));
    Owner owner;
    const HWND owner_ = platform::RegisterWindow(&owner);
    // The current image is one of those to be deleted; otherwise its reset to 0 could not be seen.
    imagelists::SetCurrentImage(listed[1]);

    imagelists::ImageDeleteDialog dialog(owner_);
    auto* list = dialog.findChild<QListWidget*>();
    ASSERT_EQ(list->count(), 4);
    // Rows 1 and 3 are not adjacent: removing 3 first leaves index 1 pointing at the same image.
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    EXPECT_EQ(ID_ImageDelete(dialog.Handle(), WM_COMMAND, 107, 0), 1);

    EXPECT_EQ(MM_IsValidImageHandle(listed[1]), 0);
    EXPECT_EQ(MM_IsValidImageHandle(listed[3]), 0);
    EXPECT_NE(MM_IsValidImageHandle(listed[0]), 0);
    EXPECT_NE(MM_IsValidImageHandle(listed[2]), 0);
    EXPECT_EQ(imagelists::CurrentImage(), 0u);
    // One pair of messages for each deleted image, with image 0 because the deleted handle is no
    // longer valid.
    const std::vector<std::array<LPARAM, 3>> expected = {
        {WM_COMMAND, 1043, 0}, {1043, 0, 0}, {WM_COMMAND, 1043, 0}, {1043, 0, 0}};
    EXPECT_EQ(owner.received, expected);
    EXPECT_EQ(list->count(), 2);
    // Runs what is still queued while the dialog and its owner exist.
    QCoreApplication::processEvents();
}

} // namespace image_delete_gui_test
