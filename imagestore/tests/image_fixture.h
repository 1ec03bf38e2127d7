// A fresh disk store per test with images in it: warnings are collected,
// and the leaf allocation thread runs without its pause unless a test
// paces it.
#pragma once

#include "image_access.h"
#include "store_fixture.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace storetest {

// True while this process maps the file (by device and inode, so a file
// renamed or removed since still counts).
inline bool mappedInThisProcess(const struct stat& file) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned major = 0, minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %lu", &major, &minor, &inode) == 3 &&
            inode == file.st_ino && major == ::major(file.st_dev) && minor == ::minor(file.st_dev))
            return true;
    }
    return false;
}

inline std::vector<std::string>& warnings() {
    static std::vector<std::string> w;
    return w;
}

inline std::atomic<int>& completions() {
    static std::atomic<int> n{0};
    return n;
}

inline MM_VECTOR vec(std::initializer_list<uint32_t> v) {
    MM_VECTOR r{};
    int i = 0;
    for (uint32_t x : v)
        r.Position[i++] = x;
    for (; i < 10; ++i)
        r.Position[i] = 1;
    return r;
}

inline MM_VECTOR pos(std::initializer_list<uint32_t> leafIndices) {
    MM_VECTOR r{};
    int i = 2;
    for (uint32_t x : leafIndices)
        r.Position[i++] = x;
    return r;
}

class ImageTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        warnings().clear();
        completions() = 0;
        MM_UI_HOOKS hooks{};
        hooks.WarningBox = [](const char*, const char* text) { warnings().push_back(text); };
        MM_SetUiHooks(&hooks);
        MM_RegisterAllocationCompleteFunction([](MM_IMAGE_HANDLE) -> int32_t {
            ++completions();
            return 0;
        });
        imagestore::leafAllocationPause = [] {};
        ASSERT_EQ(MM_Initialise(), 1);
    }
    void TearDown() override {
        MM_Uninitialise();
        imagestore::leafAllocationPause = savedPause_;
        MM_RegisterAllocationCompleteFunction(nullptr);
        MM_SetUiHooks(nullptr);
        StoreTest::TearDown();
    }
    // Waits until `count` allocation threads have finished.
    void waitForAllocations(int count) {
        for (int i = 0; i < 20000 && completions() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(completions(), count);
    }
    std::vector<MM_IMAGE_HANDLE> listed() {
        std::vector<MM_IMAGE_HANDLE> v;
        for (uint32_t i = 0; MM_GetImageHandle(i); ++i)
            v.push_back(MM_GetImageHandle(i));
        return v;
    }
    std::string leafFile(MM_HANDLE leaf) {
        imagestore::VolumeGuard v;
        return imagestore::blockFilePath(leaf);
    }

    void (*savedPause_)() = imagestore::leafAllocationPause;
};

} // namespace storetest
