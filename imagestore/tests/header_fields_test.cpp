// Header field exports: dimension records, texts cut to size, status,
// channel dimension and channel names.
#include "image_fixture.h"

#include <cfloat>

using namespace storetest;

// Ten dimensions exist, 0 to 9. A refused setter returns 0, a refused size reads as 0, and a
// refused text read returns null.
TEST_F(ImageTest, DimensionArgumentsOutsideZeroToNineAreRefused) {
    MM_IMAGE_HANDLE image = MM_CreateImage(3, 2, MM_8_BIT_GREY, 0);
    // Each value is still out of range after the cut to 16 bits: -1 becomes 65535, and 0x10000 +
    // 10 becomes 10, the first number past the end.
    for (int32_t bad : {10, -1, 0x10000 + 10}) {
        EXPECT_EQ(MM_GetSize(image, bad), 0u);
        EXPECT_EQ(MM_SetSize(image, bad, 4), 0);
        EXPECT_EQ(MM_SetOrigin(image, bad, 1.0), 0);
        // Starts non-empty to show that a refused read still clears the caller's buffer.
        char out[64] = "x";
        EXPECT_EQ(MM_GetUnits(image, bad, out), nullptr);
        EXPECT_STREQ(out, "");
    }
    // Only the low 16 bits count: 0x10002 is dimension 2.
    EXPECT_EQ(MM_SetSize(image, 0x10002, 9), 1);
    // The new size landed in dimension 2 alone; width and height keep the values given at
    // creation.
    EXPECT_EQ(MM_GetDepth(image), 9u);
    EXPECT_EQ(MM_GetWidth(image), 3u);
    EXPECT_EQ(MM_GetHeight(image), 2u);
}

TEST_F(ImageTest, TextsAreCutToTheirFieldWidths) {
    MM_IMAGE_HANDLE image = MM_CreateImage(3, 2, MM_8_BIT_GREY, 0);
    std::string hundred(100, 'u');
    struct Case {
        int32_t (*set)(MM_IMAGE_HANDLE, const char*);
        char* (*get)(MM_IMAGE_HANDLE, char*);
        // Characters that survive the cut: one less than the field's bytes, since the terminator
        // is stored too, so 64 bytes keep 63 and 16 keep 15.
        size_t keep;
    };
    const Case cases[] = {
        {MM_SetXunits, MM_GetXunits, 63},
        {MM_SetZunits, MM_GetZunits, 63},
        {MM_SetGunits, MM_GetGunits, 63},
        {MM_SetGname, MM_GetGname, 15},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(image, hundred.c_str()), 1);
        // Larger than the 100 characters set, so a text that was not cut shows as a mismatch and
        // does not overrun the buffer.
        char out[128];
        ASSERT_EQ(c.get(image, out), out);
        EXPECT_EQ(std::string(out), hundred.substr(0, c.keep));
    }
    ASSERT_EQ(MM_SetDimName(image, 4, "a twenty char name!!"), 1);
    // Exactly the field's width: 15 of the 20 characters and the terminator fill it.
    char name[16];
    EXPECT_STREQ(MM_GetDimName(image, 4, name), "a twenty char n");
    EXPECT_EQ(MM_GetDimName(0, 4, name), nullptr);
}

TEST_F(ImageTest, ValueFieldsAndTheUserLevelLock) {
    MM_IMAGE_HANDLE image = MM_CreateImage(3, 2, MM_8_BIT_GREY, 0);
    // The flag holds 16 bits, so 0x12345 is stored as 0x2345 and the call still succeeds.
    EXPECT_EQ(MM_SetHeaderFlag(image, 0x12345), 1);
    EXPECT_EQ(MM_GetHeaderFlag(image), 0x2345);
    // The lock does not count: a second one is refused, and a single unlock frees the image. After
    // the last lock below the image stays locked, and the setters that follow still succeed.
    EXPECT_EQ(MM_LockImage(image), 1);
    EXPECT_EQ(MM_LockImage(image), 0);
    EXPECT_EQ(MM_GetStatus(image), MM_IMAGE_LOCKED);
    EXPECT_EQ(MM_UnlockImage(image), 1);
    EXPECT_EQ(MM_LockImage(image), 1);
    // The type is kept in one byte: 0x10C loses its high part and reads back as 0x0C, which is 12.
    EXPECT_EQ(MM_SetImageType(image, 0x10C), 1);
    EXPECT_EQ(MM_GetImageType(image), 12);
    struct Case {
        int32_t (*set)(MM_IMAGE_HANDLE, double);
        double (*get)(MM_IMAGE_HANDLE);
        int32_t (*getPtr)(MM_IMAGE_HANDLE, double*);
    };
    const Case cases[] = {
        {MM_SetMinValue, MM_GetMinValue, MM_GetMinValue_ptr},
        {MM_SetMaxValue, MM_GetMaxValue, MM_GetMaxValue_ptr},
        {MM_SetGamma, MM_GetGamma, MM_GetGamma_ptr},
        {MM_SetOffset, MM_GetOffset, MM_GetOffset_ptr},
        {MM_SetGorg, MM_GetGorg, MM_GetGorg_ptr},
        {MM_SetGres, MM_GetGres, MM_GetGres_ptr},
        {MM_SetXorg, MM_GetXorg, MM_GetXorg_ptr},
        {MM_SetYres, MM_GetYres, MM_GetYres_ptr},
        {MM_SetZorg, MM_GetZorg, MM_GetZorg_ptr},
        {MM_SetZres, MM_GetZres, MM_GetZres_ptr},
    };
    double value = -0.3125;
    for (const Case& c : cases) {
        // Gives each field its own number, 0.9375, then -2.8125 and so on, so a getter that reads
        // a field set earlier is caught. The products are exact in binary, which allows comparing
        // with ==.
        value *= -3;
        ASSERT_EQ(c.set(image, value), 1);
        EXPECT_EQ(c.get(image), value);
        double out = 0;
        EXPECT_EQ(c.getPtr(image, &out), 1);
        EXPECT_EQ(out, value);
        EXPECT_EQ(c.get(0), 0.0);
        EXPECT_EQ(c.set(0, value), 0);
    }
    EXPECT_EQ(MM_SetNumberOfColours(image, 16), 1);
    EXPECT_EQ(MM_GetNumberOfColours(image), 16);
}

