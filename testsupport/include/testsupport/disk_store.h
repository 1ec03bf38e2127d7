// A disk store of the image library in a test folder (or the store without
// a folder, where a test asks for it), reached through
// libimagestore.so's exports only, with makers of images that wait until
// every leaf exists. Header-only: the including test links imagestore.
#pragma once

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imagestore/imagestore.h"
#include "platform/registry.h"
#include "platform/winreg.h"
#include "testsupport/testsupport.h"

namespace testsupport {

// Leaf allocations the store has reported complete in this process, with
// the signal that wakes a test waiting for the next one.
struct StoreAllocations {
    std::mutex mutex;
    std::condition_variable completed;
    int done = 0;
};
inline StoreAllocations& storeAllocations() {
    static StoreAllocations s;
    return s;
}

class DiskStoreTest : public ::testing::Test {
protected:
    // A shared store keeps its images visible to other processes; a store
    // not on disk keeps its leaves in shared memory, without a folder.
    explicit DiskStoreTest(bool shared = false, bool onDisk = true)
        : shared_(shared), onDisk_(onDisk) {}

    // An image's sizes: those given, then 1 in every further dimension.
    static MM_VECTOR sizes(std::initializer_list<uint32_t> v) {
        MM_VECTOR s{};
        for (auto& x : s.Position)
            x = 1;
        int i = 0;
        for (uint32_t x : v)
            s.Position[i++] = x;
        return s;
    }

    void SetUp() override {
        namespace reg = platform::registry;
        const std::string key = "Software\\Tarvine\\DU50\\Default";
        ASSERT_EQ(reg::CreateKey(reg::Hive::LocalMachine, key), ERROR_SUCCESS);
        ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "DiskImage",
                                reg::Value::String(onDisk_ ? dir_.path().string() + "/" : "")),
                  ERROR_SUCCESS);
        if (shared_) {
            ASSERT_EQ(reg::SetValue(reg::Hive::LocalMachine, key, "Shared", reg::Value::Dword(1)),
                      ERROR_SUCCESS);
        }
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            StoreAllocations& a = storeAllocations();
            {
                const std::lock_guard<std::mutex> lock(a.mutex);
                ++a.done;
            }
            a.completed.notify_all();
            return 0;
        });
        ASSERT_EQ(MM_Initialise(), 1);
    }
    void TearDown() override {
        MM_DeleteAllImages();
        MM_Uninitialise();
        MM_RegisterAllocationCompleteFunction(nullptr);
    }

    // The image make() returns once its leaves all exist, or 0.
    template <class Make> MM_IMAGE_HANDLE waitForLeaves(Make make) {
        StoreAllocations& a = storeAllocations();
        int before;
        {
            const std::lock_guard<std::mutex> lock(a.mutex);
            before = a.done;
        }
        const MM_IMAGE_HANDLE image = make();
        if (image == 0)
            return 0;
        std::unique_lock<std::mutex> lock(a.mutex);
        const bool allocated =
            a.completed.wait_for(lock, std::chrono::seconds(20), [&] { return a.done != before; });
        return allocated ? image : 0;
    }
    MM_IMAGE_HANDLE create(MM_VECTOR sizes, int32_t type) {
        return waitForLeaves([&] { return MM_CreateNDIM(sizes, type, 1); });
    }
    // A plane, or a stack of planes along dimension 2.
    MM_IMAGE_HANDLE create(uint32_t width, uint32_t height, int32_t type, uint32_t planes = 1) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = width;
        sizes.Position[1] = height;
        sizes.Position[2] = planes;
        return create(sizes, type);
    }
    template <class T>
    void fill(MM_IMAGE_HANDLE image, const std::vector<T>& plane, MM_VECTOR at = {}) {
        ASSERT_EQ(MM_WriteBufferToLeaf(image, at, plane.data(), uint32_t(plane.size() * sizeof(T))),
                  1);
    }

    TempDir dir_;

private:
    bool shared_;
    bool onDisk_;
};

} // namespace testsupport
