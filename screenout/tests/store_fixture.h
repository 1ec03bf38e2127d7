// A disk store in a test folder with helpers that make an image, fill a
// plane, set its channel's map table, LUT and map range, and read a DIB.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/global_memory.h"
#include "testsupport/disk_store.h"

namespace screenouttest {

// The bytes of a global block.
inline std::vector<uint8_t> blockBytes(HGLOBAL block) {
    std::vector<uint8_t> out(GlobalSize(block));
    if (const void* p = GlobalLock(block)) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

class StoreTest : public testsupport::DiskStoreTest {
protected:
    StoreTest() : DiskStoreTest(true) {}

    void SetUp() override {
        DiskStoreTest::SetUp();
        blocksBefore_ = platform::GlobalBlockCount();
    }
    void TearDown() override {
        DiskStoreTest::TearDown();
        EXPECT_EQ(platform::GlobalBlockCount(), blocksBefore_) << "global blocks left behind";
    }

    // Stores the channel's map table as given.
    void setMap(MM_IMAGE_HANDLE image, const std::vector<uint8_t>& table, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_SetChannelMap(image, at, uint32_t(table.size())), 1);
        const MM_HANDLE h = MM_GetChannelMap(image, at);
        ASSERT_NE(h, 0u);
        std::memcpy(MM_Lock(h, 0), table.data(), table.size());
        MM_Unlock(h, MM_UNLOCK_WRITTEN_NOW);
    }
    // A LUT whose entry i is (red i, green 255 - i, blue i / 2).
    static MM_LUT rampLut() {
        MM_LUT lut{};
        for (int i = 0; i < 256; ++i)
            lut.Entry[i] = RGBQUAD{uint8_t(i / 2), uint8_t(255 - i), uint8_t(i), 0};
        return lut;
    }
    void setLut(MM_IMAGE_HANDLE image, const MM_LUT& lut, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_SetChannelLUT(image, at, lut.Entry), 1);
    }
    void setRange(MM_IMAGE_HANDLE image, double low, double high, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_SetChannelMapMin(image, at, low), 1);
        ASSERT_EQ(MM_SetChannelMapMax(image, at, high), 1);
    }

    // A w x h image of `channels` planes along dimension 2, marked as its
    // channel dimension; 0 when the store refuses it.
    MM_IMAGE_HANDLE channelStack(uint32_t w, uint32_t h, uint32_t channels, int type) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = w;
        sizes.Position[1] = h;
        sizes.Position[2] = channels;
        const MM_IMAGE_HANDLE image = create(sizes, type);
        if (image != 0)
            MM_SetChannelDim(image, 2);
        return image;
    }

    static std::vector<uint8_t> bytes(HGLOBAL block) { return blockBytes(block); }

    std::size_t blocksBefore_ = 0;
};

// A map table of n entries with entry i = (i * 7 + 3) mod 256.
inline std::vector<uint8_t> scrambledMap(std::size_t n) {
    std::vector<uint8_t> m(n);
    for (std::size_t i = 0; i < n; ++i)
        m[i] = uint8_t((i * 7 + 3) % 256);
    return m;
}

} // namespace screenouttest
