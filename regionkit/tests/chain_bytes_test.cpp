/*
 * Checks the exact bytes that creating and appending chains produce, how their blocks grow and
 * what failures leave behind. Expected chains are built from segments, each with a start point and
 * step codes, and end in two 255 bytes. Code 0 steps to +x, 2 to -y, 4 to -x and 6 to +y, with the
 * odd codes as the diagonals between them. The fixture compares the number of global memory blocks
 * before and after a test, so each chain received must be freed.
 */
#include "regionkit/regionkit.h"

#include "chain_test_support.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace chain_bytes_test {

using regiontest::Bytes;
using regiontest::Repeat;
using regiontest::Segment;
using Codes = std::vector<std::uint8_t>;

// The chain's bytes up to and including its end mark.
Codes Used(std::uint32_t chain) {
    Codes all = Bytes(chain);
    // The search starts behind the 12 header bytes, whose coordinates can themselves hold 13 or
    // 255; a first segment without codes has its 13 right at index 12. Without a mark the whole
    // block is returned, which shows up as a mismatch.
    for (std::size_t i = 12; i + 2 < all.size(); ++i)
        if (all[i] == 13 && all[i + 1] == 255 && all[i + 2] == 255)
            return Codes(all.begin(), all.begin() + static_cast<long>(i) + 3);
    return all;
}

Codes Chain(std::initializer_list<Codes> segments) {
    Codes out;
    for (const Codes& s : segments)
        out.insert(out.end(), s.begin(), s.end());
    out.push_back(255);
    out.push_back(255);
    return out;
}

