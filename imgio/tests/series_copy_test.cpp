// The leaf copies of the series builders through the thread's scratch and
// the store's files: every pixel lands where the views would have put it,
// whatever views of either leaf this process holds, in a store of its own
// and in a shared one.
#include "series_copy.h"

#include "testsupport/disk_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace seriescopytest {

struct PlaneShape {
    const char* name;
    uint32_t width;
    uint32_t height;
};

// Smaller than a page, exactly a page, and many pages with a part page.
constexpr PlaneShape kCopyShapes[] = {{"small", 5, 3}, {"page", 64, 32}, {"large", 301, 211}};

class SeriesLeafCopyTest : public testsupport::DiskStoreTest,
                           public ::testing::WithParamInterface<bool> {
protected:
    SeriesLeafCopyTest() : DiskStoreTest(GetParam()) {}

    static MM_VECTOR sizesOf(const PlaneShape& shape, uint32_t d2, uint32_t d3) {
        MM_VECTOR sizes{};
        for (auto& s : sizes.Position)
            s = 1;
        sizes.Position[0] = shape.width;
        sizes.Position[1] = shape.height;
        sizes.Position[2] = d2;
        sizes.Position[3] = d3;
        return sizes;
    }
    static MM_VECTOR at(uint32_t d2, uint32_t d3 = 0) {
        MM_VECTOR v{};
        v.Position[2] = d2;
        v.Position[3] = d3;
        return v;
    }
    // Every pixel of a plane distinct from its neighbours and from the
    // same pixel of every other plane.
    static std::vector<uint16_t> planeOf(const PlaneShape& shape, uint32_t seed) {
        std::vector<uint16_t> plane(size_t{shape.width} * shape.height);
        for (size_t i = 0; i < plane.size(); ++i)
            plane[i] = static_cast<uint16_t>(i * 3 + seed * 1009 + 1);
        return plane;
    }
    // A leaf as a view shows it.
    static std::vector<uint16_t> viewOf(MM_IMAGE_HANDLE image, MM_VECTOR position) {
        const MM_HANDLE leaf = MM_GetData(image, position);
        const uint32_t size = leaf ? MM_GetHandleSize(leaf) : 0;
        const void* bytes = size ? MM_Lock(leaf, 0) : nullptr;
        if (bytes == nullptr)
            return {};
        std::vector<uint16_t> plane(size / 2);
        std::memcpy(plane.data(), bytes, size);
        MM_Unlock(leaf, MM_UNLOCK_READ);
        return plane;
    }
    // A leaf as the store's files give it.
    static std::vector<uint16_t> fileOf(MM_IMAGE_HANDLE image, MM_VECTOR position) {
        std::vector<uint16_t> plane(MM_GetLeafSize(image) / 2);
        if (MM_ReadBufferFromLeaf(image, position, plane.data(),
                                  static_cast<uint32_t>(plane.size() * 2)) != 1)
            return {};
        return plane;
    }
};

TEST_P(SeriesLeafCopyTest, PlanesOfEverySizeLandWhereTheViewsPutThem) {
    // The largest first: the thread's scratch then holds more than the
    // later leaves.
    for (const PlaneShape* shape : {&kCopyShapes[2], &kCopyShapes[0], &kCopyShapes[1]}) {
        SCOPED_TRACE(shape->name);
        // A file of two time points by two Z planes: its four leaves go to
        // Z 1 and 2 of a stack of four, at time index 3.
        const MM_IMAGE_HANDLE file = create(sizesOf(*shape, 2, 2), MM_16_BIT_GREY);
        const MM_IMAGE_HANDLE stack = create(sizesOf(*shape, 4, 5), MM_16_BIT_GREY);
        ASSERT_NE(file, 0u);
        ASSERT_NE(stack, 0u);
        for (uint32_t z = 0; z < 2; ++z)
            for (uint32_t t = 0; t < 2; ++t)
                fill(file, planeOf(*shape, z * 2 + t), at(z, t));
        imgio::SeriesRoles roles{};
        roles.fill(2);
        MM_VECTOR position{};
        position.Position[2] = 1;
        position.Position[3] = 3;
        ASSERT_EQ(imgio::CopyImageAtPosition(stack, position, file, roles), 0);
        // The file's image goes as the builders delete it; the stack keeps
        // its pixels.
        ASSERT_EQ(MM_DeleteImage(file), 1);
        for (uint32_t z = 0; z < 4; ++z)
            for (uint32_t t = 0; t < 5; ++t) {
                const bool copied = z >= 1 && z <= 2 && t >= 3;
                const std::vector<uint16_t> expected =
                    copied ? planeOf(*shape, (z - 1) * 2 + (t - 3))
                           : std::vector<uint16_t>(size_t{shape->width} * shape->height, 0);
                EXPECT_EQ(viewOf(stack, at(z, t)), expected) << "z " << z << " t " << t;
                EXPECT_EQ(fileOf(stack, at(z, t)), expected) << "z " << z << " t " << t;
            }
        ASSERT_EQ(MM_DeleteImage(stack), 1);
    }
}

TEST_P(SeriesLeafCopyTest, ViewsHeldOfEitherLeafSeeTheCopy) {
    const PlaneShape& shape = kCopyShapes[2];
    const MM_IMAGE_HANDLE file = create(sizesOf(shape, 3, 1), MM_16_BIT_GREY);
    const MM_IMAGE_HANDLE stack = create(sizesOf(shape, 3, 1), MM_16_BIT_GREY);
    ASSERT_NE(file, 0u);
    ASSERT_NE(stack, 0u);
    const size_t bytes = size_t{shape.width} * shape.height * 2;
    // Source plane 0 written through a view left cached and not yet
    // written back; planes 1 and 2 through the files.
    {
        const MM_HANDLE leaf = MM_GetData(file, at(0));
        void* view = leaf ? MM_Lock(leaf, 0) : nullptr;
        ASSERT_NE(view, nullptr);
        std::memcpy(view, planeOf(shape, 0).data(), bytes);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER);
    }
    fill(file, planeOf(shape, 1), at(1));
    fill(file, planeOf(shape, 2), at(2));
    // Target plane 1 has a cached view of old bytes; target plane 2 stays
    // locked through the copy.
    fill(stack, planeOf(shape, 7), at(1));
    ASSERT_EQ(viewOf(stack, at(1)), planeOf(shape, 7));
    const MM_HANDLE held = MM_GetData(stack, at(2));
    auto* heldView = held ? static_cast<const uint16_t*>(MM_Lock(held, 0)) : nullptr;
    ASSERT_NE(heldView, nullptr);

    EXPECT_EQ(imgio::CopyImageAlongDim(stack, 3, 0, file), 0);
    EXPECT_EQ(std::vector<uint16_t>(heldView, heldView + bytes / 2), planeOf(shape, 2));
    MM_Unlock(held, MM_UNLOCK_WRITTEN_NOW);
    for (uint32_t z = 0; z < 3; ++z) {
        EXPECT_EQ(viewOf(stack, at(z)), planeOf(shape, z)) << z;
        EXPECT_EQ(fileOf(stack, at(z)), planeOf(shape, z)) << z;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, SeriesLeafCopyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Shared") : std::string("Private");
                         });

} // namespace seriescopytest
