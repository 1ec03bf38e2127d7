// The default header and the copies of whole images and leaf ranges.
#include "image_fixture.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

using namespace storetest;

namespace copies_test {

void fill(MM_IMAGE_HANDLE image, uint32_t leaves) {
    for (uint32_t z = 0; z < leaves; ++z) {
        MM_HANDLE leaf = MM_GetData(image, pos({z}));
        auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
        for (uint32_t i = 0; i < MM_GetHandleSize(leaf); ++i)
            data[i] = uint8_t(i + 11 * z);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
        MM_STAMP stamp{};
        stamp.SpatialPosition[0] = 0.25 * z;
        stamp.SpatialPosition[5] = -double(z);
        MM_SetStamp(image, &stamp, pos({z}));
    }
}

// While set, the kernel refuses every second copy between files.
std::atomic<bool> refuseEveryOtherCopy{false};
std::atomic<unsigned> fileCopies{0};
// While set, the disk refuses to finish writes.
std::atomic<bool> refuseDataSync{false};

std::string leafBytes(MM_IMAGE_HANDLE image, MM_VECTOR p) {
    MM_HANDLE leaf = MM_GetData(image, p);
    auto* data = static_cast<const char*>(MM_Lock(leaf, 0));
    std::string bytes(data, MM_GetHandleSize(leaf));
    MM_Unlock(leaf, 0);
    return bytes;
}

// Holds every allocation thread after its first leaf until released, so a
// copy finds leaves its own thread has not made yet.
std::atomic<bool> allocationReleased{false};

void holdAllocationThreads() {
    allocationReleased = false;
    imagestore::leafAllocationPause = [] {
        while (!allocationReleased)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

// The copy's leaves: files of the leaf's size, the source's bytes and stamps.
void expectCopiedLeaves(MM_IMAGE_HANDLE copy, MM_IMAGE_HANDLE image, uint32_t leaves,
                        uintmax_t leafSize, const std::function<std::string(MM_HANDLE)>& leafFile) {
    EXPECT_EQ(MM_ValidateLeaves(copy), 1);
    for (uint32_t z = 0; z < leaves; ++z) {
        MM_HANDLE leaf = MM_GetData(copy, pos({z}));
        EXPECT_EQ(std::filesystem::file_size(leafFile(leaf)), leafSize) << "leaf " << z;
        EXPECT_EQ(leafBytes(copy, pos({z})), leafBytes(image, pos({z}))) << "leaf " << z;
        MM_STAMP s{};
        MM_GetStamp(copy, &s, pos({z}));
        EXPECT_EQ(s.SpatialPosition[5], -double(z));
    }
}

// Stands in for the system's copy between files in this test program, so a
// test can make the kernel's copy of some leaves fail.
extern "C" ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                                   size_t length, unsigned flags) noexcept {
    if (refuseEveryOtherCopy && fileCopies++ % 2 == 0) {
        errno = EIO;
        return -1;
    }
    return syscall(SYS_copy_file_range, in, inOffset, out, outOffset, length, flags);
}

extern "C" int fdatasync(int fd) noexcept {
    if (refuseDataSync) {
        errno = EIO;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fdatasync, fd));
}

TEST_F(ImageTest, NewImagesCarryTheDefaultHeader) {
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({2, 2, 1, 2}), MM_8_BIT_GREY, 0);
    char text[64];
    EXPECT_STREQ(MM_GetUnits(image, 0, text), "um");
    EXPECT_STREQ(MM_GetDimName(image, 1, text), "y");
    EXPECT_STREQ(MM_GetGunits(image, text), "lux");
    EXPECT_EQ(MM_GetOrigin(image, 8), 1.0);
    EXPECT_EQ(MM_GetResolution(image, 5), 1.0);
    EXPECT_EQ(MM_GetMapMax(image), 255.0);
    ASSERT_EQ(MM_SetDimName(image, 3, "time"), 1);
    ASSERT_EQ(MM_SetUnits(image, 0, "nm"), 1);
    ASSERT_EQ(MM_SetMinValue(image, 5.0), 1);
    EXPECT_EQ(MM_SetDefHeader(image), 1);
    EXPECT_EQ(MM_SetDefHeader(0), 0);
    ASSERT_EQ(MM_CopyDefHeader(image), 1);
    EXPECT_STREQ(MM_GetDimName(image, 3, text), "");
    EXPECT_STREQ(MM_GetUnits(image, 0, text), "um");
    EXPECT_STREQ(MM_GetDimName(image, 0, text), "x");
    EXPECT_EQ(MM_GetMinValue(image), 5.0); // not part of the header copy
    EXPECT_EQ(MM_CopyHeader(image, 0), 0);
}

