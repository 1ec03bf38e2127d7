// A disk store with makers and readers of small ND images for the tests of
// the image operation exports, and the progress stand-in reset per test.
#pragma once

#include "progress_standin.h"

#include "testsupport/disk_store.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace exporttest {

inline MM_NDROI Planes(std::uint32_t first, std::uint32_t last) {
    MM_NDROI region{};
    region.v_StartIndex.Position[2] = first;
    region.v_EndIndex.Position[2] = last;
    return region;
}

inline MM_VECTOR Plane(std::uint32_t z) {
    MM_VECTOR v{};
    v.Position[2] = z;
    return v;
}

class ExportTest : public testsupport::DiskStoreTest {
protected:
    using testsupport::DiskStoreTest::DiskStoreTest;

    void SetUp() override {
        testsupport::DiskStoreTest::SetUp();
        progresstest::Reset();
    }

    // A width x height x depth image whose planes exist.
    MM_IMAGE_HANDLE Stack(std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                          std::int32_t type) {
        return waitForLeaves([&] { return MM_CreateStack(width, height, depth, type, 1); });
    }

    template <class T>
    void Write(MM_IMAGE_HANDLE image, std::uint32_t z, const std::vector<T>& pixels) {
        ASSERT_EQ(MM_WriteBufferToLeaf(image, Plane(z), pixels.data(),
                                       std::uint32_t(pixels.size() * sizeof(T))),
                  1);
    }
    template <class T> std::vector<T> Read(MM_IMAGE_HANDLE image, std::uint32_t z) {
        std::vector<T> pixels(std::size_t(MM_GetLeafSize(image) / sizeof(T)));
        EXPECT_EQ(MM_ReadBufferFromLeaf(image, Plane(z), pixels.data(),
                                        std::uint32_t(pixels.size() * sizeof(T))),
                  1);
        pixels.resize(std::size_t(MM_GetWidth(image)) * MM_GetHeight(image) *
                      (MM_GetImageType(image) == MM_24_BIT_COLOUR ? 3 : 1));
        return pixels;
    }

    // Plane z's stamp says z + offset in dimension 2.
    void StampPlanes(MM_IMAGE_HANDLE image, double offset) {
        for (std::uint32_t z = 0; z < MM_GetSize(image, 2); ++z) {
            MM_STAMP stamp{};
            MM_SetStampPosition(&stamp, 2, z + offset);
            ASSERT_EQ(MM_SetStamp(image, &stamp, Plane(z)), 1);
        }
    }
    double StampOf(MM_IMAGE_HANDLE image, std::uint32_t z) {
        MM_STAMP stamp{};
        EXPECT_EQ(MM_GetStamp(image, &stamp, Plane(z)), 1);
        return MM_GetStampPosition(&stamp, 2);
    }

    // The store's allocation thread may hold a new image for moments.
    static void Delete(MM_IMAGE_HANDLE image) {
        for (int attempt = 0; attempt < 2000 && MM_IsValidImageHandle(image); ++attempt) {
            if (MM_DeleteImage(image) != 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    static int ImageCount() {
        int n = 0;
        while (MM_GetImageHandle(std::uint32_t(n)) != 0)
            ++n;
        return n;
    }
    static std::string NameOf(MM_IMAGE_HANDLE image) {
        char name[256] = {};
        MM_GetName(image, name);
        return name;
    }
};

} // namespace exporttest
