// LUTs, the palette, channel map records, the map table and map copies.
#include "image_fixture.h"

#include <cstring>

using namespace storetest;

namespace luts_maps_test {

void ramp(RGBQUAD* lut, int blueStep) {
    for (int i = 0; i < 256; ++i)
        lut[i] = RGBQUAD{uint8_t(i * blueStep), uint8_t(255 - i), uint8_t(i / 2), 0};
}

TEST_F(ImageTest, NewImagesGetTheGreyRampAndReservedBytesAreNeverTouched) {
    MM_IMAGE_HANDLE image = MM_CreateImage(4, 4, MM_8_BIT_GREY, 0);
    RGBQUAD out[256];
    std::memset(out, 0xEE, sizeof out);
    ASSERT_EQ(MM_GetLUT(image, out), out);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(out[i].rgbBlue, i);
        EXPECT_EQ(out[i].rgbGreen, i);
        EXPECT_EQ(out[i].rgbRed, i);
        EXPECT_EQ(out[i].rgbReserved, 0xEE);
    }
    RGBQUAD mine[256];
    ramp(mine, 3);
    ASSERT_EQ(MM_SetLUT(image, mine), 1);
    ASSERT_EQ(MM_SetDefLUT(image), 1);
    // Every creation resets the default LUT first: new images stay grey.
    MM_IMAGE_HANDLE next = MM_CreateImage(4, 4, MM_8_BIT_GREY, 0);
    ASSERT_EQ(MM_GetLUT(next, out), out);
    EXPECT_EQ(out[10].rgbGreen, 10);
    EXPECT_EQ(MM_GetLUT(0, out), nullptr);
}

TEST_F(ImageTest, LutCopiesPairChannelsAndIndexesStayInsideTheBlock) {
    MM_IMAGE_HANDLE three = MM_CreateNDIM(vec({4, 4, 1, 3}), MM_8_BIT_GREY, 0);
    MM_IMAGE_HANDLE two = MM_CreateNDIM(vec({4, 4, 1, 2}), MM_8_BIT_GREY, 0);
    ASSERT_EQ(MM_SetChannelDim(three, 3), 1);
    ASSERT_EQ(MM_SetChannelDim(two, 3), 1);
    RGBQUAD lut[256];
    for (uint32_t c = 0; c < 3; ++c) {
        ramp(lut, int(c) + 2);
        ASSERT_EQ(MM_SetChannelLUT(three, pos({0, c}), lut), 1);
    }
    ASSERT_EQ(MM_CopyLUT(two, three), 1);
    RGBQUAD out[256];
    for (uint32_t c = 0; c < 2; ++c) {
        ASSERT_EQ(MM_GetChannelLUT(two, pos({0, c}), out), out);
        EXPECT_EQ(out[5].rgbBlue, 10) << c; // source channel 0 in both
    }
    // A header whose channel count outgrew its LUT block (a size changed
    // behind it) reads and writes channel 0, never past the block.
    ASSERT_EQ(MM_SetSize(two, 3, 50), 1);
    ramp(lut, 7);
    ASSERT_EQ(MM_SetChannelLUT(two, pos({0, 40}), lut), 1);
    ASSERT_EQ(MM_GetChannelLUT(two, pos({0, 0}), out), out);
    EXPECT_EQ(out[5].rgbBlue, 35);
    EXPECT_EQ(MM_GetChannelMapType(two, pos({0, 40})), MM_GetMapType(two));
}

TEST_F(ImageTest, PaletteCopiesStayInsideTheShorterPalette) {
    MM_IMAGE_HANDLE a = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    MM_IMAGE_HANDLE b = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    EXPECT_EQ(MM_CopyAllLUT(b, a), 0);
    MM_HANDLE pa = MM_Alloc(16 * 4, a), pb = MM_Alloc(64 * 4, b);
    MM_SetAllColours(a, pa);
    MM_SetNumberOfColours(a, 16);
    MM_SetAllColours(b, pb);
    // A count larger than the block is bounded by the block.
    MM_SetNumberOfColours(b, 1000);
    std::vector<RGBQUAD> entries(16, RGBQUAD{1, 2, 3, 4});
    ASSERT_EQ(MM_SetAllLUT(a, entries.data()), 1);
    ASSERT_EQ(MM_CopyAllLUT(b, a), 1);
    std::vector<RGBQUAD> out(1000, RGBQUAD{9, 9, 9, 9});
    ASSERT_EQ(MM_GetAllLUT(b, out.data()), out.data());
    EXPECT_EQ(out[15].rgbRed, 3);
    EXPECT_EQ(out[16].rgbRed, 0);
    EXPECT_EQ(out[64].rgbRed, 9);
}

