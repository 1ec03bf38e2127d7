// Planes of a million pixels and more converted for display with their rows
// shared among the row-band pool's threads give the bytes of the conversion
// on one thread: bitmaps, AVI frames and 8-bit slices, grey, float and
// colour, for odd widths and heights (bands that do not divide the rows,
// rows whose length leaves every tail of the wide loops).
#include "avi_state.h"
#include "dib_slice.h"
#include "display_row_bands.h"
#include "tiff_convert_slice.h"
#include "tiff_image_layout.h"

#include "imgio/imgio.h"
#include "testsupport/disk_store.h"
#include "tonecompat/tonecompat.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace displayrowbands {

struct BandCase {
    uint32_t width, height;
    int32_t type;
};

// Grey, float and colour planes; a wide plane of fewer rows than bands.
const BandCase kBandCases[] = {
    {1031, 1019, MM_16_BIT_GREY}, {1025, 1027, MM_12_BIT_GREY},      {1027, 1029, MM_32_BIT_FLOAT},
    {1029, 1023, MM_8_BIT_GREY},  {1021, 1035, MM_24_BIT_REVCOLOUR}, {1033, 1017, MM_32_BIT_COLOUR},
    {61441, 19, MM_16_BIT_GREY},
};

std::vector<uint8_t> blockBytes(HGLOBAL block) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    std::vector<uint8_t> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

class DisplayRowBands : public testsupport::DiskStoreTest {
protected:
    // An image of the case's size and type, its plane filled with scattered
    // bytes (floats spread over and beyond the map range, NaN among them)
    // and its map table with scattered entries.
    MM_IMAGE_HANDLE planeImage(const BandCase& c) {
        const MM_IMAGE_HANDLE image = create(c.width, c.height, c.type);
        if (!image)
            return 0;
        const size_t pixels = size_t{c.width} * c.height;
        if (c.type == MM_32_BIT_FLOAT) {
            std::vector<float> plane(pixels);
            for (size_t i = 0; i < pixels; ++i)
                plane[i] = i % 997 == 0 ? std::nanf("")
                                        : float(i * 2654435761u % 100003) / 40000.0f - 0.5f;
            fill(image, plane);
            MM_SetMapMin(image, 0.0);
            MM_SetMapMax(image, 2.0);
        } else {
            std::vector<uint8_t> plane(pixels * imgio::leafBytesPerPixel(c.type));
            for (size_t i = 0; i < plane.size(); ++i)
                plane[i] = uint8_t(i * 2654435761u >> 13);
            fill(image, plane);
        }
        if (c.type != MM_24_BIT_REVCOLOUR && c.type != MM_32_BIT_COLOUR) {
            MAP_InitialiseMap(image);
            const MM_HANDLE map = MM_GetMap(image);
            if (!map)
                return 0;
            auto* p = static_cast<uint8_t*>(MM_Lock(map, 0));
            for (uint32_t i = 0; i < MM_GetHandleSize(map); ++i)
                p[i] = uint8_t(i * 40503u >> 7);
            MM_Unlock(map, MM_UNLOCK_WRITTEN_NOW);
        }
        return image;
    }
};

TEST_F(DisplayRowBands, PooledRowsEqualTheRowsOfOneThread) {
    ASSERT_GE(rowbands::AllBandThreads(), 1u);
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
        ASSERT_GE(uint64_t{c.width} * c.height, imgio::kBandedDisplayPixels);
        const MM_IMAGE_HANDLE image = planeImage(c);
        ASSERT_NE(image, 0u);
        const MM_VECTOR at{};

        const HGLOBAL dibAlone = imgio::MakeSliceDIB(image, at, 0, 1);
        ASSERT_NE(dibAlone, 0u);
        const std::vector<uint8_t> dib = blockBytes(dibAlone);
        GlobalFree(dibAlone);
        for (const unsigned threads : {0u, 3u, 4u}) {
            const HGLOBAL pooled = imgio::MakeSliceDIB(image, at, 0, threads);
            ASSERT_NE(pooled, 0u);
            EXPECT_TRUE(blockBytes(pooled) == dib) << "bitmap on " << threads << " threads";
            GlobalFree(pooled);
        }

        const HGLOBAL frameAlone = imgio::BuildAviFrame(image, &at, 1);
        ASSERT_NE(frameAlone, 0u);
        const std::vector<uint8_t> frame = blockBytes(frameAlone);
        GlobalFree(frameAlone);
        for (const unsigned threads : {0u, 4u}) {
            const HGLOBAL pooled = imgio::BuildAviFrame(image, &at, threads);
            ASSERT_NE(pooled, 0u);
            EXPECT_TRUE(blockBytes(pooled) == frame) << "AVI frame on " << threads << " threads";
            GlobalFree(pooled);
        }
        // The 8-bit slice's rows are the bitmap's top-down, unpadded (colour
        // always with red and blue exchanged, so compared for grey only).
        if (c.type != MM_24_BIT_REVCOLOUR && c.type != MM_32_BIT_COLOUR) {
            MM_VECTOR position{};
            const HGLOBAL slice = ConvertSliceTo8Bit(image, &position);
            ASSERT_NE(slice, 0u);
            const std::vector<uint8_t> bytes = blockBytes(slice);
            GlobalFree(slice);
            ASSERT_EQ(bytes.size(), size_t{c.width} * c.height);
            const size_t rowBytes = (size_t{c.width} + 3) / 4 * 4;
            size_t differing = 0;
            for (uint32_t y = 0; y < c.height; ++y)
                differing += std::memcmp(bytes.data() + size_t{y} * c.width,
                                         dib.data() + 40 + 1024 + rowBytes * (c.height - 1 - y),
                                         c.width) != 0;
            EXPECT_EQ(differing, 0u) << "8-bit slice rows";
        }
        MM_DeleteImage(image);
    }
}

TEST_F(DisplayRowBands, PlaneKernelsOnThreadsEqualOneThread) {
    const uint32_t width = 1043, height = 1011;
    const size_t pixels = size_t{width} * height;
    std::vector<uint16_t> samples(pixels);
    std::vector<float> values(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        samples[i] = uint16_t(i * 2654435761u >> 9);
        values[i] = float(i % 70001) / 35000.0f - 0.25f;
    }
    std::vector<uint8_t> table(65536);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = uint8_t(i * 40503u >> 7);
    std::vector<uint8_t> alone(pixels), pooled(pixels);
    const display::PaddedMap padded(table.data(), table.size(), table.size());
    imgio::mapU16Plane(samples.data(), width, height, 0xFFFF, padded, alone.data(), 1);
    imgio::mapU16Plane(samples.data(), width, height, 0xFFFF, padded, pooled.data(), 4);
    EXPECT_TRUE(alone == pooled) << "16-bit";
    imgio::mapFloatPlane(values.data(), width, height, 0.0, 1.5, padded, alone.data(), 1);
    imgio::mapFloatPlane(values.data(), width, height, 0.0, 1.5, padded, pooled.data(), 4);
    EXPECT_TRUE(alone == pooled) << "float";
}

} // namespace displayrowbands
