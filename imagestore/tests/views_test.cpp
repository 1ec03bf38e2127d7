// Selector and constructor images: what they show of their sources, and
// that making, reading, resizing and freeing them leaves every file of
// their sources byte for byte as it was.
#include "image_fixture.h"
#include "views.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace storetest;

namespace views_test {

// The end is included, so a roi from 2 to 4 selects three indices.
MM_NDROI roi(MM_VECTOR start, MM_VECTOR end) {
    return MM_NDROI{start, end};
}

// Tests take a snapshot with files() once their sources are complete, work with a view, then call
// expectSameFiles() to prove the sources did not change on disk.
class ViewTest : public ImageTest {
protected:
    // A source whose leaves and stamps are all different.
    MM_IMAGE_HANDLE source(MM_VECTOR sizes, int32_t channelDim = -1) {
        // Leaves are 16-bit, but they are filled byte by byte below, over the whole size of the
        // block.
        MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, MM_16_BIT_GREY, 0);
        EXPECT_NE(image, 0u);
        if (channelDim > 1) {
            EXPECT_EQ(MM_SetChannelDim(image, channelDim), 1);
        }
        MM_VECTOR p{};
        MM_NDROI range{};
        MM_InitBoundaries(image, &sizes, &range);
        do {
            uint32_t n = MM_CalculateVectorIndex(p, sizes);
            MM_HANDLE leaf = MM_GetData(image, p);
            auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
            // Byte i of leaf n depends on i, n and the image handle, modulo 256, so neighbouring
            // leaves differ: each byte of leaf 1 is 101 above the same byte of leaf 0.
            for (uint32_t i = 0; i < MM_GetHandleSize(leaf); ++i)
                data[i] = uint8_t(i * 13 + n * 101 + image);
            MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
            MM_STAMP stamp{};
            // Leaf number and entry can both be read off the value: leaf 2, entry 1 (dimension 3)
            // holds 2001.5. A stamp taken from the wrong leaf or entry therefore shows.
            for (int d = 0; d < 8; ++d)
                stamp.SpatialPosition[d] = 1000.0 * n + d + 0.5;
            EXPECT_EQ(MM_SetStamp(image, &stamp, p), 1);
        } while (MM_IncrementVector(&p, &range));
        return image;
    }
    // Every file of the image's folder, with its bytes.
    std::map<std::string, std::string> files(MM_IMAGE_HANDLE image) {
        // Changes still held in memory must reach the files first, or the snapshot would be out of
        // date and a later one could differ for no fault of the view.
        MM_PurgeDirtyBlocks();
        std::string folder;
        {
            // The slot and its folder are looked up under the volume lock, which the inner block
            // releases before the slower reading of the files.
            imagestore::VolumeGuard v;
            folder = imagestore::imageFolderPath(imagestore::slotOf(image));
        }
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
            if (!e.is_regular_file())
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            out[e.path().string()] = bytes.str();
        }
        // An empty snapshot would make each later comparison pass without checking anything.
        EXPECT_FALSE(out.empty());
        return out;
    }
    // Equal counts together with every earlier path found again mean that no file was added,
    // removed or renamed.
    void expectSameFiles(const std::map<std::string, std::string>& before, MM_IMAGE_HANDLE image) {
        auto after = files(image);
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [path, bytes] : before) {
            auto it = after.find(path);
            // This leaves only the helper, not the calling test, and keeps the missing entry from
            // being dereferenced below.
            ASSERT_NE(it, after.end()) << path;
            // Compared as a plain truth value so that a failure prints the path and not the binary
            // contents of both files.
            EXPECT_TRUE(it->second == bytes) << path;
        }
    }
    MM_VECTOR sizesOf(MM_IMAGE_HANDLE image) {
        MM_VECTOR s{};
        MM_InitBoundaries(image, &s, nullptr);
        return s;
    }
};