TEST_F(ImageTest, MapCopiesForceTheDestinationsRange) {
    MM_IMAGE_HANDLE sixteen = MM_CreateImage(2, 2, MM_16_BIT_GREY, 0);
    ASSERT_EQ(MM_SetMapMin(sixteen, 0.0), 1);
    ASSERT_EQ(MM_SetMapMax(sixteen, 4000.0), 1);
    ASSERT_EQ(MM_SetMapType(sixteen, MM_MAP_LOG_10), 1);
    ASSERT_EQ(MM_SetChannelMapCoefficient(sixteen, MM_VECTOR{}, 2.5), 1);
    struct Case {
        int32_t type;
        double min, max;
    };
    for (Case c : {Case{MM_8_BIT_GREY, 0, 255}, Case{MM_12_BIT_GREY, 0, 4000},
                   Case{MM_8_BIT_BINARY, 0, 1}, Case{MM_32_BIT_GREY, 0, 255},
                   Case{MM_32_BIT_FLOAT, 0, 4000}, Case{MM_16_BIT_GREY, 0, 4000}}) {
        MM_IMAGE_HANDLE to = MM_CreateImage(2, 2, c.type, 0);
        ASSERT_EQ(MM_SetMap(to, 256), 1);
        ASSERT_NE(MM_GetMap(to), 0u);
        ASSERT_EQ(MM_Copy_Map(to, sixteen), 1);
        EXPECT_EQ(MM_GetMapMin(to), c.min) << c.type;
        EXPECT_EQ(MM_GetMapMax(to), c.max) << c.type;
        EXPECT_EQ(MM_GetMapType(to), MM_MAP_LOG_10);
        double coefficient = 0;
        EXPECT_EQ(MM_GetChannelMapCoefficient(to, MM_VECTOR{}, &coefficient), 1);
        EXPECT_EQ(coefficient, 2.5);
        EXPECT_EQ(MM_GetMap(to), 0u); // the lookup block is dropped
    }
    EXPECT_EQ(MM_Copy_Map(0, sixteen), 0);
}

TEST_F(ImageTest, MapTableAndLookupBlockResizes) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({2, 2, 1, 2}), MM_8_BIT_GREY, 0);
    ASSERT_EQ(MM_SetChannelDim(image, 3), 1);
    MM_HANDLE table = MM_GetMapTable(image);
    EXPECT_EQ(MM_SetMapTable(image, 2), 1);
    EXPECT_EQ(MM_GetMapTable(image), table);
    ASSERT_EQ(MM_SetMapMax(image, 99.0), 1);
    EXPECT_EQ(MM_SetMapTable(image, 0), 1);
    EXPECT_EQ(MM_GetHandleSize(MM_GetMapTable(image)), 88u);
    EXPECT_EQ(MM_GetMapMax(image), 99.0);

    ASSERT_EQ(MM_SetMap(image, 4096), 1);
    MM_HANDLE map = MM_GetMap(image);
    auto* bytes = static_cast<uint8_t*>(MM_Lock(map, 0));
    bytes[4095] = 42;
    MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
    ASSERT_EQ(MM_SetMap(image, 4096), 1);
    EXPECT_EQ(MM_GetMap(image), map);
    bytes = static_cast<uint8_t*>(MM_Lock(map, 0));
    EXPECT_EQ(bytes[4095], 42);
    MM_Unlock(map, 0);
    ASSERT_EQ(MM_SetMap(image, 0), 1);
    EXPECT_EQ(MM_GetMap(image), 0u);
    EXPECT_EQ(MM_GetHandleSize(map), 0u);

    // Without a map table the coefficient reads 1.0 and the call fails.
    MM_IMAGE_HANDLE bare = MM_CreateDefoliatedNDIM(vec({2, 2}), MM_8_BIT_GREY, 0);
    double coefficient = 0;
    EXPECT_EQ(MM_GetChannelMapCoefficient(bare, MM_VECTOR{}, &coefficient), 0);
    EXPECT_EQ(coefficient, 1.0);
    EXPECT_EQ(MM_GetChannelMapType(bare, MM_VECTOR{}), 0);
}

// A dimension named "wavelength" becomes the channel dimension on the
// first MM_GetChannelDim of any thread, and that rebuilds every channel's
// LUT and map record. The leaf allocation thread asks while the maker of a
// new image gives its channels names and LUTs; a second thread stands in
// for it here. The maker goes ahead the moment the header names the
// channel dimension, and what it sets must be what it reads back: the
// rebuild is over by the time anyone sees the channel dimension.
TEST_F(ImageTest, ChannelsSetWhileAnotherThreadFindsTheChannelDimensionStay) {
    RGBQUAD set[2][256];
    ramp(set[0], 3);
    ramp(set[1], 5);
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({4, 4, 2}), MM_8_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    ASSERT_EQ(MM_SetDimName(image, 2, "Wavelength"), 1);
    const auto headerChannelDim = [&] {
        imagestore::HeaderAccess h(image);
        return h ? h->ChannelDim : uint16_t{0};
    };
    for (int round = 0; round < 5; ++round) {
        // No channel dimension yet: the next question finds it by its name.
        ASSERT_EQ(MM_SetChannelDim(image, -1), 1);
        ASSERT_EQ(headerChannelDim(), 0xFFFF);
        std::thread finder([&] { EXPECT_EQ(MM_GetChannelDim(image), 2); });
        while (headerChannelDim() == 0xFFFF)
            std::this_thread::yield();
        for (int32_t c = 0; c < 2; ++c) {
            MM_VECTOR at{};
            at.Position[2] = static_cast<uint32_t>(c);
            ASSERT_EQ(MM_SetChannelName(image, c, c == 0 ? "GFP" : "RFP"), 1);
            ASSERT_NE(MM_SetChannelLUT(image, at, set[c]), 0);
        }
        finder.join();
        for (int32_t c = 0; c < 2; ++c) {
            char name[32] = {};
            MM_GetChannelName(image, c, name);
            EXPECT_STREQ(name, c == 0 ? "GFP" : "RFP") << "round " << round;
            MM_VECTOR at{};
            at.Position[2] = static_cast<uint32_t>(c);
            RGBQUAD got[256];
            ASSERT_NE(MM_GetChannelLUT(image, at, got), nullptr);
            EXPECT_EQ(got[7].rgbBlue, set[c][7].rgbBlue) << "round " << round << " channel " << c;
        }
        if (HasFailure())
            return;
    }
}

} // namespace luts_maps_test
