// A disk store in a test folder with helpers that make an image, fill a
// plane, set its channel's map table, LUT and map range, and read a DIB.
#pragma once

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imagestore/imagestore.h"
#include "platform/global_memory.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "testsupport/testsupport.h"

namespace screenouttest {

inline std::atomic<int>& allocationsDone() {
    static std::atomic<int> n{0};
    return n;
}

// The bytes of a global block.
inline std::vector<uint8_t> blockBytes(HGLOBAL block) {
    std::vector<uint8_t> out(GlobalSize(block));
    if (const void* p = GlobalLock(block)) {
        std::memcpy(out.data(), p, out.size());
        GlobalUnlock(block);
    }
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace reg = platform::registry;
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine, key), ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage",
                                reg::Value::String(dir_.path().string() + "/")),
                  ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "Shared", reg::Value::Dword(1)),
                  ERROR_SUCCESS);
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            ++allocationsDone();
            return 0;
        });
        ASSERT_EQ(MM_Initialise(), 1);
        blocksBefore_ = platform::GlobalBlockCount();
    }
    void TearDown() override {
        MM_DeleteAllImages();
        MM_Uninitialise();
        MM_RegisterAllocationCompleteFunction(nullptr);
        EXPECT_EQ(platform::GlobalBlockCount(), blocksBefore_) << "global blocks left behind";
    }

    // A new image of the sizes whose leaves all exist.
    MM_IMAGE_HANDLE create(MM_VECTOR sizes, int32_t type) {
        const int before = allocationsDone();
        const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 1);
        if (image == 0)
            return 0;
        for (int i = 0; i < 20000 && allocationsDone() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return allocationsDone() > before ? image : 0;
    }
    MM_IMAGE_HANDLE create(uint32_t width, uint32_t height, int32_t type) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = width;
        sizes.Position[1] = height;
        return create(sizes, type);
    }

    template <class T>
    void fill(MM_IMAGE_HANDLE image, const std::vector<T>& plane, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size() * sizeof(T))),
                  1);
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

    static std::vector<uint8_t> bytes(HGLOBAL block) { return blockBytes(block); }

    testsupport::TempDir dir_;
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
