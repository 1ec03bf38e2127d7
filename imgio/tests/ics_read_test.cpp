// ICS pairs into images.
#include "ics_image_defaults.h"

#include "imgio/imgio.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

namespace icsread {

class IcsDefaultsTest : public testsupport::DiskStoreTest {};

TEST_F(IcsDefaultsTest, GreyRampAndGreyAxis) {
    const MM_IMAGE_HANDLE image = create(4, 3, MM_16_BIT_GREY);
    ASSERT_NE(image, 0u);
    RGBQUAD lut[256];
    // The table, origin and resolution are first given values that differ from the expected
    // defaults, so the checks below cannot pass on what a new image already holds.
    for (auto& e : lut)
        e = {7, 8, 9, 0};
    MM_SetLUT(image, lut);
    MM_SetGorg(image, 5.0);
    MM_SetGres(image, 3.0);
    imgio::SetIcsImageDefaults(image);
    MM_GetLUT(image, lut);
    // Each of the 256 entries must equal its own index in all three colours.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(lut[i].rgbRed, i);
        ASSERT_EQ(lut[i].rgbGreen, i);
        ASSERT_EQ(lut[i].rgbBlue, i);
    }
    EXPECT_EQ(MM_GetGorg(image), 0.0);
    EXPECT_EQ(MM_GetGres(image), 1.0);
}

} // namespace icsread
