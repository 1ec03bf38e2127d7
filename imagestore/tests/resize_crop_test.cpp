// Resizing, expanding and cropping images: the leaf files afterwards are
// compared with numpy slices of copies taken before, and failed operations
// must leave every leaf in place.
#include "image_fixture.h"

#include <cstring>
#include <filesystem>
#include <sstream>

using namespace storetest;

namespace resize_crop_test {

// Reads one JSON job from stdin, stacks the old leaf files into an array, computes the wanted
// result with numpy and compares it with the new files. A crop slices rows and columns with
// inclusive corners. A resize copies the overlap and leaves the rest zero: with start 1, new size
// 4 and old size 3, k is min(4, 3 - 1) = 2, so old entries 1 and 2 land at 0 and 1, and new
// entries 2 and 3 must be zero. A file of the wrong length prints a size line and exits with 0, so
// the caller sees that line as the answer.
const char kSliceChecker[] = R"PY(
import json, sys
import numpy as np
job = json.loads(sys.stdin.read())
dt = np.dtype(job['dtype'])
def stack(paths, sizes, h, w):
    planes = []
    for p in paths:
        data = np.fromfile(p, dtype=dt) if p else np.zeros(0, dtype=dt)
        if data.size != h * w:
            print('size', p, data.size, h * w)
            sys.exit(0)
        planes.append(data.reshape(h, w))
    # leaf index = p2 + s2 * (p3 + s3 * ...): entry 2 varies fastest
    return np.stack(planes).reshape(tuple(reversed(sizes)) + (h, w))
h, w = job['h'], job['w']
old = stack(job['old'], job['oldSizes'], h, w)
start, new = job['start'], job['newSizes']
if job['op'] == 'crop':
    x0, y0, x1, y1 = job['rect']
    want = old[..., y0:y1 + 1, x0:x1 + 1]
    h, w = y1 - y0 + 1, x1 - x0 + 1
else:
    want = np.zeros(tuple(reversed(new)) + (h, w), dtype=dt)
    src, dst = [], []
    for s, n, o in zip(start, new, job['oldSizes']):
        k = max(0, min(n, o - s))
        src.append(slice(s, s + k))
        dst.append(slice(0, k))
    want[tuple(reversed(dst))] = old[tuple(reversed(src))]
got = stack(job['new'], new, h, w)
print('equal' if np.array_equal(got, want) else 'differ')
)PY";

// One comparison for the script. The w and h are those of the old planes, counted in samples of
// dtype; for a crop the script derives the new ones from rect, whose corners x0, y0, x1, y1 are
// inclusive. A resize ignores rect.
struct Job {
    std::string dtype;
    uint32_t w = 0, h = 0;
    std::vector<std::string> oldFiles, newFiles;
    MM_VECTOR oldSizes{}, start{}, newSizes{};
    std::string op = "resize";
    uint32_t rect[4] = {};
};

// Builds a JSON array of strings. Nothing is escaped, so the paths must hold no quotes or
// backslashes. An empty path stays in the list as an empty string, which the script reads as a
// leaf with no data.
std::string list(const std::vector<std::string>& v) {
    std::string s = "[";
    for (size_t i = 0; i < v.size(); ++i)
        s += (i ? ",\"" : "\"") + v[i] + "\"";
    return s + "]";
}

// Entries 0 and 1 are the plane's width and height and travel separately as w and h, so only the
// eight leaf dimensions, 2 to 9, are listed. The script reverses them, because numpy varies its
// last axis fastest.
std::string dims(const MM_VECTOR& v) {
    std::string s = "[";
    for (int d = 2; d < 10; ++d) {
        if (d > 2)
            s += ',';
        s += std::to_string(v.Position[d]);
    }
    return s + "]";
}

