// An image store in a test folder, with helpers that make an image whose
// leaves all exist and give it a display map.
#pragma once

#include <cstdint>

#include "testsupport/disk_store.h"

namespace imageliststest {

class StoreTest : public testsupport::DiskStoreTest {
protected:
    // An identity display map of 256 entries, which a plane needs before
    // it can be turned into a bitmap, and a grey LUT.
    void identityMap(MM_IMAGE_HANDLE image) {
        ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, 256), 1);
        const MM_HANDLE h = MM_GetChannelMap(image, MM_VECTOR{});
        ASSERT_NE(h, 0u);
        auto* table = static_cast<uint8_t*>(MM_Lock(h, 0));
        for (int i = 0; i < 256; ++i)
            table[i] = uint8_t(i);
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
        RGBQUAD grey[256];
        for (int i = 0; i < 256; ++i)
            grey[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
        ASSERT_EQ(MM_SetChannelLUT(image, MM_VECTOR{}, grey), 1);
    }
};

} // namespace imageliststest
