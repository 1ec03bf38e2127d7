// Display objects in a program without a GUI application: no form is made,
// the form's exports give their "no form" results, and bitmaps still come.
#include "screenout/screenout.h"
#include "store_fixture.h"

namespace dmm_headless_test {

class HeadlessDisplay : public screenouttest::StoreTest {};

TEST_F(HeadlessDisplay, NoFormButBitmaps) {
    MM_VECTOR sizes{};
    for (auto& s : sizes.Position)
        s = 1;
    sizes.Position[0] = 3;
    sizes.Position[1] = 2;
    sizes.Position[2] = 2;
    const MM_IMAGE_HANDLE image = create(sizes, MM_8_BIT_GREY);
    ASSERT_NE(image, 0u);
    MM_SetChannelDim(image, 2);
    setMap(image, screenouttest::scrambledMap(256));

    const DMM_HANDLE h = DMM_New();
    ASSERT_NE(h, 0u);
    EXPECT_EQ(DMM_SetImage(h, image), 0);
    EXPECT_EQ(DMM_GetDialogHwnd(h), 0u);
    EXPECT_EQ(DMM_ShowDialog(h, 1), 1);
    EXPECT_EQ(DMM_SetParentWnd(h, 5), 1);
    RECT margin{};
    EXPECT_EQ(DMM_GetMargin(h, &margin), 1);
    EXPECT_EQ(DMM_SetMultiChannel(h, 1), 1);
    EXPECT_EQ(DMM_Refresh(h), 0);

    const HGLOBAL dib = DMM_UpdateBitmap(h, 0);
    ASSERT_NE(dib, 0u);
    BITMAPINFOHEADER info{};
    EXPECT_EQ(DM_DibInfo(dib, &info), 1);
    EXPECT_EQ(info.biBitCount, 8);
    EXPECT_EQ(DMM_UpdateBitmap(h, dib), dib);
    GlobalFree(dib);
    EXPECT_EQ(DMM_Delete(h), 0);
}

} // namespace dmm_headless_test