TEST_F(ImageTest, CopyImageGivesEqualLeavesStampsAndComment) {
    MM_IMAGE_HANDLE image = MM_CreateStack(33, 7, 3, MM_16_BIT_GREY, 0);
    fill(image, 3);
    ASSERT_EQ(MM_SetResolution(image, 2, 0.2), 1);
    ASSERT_EQ(MM_WriteComment(image, "[Title]\r\nx\r\n", 12), 1);
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    ASSERT_NE(copy, 0u);
    char a[256], b[256];
    EXPECT_STRNE(MM_GetName(image, a), MM_GetName(copy, b));
    EXPECT_EQ(MM_GetResolution(copy, 2), 0.2);
    EXPECT_EQ(MM_GetCommentSize(copy), 12u);
    for (uint32_t z = 0; z < 3; ++z) {
        EXPECT_EQ(leafBytes(copy, pos({z})), leafBytes(image, pos({z})));
        MM_STAMP s1{}, s2{};
        MM_GetStamp(image, &s1, pos({z}));
        MM_GetStamp(copy, &s2, pos({z}));
        EXPECT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0);
        EXPECT_EQ(s2.SpatialPosition[5], -double(z));
    }
    EXPECT_EQ(MM_CopyImage(0), 0u);
}

TEST_F(ImageTest, CopyRoiTakesTheRangeOfLeaves) {
    MM_IMAGE_HANDLE image = MM_CreateStack(16, 16, 10, MM_8_BIT_GREY, 0);
    fill(image, 10);
    MM_IMAGE_HANDLE part = MM_CopyROI(image, pos({2}), pos({4}));
    ASSERT_NE(part, 0u);
    EXPECT_EQ(MM_GetDepth(part), 3u);
    for (uint32_t z = 0; z < 3; ++z) {
        EXPECT_EQ(leafBytes(part, pos({z})), leafBytes(image, pos({z + 2})));
        MM_STAMP s{};
        MM_GetStamp(part, &s, pos({z}));
        EXPECT_EQ(s.SpatialPosition[0], 0.25 * (z + 2));
    }
    size_t before = listed().size();
    EXPECT_EQ(MM_CopyROI(image, pos({0}), pos({10})), 0u);
    EXPECT_EQ(listed().size(), before);
    // A range that runs past the image from its start is refused after the
    // creation, and the half-made copy is removed again.
    MM_VECTOR start = pos({8}), end = pos({6});
    EXPECT_EQ(MM_CopyROI_ptr(image, &start, &end), 0u);
    EXPECT_EQ(listed().size(), before);
}

TEST_F(ImageTest, CopyMakesTheLeavesItsAllocationThreadHasNotReached) {
    MM_IMAGE_HANDLE image = MM_CreateStack(40, 9, 6, MM_16_BIT_GREY, 0);
    fill(image, 6);
    waitForAllocations(1);
    // The copy's thread makes one leaf and then waits: the copy makes the
    // others itself, each with a file of exactly the leaf's size.
    holdAllocationThreads();
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    allocationReleased = true;
    ASSERT_NE(copy, 0u);
    waitForAllocations(2);
    expectCopiedLeaves(copy, image, 6, 40u * 9 * 2, [&](MM_HANDLE leaf) { return leafFile(leaf); });
}