// Returns what the script printed, newline included, so a match is "equal\n". If the script fails,
// its error text comes back instead and shows up in the failed expectation.
std::string checkWithNumpy(const Job& j) {
    std::ostringstream o;
    o << "{\"dtype\":\"" << j.dtype << "\",\"w\":" << j.w << ",\"h\":" << j.h
      << ",\"old\":" << list(j.oldFiles) << ",\"new\":" << list(j.newFiles)
      << ",\"oldSizes\":" << dims(j.oldSizes) << ",\"start\":" << dims(j.start)
      << ",\"newSizes\":" << dims(j.newSizes) << ",\"op\":\"" << j.op << "\",\"rect\":["
      << j.rect[0] << "," << j.rect[1] << "," << j.rect[2] << "," << j.rect[3] << "]}";
    auto r = testsupport::runPython(kSliceChecker, {}, o.str());
    return r.exitCode == 0 ? r.out : r.err;
}

// The progress callback is a plain function pointer and cannot capture the fixture, so the texts
// it receives are kept in a static that outlives a single test. SetUp and makeImage empty it.
std::vector<std::string>& texts() {
    static std::vector<std::string> t;
    return t;
}

class ResizeTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        texts().clear();
        MM_RegisterProgressFunctions(
            [](const char* text, void*) -> int32_t {
                texts().push_back(text);
                return 1;
            },
            nullptr);
    }
    void TearDown() override {
        MM_RegisterProgressFunctions(nullptr, nullptr);
        ImageTest::TearDown();
    }

    // Every leaf gets its own bytes and its own stamp.
    MM_IMAGE_HANDLE makeImage(MM_VECTOR sizes, int32_t type) {
        MM_IMAGE_HANDLE image = MM_CreateNDIM(sizes, type, 0);
        EXPECT_NE(image, 0u);
        waitForAllocations(1);
        forEach(image, [&](MM_VECTOR p, uint32_t n) {
            MM_HANDLE leaf = MM_GetData(image, p);
            auto* data = static_cast<uint8_t*>(MM_Lock(leaf, 0));
            // i * 7 alone repeats after 256 bytes; the i >> 8 term shifts the later stretches, so
            // a misplaced row is noticed. Byte 300 of leaf 2 is 2100 + 58 + 1 = 2159, stored as
            // 111.
            for (uint32_t i = 0; i < MM_GetHandleSize(leaf); ++i)
                data[i] = uint8_t(i * 7 + n * 29 + (i >> 8));
            MM_Unlock(leaf, MM_UNLOCK_WRITTEN_NOW);
            MM_STAMP stamp{};
            // Leaf 3 gets 3.0, 3.125 and so on up to 3.875. Eighths are exact in a double, so
            // stamps can be compared with memcmp, and the fractions set them apart from the
            // whole-numbered positions that new leaves get.
            for (int d = 0; d < 8; ++d)
                stamp.SpatialPosition[d] = n + 0.125 * d;
            MM_SetStamp(image, &stamp, p);
        });
        // Drops whatever creation reported, so a test sees just the texts of the operation it
        // runs.
        texts().clear();
        return image;
    }
    // Visits the leaves in index order, passing the position and its leaf index. The sizes are
    // read once before the loop, so visit must not change the image's dimensions.
    template <class F> void forEach(MM_IMAGE_HANDLE image, F&& visit) {
        MM_VECTOR sizes{}, p{};
        MM_NDROI range{};
        MM_InitBoundaries(image, &sizes, &range);
        do
            visit(p, MM_CalculateVectorIndex(p, sizes));
        while (MM_IncrementVector(&p, &range));
    }
    // Copies of the leaf files, in index order: the old leaves may be gone
    // by the time the result is checked.
    std::vector<std::string> snapshot(MM_IMAGE_HANDLE image) {
        MM_PurgeDirtyBlocks();
        std::vector<std::string> files;
        forEach(image, [&](MM_VECTOR p, uint32_t n) {
            // copy_file fails if the target exists; the snapshot counter keeps a second snapshot
            // of the same image from colliding with the first.
            auto to = copies_.path() / (std::to_string(image) + "_" + std::to_string(n) + "_" +
                                        std::to_string(snapshots_));
            std::filesystem::copy_file(leafFile(MM_GetData(image, p)), to);
            files.push_back(to.string());
        });
        ++snapshots_;
        return files;
    }
    // The leaf files now; a registered leaf gets its file at its first lock.
    std::vector<std::string> files(MM_IMAGE_HANDLE image) {
        std::vector<std::string> out;
        forEach(image, [&](MM_VECTOR p, uint32_t) {
            MM_HANDLE leaf = MM_GetData(image, p);
            EXPECT_NE(MM_Lock(leaf, 0), nullptr);
            MM_Unlock(leaf, MM_UNLOCK_READ);
            // A missing leaf gives an empty path, which keeps the list in step with the indices
            // and makes the script report a wrong size.
            out.push_back(leaf ? leafFile(leaf) : std::string());
        });
        MM_PurgeDirtyBlocks();
        return out;
    }
    std::vector<MM_STAMP> stamps(MM_IMAGE_HANDLE image) {
        std::vector<MM_STAMP> out;
        forEach(image, [&](MM_VECTOR p, uint32_t) {
            MM_STAMP s{};
            MM_GetStamp(image, &s, p);
            out.push_back(s);
        });
        return out;
    }
    MM_VECTOR sizesOf(MM_IMAGE_HANDLE image) {
        MM_VECTOR s{};
        MM_InitBoundaries(image, &s, nullptr);
        return s;
    }
    // Fills the image's slot with small blocks, so nothing more fits.
    std::vector<MM_HANDLE> fillSlot(MM_IMAGE_HANDLE image) {
        // Each one-byte block uses up an index in the slot until the allocation returns 0. The
        // blocks stay allocated, so the caller frees them to make room again.
        std::vector<MM_HANDLE> blocks;
        while (MM_HANDLE h = MM_AllocNewLeaf(1, image))
            blocks.push_back(h);
        return blocks;
    }
    // Everything a failed operation must leave as it was.
    struct State {
        std::string sizes;
        // Two entries per leaf: its contents, then its stamp.
        std::vector<std::string> bytes;
        std::vector<MM_HANDLE> leaves;
    };
    State state(MM_IMAGE_HANDLE image) {
        State st;
        MM_VECTOR s = sizesOf(image);
        st.sizes = std::string(reinterpret_cast<const char*>(&s), sizeof s);
        forEach(image, [&](MM_VECTOR p, uint32_t) {
            MM_HANDLE leaf = MM_GetData(image, p);
            st.leaves.push_back(leaf);
            auto* data = static_cast<const char*>(MM_Lock(leaf, 0));
            // A leaf that cannot be locked is recorded as empty contents, so it differs from its
            // earlier state instead of crashing the test.
            st.bytes.emplace_back(data ? data : "", data ? MM_GetHandleSize(leaf) : 0);
            MM_Unlock(leaf, 0);
            MM_STAMP stamp{};
            MM_GetStamp(image, &stamp, p);
            st.bytes.emplace_back(reinterpret_cast<const char*>(&stamp), sizeof stamp);
        });
        return st;
    }
    void expectUnchanged(MM_IMAGE_HANDLE image, const State& before) {
        State after = state(image);
        EXPECT_EQ(after.sizes, before.sizes);
        // The handles must match too: a leaf replaced by an identical copy counts as a change.
        EXPECT_EQ(after.leaves, before.leaves);
        // Compared as a bool so that a failure does not print the raw leaf bytes.
        EXPECT_TRUE(after.bytes == before.bytes);
        EXPECT_EQ(MM_ValidateLeaves(image), 1);
    }

    testsupport::TempDir copies_;
    int snapshots_ = 0;
};