// Joins code lists within one segment, so no end bytes are added.
Codes Concat(std::initializer_list<Codes> parts) {
    Codes out;
    for (const Codes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class ChainBytes : public ::testing::Test {
protected:
    void SetUp() override { blocks_ = platform::GlobalBlockCount(); }
    void TearDown() override {
        platform::FailGlobalAllocation(-1);
        // Compared with the count from SetUp rather than 0, so blocks that existed before the test
        // do not matter.
        EXPECT_EQ(platform::GlobalBlockCount(), blocks_) << "chain blocks leaked";
    }
    std::size_t blocks_ = 0;
};

TEST_F(ChainBytes, CreatedChainsHoldTheirSegmentsExactly) {
    struct Case {
        const char* name;
        std::vector<POINT> points;
        int close;
        Codes expected;
    };
    // The link to (3,1) passes y = 1/3 and 2/3, which round to 0 and 1: right, diagonal, right, or
    // 0, 7, 0. Closing the square adds the last 10 steps of code 2 back to its start.
    const Case cases[] = {
        {"square, closed",
         {{0, 0}, {10, 0}, {10, 10}, {0, 10}},
         1,
         Chain({Segment(0, 0,
                        Concat({Repeat(0, 10), Repeat(6, 10), Repeat(4, 10), Repeat(2, 10)}))})},
        {"link (0,0)-(3,1)", {{0, 0}, {3, 1}}, 0, Chain({Segment(0, 0, {0, 7, 0})})},
        {"diagonal", {{0, 0}, {3, 3}}, 0, Chain({Segment(0, 0, {7, 7, 7})})},
        {"repeated points add nothing",
         {{4, 4}, {4, 4}, {5, 4}, {5, 4}},
         0,
         Chain({Segment(4, 4, {0})})},
        {"one point closed", {{7, -2}}, 1, Chain({Segment(7, -2, {})})},
        // Half-up rounding steps through negative coordinates as through
        // positive ones: the mirrored link has the mirrored codes.
        {"link (0,0)-(-3,-1)", {{0, 0}, {-3, -1}}, 0, Chain({Segment(0, 0, {4, 3, 4})})},
        {"link (-5,-5)-(-2,-4)", {{-5, -5}, {-2, -4}}, 0, Chain({Segment(-5, -5, {0, 7, 0})})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<POINT> pts = c.points;
        const std::uint32_t chain =
            ROI_CreateChainFromPoints(pts.data(), static_cast<int>(pts.size()), c.close);
        ASSERT_NE(chain, 0u);
        // Even a short chain gets a 4096-byte block, so only its used part is compared.
        EXPECT_EQ(GlobalSize(chain), 4096u);
        EXPECT_EQ(Used(chain), c.expected);
        GlobalFree(chain);
    }
}

TEST_F(ChainBytes, XYChainsAreNeverClosedAndAppendGoesAtTheEndMark) {
    int xs[] = {0, 3, 3};
    int ys[] = {0, 1, 4};
    const std::uint32_t xy = ROI_CreateChainFromXY(xs, ys, 3);
    ASSERT_NE(xy, 0u);
    // The last codes end at (3,4); a closed chain would go on with steps back to (0,0).
    EXPECT_EQ(Used(xy), Chain({Segment(0, 0, {0, 7, 0, 6, 6, 6})}));

    POINT second[] = {{-1, -1}, {1, -1}};
    const std::uint32_t appended = ROI_AppendChainFromPoints(xy, second, 2, 1);
    ASSERT_NE(appended, 0u);
    POINT third[] = {{9, 9}};
    const std::uint32_t again = ROI_AppendChainFromPoints(appended, third, 1, 0);
    ASSERT_NE(again, 0u);
    // The closed line from (-1,-1) goes two steps right and two back, hence 0, 0, 4, 4; the lone
    // point adds a segment without codes. Only the last handle is freed, as each append passes the
    // chain on.
    EXPECT_EQ(Used(again), Chain({Segment(0, 0, {0, 7, 0, 6, 6, 6}), Segment(-1, -1, {0, 0, 4, 4}),
                                  Segment(9, 9, {})}));
    GlobalFree(again);
}

TEST_F(ChainBytes, BlockGrowsAfterThe4075thCodeAndKeepsEveryCode) {
    for (int n : {4074, 4075, 9000}) {
        SCOPED_TRACE(n);
        POINT line[] = {{0, 0}, {n, 0}};
        const std::uint32_t chain = ROI_CreateChainFromPoints(line, 2, 0);
        ASSERT_NE(chain, 0u);
        // The steps lie 4096 codes apart: 4074 codes stay in 4096 bytes, 4075 take 8192, and 9000,
        // past 8171, take 12288.
        EXPECT_EQ(GlobalSize(chain), n < 4075 ? 4096u : n < 8171 ? 8192u : 12288u);
        EXPECT_EQ(Used(chain), Chain({Segment(0, 0, Repeat(0, static_cast<std::size_t>(n)))}));
        // Appending past the next step grows it again, codes intact.
        POINT more[] = {{0, 5}, {0, 5 + 4096}};
        const std::uint32_t grown = ROI_AppendChainFromPoints(chain, more, 2, 0);
        ASSERT_NE(grown, 0u);
        EXPECT_EQ(Used(grown), Chain({Segment(0, 0, Repeat(0, static_cast<std::size_t>(n))),
                                      Segment(0, 5, Repeat(6, 4096))}));
        GlobalFree(grown);
    }
}

TEST_F(ChainBytes, FailuresReturnZeroAndLeaveChainsAsTheyWere) {
    POINT square[] = {{0, 0}, {10, 0}, {10, 10}};
    EXPECT_EQ(ROI_CreateChainFromPoints(square, 0, 1), 0u);
    EXPECT_EQ(ROI_CreateChainFromPoints(nullptr, 3, 1), 0u);
    EXPECT_EQ(ROI_CreateChainFromXY(nullptr, nullptr, 2), 0u);

    // No memory for the block, or for its growth.
    platform::FailGlobalAllocation(0);
    EXPECT_EQ(ROI_CreateChainFromPoints(square, 3, 1), 0u);
    POINT longLine[] = {{0, 0}, {5000, 0}};
    // The first block can be made here; the 5000 codes then fail at its growth.
    platform::FailGlobalAllocation(1);
    EXPECT_EQ(ROI_CreateChainFromPoints(longLine, 2, 0), 0u);

    const std::uint32_t chain = ROI_CreateChainFromPoints(square, 3, 1);
    ASSERT_NE(chain, 0u);
    const Codes before = Bytes(chain);
    EXPECT_EQ(ROI_AppendChainFromPoints(chain, square, 0, 1), 0u);
    EXPECT_EQ(ROI_AppendChainFromPoints(0, square, 3, 1), 0u);
    platform::FailGlobalAllocation(0);
    // The long line needs a larger block; when that fails, the chain must keep its old bytes.
    EXPECT_EQ(ROI_AppendChainFromPoints(chain, longLine, 2, 0), 0u);
    EXPECT_EQ(Bytes(chain), before);

    // A chain without its end mark is refused untouched.
    void* p = GlobalLock(chain);
    // With all bytes set to 1 there is no 255 pair to find.
    std::memset(p, 1, GlobalSize(chain));
    GlobalUnlock(chain);
    const Codes hostile = Bytes(chain);
    EXPECT_EQ(ROI_AppendChainFromPoints(chain, square, 3, 1), 0u);
    EXPECT_EQ(Bytes(chain), hostile);
    GlobalFree(chain);

    // A huge link that would pass the 2 GiB block limit.
    POINT far[] = {{-2000000000, 0}, {2000000000, 0}};
    // The link needs 4,000,000,000 codes of one byte each, and its x difference does not fit a
    // 32-bit int either.
    EXPECT_EQ(ROI_CreateChainFromPoints(far, 2, 0), 0u);
}

} // namespace chain_bytes_test