TEST_F(ImageTest, LeavesTheKernelFailsToCopyAreCopiedThroughTheViews) {
    MM_IMAGE_HANDLE image = MM_CreateStack(40, 9, 8, MM_16_BIT_GREY, 0);
    fill(image, 8);
    waitForAllocations(1);
    // The copy makes its leaves' files itself; half of them get no bytes
    // from the kernel, lose the file made for them and take the views.
    holdAllocationThreads();
    fileCopies = 0;
    refuseEveryOtherCopy = true;
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    refuseEveryOtherCopy = false;
    allocationReleased = true;
    ASSERT_NE(copy, 0u);
    EXPECT_GE(fileCopies.load(), 8u);
    waitForAllocations(2);
    expectCopiedLeaves(copy, image, 8, 40u * 9 * 2, [&](MM_HANDLE leaf) { return leafFile(leaf); });
}

TEST_F(ImageTest, ACopyTheDiskDidNotTakeIsNotKept) {
    MM_IMAGE_HANDLE image = MM_CreateStack(40, 9, 4, MM_16_BIT_GREY, 0);
    fill(image, 4);
    waitForAllocations(1);
    const std::vector<MM_IMAGE_HANDLE> before = listed();
    refuseDataSync = true;
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    refuseDataSync = false;
    EXPECT_EQ(copy, 0u);
    EXPECT_EQ(listed(), before);
}

TEST_F(ImageTest, CopiedLeavesAreInTheirFilesAndSeenByExistingViews) {
    MM_IMAGE_HANDLE image = MM_CreateStack(64, 64, 2, MM_8_BIT_GREY, 0);
    fill(image, 2);
    // The bytes written through the source's view (not written back yet)
    // are the ones copied.
    MM_HANDLE source = MM_GetData(image, pos({1}));
    auto* pixels = static_cast<uint8_t*>(MM_Lock(source, 0));
    pixels[4095] = 0xA5;
    MM_Unlock(source, MM_UNLOCK_WRITTEN_LATER);
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    ASSERT_NE(copy, 0u);
    MM_HANDLE leaf = MM_GetData(copy, pos({1}));
    EXPECT_EQ(leafBytes(copy, pos({1})), leafBytes(image, pos({1})));
    std::ifstream in(leafFile(leaf), std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file, leafBytes(image, pos({1})));
    EXPECT_EQ(uint8_t(file[4095]), 0xA5);
}

TEST_F(ImageTest, CopyOfASelectorHoldsTheSelectedLeaves) {
    MM_IMAGE_HANDLE image = MM_CreateStack(16, 4, 10, MM_16_BIT_GREY, 0);
    fill(image, 10);
    MM_NDROI range{};
    range.v_StartIndex = pos({3});
    range.v_EndIndex = pos({5});
    MM_IMAGE_HANDLE view = MM_CreateNDSelector(image, &range, 1);
    ASSERT_NE(view, 0u);
    MM_IMAGE_HANDLE copy = MM_CopyImage(view);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(MM_GetSize(copy, 2), 3u);
    for (uint32_t z = 0; z < 3; ++z) {
        EXPECT_NE(MM_GetData(copy, pos({z})), MM_GetData(image, pos({z + 3})));
        EXPECT_EQ(leafBytes(copy, pos({z})), leafBytes(image, pos({z + 3}))) << "leaf " << z;
    }
}

TEST_F(ImageTest, CopyUnderTheLazyWriterHasItsBytesInTheFiles) {
    MM_IMAGE_HANDLE image = MM_CreateStack(32, 32, 3, MM_16_BIT_GREY, 0);
    fill(image, 3);
    waitForAllocations(1);
    s().settings.lazyWriter = 1;
    MM_IMAGE_HANDLE copy = MM_CopyImage(image);
    ASSERT_NE(copy, 0u);
    for (uint32_t z = 0; z < 3; ++z) {
        MM_HANDLE leaf = MM_GetData(copy, pos({z}));
        std::ifstream in(leafFile(leaf), std::ios::binary);
        std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(file, leafBytes(image, pos({z}))) << "leaf " << z;
    }
    // Whatever the copy left modified goes at the next write-back of all.
    waitForAllocations(2);
    MM_PurgeDirtyBlocks();
    bool left = false;
    imagestore::VolumeGuard v;
    s().cache.forEach([&](imagestore::CacheNode& n) { left = left || n.dirty; });
    EXPECT_FALSE(left);
}

} // namespace copies_test
