/*
 * Tests the dialog that shows a plane of the current image beside its thumbnail and stores a new
 * thumbnail on request. Commands go through the dialog's window procedure: 101 steps back, 102
 * steps forward and 103 stores the plane shown. The results are read back from the store and
 * compared with a thumbnail sampled directly from the plane, or with the known grey value of the
 * plane.
 */
#include <cstring>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QTimer>

#include <gtest/gtest.h>

#include "ReviewIconDialog.h"
#include "image_walk.h"
#include "imagelists/imagelists.h"
#include "platform/global_memory.h"
#include "screenout/screenout.h"
#include "store_fixture.h"
#include "thumbnail.h"

namespace review_icon_gui_test {

using imagelists::ReviewIconDialog;

class ReviewIcon : public imageliststest::StoreTest {
protected:
    // The thumbnail sampled from the plane's bitmap at the position.
    static std::vector<uint8_t> Sampled(MM_IMAGE_HANDLE image, MM_VECTOR at) {
        // The bitmap is the caller's to free. The samples are copied into a vector first, so they
        // outlive it.
        const HGLOBAL dib = DM_UpdateCurrentDIB(image, at, 0);
        std::vector<uint8_t> out = imagelists::SampleThumbnail(GlobalLock(dib), GlobalSize(dib));
        GlobalUnlock(dib);
        GlobalFree(dib);
        return out;
    }
    // Passes on the procedure's result, so a test can also check that the command was handled.
    static LRESULT Press(ReviewIconDialog& d, int id) {
        return ID_IReviewImageIcon(d.Handle(), WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
    }
};

TEST_F(ReviewIcon, SetOnAColourPlaneStoresAFullColourThumbnail) {
    const MM_IMAGE_HANDLE image = create(96, 48, MM_24_BIT_COLOUR);
    ASSERT_NE(image, 0u);
    identityMap(image);
    std::vector<uint8_t> plane(96 * 48 * 3);
    // Neighbouring bytes differ by 7, so a shifted column or swapped colour bytes would change the
    // thumbnail.
    for (std::size_t i = 0; i < plane.size(); ++i)
        plane[i] = uint8_t(i * 7 % 256);
    fill(image, plane);
    imagelists::SetCurrentImage(image);
    ReviewIconDialog dialog;
    ASSERT_TRUE(dialog.HasImage());
    EXPECT_EQ(Press(dialog, 103), 1);
    std::vector<uint8_t> stored(imagelists::kColourThumbBytes);
    ASSERT_NE(MM_ReadThumbNail(image, stored.data()), nullptr);
    // No step was pressed, so the plane shown is the one at position zero.
    const auto expected = Sampled(image, MM_VECTOR{});
    ASSERT_EQ(expected.size(), imagelists::kColourThumbBytes);
    EXPECT_EQ(stored, expected);
}

TEST_F(ReviewIcon, PrevAndNextStayInsideTheStackAndSetTakesThePlaneShown) {
    MM_VECTOR sizes{};
    // The dimensions not used here get size 1, and the first three are then set to a stack of
    // three 128 x 64 planes.
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 128;
    sizes.Position[1] = 64;
    sizes.Position[2] = 3;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    // identityMap() covers only position zero, so each plane gets its own map here before it can
    // be shown.
    for (uint32_t z = 0; z < 3; ++z) {
        MM_VECTOR at{};
        at.Position[2] = z;
        ASSERT_EQ(MM_SetChannelMap(image, at, 256), 1);
        const MM_HANDLE h = MM_GetChannelMap(image, at);
        auto* table = static_cast<uint8_t*>(MM_Lock(h, 0));
        for (int i = 0; i < 256; ++i)
            table[i] = uint8_t(i);
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
        // The planes are filled with 50, 110 and 170, so a stored value tells which plane it came
        // from.
        std::vector<uint8_t> plane(128 * 64, uint8_t(50 + 60 * z));
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size())), 1);
    }
    imagelists::SetCurrentImage(0); // the list's first image is taken
    ReviewIconDialog dialog;
    ASSERT_EQ(dialog.Image(), image);
    Press(dialog, 101);
    EXPECT_EQ(dialog.Position().Position[2], 0u) << "not below 0";
    // Three steps forward from 0 in a stack of three planes give 1, 2 and 2 again.
    Press(dialog, 102);
    Press(dialog, 102);
    Press(dialog, 102);
    EXPECT_EQ(dialog.Position().Position[2], 2u) << "not to the size of dimension 2";
    Press(dialog, 103);
    std::vector<uint8_t> stored(imagelists::kColourThumbBytes);
    ASSERT_NE(MM_ReadThumbNail(image, stored.data()), nullptr);
    EXPECT_EQ(stored[0], 170);
    // The last byte of a 64 x 64 grey thumbnail, 64 * 64 - 1, so both ends come from plane 2: 50 +
    // 60 * 2 = 170.
    EXPECT_EQ(stored[4095], 170);

    // Both pictures are drawn: the plane and the thumbnail, neither blue.
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(qRed(shot.pixel(100, 90)), 170);
    EXPECT_EQ(qRed(shot.pixel(260, 70)), 170);
}

TEST_F(ReviewIcon, WithoutAnImageTheDialogEndsAtOnce) {
    imagelists::SetCurrentImage(0);
    ReviewIconDialog dialog;
    EXPECT_FALSE(dialog.HasImage());
    // With no image to show the call returns by itself, so no timer is needed to close a dialog.
    EXPECT_EQ(ID_IReviewIcon(0, 0), 1);
}

} // namespace review_icon_gui_test
