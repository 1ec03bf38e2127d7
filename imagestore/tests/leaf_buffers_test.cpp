// Whole leaves copied through a caller's buffer.
#include "image_fixture.h"

#include <cstdint>
#include <vector>

using namespace storetest;

TEST_F(ImageTest, LeavesCopyToAndFromCallerBuffers) {
    MM_IMAGE_HANDLE image = MM_CreateStack(5, 3, 2, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    const uint32_t leafSize = 5 * 3 * 2;

    std::vector<uint8_t> in(leafSize);
    for (uint32_t i = 0; i < leafSize; ++i)
        in[i] = uint8_t(7 * i + 1);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({1}), in.data(), leafSize), 1);

    std::vector<uint8_t> out(leafSize + 4, 0xEE);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({1}), out.data(), uint32_t(out.size())), 1);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    EXPECT_EQ(out[leafSize], 0xEE) << "nothing past the leaf is written";

    // The other leaf was not touched, and the pointer forms agree.
    MM_VECTOR first = pos({0});
    std::vector<uint8_t> other(leafSize, 0xAB);
    ASSERT_EQ(MM_ReadBufferFromLeaf_ptr(image, &first, other.data(), leafSize), 1);
    EXPECT_EQ(std::count(other.begin(), other.end(), 0xAB), 0);
    MM_VECTOR second = pos({1});
    EXPECT_EQ(MM_WriteBufferToLeaf_ptr(image, &second, in.data(), leafSize), 1);
}

TEST_F(ImageTest, LeafBufferCopiesRefuseWhatDoesNotFit) {
    MM_IMAGE_HANDLE image = MM_CreateStack(4, 4, 2, MM_8_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    std::vector<uint8_t> buffer(16, 0x5A);
    struct Case {
        MM_IMAGE_HANDLE image;
        MM_VECTOR position;
        uint32_t size;
    } cases[] = {
        {0, pos({0}), 16},         // not an image
        {image + 1, pos({0}), 16}, // a leaf handle is not an image
        {image, pos({2}), 16},     // no such leaf
        {image, pos({0}), 15},     // buffer smaller than the leaf
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MM_ReadBufferFromLeaf(c.image, c.position, buffer.data(), c.size), 0);
        EXPECT_EQ(MM_WriteBufferToLeaf(c.image, c.position, buffer.data(), c.size), 0);
    }
    EXPECT_EQ(std::count(buffer.begin(), buffer.end(), 0x5A), 16);
    EXPECT_EQ(MM_ReadBufferFromLeaf_ptr(image, nullptr, buffer.data(), 16), 0);
    EXPECT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), nullptr, 16), 0);
}
