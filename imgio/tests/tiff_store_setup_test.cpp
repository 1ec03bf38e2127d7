// Directory set-up and MMExtra taken from images of the store: the LUT of
// the plane's channel becomes the ColorMap, each channel's map its record.
#include "image_fixture.h"
#include "tiff_directory_setup.h"
#include "tiff_engine.h"

#include <cstring>

namespace tiff_store_setup_test {

using namespace imgio;

// Checks the directory fields, ColorMap and MMExtra bytes that the set-up functions derive from an
// image of the store. Each test makes one image with image() and one TIFF handle with handle(),
// calls the set-up functions and looks at the handle's dir in memory. The fixture keeps the handle
// and the count of images for TearDown.
class TiffStoreSetup : public storetest::ImageTest {
protected:
    void TearDown() override {
        if (h_)
            TIFClose(h_);
        waitForAllocations(created_);
        ImageTest::TearDown();
    }
    // Images have to be made here to be counted for TearDown. EXPECT is used because ASSERT cannot
    // return from a function with a result.
    MM_IMAGE_HANDLE image(uint32_t channels, int32_t type) {
        const MM_VECTOR sizes = storetest::vec({64, 32, channels});
        const MM_IMAGE_HANDLE im = MM_CreateNDIM(sizes, type, 0);
        EXPECT_NE(im, 0u);
        ++created_;
        return im;
    }
    // Call once per test: a second call would overwrite h_, and TearDown would close only the
    // newer handle.
    TifHandle* handle() {
        h_ = TIFCreate((dir_.path() / "setup.tif").c_str(), 1);
        return h_;
    }
    // Records of 88 bytes follow a 4-byte head, with the zero-terminated name at byte 56: record
    // 2's name starts at 4 + 176 + 56 = 236.
    static std::string recordName(const std::vector<uint8_t>& extra, size_t i) {
        return reinterpret_cast<const char*>(extra.data() + 4 + 88 * i + 56);
    }
    static double recordMapMax(const std::vector<uint8_t>& extra, size_t i) {
        double v;
        std::memcpy(&v, extra.data() + 4 + 88 * i + 12, 8);
        return v;
    }

    TifHandle* h_ = nullptr;
    int created_ = 0;
};

TEST_F(TiffStoreSetup, ChannelLutsAndMaps) {
    const MM_IMAGE_HANDLE im = image(3, MM_16_BIT_GREY);
    ASSERT_EQ(MM_SetChannelDim(im, 2), 1);
    for (uint32_t c = 0; c < 3; ++c) {
        // RGBQUAD runs blue, green, red, so channel 1 has blue 1, green i and red 11.
        RGBQUAD lut[256];
        for (int i = 0; i < 256; ++i)
            lut[i] = {static_cast<uint8_t>(c), static_cast<uint8_t>(i),
                      static_cast<uint8_t>(10 * c + 1), 0};
        MM_SetChannelLUT(im, storetest::pos({c}), lut);
        MM_SetChannelName(im, static_cast<int32_t>(c), ("channel " + std::to_string(c)).c_str());
        MM_SetChannelMapMax(im, storetest::pos({c}), 100.0 * (c + 1));
    }
    TifHandle* h = handle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SetDirectoryFieldsAt(im, h, storetest::pos({1})), 1);
    EXPECT_EQ(h->dir.bitsPerSample, 16);
    EXPECT_EQ(h->dir.photometric, 1);
    EXPECT_EQ(h->dir.rowsPerStrip, 64u);
    ASSERT_EQ(h->dir.colorMap[0].size(), 256u);
    // ColorMap runs red, green, blue in 16 bits, so the red byte 11 becomes 2816.
    EXPECT_EQ(h->dir.colorMap[0][5], 11 << 8);
    EXPECT_EQ(h->dir.colorMap[1][5], 5 << 8);
    EXPECT_EQ(h->dir.colorMap[2][5], 1 << 8);
    EXPECT_EQ(SetColorMapAt(h, im, storetest::pos({2})), 0);
    EXPECT_EQ(h->dir.colorMap[0][0], 21 << 8);

    EXPECT_EQ(SetMMExtraAll(h, im), 0);
    ASSERT_EQ(h->dir.mmExtra.size(), 4u + 3 * 88);
    EXPECT_EQ(recordName(h->dir.mmExtra, 2), "channel 2");
    EXPECT_EQ(recordMapMax(h->dir.mmExtra, 1), 200.0);
    // Starts at channel 1 and replaces the earlier records, leaving channels 1 and 2.
    EXPECT_EQ(SetMMExtraRange(h, im, 1), 0);
    ASSERT_EQ(h->dir.mmExtra.size(), 4u + 2 * 88);
    EXPECT_EQ(recordName(h->dir.mmExtra, 0), "channel 1");
    EXPECT_EQ(SetMMExtraAt(h, im, storetest::pos({2})), 0);
    ASSERT_EQ(h->dir.mmExtra.size(), 92u);
    EXPECT_EQ(recordName(h->dir.mmExtra, 0), "channel 2");
}

TEST_F(TiffStoreSetup, ImageWithoutAChannelDimension) {
    const MM_IMAGE_HANDLE im = image(1, MM_8_BIT_GREY);
    MM_SetChannelDim(im, 0);
    TifHandle* h = handle();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SetDirectoryFieldsAt(im, h, storetest::pos({0})), 1);
    EXPECT_EQ(h->dir.photometric, 3);
    EXPECT_EQ(h->dir.bitsPerSample, 8);
    EXPECT_EQ(SetMMExtraAll(h, im), 0);
    EXPECT_EQ(h->dir.mmExtra.size(), 92u);
    // Returns 1 here, where the calls around it return 0.
    EXPECT_EQ(SetMMExtraRange(h, im, 0), 1);
    EXPECT_EQ(SetMMExtraAt(h, im, storetest::pos({0})), 0);
    EXPECT_EQ(h->dir.mmExtra.size(), 92u);
}

} // namespace tiff_store_setup_test
