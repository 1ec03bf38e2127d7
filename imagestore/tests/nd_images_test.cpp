// Creating images: pixel types, leaves written and read back (the leaf
// files checked with numpy), the creation limits and their texts, names,
// the allocation thread and the image list.
#include "image_fixture.h"

#include <cstring>
#include <sstream>

using namespace storetest;

namespace nd_images_test {

// Must stay the same formula as the one in kLeafChecker, or the numpy pass reports every leaf as a
// mismatch. The sum is cut to its low byte: byte 2 of seed 100 is 62 + 700 = 762, stored as 250.
// Since 7 is odd, any 256 consecutive seeds give 256 different patterns.
uint8_t patternByte(size_t i, uint32_t seed) {
    return static_cast<uint8_t>(i * 31 + seed * 7);
}

// Takes one "path size seed" line per leaf on stdin. Splitting from the right keeps a path with
// spaces whole. A file longer than its leaf passes, as only the first size bytes are compared; a
// shorter one counts as bad.
const char kLeafChecker[] = R"PY(
import sys
import numpy as np
bad = 0
for line in sys.stdin.read().split('\n'):
    if not line:
        continue
    path, size, seed = line.rsplit(' ', 2)
    size, seed = int(size), int(seed)
    data = np.fromfile(path, dtype=np.uint8)
    want = ((np.arange(size, dtype=np.uint64) * 31 + seed * 7) & 0xFF).astype(np.uint8)
    if data.size < size or not np.array_equal(data[:size], want):
        bad += 1
        print('mismatch', path)
print('checked', 'bad', bad)
)PY";

// One line of input for kLeafChecker: where a leaf's bytes lie, how many there are and which seed
// made them.
struct Written {
    std::string file;
    uint32_t size;
    uint32_t seed;
};

// Fills every leaf with its own pattern and checks the bytes, the leaf
// size and the stamp through the store.
void writeEveryLeaf(MM_IMAGE_HANDLE image, uint32_t bytes, uint32_t seedBase,
                    std::vector<Written>& out, const std::function<std::string(MM_HANDLE)>& file) {
    MM_VECTOR sizes{};
    MM_NDROI range{};
    MM_InitBoundaries(image, &sizes, &range);
    // Only x and y lie inside a leaf; the other eight dimensions choose which leaf.
    uint32_t leafBytes = sizes.Position[0] * sizes.Position[1] * bytes;
    MM_VECTOR p{};
    // The body runs before the first increment, so the leaf at position zero is covered and an
    // image with a single leaf gets one pass.
    do {
        // The linear index gives each leaf of the image its own seed, so bytes that landed in the
        // wrong leaf show up as a mismatch.
        uint32_t seed = seedBase + MM_CalculateVectorIndex(p, sizes);
        MM_HANDLE leaf = MM_GetData(image, p);
        // A failed ASSERT leaves only this helper, and the calling test runs on. The caller's
        // check of written.size() then stops it before the leaf files are compared.
        ASSERT_NE(leaf, 0u);
        ASSERT_EQ(MM_GetHandleSize(leaf), leafBytes);
        auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
        ASSERT_NE(data, nullptr);
        for (uint32_t i = 0; i < leafBytes; ++i)
            data[i] = patternByte(i, seed);
        MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
        MM_STAMP stamp{};
        ASSERT_EQ(MM_GetStamp(image, &stamp, p), 1);
        // A stamp nobody has set holds the leaf's own position, with dimension 2 (z) at index 0
        // and dimension 9 at index 7.
        for (int d = 2; d < 10; ++d)
            ASSERT_EQ(stamp.SpatialPosition[d - 2], double(p.Position[d]));
        out.push_back({file(leaf), leafBytes, seed});
    } while (MM_IncrementVector(&p, &range));
}

TEST(PixelTypes, BytesPerPixelAndNames) {
    struct Case {
        int32_t type;
        int32_t bytes;
        const char* name;
    };
    // Types without a name still report one byte, so a size computed from them never becomes zero.
    const Case cases[] = {
        {0, 1, ""},
        {1, 1, ""},
        {2, 1, "8 bit grey"},
        {3, 1, "8 bit grey"},
        {4, 2, "12 bit grey"},
        {5, 2, "16 bit grey"},
        {6, 4, "32 bit grey"},
        {7, 8, "64 bit grey"},
        {8, 3, "24 bit colour"},
        {9, 4, "32 bit float"},
        {10, 8, "64 bit float"},
        {11, 4, "32 bit colour"},
        {12, 3, "24 bit reversed colour"},
        {13, 4, "32 bit reversed colour"},
        {14, 1, ""},
        {15, 1, ""},
        {16, 1, ""},
        {17, 1, ""},
        {18, 8, "64 bit complex"},
        {19, 1, ""},
        {0x105, 2, "16 bit grey"}, // only the low byte counts
    };
    for (const Case& c : cases) {
        // Starts with text in it so that a type without a name must actively clear the buffer; an
        // untouched buffer would read "stale".
        char name[64] = "stale";
        EXPECT_EQ(GetPixelTypeInfo(c.type, name), c.bytes) << c.type;
        EXPECT_STREQ(name, c.name) << c.type;
    }
}