TEST_F(ViewTest, SelectorsShowTheChosenSourceLeavesAndNeverWriteTheSource) {
    MM_IMAGE_HANDLE src = source(vec({8, 4, 10, 3}));
    // The leaves are allocated by another thread; a snapshot taken before it is done could change
    // without any view being involved.
    waitForAllocations(1);
    auto before = files(src);
    struct Case {
        const char* what;
        std::vector<MM_NDROI> ranges;     // for a range selector
        MM_VECTOR interval;               // for an interval selector (entry 2 != 0)
        std::vector<uint32_t> dim2, dim3; // source indices shown
    };
    // A range given twice is shown once, while ranges 0 to 1 and 7 to 9 join into five indices.
    // Intervals count from the start of the range: step 3 over 0 to 9 gives 0, 3, 6, 9, and step 2
    // over 0 to 2 gives 0, 2.
    const Case cases[] = {
        {"one range", {roi(pos({2, 0}), pos({4, 2}))}, {}, {2, 3, 4}, {0, 1, 2}},
        {"same range twice",
         {roi(pos({2, 1}), pos({4, 1})), roi(pos({2, 1}), pos({4, 1}))},
         {},
         {2, 3, 4},
         {1}},
        {"ranges that differ follow one another",
         {roi(pos({0, 0}), pos({1, 0})), roi(pos({7, 0}), pos({9, 0}))},
         {},
         {0, 1, 7, 8, 9},
         {0}},
        {"every third leaf",
         {roi(pos({0, 0}), pos({9, 2}))},
         vec({1, 1, 3, 2}),
         {0, 3, 6, 9},
         {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty interval has 0 in entry 2, which chooses the range selector; the interval
        // selector takes a single range.
        MM_IMAGE_HANDLE view =
            c.interval.Position[2]
                ? MM_CreateNDIntervalSelector(src, &c.ranges[0], &c.interval)
                : MM_CreateNDSelector(src, c.ranges.data(), uint32_t(c.ranges.size()));
        ASSERT_NE(view, 0u);
        EXPECT_EQ(MM_GetSize(view, 2), c.dim2.size());
        EXPECT_EQ(MM_GetSize(view, 3), c.dim3.size());
        EXPECT_EQ(MM_GetWidth(view), 8u);
        EXPECT_EQ(MM_GetImageType(view), MM_16_BIT_GREY);
        EXPECT_TRUE(imagestore::dependsOnImage(view, src));
        for (uint32_t j = 0; j < c.dim3.size(); ++j) {
            for (uint32_t i = 0; i < c.dim2.size(); ++i) {
                // The handles themselves are equal: the view hands out the source's own blocks,
                // not copies. In the last case, position (1, 1) of the view is (3, 2) of the
                // source.
                EXPECT_EQ(MM_GetData(view, pos({i, j})),
                          MM_GetData(src, pos({c.dim2[i], c.dim3[j]})));
                MM_STAMP a{}, b{};
                EXPECT_EQ(MM_GetStamp(view, &a, pos({i, j})), 1);
                MM_GetStamp(src, &b, pos({c.dim2[i], c.dim3[j]}));
                EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
            }
        }
        // One past the last index gives no handle, even though the source may have further leaves
        // there.
        EXPECT_EQ(MM_GetData(view, pos({uint32_t(c.dim2.size()), 0})), 0u);
        EXPECT_EQ(MM_GetLeafSize(view), 8u * 4 * 2);
        // Cutting or re-laying a view would cut its source: refused.
        EXPECT_EQ(MM_ResizeLeaves(view, 0, 0, 3, 3), 0);
        EXPECT_EQ(MM_ResizeImage(view, pos({}), vec({8, 4, 1})), 0);
        EXPECT_EQ(MM_ExpandImage(view, pos({}), vec({8, 4, 20, 3})), 0);
        // Deleting the view must leave the shared leaves alone, so the source is checked for
        // validity and its files are compared after the deletion, in every round.
        EXPECT_EQ(MM_DeleteImage(view), 1);
        EXPECT_EQ(MM_IsValidImageHandle(src), 1);
        expectSameFiles(before, src);
    }
}

TEST_F(ViewTest, SelectorRefusalsAndWritesThroughTheView) {
    MM_IMAGE_HANDLE src = source(vec({8, 4, 10}));
    MM_NDROI all = roi(pos({0}), pos({9}));
    // The source has indices 0 to 9, so an end of 10 is just one too far.
    MM_NDROI past = roi(pos({5}), pos({10}));
    MM_NDROI backwards = roi(pos({5}), pos({4}));
    MM_VECTOR zero = pos({0}), one = pos({1});
    // An interval of 0 would never advance.
    EXPECT_EQ(MM_CreateNDIntervalSelector(src, &all, &zero), 0u);
    EXPECT_EQ(MM_CreateNDIntervalSelector(src, &past, &one), 0u);
    EXPECT_EQ(MM_CreateNDIntervalSelector(src, nullptr, &one), 0u);
    EXPECT_EQ(MM_CreateNDSelector(src, &past, 1), 0u);
    EXPECT_EQ(MM_CreateNDSelector(src, &backwards, 1), 0u);
    EXPECT_EQ(MM_CreateNDSelector(src, &all, 0), 0u);
    EXPECT_EQ(MM_CreateNDSelector(0, &all, 1), 0u);
    // The range 0 to 1 fits this image's two leaves, so the refusal below is due to the image and
    // not to the range.
    MM_IMAGE_HANDLE wide = MM_CreateNDIM(vec({4096, 1, 2}), MM_8_BIT_GREY, 0);
    MM_NDROI two = roi(pos({0}), pos({1}));
    EXPECT_EQ(MM_CreateNDSelector(wide, &two, 1), 0u);
    // All refusals so far are told by the result 0 alone, without a warning.
    EXPECT_EQ(warnings().size(), 0u);

    // A stamp written through a selector is the source's.
    MM_IMAGE_HANDLE view = MM_CreateNDSelector(src, &past, 0);
    EXPECT_EQ(view, 0u);
    MM_NDROI middle = roi(pos({4}), pos({6}));
    view = MM_CreateNDSelector(src, &middle, 1);
    ASSERT_NE(view, 0u);
    MM_STAMP stamp{};
    stamp.SpatialPosition[0] = -7.5;
    // The view starts at source index 4, so its position 1 is source leaf 5.
    ASSERT_EQ(MM_SetStamp(view, &stamp, pos({1})), 1);
    MM_STAMP got{};
    MM_GetStamp(src, &got, pos({5}));
    EXPECT_EQ(got.SpatialPosition[0], -7.5);
    // A selector of a selector reaches the first source.
    MM_NDROI last = roi(pos({2}), pos({2}));
    // Index 2 of the outer view is 4 + 2 = 6 in the source; the inner selector must add up both
    // offsets.
    MM_IMAGE_HANDLE inner = MM_CreateNDSelector(view, &last, 1);
    ASSERT_NE(inner, 0u);
    EXPECT_EQ(MM_GetData(inner, pos({0})), MM_GetData(src, pos({6})));
}

TEST_F(ViewTest, ConstructorStacksChannelsWithoutTouchingItsSources) {
    MM_IMAGE_HANDLE a = source(vec({6, 5, 2, 2}), 2);
    MM_IMAGE_HANDLE b = source(vec({6, 5, 3, 2}), 2);
    waitForAllocations(2);
    auto beforeA = files(a);
    auto beforeB = files(b);
    MM_IMAGE_HANDLE images[] = {a, b};
    // Channels are laid one after another in the order of the array: a gives 0 and 1, b gives 2, 3
    // and 4.
    MM_IMAGE_HANDLE view = MM_CreateConstructor(images, 2, 1, 1);
    ASSERT_NE(view, 0u);
    EXPECT_EQ(MM_GetSize(view, 2), 5u);
    EXPECT_EQ(MM_GetSize(view, 3), 2u);
    EXPECT_EQ(MM_GetChannelDim(view), 2);
    char text[64];
    EXPECT_STREQ(MM_GetDimName(view, 2, text), "Wavelength");
    // The name follows the channel's place in the view, 4, and not its index 2 within b.
    EXPECT_EQ(MM_GetChannelName(view, 4, text), 1);
    EXPECT_STREQ(text, "Ch4");
    for (uint32_t z = 0; z < 2; ++z) {
        EXPECT_EQ(MM_GetData(view, pos({1, z})), MM_GetData(a, pos({1, z})));
        // Channel 3 less the two channels of a is channel 1 of b.
        EXPECT_EQ(MM_GetData(view, pos({3, z})), MM_GetData(b, pos({1, z})));
        EXPECT_EQ(MM_GetData(view, pos({4, z})), MM_GetData(b, pos({2, z})));
    }
    EXPECT_TRUE(imagestore::dependsOnImage(view, b));
    // Dependence runs from the view to its sources; being stacked together does not tie the
    // sources to each other.
    EXPECT_FALSE(imagestore::dependsOnImage(a, b));
    // Compared once while the view exists and again after its deletion, so that a change can be
    // put down to one or the other.
    expectSameFiles(beforeA, a);
    expectSameFiles(beforeB, b);
    EXPECT_EQ(MM_DeleteImage(view), 1);
    expectSameFiles(beforeA, a);
    expectSameFiles(beforeB, b);

    // Each entry is an image accepted above, so it is the number of sources that is refused.
    std::vector<MM_IMAGE_HANDLE> eleven(11, a);
    EXPECT_EQ(MM_CreateConstructor(eleven.data(), 11, 1, 1), 0u);
    // Its leaves are 5 wide against 6 in a, and leaves of different size cannot be stacked.
    MM_IMAGE_HANDLE narrow = source(vec({5, 5, 2}), 2);
    MM_IMAGE_HANDLE mixed[] = {a, narrow};
    EXPECT_EQ(MM_CreateConstructor(mixed, 2, 1, 1), 0u);
}

// The view is as long as the longer source, and its four targets are the stamps 0, 10, 20 and 31
// of that source. For each target the mode picks a leaf from every source, so the two leaves of
// the shorter one are repeated.
TEST_F(ViewTest, ConstructorAlignsDimensionThreeByStamps) {
    MM_IMAGE_HANDLE many = source(vec({4, 4, 1, 4}), 2);
    MM_IMAGE_HANDLE few = source(vec({4, 4, 1, 2}), 2);
    const double manyAt[] = {0, 10, 20, 31};
    const double fewAt[] = {0, 20};
    for (uint32_t i = 0; i < 4; ++i) {
        MM_STAMP s{};
        // Entry 1 of the stamp is dimension 3, the one being aligned.
        s.SpatialPosition[1] = manyAt[i];
        MM_SetStamp(many, &s, pos({0, i}));
        if (i < 2) {
            s.SpatialPosition[1] = fewAt[i];
            MM_SetStamp(few, &s, pos({0, i}));
        }
    }
    waitForAllocations(2);
    // Taken only after the stamps are set, since writing those changes the source itself.
    auto before = files(few);
    struct Case {
        int32_t mode;
        uint32_t manyIndex[4];
        uint32_t fewIndex[4];
    };
    // For target 31 the shorter source offers 0 and 20; modes 1 and 2 both take 20, index 1. An
    // unknown mode is not refused, but shows the first leaf at each position.
    const Case cases[] = {
        {1, {0, 1, 2, 3}, {0, 0, 1, 1}}, // the last stamp not above the target
        {2, {0, 1, 2, 3}, {0, 0, 1, 1}}, // the nearest; on a tie (10: 0 and 20) the first
        {7, {0, 0, 0, 0}, {0, 0, 0, 0}}, // no such mode: the first leaf
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        MM_IMAGE_HANDLE images[] = {many, few};
        MM_IMAGE_HANDLE view = MM_CreateConstructor(images, 2, c.mode, 1);
        ASSERT_NE(view, 0u);
        EXPECT_EQ(MM_GetSize(view, 3), 4u);
        for (uint32_t t = 0; t < 4; ++t) {
            EXPECT_EQ(MM_GetData(view, pos({0, t})), MM_GetData(many, pos({0, c.manyIndex[t]})));
            EXPECT_EQ(MM_GetData(view, pos({1, t})), MM_GetData(few, pos({0, c.fewIndex[t]}))) << t;
        }
        EXPECT_EQ(MM_DeleteImage(view), 1);
    }
    expectSameFiles(before, few);
}

// Each source is added at a channel and a start time. A time t shows leaf t - start of the source
// whose range has begun, and the view reaches as far as the latest end of its sources.
TEST_F(ViewTest, TimeJoinedConstructorPicksTheSourceThatHasStarted) {
    auto timed = [&](uint32_t leaves) {
        MM_IMAGE_HANDLE image = source(vec({4, 3, 1, leaves}), 2);
        EXPECT_EQ(MM_SetDimName(image, 3, "Time"), 1);
        return image;
    };
    MM_IMAGE_HANDLE first = timed(3);
    MM_IMAGE_HANDLE second = timed(2);
    MM_IMAGE_HANDLE later = timed(2);
    waitForAllocations(3);
    auto beforeFirst = files(first);
    MM_VECTOR at2 = pos({0, 2}), at5 = pos({0, 5}), ch2 = pos({2, 0});
    // Handle 0 makes a new constructor; later calls pass the view and get the same handle back.
    // Three leaves starting at time 2 end at 2 + 3 = 5.
    MM_IMAGE_HANDLE view = MM_AddImageToConstructor(0, first, &at2);
    ASSERT_NE(view, 0u);
    EXPECT_EQ(MM_GetSize(view, 3), 5u);
    EXPECT_EQ(MM_AddImageToConstructor(view, second, &at5), view);
    EXPECT_EQ(MM_GetSize(view, 3), 7u);
    // Before the first record's range: the first record, clamped to 0.
    EXPECT_EQ(MM_GetData(view, pos({0, 0})), MM_GetData(first, pos({0, 0})));
    // Time 3 less the start 2 is leaf 1 of the first source; below, time 6 less the start 5 is
    // leaf 1 of the second.
    EXPECT_EQ(MM_GetData(view, pos({0, 3})), MM_GetData(first, pos({0, 1})));
    EXPECT_EQ(MM_GetData(view, pos({0, 6})), MM_GetData(second, pos({0, 1})));
    EXPECT_EQ(MM_GetData(view, pos({1, 0})), 0u); // channel 1 holds nothing
    // An image only in a later channel still makes the view depend on it.
    EXPECT_EQ(MM_AddImageToConstructor(view, later, &ch2), view);
    EXPECT_EQ(MM_GetSize(view, 2), 3u);
    EXPECT_TRUE(imagestore::dependsOnImage(view, later));
    EXPECT_FALSE(imagestore::dependsOnImage(view, timed(1)));

    // Here the channels are in dimension 3 and not 2 as in the view, so the image is refused.
    MM_IMAGE_HANDLE wrongChannels = source(vec({4, 3, 2, 2}), 3);
    EXPECT_EQ(MM_AddImageToConstructor(view, wrongChannels, &at2), 0u);
    MM_VECTOR farChannel = pos({1000});
    EXPECT_EQ(MM_AddImageToConstructor(view, second, &farChannel), 0u);

    // Once a source is gone from the list (a host cleared its entry and
    // freed it), a resize recomputes the sizes from the rest.
    {
        // The image list may be changed only under the volume lock; the position is looked up
        // under the same lock so that it still fits when the entry is removed.
        imagestore::VolumeGuard v;
        imagestore::removeListEntry(uint32_t(imagestore::imagePosition(second)));
    }
    EXPECT_EQ(MM_Free(second), 1);
    // The sizes passed in do not become the new sizes: the first source still ends at 2 + 3 = 5,
    // which is now the latest end.
    EXPECT_EQ(MM_ResizeImage(view, pos({}), vec({1, 1, 1})), 1);
    EXPECT_EQ(MM_GetSize(view, 3), 5u);
    EXPECT_EQ(MM_GetData(view, pos({0, 4})), MM_GetData(first, pos({0, 2})));
    expectSameFiles(beforeFirst, first);
}

} // namespace views_test