// One change of dimensions: start is the old position that becomes the new origin. The defoliated
// flag matters only when expand is set.
struct Relayout {
    const char* what;
    bool expand;
    bool defoliated;
    MM_VECTOR sizes, start, newSizes;
};

TEST_F(ResizeTest, KeptLeavesMatchNumpySlicesAndKeepTheirStamps) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    // The cases cover pure shrinking and growth that also cuts leaves off. In "expand past the old
    // edge" the old 3 x 2 leaves start at 1, 0 and become 4 x 3: four old leaves stay, old indices
    // 0 and 3 are freed and eight leaves are new. In "expand defoliated" only old index 5, at 2,
    // 1, survives, as new index 0.
    const Relayout cases[] = {
        {"ten-leaf stack to four from 3", false, false, vec({9, 5, 10}), pos({3}), vec({9, 5, 4})},
        {"3-d block", false, false, vec({6, 4, 4, 3, 2}), pos({1, 1, 1}), vec({6, 4, 2, 2, 1})},
        {"last dimension only", false, false, vec({3, 3, 1, 1, 1, 1, 1, 1, 1, 5}),
         pos({0, 0, 0, 0, 0, 0, 0, 2}), vec({3, 3, 1, 1, 1, 1, 1, 1, 1, 3})},
        {"four-leaf stack to six", true, false, vec({8, 8, 4}), pos({0}), vec({8, 8, 6})},
        {"expand past the old edge", true, false, vec({5, 3, 3, 2}), pos({1, 0}),
         vec({5, 3, 4, 3})},
        {"expand defoliated", true, true, vec({5, 3, 3, 2}), pos({2, 1}), vec({5, 3, 2, 2, 2})},
    };
    for (const Relayout& c : cases) {
        SCOPED_TRACE(c.what);
        MM_IMAGE_HANDLE image = makeImage(c.sizes, MM_16_BIT_GREY);
        Job j;
        j.dtype = "<u2";
        j.w = c.sizes.Position[0];
        j.h = c.sizes.Position[1];
        j.oldFiles = snapshot(image);
        j.oldSizes = c.sizes;
        j.start = c.start;
        j.newSizes = c.newSizes;
        std::vector<MM_STAMP> oldStamps = stamps(image);
        std::vector<MM_HANDLE> oldLeaves = state(image).leaves;
        int32_t done = !c.expand      ? MM_ResizeImage_ptr(image, &c.start, &c.newSizes)
                       : c.defoliated ? MM_ExpandDefoliatedImage(image, c.start, c.newSizes)
                                      : MM_ExpandImage(image, c.start, c.newSizes);
        ASSERT_EQ(done, 1);
        MM_VECTOR now = sizesOf(image);
        EXPECT_EQ(std::memcmp(&now, &c.newSizes, sizeof now), 0);
        EXPECT_EQ(MM_ValidateLeaves(image), 1);
        j.newFiles = files(image);
        EXPECT_EQ(checkWithNumpy(j), "equal\n");

        // Kept leaves carry their old stamps, new ones their position;
        // leaves outside the kept block are freed.
        std::vector<MM_STAMP> newStamps = stamps(image);
        std::set<MM_HANDLE> kept;
        forEach(image, [&](MM_VECTOR p, uint32_t n) {
            MM_VECTOR o{};
            bool inside = true;
            for (int d = 2; d < 10; ++d) {
                o.Position[d] = c.start.Position[d] + p.Position[d];
                inside = inside && o.Position[d] < c.sizes.Position[d];
            }
            if (inside) {
                // The old index must be computed with the old sizes. In "3-d block" new leaf 0
                // comes from 1, 1, 1, which is 1 + 4 * (1 + 3 * 1) = 17.
                uint32_t m = MM_CalculateVectorIndex(o, c.sizes);
                EXPECT_EQ(std::memcmp(&newStamps[n], &oldStamps[m], sizeof(MM_STAMP)), 0) << n;
                EXPECT_EQ(MM_GetData(image, p), oldLeaves[m]);
                kept.insert(oldLeaves[m]);
            } else {
                for (int d = 2; d < 10; ++d)
                    EXPECT_EQ(newStamps[n].SpatialPosition[d - 2], double(p.Position[d]));
            }
        });
        // Size 0 shows that the handle no longer names a block. This also means that new leaves
        // must not have taken over the handles of dropped ones.
        for (MM_HANDLE h : oldLeaves) {
            if (!kept.count(h)) {
                EXPECT_EQ(MM_GetHandleSize(h), 0u) << h;
            }
        }
    }
}