TEST_F(ImageTest, EveryPixelTypeAndTenDimensionsRoundTripThroughTheLeafFiles) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    std::vector<Written> written;
    auto file = [this](MM_HANDLE h) { return leafFile(h); };
    for (int32_t type = 0; type <= 18; ++type) {
        // Each image has 2 * 2 * 2 = 8 leaves of 5 * 3 pixels. The odd width would reveal rows
        // padded to a rounder length.
        MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({5, 3, 2, 1, 2, 1, 1, 1, 1, 2}), type, 0);
        ASSERT_NE(image, 0u) << type;
        EXPECT_EQ(MM_GetImageType(image), type);
        EXPECT_EQ(MM_GetLeafSize(image), 15u * uint32_t(GetPixelTypeInfo(type, nullptr)));
        // Seed ranges of the types stay apart: type 3 uses 300 to 307, type 4 starts at 400, and
        // the last type ends at 1807, below the 5000 used for the ten-dimensional image.
        writeEveryLeaf(image, uint32_t(GetPixelTypeInfo(type, nullptr)), uint32_t(type) * 100,
                       written, file);
    }
    // Eight dimensions of size 2 make 256 leaves, each 4 * 3 * 8 = 96 bytes.
    MM_IMAGE_HANDLE tenD = MM_CreateNDIM(vec({4, 3, 2, 2, 2, 2, 2, 2, 2, 2}), MM_64_BIT_GREY, 0);
    ASSERT_NE(tenD, 0u);
    writeEveryLeaf(tenD, 8, 5000, written, file);
    ASSERT_EQ(written.size(), 19u * 8 + 256);
    // Nineteen images from the loop and the ten-dimensional one make 20 allocations to finish.
    waitForAllocations(20);
    EXPECT_EQ(MM_ValidateLeaves(tenD), 1);
    // Has to come before the Python run, which reads the leaf files from another process and must
    // find the written bytes there.
    MM_PurgeDirtyBlocks();

    std::ostringstream list;
    for (const Written& w : written)
        list << w.file << ' ' << w.size << ' ' << w.seed << '\n';
    auto r = testsupport::runPython(kLeafChecker, {}, list.str());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "checked bad 0\n");
}

TEST_F(ImageTest, CreationLimitsAndTheirTexts) {
    const std::string tooMany =
        "Image Allocation Error!\n\nThis allocation would exceed the maximum number of image "
        "leaves ( 997,950).\nTry again using a smaller number of leaves.";
    const std::string noSpace = "Image Allocation Error!\n\nDelete Images From Image "
                                "List\nor Delete Files to Increase Disk Space";
    const std::string leafTooLarge =
        "Image Allocation Error!\n\nIndividual image leaves cannot exceed the 2Gb\nTry again using "
        "a smaller image size.\n";
    struct Case {
        MM_VECTOR sizes;
        int32_t type;
        std::string warning; // empty: refused without a box
    };
    // The cases sit on the limits. 65536 * 65536 leaves is 2^32, which would wrap to 0 in 32 bits.
    // 998 * 1000 is 998000 leaves, over the count. 65536 * 32768 one-byte pixels and 32768 * 32768
    // two-byte pixels both come to exactly 2^31 bytes, which is already too large for a leaf.
    const Case cases[] = {
        {vec({0, 4}), MM_8_BIT_GREY, ""},
        {vec({4, 0}), MM_8_BIT_GREY, ""},
        {vec({4, 4, 1, 0}), MM_8_BIT_GREY, ""},
        {vec({4, 4, 65536, 65536}), MM_8_BIT_GREY, ""}, // leaf count past 32 bits
        {vec({1, 1, 997952}), MM_8_BIT_GREY, tooMany},
        {vec({1, 1, 998, 1000}), MM_8_BIT_GREY, tooMany},
        // 997951 leaves pass the count; these are too large for the disk.
        {vec({1000, 1000, 997951}), MM_8_BIT_GREY, noSpace},
        {vec({65536, 32768}), MM_8_BIT_GREY, leafTooLarge},
        {vec({32768, 32768}), MM_16_BIT_GREY, leafTooLarge},
        {vec({0xFFFFFFFFu, 0xFFFFFFFFu}), MM_64_BIT_FLOAT, leafTooLarge},
    };
    for (const Case& c : cases) {
        // Both are reset for each case, so a box or an error left by the case before cannot
        // satisfy this one.
        warnings().clear();
        s().lastError = 0;
        EXPECT_EQ(MM_CreateNDIM(c.sizes, c.type, 0), 0u);
        // The error is set for silent refusals too, so a caller can tell them without a box.
        EXPECT_EQ(s().lastError, 1u);
        if (c.warning.empty())
            EXPECT_TRUE(warnings().empty());
        else
            EXPECT_EQ(warnings(), std::vector<std::string>{c.warning});
    }
    // A refused creation must not leave an entry behind in the image list.
    EXPECT_TRUE(listed().empty());
}

