/*
 * Turns outlines into chains and chains into run-length masks, then checks the runs, the refusals
 * and the memory use of ROI_CreateRLEFromChain. Small shapes are compared with pixel rows written
 * by hand, damaged or extreme chains are built byte by byte, and random shapes are compared with
 * two models run in Python. The usual path is ClosedChain, ROI_CreateRLEFromChain, ReadMask and
 * then MaskRows. ReadMask copies the records, so a test may free the mask and still use the copy,
 * but it must free both the chain and the mask itself.
 */
#include "regionkit/regionkit.h"

#include "mask_test_support.h"

#include "platform/global_memory.h"

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rlebuildtest {

using masktest::ClosedChain;
using masktest::MaskRows;
using masktest::Outline;
using masktest::ReadMask;

// The corners lie on pixel borders: Rect(0, 0, 4, 3) covers columns 0 to 3 and rows 0 to 2. Outer
// and inner rectangles are listed in the same direction, so the holes below come from nesting and
// not from an opposite turn.
Outline Rect(int x0, int y0, int x1, int y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Hand cases: the runs each outline list gives, row by row.
TEST(RleBuild, RunsOfHandOutlines) {
    struct Case {
        const char* name;
        std::vector<Outline> outlines;
        int w, h;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"square", {Rect(0, 0, 4, 3)}, 5, 4, {"####.", "####.", "####.", "....."}},
        {"hole",
         {Rect(0, 0, 6, 5), Rect(2, 1, 4, 3)},
         6,
         5,
         {"######", "##..##", "##..##", "######", "######"}},
        {"island in a hole",
         {Rect(0, 0, 7, 7), Rect(1, 1, 6, 6), Rect(3, 3, 4, 4)},
         7,
         7,
         {"#######", "#.....#", "#.....#", "#..#..#", "#.....#", "#.....#", "#######"}},
        {"disjoint", {Rect(0, 0, 2, 2), Rect(4, 1, 6, 3)}, 6, 3, {"##....", "##..##", "....##"}},
        // 45-degree edges: centres on a left edge are inside, on a right
        // edge outside; rows on a top edge inside, on a bottom edge not.
        {"triangle", {{{0, 0}, {4, 0}, {0, 4}}}, 4, 4, {"###.", "##..", "#...", "...."}},
        {"triangle facing left",
         {{{4, 0}, {4, 4}, {0, 4}}},
         4,
         4,
         {"...#", "..##", ".###", "####"}},
        {"diamond",
         {{{4, 0}, {8, 4}, {4, 8}, {0, 4}}},
         8,
         8,
         {"...#....", "..###...", ".#####..", "#######.", "#######.", ".#####..", "..###...",
          "...#...."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t chain = ClosedChain(c.outlines);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        // Stops here on failure, as there would be no mask to read.
        ASSERT_NE(mask, 0u);
        const auto m = ReadMask(mask);
        // The square's window is one pixel wider and higher than its mask, so a run reaching
        // column 4 or row 3 would show.
        EXPECT_EQ(MaskRows(m, c.w, c.h), c.rows);
        EXPECT_EQ(m.header.Object, 0);
        EXPECT_EQ(m.header.Start, 0);
        EXPECT_EQ(m.header.End, 0);
        for (std::size_t i = 1; i < m.runs.size(); ++i) {
            const RLE& a = m.runs[i - 1];
            const RLE& b = m.runs[i];
            // Runs go by row, then by column, with at least one empty pixel between two on a row.
            // After a run ending at 1 the next may start at 3; a start at 2 would mean one run was
            // split.
            EXPECT_TRUE(a.Line < b.Line || (a.Line == b.Line && a.End + 1 < b.Start));
        }
        GlobalFree(mask);
        GlobalFree(chain);
    }
    // The square of the measurements: ten runs 0..9.
    const std::uint32_t chain = ClosedChain({Rect(0, 0, 10, 10)});
    const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
    const auto m = ReadMask(mask);
    // An assertion rather than an expectation, because the loop indexes ten runs.
    ASSERT_EQ(m.header.Line, 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m.runs[i].Line, i);
        EXPECT_EQ(m.runs[i].Start, 0);
        EXPECT_EQ(m.runs[i].End, 9);
    }
    // The block is not cut down to the ten runs; it keeps its first size.
    EXPECT_EQ(m.blockSize, 4096u);
    GlobalFree(mask);
    GlobalFree(chain);
}

// Chains written byte by byte: segments without codes, open segments, the
// last segment's object word, coordinates beyond 16 bits.
TEST(RleBuild, SegmentsAndRefusals) {
    using regiontest::Repeat;
    using regiontest::Segment;
    // Walks n steps each of code 0 (right), 6 (down), 4 (left) and 2 (up), back to the start. The
    // square covers n x n pixels and so gives n runs.
    auto square = [](std::int32_t x, std::int32_t y, std::size_t n) {
        std::vector<std::uint8_t> codes = Repeat(0, n);
        for (std::uint8_t c : {6, 4, 2}) {
            const auto side = Repeat(c, n);
            codes.insert(codes.end(), side.begin(), side.end());
        }
        return Segment(x, y, codes);
    };
    auto join = [](std::vector<std::vector<std::uint8_t>> parts) {
        std::vector<std::uint8_t> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Overwrites the first four bytes of the segment, its object word. The bytes come in by value,
    // so the caller's segment is unchanged.
    auto withObject = [](std::vector<std::uint8_t> s, std::int32_t object) {
        std::memcpy(s.data(), &object, 4);
        return s;
    };
    // runs and object count only when made is true.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool made;
        int runs;
        int object;
    };
    // Codes 0 and 4 step right and back, which closes the segment around no area. Codes 0, 0, 6
    // end two columns and one row away from the start, and that one open segment makes the whole
    // chain fail although the square before it is good. From 32765 the third step right reaches
    // 32768, one past the 16-bit range. The object comes from the last segment even if that has no
    // codes.
    const Case cases[] = {
        {"no codes", Segment(3, 3, {}), true, 0, 0},
        {"empty first segment", join({Segment(3, 3, {}), square(0, 0, 4)}), true, 4, 0},
        {"object of the last segment", join({square(0, 0, 2), withObject(Segment(1, 1, {}), 7)}),
         true, 2, 7},
        {"two codes enclose nothing", join({Segment(5, 5, {0, 4}), square(0, 0, 3)}), true, 3, 0},
        {"open segment", join({square(0, 0, 3), Segment(9, 9, {0, 0, 6})}), false, 0, 0},
        {"start beyond 16 bits", square(40000, 0, 3), false, 0, 0},
        {"steps beyond 16 bits", square(32765, 0, 4), false, 0, 0},
        {"negative corner in range", square(-32768, -32768, 2), true, 2, 0},
    };
    const std::size_t blocks = platform::GlobalBlockCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t chain = masktest::RawChain(c.bytes);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        EXPECT_EQ(mask != 0, c.made);
        if (mask != 0) {
            const auto m = ReadMask(mask);
            EXPECT_EQ(m.header.Line, c.runs);
            EXPECT_EQ(m.header.Object, c.object);
            GlobalFree(mask);
        }
        GlobalFree(chain);
        // Checked for refused chains too, so a mask given up halfway must not leave its block
        // behind.
        EXPECT_EQ(platform::GlobalBlockCount(), blocks);
    }
    EXPECT_EQ(ROI_CreateRLEFromChain(0), 0u);

    // Any number of segments: 200 one-pixel squares, one run each.
    std::vector<Outline> squares;
    // Square i covers only column 2 * i, so an empty column separates neighbours and their runs
    // cannot merge. The last one is at 2 * 199 = 398.
    for (int i = 0; i < 200; ++i)
        squares.push_back(Rect(2 * i, 0, 2 * i + 1, 1));
    const std::uint32_t chain = ClosedChain(squares);
    const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
    const auto m = ReadMask(mask);
    ASSERT_EQ(m.header.Line, 200);
    EXPECT_EQ(m.runs[199].Start, 398);
    EXPECT_EQ(m.runs[199].End, 398);
    GlobalFree(mask);
    GlobalFree(chain);
}

// The block grows by 4096 bytes when the 510th run is written; a mask
// counts at most 32767 runs; a failed allocation leaves nothing behind.
TEST(RleBuild, GrowthLimitAndMemoryFailure) {
    struct Case {
        int rows;
        std::size_t size;
    };
    // 509 and 510 rows lie on either side of the first growth. 1022 rows, 512 further on, take
    // two: 4096 + 2 * 4096 = 12288.
    for (const Case& c : {Case{509, 4096}, Case{510, 8192}, Case{1022, 12288}}) {
        // A column one pixel wide gives one run per row, so the height sets the number of runs.
        const std::uint32_t chain = ClosedChain({Rect(0, 0, 1, c.rows)});
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        const auto m = ReadMask(mask);
        EXPECT_EQ(m.blockSize, c.size) << c.rows;
        ASSERT_EQ(m.header.Line, c.rows);
        // Looks at every run, as growing the block must not lose or move those already written.
        for (int i = 0; i < c.rows; ++i)
            ASSERT_TRUE(m.runs[i].Object == 0 && m.runs[i].Line == i && m.runs[i].Start == 0 &&
                        m.runs[i].End == 0);
        GlobalFree(mask);
        GlobalFree(chain);
    }
    // 16383 + 16384 = 32767 rows. Starting at -16384 keeps all coordinates within 16 bits, so the
    // taller column below, with 32768 rows, is refused for its number of runs and not for its
    // position.
    const std::uint32_t most = ClosedChain({Rect(0, -16384, 1, 16383)});
    const std::uint32_t mask = ROI_CreateRLEFromChain(most);
    EXPECT_EQ(ReadMask(mask).header.Line, 32767);
    GlobalFree(mask);
    GlobalFree(most);
    const std::uint32_t tooMany = ClosedChain({Rect(0, -16384, 1, 16384)});
    EXPECT_EQ(ROI_CreateRLEFromChain(tooMany), 0u);
    GlobalFree(tooMany);

    const std::size_t blocks = platform::GlobalBlockCount();
    const std::uint32_t chain = ClosedChain({Rect(0, 0, 5, 5)});
    // Set after the chain is built, so that the failure meets the mask's allocation and not the
    // chain's.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(ROI_CreateRLEFromChain(chain), 0u);
    GlobalFree(chain);
    EXPECT_EQ(platform::GlobalBlockCount(), blocks);
}

// Points at equal angles around the centre, each at its own random distance, rounded to whole
// coordinates. The random start angle turns the whole figure.
Outline StarOutline(std::mt19937& gen, int points, double cx, double cy, double rMin, double rMax) {
    std::uniform_real_distribution<double> radius(rMin, rMax), turn(0, 6.3);
    const double start = turn(gen);
    Outline o;
    // Every second or third point: a star that crosses itself.
    const int step = points % 2 == 1 ? 2 : 1;
    // Each angle must be used once. With 5 points a step of 2 visits 0, 2, 4, 1, 3; with an even
    // number it would be back at 0 halfway, so there the step is 1 and the outline goes round in
    // order.
    for (int i = 0; i < points; ++i) {
        const double a = start + 2 * M_PI * ((i * step) % points) / points;
        const double r = radius(gen);
        o.push_back(
            {LONG(std::lround(cx + r * std::cos(a))), LONG(std::lround(cy + r * std::sin(a)))});
    }
    return o;
}

// 240 random outline lists (self-crossing stars, rings with islands,
// random polygons, overlapping pairs) against the numpy winding model at
// every pixel centre off the edges; rectilinear ones against
// skimage.draw.polygon at every pixel.
TEST(RleBuild, EqualsTheWindingModelAndSkimage) {
    TARVINE_REQUIRE_PYTHON_MODULE("numpy");
    TARVINE_REQUIRE_PYTHON_MODULE("skimage");
    std::mt19937 gen(40);
    // Coordinates from 1 to 46 keep the shapes inside the 48 x 48 window; the stars, at most 22
    // from the centre 24, stay within 2 to 46.
    std::uniform_int_distribution<int> coord(1, 46), kind(0, 3), count(3, 9);
    std::vector<masktest::ModelCase> cases, rectilinear;
    for (int i = 0; i < 240; ++i) {
        std::vector<Outline> outlines;
        switch (kind(gen)) {
        case 0:
            // Setting the lowest bit makes the count odd (4 becomes 5), which gives the star its
            // step of 2.
            outlines.push_back(StarOutline(gen, count(gen) | 1, 24, 24, 8, 22));
            break;
        case 1:
            // The three bands of radii, 18 to 22, 9 to 12 and 2 to 5, lie far enough apart that
            // the outlines do not cross: an outer shape, a hole and an island.
            outlines.push_back(StarOutline(gen, 24, 24, 24, 18, 22));
            outlines.push_back(StarOutline(gen, 16, 24, 24, 9, 12));
            outlines.push_back(StarOutline(gen, 7, 24, 24, 2, 5));
            break;
        case 2: {
            Outline o;
            // The count is drawn once, when the loop starts. Points may repeat and edges may
            // cross.
            for (int k = count(gen); k > 0; --k)
                o.push_back({coord(gen), coord(gen)});
            outlines.push_back(o);
            break;
        }
        default:
            for (int s = 0; s < 2; ++s) {
                Outline o;
                for (int k = count(gen); k > 0; --k)
                    o.push_back({coord(gen), coord(gen)});
                outlines.push_back(o);
            }
        }
        cases.push_back({48, 48, outlines});
    }
    for (int i = 0; i < 30; ++i) {
        std::vector<Outline> outlines;
        // One to three outlines in turn as i grows. An s of 2 adds a rectangle; 3 and 1 add an L.
        for (int s = 1 + i % 3; s > 0; --s) {
            int x0 = coord(gen), x1 = coord(gen), y0 = coord(gen), y1 = coord(gen);
            // Equal coordinates would enclose nothing. Moving one up gives at most 47, still
            // inside the window. The pairs are not sorted, so shapes turn in either direction.
            if (x0 == x1)
                ++x1;
            if (y0 == y1)
                ++y1;
            // For neighbouring values such as 3 and 4 the middle is 3, so a leg of the L can
            // shrink to width 0.
            const int xm = (x0 + x1) / 2, ym = (y0 + y1) / 2;
            // A rectangle or an L: every edge along an axis.
            if (s % 2 == 0)
                outlines.push_back(Rect(x0, y0, x1, y1));
            else
                outlines.push_back({{x0, y0}, {x1, y0}, {x1, ym}, {xm, ym}, {xm, y1}, {x0, y1}});
        }
        rectilinear.push_back({48, 48, outlines});
    }
    // The model judges the chain's own outline: its unit steps.
    auto ours = [](masktest::ModelCase& c) {
        const std::uint32_t chain = ClosedChain(c.segments);
        // Overwrites the case's segments in place. A slanted edge becomes a staircase of unit
        // steps in the chain, and a model given the original straight edge would judge other
        // pixels near it.
        c.segments = masktest::ChainVertices(chain);
        const std::uint32_t mask = ROI_CreateRLEFromChain(chain);
        EXPECT_NE(mask, 0u);
        auto rows = MaskRows(ReadMask(mask), c.w, c.h);
        GlobalFree(mask);
        GlobalFree(chain);
        return rows;
    };
    std::vector<std::vector<std::string>> mine, mineRect;
    // Has to come before ModelMasks, which must see the segments as ours has rewritten them.
    for (auto& c : cases)
        mine.push_back(ours(c));
    for (auto& c : rectilinear)
        mineRect.push_back(ours(c));
    const auto model = masktest::ModelMasks("winding", cases);
    long compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i)
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const char want = model[i][y][x];
                // The model gives no verdict on this pixel, so it is not compared.
                if (want == '?')
                    continue;
                ++compared;
                ASSERT_EQ(mine[i][y][x], want) << "case " << i << " pixel " << x << "," << y;
            }
    // Of the 240 * 48 * 48 = 552960 pixels more than 442368, eight in ten, must have been
    // compared. Without this a model that answered '?' nearly everywhere would pass.
    EXPECT_GT(compared, 240L * 48 * 48 * 8 / 10);
    const auto sk = masktest::ModelMasks("skimage", rectilinear);
    const auto wn = masktest::ModelMasks("winding", rectilinear);
    for (std::size_t i = 0; i < rectilinear.size(); ++i) {
        // Whole rows are compared here, so a '?' from a model counts as a mismatch.
        EXPECT_EQ(mineRect[i], sk[i]) << "rectilinear case " << i;
        EXPECT_EQ(mineRect[i], wn[i]) << "rectilinear case " << i;
    }
}

} // namespace rlebuildtest