TEST_F(ResizeTest, ResizeReportsItsStepsAndRefusesWhatItCannotKeep) {
    MM_IMAGE_HANDLE image = makeImage(vec({4, 4, 5, 2}), MM_8_BIT_GREY);
    State before = state(image);
    struct Refusal {
        const char* what;
        MM_VECTOR start, newSizes;
    };
    // Each row breaks a bound or a fixed size of the 5 x 2 stack: six entries where there are
    // five, 3 + 3 = 6 past 5, a start of 2 where the last entry is 1, an empty dimension, and a
    // plane width that a resize may not alter.
    const Refusal refusals[] = {
        {"more leaves", pos({0, 0}), vec({4, 4, 6, 2})},
        {"block past the end", pos({3, 0}), vec({4, 4, 3, 1})},
        {"start past the end", pos({0, 2}), vec({4, 4, 1, 1})},
        {"zero size", pos({0, 0}), vec({4, 4, 0, 2})},
        {"other width", pos({0, 0}), vec({5, 4, 2, 2})},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(MM_ResizeImage(image, r.start, r.newSizes), 0);
        expectUnchanged(image, before);
    }
    // Asking for the present sizes from the origin succeeds without doing or reporting anything.
    EXPECT_EQ(MM_ResizeImage(image, pos({}), vec({4, 4, 5, 2})), 1);
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(MM_ResizeImage_ptr(image, nullptr, nullptr), 0);
    EXPECT_EQ(MM_ResizeImage(0, pos({}), vec({4, 4, 1})), 0);

    ASSERT_EQ(MM_ResizeImage(image, pos({1, 1}), vec({4, 4, 3, 1})), 1);
    char name[256];
    std::string title = std::string("Resize Image ") + MM_GetName(image, name);
    const std::vector<std::string> want = {title, title + " : Removing superfluous leaves",
                                           title + " : Complete"};
    EXPECT_EQ(texts(), want);

    // Both requests have valid dimensions, so the binary pixel type is what gets them refused.
    MM_IMAGE_HANDLE binary = makeImage(vec({8, 8, 3}), MM_1_BIT_BINARY);
    EXPECT_EQ(MM_ResizeImage(binary, pos({}), vec({8, 8, 1})), 0);
    EXPECT_EQ(MM_ExpandImage(binary, pos({}), vec({8, 8, 4})), 0);
}

