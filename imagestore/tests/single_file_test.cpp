// Images kept in one file: the leaves are regions of the header block's
// file, one after another behind the 1456-byte header.
#include "image_fixture.h"

#include <filesystem>
#include <fstream>

using namespace storetest;

namespace single_file_test {

class SingleFileTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // The store is closed and opened again around the setting, so that the new opening picks
        // it up. The last assertion stops the test if the store did not switch layouts.
        MM_Uninitialise();
        setNumber(kDefaultKey, "SingleFileImage", 1);
        ASSERT_EQ(MM_Initialise(), 1);
        ASSERT_TRUE(imagestore::singleFileMode());
    }
    // The bytes of the image's file at the offset, read past the store.
    std::string fileBytes(MM_IMAGE_HANDLE image, uint64_t offset, size_t size) {
        std::ifstream in(leafFile(image), std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset));
        std::string bytes(size, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        // A read that runs past the end of the file gives an empty string, which cannot equal a
        // leaf's pattern.
        return in ? bytes : std::string();
    }
    // A leaf's bytes, each depending on the leaf's index.
    static std::string pattern(uint32_t leaf, size_t size) {
        std::string bytes(size, '\0');
        // The added 1 keeps leaf 0 from starting with a zero byte, as an untouched buffer would.
        // Byte 3 of leaf 2 is 21 + 62 + 1 = 84.
        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 7 + leaf * 31 + 1);
        return bytes;
    }
};

constexpr uint32_t kWidth = 33, kHeight = 7, kLeaves = 5;
// 33 * 7 * 2 = 462 bytes. Rows of 66 bytes are not a multiple of four, so padded rows or rounded
// leaf starts would break the offsets expected below.
constexpr size_t kLeafSize = kWidth * kHeight * 2;

TEST_F(SingleFileTest, LeavesAreRegionsOfTheImageFile) {
    MM_IMAGE_HANDLE image = MM_CreateStack(kWidth, kHeight, kLeaves, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);

    // 1456 + 5 * 462 = 3766. The header's descriptor spans the whole file, leaves included, and
    // the file has no slack at its end.
    const uint64_t end = imagestore::kHeaderBlockSize + kLeaves * kLeafSize;
    EXPECT_EQ(descriptor(image).BlockSize, end);
    EXPECT_EQ(std::filesystem::file_size(leafFile(image)), end);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        MM_HANDLE leaf = MM_GetData(image, pos({z}));
        ASSERT_NE(leaf, 0u);
        MM_DESCRIPTOR_BLOCK d = descriptor(leaf);
        // A leaf's descriptor names the image whose file holds it, and its offset counts from the
        // start of that file: leaf 2 begins at 1456 + 924 = 2380.
        EXPECT_EQ(d.FileReference, image);
        EXPECT_EQ(d.FileOffset, imagestore::kHeaderBlockSize + z * kLeafSize);
        EXPECT_EQ(MM_GetLeafOffset(image, pos({z})), d.FileOffset);
        EXPECT_FALSE(std::filesystem::exists(leafFile(leaf))) << "leaf " << z;
    }
    EXPECT_EQ(MM_GetLeafSize(image), kLeafSize);
    EXPECT_EQ(MM_ValidateLeaves(image), 1);
}

TEST_F(SingleFileTest, WrittenLeavesReadBackAndLandInTheFile) {
    MM_IMAGE_HANDLE image = MM_CreateStack(kWidth, kHeight, kLeaves, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        std::string bytes = pattern(z, kLeafSize);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), bytes.data(), kLeafSize), 1);
    }
    // Written through a view of the header's file: the header stays whole.
    EXPECT_EQ(MM_GetSize(image, 2), kLeaves);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        std::string back(kLeafSize, '\0');
        ASSERT_EQ(MM_ReadBufferFromLeaf(image, pos({z}), back.data(), kLeafSize), 1);
        EXPECT_EQ(back, pattern(z, kLeafSize)) << "leaf " << z;
        // The bytes are also read from the file itself, because a read through the store alone
        // would not show where they are kept.
        EXPECT_EQ(fileBytes(image, imagestore::kHeaderBlockSize + z * kLeafSize, kLeafSize),
                  pattern(z, kLeafSize))
            << "leaf " << z;
    }
}

TEST_F(SingleFileTest, CopyIsASingleFileImageWithEqualLeavesAndStamps) {
    MM_IMAGE_HANDLE image = MM_CreateStack(kWidth, kHeight, kLeaves, MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    waitForAllocations(1);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        std::string bytes = pattern(z, kLeafSize);
        ASSERT_EQ(MM_WriteBufferToLeaf(image, pos({z}), bytes.data(), kLeafSize), 1);
        MM_STAMP stamp{};
        // Multiples of 2.5 are exact in a double, so the copy's stamps can be compared for
        // equality.
        stamp.SpatialPosition[1] = 2.5 * z;
        ASSERT_EQ(MM_SetStamp(image, &stamp, pos({z})), 1);
    }
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    ASSERT_NE(copy, 0u);
    waitForAllocations(2);
    for (uint32_t z = 0; z < kLeaves; ++z) {
        MM_HANDLE leaf = MM_GetData(copy, pos({z}));
        MM_DESCRIPTOR_BLOCK d = descriptor(leaf);
        // The reference must name the copy: leaves still pointing into the source image's file
        // would show the same bytes but share their storage.
        EXPECT_EQ(d.FileReference, copy) << "leaf " << z;
        EXPECT_EQ(d.FileOffset, imagestore::kHeaderBlockSize + z * kLeafSize);
        EXPECT_EQ(fileBytes(copy, d.FileOffset, kLeafSize), pattern(z, kLeafSize)) << "leaf " << z;
        MM_STAMP stamp{};
        ASSERT_EQ(MM_GetStamp(copy, &stamp, pos({z})), 1);
        EXPECT_EQ(stamp.SpatialPosition[1], 2.5 * z);
    }
}

} // namespace single_file_test
