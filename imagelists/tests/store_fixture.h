// An image store in a test folder, with a helper that makes an image whose
// leaves all exist.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "imagestore/imagestore.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "testsupport/testsupport.h"

namespace imageliststest {

inline std::atomic<int>& allocationsDone() {
    static std::atomic<int> n{0};
    return n;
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
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            ++allocationsDone();
            return 0;
        });
        ASSERT_EQ(MM_Initialise(), 1);
    }
    void TearDown() override {
        MM_DeleteAllImages();
        MM_Uninitialise();
        MM_RegisterAllocationCompleteFunction(nullptr);
    }

    MM_IMAGE_HANDLE create(uint32_t width, uint32_t height, int32_t type) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = width;
        sizes.Position[1] = height;
        const int before = allocationsDone();
        const MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 1);
        if (image == 0)
            return 0;
        for (int i = 0; i < 20000 && allocationsDone() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return allocationsDone() > before ? image : 0;
    }
    template <class T> void fill(MM_IMAGE_HANDLE image, const std::vector<T>& plane) {
        ASSERT_EQ(MM_WriteBufferToLeaf(image, MM_VECTOR{}, plane.data(),
                                       uint32_t(plane.size() * sizeof(T))),
                  1);
    }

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

    testsupport::TempDir dir_;
};

} // namespace imageliststest