TEST_F(ResizeTest, AFailedResizeOrExpansionLosesNoLeaf) {
    MM_IMAGE_HANDLE image = makeImage(vec({6, 6, 10}), MM_8_BIT_GREY);
    State before = state(image);
    // Even a shrinking resize needs a free block, for its new index. With the slot full it must
    // fail before any leaf is dropped.
    std::vector<MM_HANDLE> filler = fillSlot(image);
    ASSERT_FALSE(filler.empty());
    EXPECT_EQ(MM_ResizeImage(image, pos({3}), vec({6, 6, 4})), 0);
    expectUnchanged(image, before);
    // Room for the new index but not for every new leaf.
    for (int i = 0; i < 4; ++i) {
        MM_Free(filler.back());
        filler.pop_back();
    }
    EXPECT_EQ(MM_ExpandImage(image, pos({}), vec({6, 6, 20})), 0);
    expectUnchanged(image, before);
    EXPECT_EQ(MM_ExpandDefoliatedImage(image, pos({}), vec({6, 6, 20})), 0);
    expectUnchanged(image, before);
    // With the filler gone the same resize succeeds, which shows that lack of room was the cause
    // of the earlier failure.
    for (MM_HANDLE h : filler)
        MM_Free(h);
    EXPECT_EQ(MM_ResizeImage(image, pos({3}), vec({6, 6, 4})), 1);
    EXPECT_EQ(MM_CalculateVectorLength(sizesOf(image)), 4u);
}

