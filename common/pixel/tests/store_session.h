// A disk store in a test folder, reached through libimagestore.so's exports
// only, with a wait for the leaf allocation of new images.
#pragma once

#include "imagestore/imagestore.h"
#include "platform/registry.h"
#include "platform/winreg.h"

#include "testsupport/testsupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace pixeltest {

// The count has to be reachable without a fixture object, because the completion callback is a
// lambda without captures. It is never reset between tests, so a caller compares it with an
// earlier reading.
inline std::atomic<int>& allocationsDone() {
    static std::atomic<int> n{0};
    return n;
}

class StoreSession : public ::testing::Test {
protected:
    // A failed ASSERT_EQ returns from here at once, so MM_Initialise runs only after the key and
    // both of its values are written.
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
    }
    void TearDown() override {
        MM_DeleteAllImages();
        MM_Uninitialise();
        MM_RegisterAllocationCompleteFunction(nullptr);
    }

    // A new image whose leaves all exist.
    MM_IMAGE_HANDLE create(uint32_t width, uint32_t height, uint32_t depth, int32_t type) {
        // Read before MM_CreateStack, so that a completion arriving during that call still counts.
        int before = allocationsDone();
        MM_IMAGE_HANDLE image = MM_CreateStack(width, height, depth, type, 1);
        if (image == 0)
            return 0;
        // Waits at least 20 s (20000 sleeps of 1 ms) before giving up with 0; the image then stays
        // until TearDown. The callback ignores its handle, so a completion for another image would
        // also end the wait.
        for (int i = 0; i < 20000 && allocationsDone() == before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return allocationsDone() > before ? image : 0;
    }

    // Destroyed with the fixture, after TearDown has shut the store down.
    testsupport::TempDir dir_;
};

inline MM_VECTOR plane(uint32_t z) {
    MM_VECTOR v{};
    v.Position[2] = z;
    return v;
}

} // namespace pixeltest