TEST_F(ImageTest, NewImagesAreNamedByTheCounterAndMadeUnique) {
    MM_IMAGE_HANDLE a = MM_CreateImage(4, 4, MM_8_BIT_GREY, 0);
    MM_IMAGE_HANDLE b = MM_CreateImage(4, 4, MM_8_BIT_GREY, 0);
    char na[256], nb[256];
    MM_GetName(a, na);
    MM_GetName(b, nb);
    // Default names start with a decimal number, and two images made in a row get consecutive
    // ones.
    EXPECT_EQ(std::stoi(nb), std::stoi(na) + 1);
    // The newest image comes first in the list.
    EXPECT_EQ(listed(), (std::vector<MM_IMAGE_HANDLE>{b, a}));

    MM_IMAGE_HANDLE c = MM_CreateImage(4, 4, MM_8_BIT_GREY, 0);
    // The first image to take the name keeps it bare; later ones get the lowest numbers in order,
    // giving cells, cells1 and cells2.
    ASSERT_EQ(MM_SetName(a, "cells"), 1);
    ASSERT_EQ(MM_SetName(b, "cells"), 1);
    ASSERT_EQ(MM_SetName(c, "cells"), 1);
    char name[256];
    EXPECT_STREQ(MM_GetName(b, name), "cells1");
    EXPECT_STREQ(MM_GetName(c, name), "cells2");
    EXPECT_EQ(MM_NameToHandle("cells1"), b);
    // Name lookup is case-sensitive.
    EXPECT_EQ(MM_NameToHandle("Cells1"), 0u);

    // A name of the full entry width still gets its number inside 255.
    std::string longName(300, 'n');
    ASSERT_EQ(MM_SetName(a, longName.c_str()), 1);
    // Both names are cut to 255 characters and then collide. The number replaces the last
    // character instead of being appended: 254 times n plus "1" is again 255.
    ASSERT_EQ(MM_SetName(b, longName.c_str()), 1);
    MM_GetName(b, name);
    EXPECT_EQ(std::string(name), std::string(254, 'n') + "1");
    // Locking the image handle itself gives its header, where the last of the 256 name bytes must
    // remain the terminator.
    MM_IMAGE_HEADER* h = static_cast<MM_IMAGE_HEADER*>(MM_Lock(b, 0));
    EXPECT_EQ(h->ImageName[255], 0);
    MM_Unlock(b, 0);
}

