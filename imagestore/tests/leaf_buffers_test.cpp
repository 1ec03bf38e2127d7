// Whole leaves copied through a caller's buffer.
#include "image_fixture.h"

#include <cstdint>
#include <fstream>
#include <vector>

using namespace storetest;

namespace leaf_buffers_test {

// Bytes a * i + b, the i-th of `size`: a leaf's contents that show a
// misplaced byte.
std::vector<uint8_t> Pattern(uint32_t size, uint32_t a, uint32_t b) {
    std::vector<uint8_t> bytes(size);
    for (uint32_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(a * i + b);
    return bytes;
}

class LeafBuffersTest : public ImageTest {
protected:
    // A 16-bit stack of two leaves whose second leaf holds
    // Pattern(leaf size, a, b), given in `contents`; 0 when it cannot be had.
    MM_IMAGE_HANDLE stackWithPattern(uint32_t width, uint32_t height, uint32_t a, uint32_t b,
                                     std::vector<uint8_t>& contents) {
        const MM_IMAGE_HANDLE image = MM_CreateStack(width, height, 2, MM_16_BIT_GREY, 0);
        if (image == 0)
            return 0;
        waitForAllocations(1);
        contents = Pattern(width * height * 2, a, b);
        const auto size = uint32_t(contents.size());
        return MM_WriteBufferToLeaf(image, pos({1}), contents.data(), size) == 1 ? image : 0;
    }
};

TEST_F(LeafBuffersTest, LeavesCopyToAndFromCallerBuffers) {
    std::vector<uint8_t> in;
    const MM_IMAGE_HANDLE image = stackWithPattern(5, 3, 7, 1, in);
    ASSERT_NE(image, 0u);
    const uint32_t leafSize = 5 * 3 * 2;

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

// Parts of a leaf copied into a caller's buffer: any range inside the leaf,
// zeros from a leaf never written, nothing for a range that passes its end.
TEST_F(LeafBuffersTest, LeafPartsCopyIntoCallerBuffers) {
    std::vector<uint8_t> in;
    const MM_IMAGE_HANDLE image = stackWithPattern(64, 16, 13, 5, in);
    ASSERT_NE(image, 0u);
    const uint32_t leafSize = 64 * 16 * 2;

    struct Case {
        uint32_t offset;
        uint32_t size;
    } inside[] = {{0, leafSize}, {0, 1}, {leafSize - 1, 1}, {100, 777}, {1000, leafSize - 1000}};
    for (const auto& c : inside) {
        std::vector<uint8_t> out(c.size + 1, 0xEE);
        MM_VECTOR at = pos({1});
        ASSERT_EQ(MM_ReadBufferFromLeafPart(image, &at, c.offset, out.data(), c.size), 1)
            << c.offset << "+" << c.size;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.size, in.begin() + c.offset))
            << c.offset << "+" << c.size;
        EXPECT_EQ(out[c.size], 0xEE) << "nothing past the part is written";
    }

    std::vector<uint8_t> unwritten(300, 0xEE);
    MM_VECTOR first = pos({0});
    ASSERT_EQ(MM_ReadBufferFromLeafPart(image, &first, 50, unwritten.data(), 300), 1);
    EXPECT_EQ(std::count(unwritten.begin(), unwritten.end(), 0), 300);

    std::vector<uint8_t> untouched(64, 0x5A);
    MM_VECTOR second = pos({1}), missing = pos({2});
    EXPECT_EQ(MM_ReadBufferFromLeafPart(image, &second, leafSize - 10, untouched.data(), 11), 0);
    EXPECT_EQ(MM_ReadBufferFromLeafPart(image, &second, leafSize, untouched.data(), 1), 0);
    EXPECT_EQ(MM_ReadBufferFromLeafPart(image, &missing, 0, untouched.data(), 64), 0);
    EXPECT_EQ(MM_ReadBufferFromLeafPart(image, nullptr, 0, untouched.data(), 64), 0);
    EXPECT_EQ(MM_ReadBufferFromLeafPart(image, &second, 0, nullptr, 64), 0);
    EXPECT_EQ(std::count(untouched.begin(), untouched.end(), 0x5A), 64);
}

// Buffer copies go to the leaf's file while this process holds a view of
// the leaf: each side sees what the other wrote, a leaf locked here is
// copied through its view, every lock taken is given back, and a leaf
// written "now" is in its file when the call returns.
TEST_F(ImageTest, LeafBufferCopiesAndViewsOfTheSameLeafAgree) {
    MM_IMAGE_HANDLE image = MM_CreateStack(64, 64, 2, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    const uint32_t leafSize = 64 * 64 * 2;
    const MM_HANDLE leaf = MM_GetData(image, pos({0}));
    ASSERT_NE(leaf, 0u);
    const auto pattern = [&](uint8_t seed) {
        std::vector<uint8_t> v(leafSize);
        for (uint32_t i = 0; i < leafSize; ++i)
            v[i] = uint8_t(seed + i * 13);
        return v;
    };
    const auto inView = [&](const std::vector<uint8_t>& expected) {
        const auto* p = static_cast<const uint8_t*>(MM_Lock(leaf, 0));
        const bool same = p && std::equal(expected.begin(), expected.end(), p);
        MM_Unlock(leaf, MM_UNLOCK_READ);
        return same;
    };
    const auto inFile = [&](const std::vector<uint8_t>& expected) {
        std::ifstream in(leafFile(leaf), std::ios::binary);
        std::vector<uint8_t> bytes(leafSize);
        in.read(reinterpret_cast<char*>(bytes.data()), leafSize);
        return bytes == expected;
    };

    // A view mapped earlier and unlocked.
    ASSERT_TRUE(inView(std::vector<uint8_t>(leafSize, 0)));
    const auto one = pattern(1);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({0}), one.data(), leafSize), 1);
    EXPECT_TRUE(inView(one));
    EXPECT_TRUE(inFile(one));

    // Locked here while the buffers are copied.
    auto* p = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    ASSERT_NE(p, nullptr);
    const auto two = pattern(2);
    ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({0}), two.data(), leafSize), 1);
    EXPECT_TRUE(std::equal(two.begin(), two.end(), p));
    const auto three = pattern(3);
    std::copy(three.begin(), three.end(), p);
    std::vector<uint8_t> out(leafSize);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), leafSize), 1);
    EXPECT_EQ(out, three);
    MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    EXPECT_EQ(descriptor(image >> MM_SLOT_SHIFT).Owner, 0u) << "every lock given back";

    // Written into the view, read through the file.
    auto* q = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    ASSERT_NE(q, nullptr);
    const auto four = pattern(4);
    std::copy(four.begin(), four.end(), q);
    MM_Unlock(leaf, MM_UNLOCK_WRITTEN_LATER);
    ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({0}), out.data(), leafSize), 1);
    EXPECT_EQ(out, four);
    EXPECT_EQ(descriptor(image >> MM_SLOT_SHIFT).Owner, 0u);
}

} // namespace leaf_buffers_test