TEST_F(ResizeTest, CropMatchesNumpyAndTheLeavesTakeTheNewSize) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    struct Crop {
        int32_t type;
        const char* dtype;
        MM_VECTOR sizes;
        uint32_t rect[4];
    };
    // The rectangles include both corners: 10 to 109 by 20 to 69 is 100 x 50 pixels. The others
    // are a whole plane, the single last pixel, and a strip of full height.
    const Crop cases[] = {
        {MM_16_BIT_GREY, "<u2", vec({120, 80, 3}), {10, 20, 109, 69}},
        {MM_8_BIT_GREY, "u1", vec({17, 9, 2, 2}), {0, 0, 16, 8}},
        {MM_24_BIT_COLOUR, "u1", vec({13, 7, 2}), {12, 6, 12, 6}},
        {MM_64_BIT_FLOAT, "<f8", vec({9, 11, 1}), {2, 0, 5, 10}},
    };
    for (const Crop& c : cases) {
        SCOPED_TRACE(c.type);
        MM_IMAGE_HANDLE image = makeImage(c.sizes, c.type);
        uint32_t b = uint32_t(GetPixelTypeInfo(c.type, nullptr));
        bool colour = std::string(c.dtype) == "u1" && b == 3;
        Job j;
        j.dtype = c.dtype;
        j.w = c.sizes.Position[0] * (colour ? 3 : 1);
        j.h = c.sizes.Position[1];
        j.op = "crop";
        j.oldFiles = snapshot(image);
        j.oldSizes = j.newSizes = c.sizes;
        std::copy(std::begin(c.rect), std::end(c.rect), j.rect);
        // The script slices bytes here, three to a pixel, so the corners are scaled: pixel column
        // 12 becomes bytes 36 to 38.
        if (colour) {
            j.rect[0] *= 3;
            j.rect[2] = j.rect[2] * 3 + 2;
        }
        ASSERT_EQ(MM_ResizeLeaves(image, c.rect[0], c.rect[1], c.rect[2], c.rect[3]), 1);
        uint32_t w = c.rect[2] - c.rect[0] + 1, h = c.rect[3] - c.rect[1] + 1;
        EXPECT_EQ(MM_GetWidth(image), w);
        EXPECT_EQ(MM_GetHeight(image), h);
        EXPECT_EQ(MM_GetLeafSize(image), w * h * b);
        j.newFiles = files(image);
        EXPECT_EQ(checkWithNumpy(j), "equal\n");
        // A cropped image copies like any other.
        MM_IMAGE_HANDLE copy = MM_CopyImage(image);
        EXPECT_NE(copy, 0u);
    }
}

TEST_F(ResizeTest, CropRefusesRectanglesOutsideThePlanesAndUntypedPixels) {
    MM_IMAGE_HANDLE image = makeImage(vec({20, 10, 2}), MM_16_BIT_GREY);
    State before = state(image);
    // With unsigned arithmetic, corners the wrong way round give a width or height of 4 - 5 + 1 =
    // 0, and the last row wraps to a height of 11, so the corners themselves have to be checked.
    const uint32_t rects[][4] = {
        {0, 0, 20, 9},  // one column past the right edge
        {0, 0, 19, 10}, // one row past the bottom
        {5, 0, 4, 9},   // corners the wrong way round
        {0, 6, 19, 5},
        {15, 5, 24, 9}, // as wide as the plane, but shifted out of it
        {0, 0xFFFFFFFFu, 19, 9},
    };
    for (const auto& r : rects) {
        SCOPED_TRACE(r[0] * 1000 + r[1]);
        EXPECT_EQ(MM_ResizeLeaves(image, r[0], r[1], r[2], r[3]), 0);
        expectUnchanged(image, before);
    }
    // The rectangle lies inside the plane; the refusal is for the pixel type, and the width must
    // still be 8 afterwards.
    MM_IMAGE_HANDLE binary = makeImage(vec({8, 8, 1}), MM_1_BIT_BINARY);
    EXPECT_EQ(MM_ResizeLeaves(binary, 0, 0, 3, 3), 0);
    EXPECT_EQ(MM_GetWidth(binary), 8u);
    EXPECT_EQ(MM_ResizeLeaves(0, 0, 0, 1, 1), 0);
}

} // namespace resize_crop_test