TEST_F(ImageTest, AReaderNeverWaitsForTheAllocationThreadsPace) {
    // The thread makes one leaf per call of the pause: hold it after the
    // first leaf until the reads are done.
    static std::atomic<bool> release{false};
    // The flag is static because the hook below captures nothing, so it keeps its value when the
    // test is repeated in one process and needs resetting.
    release = false;
    // Lets the allocation thread go even when an ASSERT returns early; otherwise it would stay in
    // the pause loop for good.
    struct Release {
        ~Release() { release = true; }
    } releaseAtEnd;
    imagestore::leafAllocationPause = [] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({8, 8, 6, 5}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    std::set<MM_HANDLE> leaves;
    for (uint32_t z = 0; z < 6; ++z) {
        for (uint32_t t = 0; t < 5; ++t) {
            MM_HANDLE leaf = MM_GetData(image, pos({z, t}));
            ASSERT_NE(leaf, 0u);
            leaves.insert(leaf);
            MM_STAMP stamp{};
            ASSERT_EQ(MM_GetStamp(image, &stamp, pos({z, t})), 1);
            EXPECT_EQ(stamp.SpatialPosition[0], z);
            EXPECT_EQ(stamp.SpatialPosition[1], t);
        }
    }
    // Proves that all 30 reads were served while the thread was still held, and not after it had
    // finished.
    EXPECT_EQ(completions(), 0);
    release = true;
    waitForAllocations(1);
    EXPECT_EQ(leaves.size(), 30u);
    EXPECT_EQ(MM_ValidateLeaves(image), 1);
    // The thread must keep the handles the reads obtained; a leaf made a second time would show up
    // here as a handle not in the set.
    for (uint32_t z = 0; z < 6; ++z)
        for (uint32_t t = 0; t < 5; ++t)
            EXPECT_EQ(leaves.count(MM_GetData(image, pos({z, t}))), 1u);
}

// The leaves of an image made while another image's are being made are
// made at once, by a thread of their own, and a thread that has finished
// serves the next image.
TEST_F(ImageTest, AnImageMadeWhileAnotherIsAllocatedDoesNotWaitForIt) {
    // The first thread to make a leaf is held there until released.
    static std::atomic<bool> release{false};
    // The id of the one thread to be held; a default id means none has arrived yet.
    static std::atomic<std::thread::id> held{};
    release = false;
    held = std::thread::id{};
    struct Release {
        ~Release() { release = true; }
    } releaseAtEnd;
    imagestore::leafAllocationPause = [] {
        std::thread::id none{};
        // Succeeds only while held is still empty, so the first thread in claims the place and
        // later ones leave it unchanged. A failed exchange overwrites none, which is why it is
        // made afresh in each call.
        held.compare_exchange_strong(none, std::this_thread::get_id());
        // Other threads see an id that is not theirs and pass straight through.
        while (!release && held.load() == std::this_thread::get_id())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    const MM_IMAGE_HANDLE slow = MM_CreateNDIM(vec({8, 8, 4}), MM_16_BIT_GREY, 0);
    ASSERT_NE(slow, 0u);
    // The slow image's thread has to claim the place before the quick image exists, or the quick
    // one's thread could be held instead. The wait gives up after 20000 sleeps of a millisecond,
    // so a failure cannot hang the test.
    for (int i = 0; i < 20000 && held.load() == std::thread::id{}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const MM_IMAGE_HANDLE quick = MM_CreateNDIM(vec({8, 8, 1}), MM_16_BIT_GREY, 0);
    ASSERT_NE(quick, 0u);
    // With the slow image held, the one completion awaited here can only be the quick image's.
    waitForAllocations(1);
    EXPECT_EQ(completions(), 1) << "the held image is not done";
    release = true;
    waitForAllocations(2);
    // Made after both earlier images are done. The place is still claimed, but release is set, so
    // the claiming thread is not held if it serves this image.
    const MM_IMAGE_HANDLE next = MM_CreateNDIM(vec({8, 8, 2}), MM_16_BIT_GREY, 0);
    ASSERT_NE(next, 0u);
    waitForAllocations(3);
    for (MM_IMAGE_HANDLE image : {slow, quick, next})
        EXPECT_EQ(MM_ValidateLeaves(image), 1);
}

TEST_F(ImageTest, AStampWrittenBeforeTheThreadMakesItsLeafIsKept) {
    static std::atomic<bool> release{false};
    release = false;
    struct Release {
        ~Release() { release = true; }
    } releaseAtEnd;
    imagestore::leafAllocationPause = [] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    MM_IMAGE_HANDLE image = MM_CreateNDIM(vec({8, 8, 6, 5}), MM_16_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    MM_STAMP stamp{};
    // Values that differ from the leaf's default stamp of 5 and 4, so a thread that filled in the
    // default afterwards would be noticed.
    stamp.SpatialPosition[0] = 12.5;
    stamp.SpatialPosition[1] = -3.0;
    ASSERT_EQ(MM_SetStamp(image, &stamp, pos({5, 4})), 1);
    release = true;
    waitForAllocations(1);
    MM_STAMP back{};
    ASSERT_EQ(MM_GetStamp(image, &back, pos({5, 4})), 1);
    EXPECT_EQ(back.SpatialPosition[0], 12.5);
    EXPECT_EQ(back.SpatialPosition[1], -3.0);
    // The neighbouring leaf still has its default stamp, so the write reached one record only.
    ASSERT_EQ(MM_GetStamp(image, &back, pos({4, 4})), 1);
    EXPECT_EQ(back.SpatialPosition[0], 4.0);
    EXPECT_EQ(MM_ValidateLeaves(image), 1);
}

TEST_F(ImageTest, LeafLookupsOutsideTheImageFailAtOnce) {
    MM_IMAGE_HANDLE image = MM_CreateStack(4, 4, 3, MM_8_BIT_GREY, 0);
    waitForAllocations(1);
    EXPECT_NE(MM_GetData(image, pos({2})), 0u);
    // The stack has z from 0 to 2, so 3 is the first position outside. The next check leaves z
    // valid and steps outside in the fourth dimension, whose size is 1.
    EXPECT_EQ(MM_GetData(image, pos({3})), 0u);
    EXPECT_EQ(MM_GetData(image, pos({0, 1})), 0u);
    EXPECT_EQ(MM_GetData(0, pos({0})), 0u);
    // The stamp exports check x and y too; the lookup ignores them.
    MM_VECTOR p = pos({1});
    p.Position[0] = 4;
    MM_STAMP stamp{};
    EXPECT_EQ(MM_SetStamp(image, &stamp, p), 0);
    EXPECT_NE(MM_GetData(image, p), 0u);
    stamp.SpatialPosition[0] = 2.5;
    // 3 is the last valid x of a width of 4. The stamp belongs to the whole leaf, so it reads back
    // below through x = 0.
    p.Position[0] = 3;
    EXPECT_EQ(MM_SetStamp(image, &stamp, p), 1);
    MM_STAMP back{};
    EXPECT_EQ(MM_GetStamp(image, &back, pos({1})), 1);
    EXPECT_EQ(back.SpatialPosition[0], 2.5);
    EXPECT_EQ(MM_GetStamp(0, &back, pos({1})), 0);
}

TEST_F(ImageTest, ADefoliatedImageHasEveryRecordButNoChannelsYet) {
    MM_IMAGE_HANDLE image = MM_CreateDefoliatedNDIM(vec({6, 2, 3, 2}), MM_64_BIT_GREY, 0);
    ASSERT_NE(image, 0u);
    EXPECT_EQ(MM_GetChannelDim(image), 0);
    EXPECT_EQ(MM_GetMapTable(image), 0u);
    // Checked without waiting for an allocation: the records are complete when the creation call
    // returns.
    EXPECT_EQ(MM_ValidateLeaves(image), 1);
    EXPECT_EQ(MM_GetLeafSize(image), 96u);
    MM_HANDLE leaf = MM_GetData(image, pos({2, 1}));
    auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
    ASSERT_NE(data, nullptr);
    // The last byte of the leaf, as 6 * 2 pixels of 8 bytes make 96.
    data[95] = 7;
    MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
    EXPECT_EQ(listed(), std::vector<MM_IMAGE_HANDLE>{image});
}

TEST_F(ImageTest, TheImageListShiftsAndNamesItsEntries) {
    MM_IMAGE_HANDLE a = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    MM_IMAGE_HANDLE b = MM_CreateImage(2, 2, MM_8_BIT_GREY, 0);
    ASSERT_EQ(MM_SetName(a, "first"), 1);
    ASSERT_EQ(MM_SetName(b, "second"), 1);
    EXPECT_EQ(MM_GetImageHandle(0), b);
    EXPECT_EQ(MM_GetImageHandle(1), a);
    EXPECT_EQ(MM_GetImageHandle(2), 0u);
    EXPECT_STREQ(MM_GetImageName(1), "first");
    // An index past the end gives an empty string, not null, so the result can be used as text
    // unchecked.
    EXPECT_STREQ(MM_GetImageName(5000), "");
    EXPECT_EQ(MM_IsValidImageHandle(a), 2);
    // Entries run from 0 to 4095, so 4096 is refused and 4095 is accepted.
    EXPECT_EQ(MM_SetImageHandle(4096, a), 0);
    EXPECT_EQ(MM_SetImageHandle(4095, 0), 1);
    // The handle belongs to no image made here, and the list takes it as given. It goes in at the
    // front and moves the others down by one: third, second, first.
    EXPECT_EQ(MM_AddImage(0x00500000u, "third"), 1);
    EXPECT_EQ(MM_GetImageHandle(0), 0x00500000u);
    EXPECT_STREQ(MM_GetImageName(0), "third");
    EXPECT_STREQ(MM_GetImageName(2), "first");
    EXPECT_EQ(s().header->Images, 3u);
    // A full list takes no more.
    MM_SetImageHandle(4095, a);
    // Only the last entry was filled, with most entries before it still empty, so it is the last
    // entry that decides whether the list is full: a shift would push it out.
    EXPECT_EQ(MM_AddImage(0x00600000u, "fourth"), 0);
    // Empties the last entry again, so that the test does not end with the first image listed
    // twice.
    MM_SetImageHandle(4095, 0);
}

} // namespace nd_images_test
