// A disk store in a test folder with makers of images and 24-bit DIBs, and
// readers of DIB pixels and image planes, for the raster utilities' tests.
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dib_blocks.h"
#include "platform/global_memory.h"
#include "rasterkit/rasterkit.h"
#include "testsupport/disk_store.h"

namespace rastertest {

struct Bgr {
    uint8_t b = 0, g = 0, r = 0;
    bool operator==(const Bgr&) const = default;
};

// The bytes of a global block.
inline std::vector<uint8_t> blockBytes(HGLOBAL block) {
    std::vector<uint8_t> out(GlobalSize(block));
    if (const void* p = GlobalLock(block)) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

inline HGLOBAL blockOf(const std::vector<uint8_t>& bytes) {
    const HGLOBAL block = GlobalAlloc(GHND, bytes.size());
    if (block != 0 && !bytes.empty()) {
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
    }
    return block;
}

inline BITMAPINFOHEADER headerOf(HGLOBAL dib) {
    BITMAPINFOHEADER h{};
    const auto bytes = blockBytes(dib);
    if (bytes.size() >= sizeof h)
        std::memcpy(&h, bytes.data(), sizeof h);
    return h;
}

// A 24-bit DIB of width x height whose pixel (x, y), y from the top, is
// colour(x, y).
inline HGLOBAL makeDib24(int width, int height, const std::function<Bgr(int, int)>& colour) {
    const HGLOBAL dib = rasterkit::NewDib24(width, height, false);
    rasterkit::LockedBlock block(dib);
    const auto rows = rasterkit::ReadDib24(block);
    for (int y = 0; rows && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Bgr c = colour(x, y);
            uint8_t* p = rows->topRow(y) + 3 * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return dib;
}

// Pixel (x, y), y from the top, of a 24-bit DIB.
inline Bgr dibPixel(HGLOBAL dib, int x, int y) {
    rasterkit::LockedBlock block(dib);
    const auto rows = rasterkit::ReadDib24(block);
    if (!rows)
        return {};
    const uint8_t* p = rows->topRow(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// A 24-bit DIB with a 14-byte file header in front, as a .bmp file.
inline std::string bmpFile(HGLOBAL dib) {
    const auto bytes = blockBytes(dib);
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes.data(), sizeof h);
    const uint32_t colours = h.biBitCount <= 8 ? 256 : 0;
    BITMAPFILEHEADER f{};
    f.bfType = kBitmapFileType;
    f.bfSize = DWORD(sizeof f + bytes.size());
    f.bfOffBits = DWORD(sizeof f + sizeof h + 4 * colours);
    std::string out(reinterpret_cast<const char*>(&f), sizeof f);
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return out;
}

class RasterStoreTest : public testsupport::DiskStoreTest {
protected:
    void SetUp() override {
        DiskStoreTest::SetUp();
        blocksBefore_ = platform::GlobalBlockCount();
    }
    void TearDown() override {
        DiskStoreTest::TearDown();
        EXPECT_EQ(platform::GlobalBlockCount(), blocksBefore_) << "global blocks left behind";
    }

    template <class T>
    MM_IMAGE_HANDLE imageOf(int32_t type, uint32_t width, uint32_t height,
                            const std::vector<T>& pixels) {
        const MM_IMAGE_HANDLE image = create(width, height, type);
        EXPECT_NE(image, 0u);
        if (image != 0)
            fill(image, pixels);
        return image;
    }
    template <class T> std::vector<T> planeOf(MM_IMAGE_HANDLE image) {
        std::vector<T> out(MM_GetLeafSize(image) / sizeof(T));
        MM_ReadBufferFromLeaf(image, MM_VECTOR{}, out.data(), uint32_t(out.size() * sizeof(T)));
        return out;
    }
    // Stores channel 0's map table as given.
    void setMap(MM_IMAGE_HANDLE image, const std::vector<uint8_t>& table) {
        ASSERT_EQ(MM_SetChannelMap(image, MM_VECTOR{}, uint32_t(table.size())), 1);
        const MM_HANDLE h = MM_GetChannelMap(image, MM_VECTOR{});
        ASSERT_NE(h, 0u);
        std::memcpy(MM_Lock(h, 0), table.data(), table.size());
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
    }
    // LUT entry i is (red i, green 255 - i, blue i / 2).
    static MM_LUT rampLut() {
        MM_LUT lut{};
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{uint8_t(i / 2), uint8_t(255 - i), uint8_t(i), 0};
        return lut;
    }

private:
    std::size_t blocksBefore_ = 0;
};

} // namespace rastertest