TEST_F(ImageTest, AWavelengthDimensionBecomesTheChannelDimension) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({4, 4, 2, 3}), MM_16_BIT_GREY, 0);
    ASSERT_EQ(MM_SetDimName(image, 3, "Wavelength"), 1);
    // This read does work: while the value is unset it looks for the dimension by name and sizes
    // the channel tables, as the end of the test shows.
    EXPECT_EQ(MM_GetChannelDim(image), 3);
    // One channel takes 256 colour entries of 4 bytes, 1024 in all, so three channels take 3072.
    EXPECT_EQ(MM_GetHandleSize(MM_GetColours(image)), 3u * 1024);
    EXPECT_EQ(MM_GetHandleSize(MM_GetMapTable(image)), 3u * 88);
    char name[32];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(MM_GetChannelName(image, i, name), 1);
        EXPECT_EQ(std::string(name), "Ch" + std::to_string(i));
    }
    ASSERT_EQ(MM_SetChannelName(image, 2, "DAPI"), 1);
    // A channel name keeps 31 characters, which with the terminator just fill the 32-byte buffer.
    ASSERT_EQ(MM_SetChannelName(image, 1, std::string(40, 'c').c_str()), 1);
    ASSERT_EQ(MM_GetChannelName(image, 1, name), 1);
    EXPECT_EQ(std::string(name), std::string(31, 'c'));
    ASSERT_EQ(MM_GetChannelName(image, 7, name), 1); // past the count: channel 0
    EXPECT_STREQ(name, "Ch0");
    // Setting the current value returns 0 and rebuilds nothing, so the name given to channel 2
    // survives.
    EXPECT_EQ(MM_SetChannelDim(image, 3), 0); // the current value
    ASSERT_EQ(MM_GetChannelName(image, 2, name), 1);
    EXPECT_STREQ(name, "DAPI");
    EXPECT_EQ(MM_SetChannelDim(image, 10), 0);
    // The allocation thread reads the channel dimension too, and a read of
    // the unset value names it again from "Wavelength": let it end first.
    waitForAllocations(1);
    // -1 is accepted, unlike 10: it unsets the dimension and shrinks both tables to one channel.
    EXPECT_EQ(MM_SetChannelDim(image, -1), 1);
    EXPECT_EQ(MM_GetHandleSize(MM_GetColours(image)), 1024u);
    EXPECT_EQ(MM_GetHandleSize(MM_GetMapTable(image)), 88u);
    EXPECT_EQ(MM_GetChannelDim(image), 3);
    EXPECT_EQ(MM_GetHandleSize(MM_GetColours(image)), 3u * 1024);
    EXPECT_EQ(MM_GetChannelDim(0), -1);
}

// The settings are made while the image has a single channel; making dimension 4, of size 3, the
// channel dimension must then copy them to all three. The histogram range is the exception and
// starts afresh.
TEST_F(ImageTest, ARebuildGivesEveryChannelChannelZerosSettings) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({4, 4, 1, 1, 3}), MM_16_BIT_GREY, 0);
    ASSERT_EQ(MM_SetMapType(image, MM_MAP_LINEAR | MM_MAP_INVERT), 1);
    ASSERT_EQ(MM_SetMapMin(image, 100.0), 1);
    ASSERT_EQ(MM_SetMapMax(image, 4000.0), 1);
    ASSERT_EQ(MM_SetChannelHistoMinMax(image, MM_VECTOR{}, 1.0, 2.0), 1);
    RGBQUAD red[256] = {};
    for (int i = 0; i < 256; ++i)
        red[i].rgbRed = uint8_t(i);
    ASSERT_EQ(MM_SetLUT(image, red), 1);
    ASSERT_EQ(MM_SetChannelDim(image, 4), 1);
    for (uint32_t c = 0; c < 3; ++c) {
        // pos fills from dimension 2 on, so c lands in dimension 4.
        MM_VECTOR p = pos({0, 0, c});
        EXPECT_EQ(MM_GetChannelMapType(image, p), MM_MAP_LINEAR | MM_MAP_INVERT);
        double mn = 0, mx = 0;
        EXPECT_EQ(MM_GetChannelMapMinMax(image, p, &mn, &mx), 1);
        EXPECT_EQ(mn, 100.0);
        EXPECT_EQ(mx, 4000.0);
        // Returns 0 but still overwrites mn and mx, which held 100 and 4000. The inverted range
        // means empty: the first real value replaces both ends.
        EXPECT_EQ(MM_GetChannelHistoMinMax(image, p, &mn, &mx), 0);
        EXPECT_EQ(mn, DBL_MAX);
        EXPECT_EQ(mx, -DBL_MAX);
        RGBQUAD out[256];
        ASSERT_EQ(MM_GetChannelLUT(image, p, out), out);
        EXPECT_EQ(out[200].rgbRed, 200);
        EXPECT_EQ(out[200].rgbGreen, 0);
    }
}
