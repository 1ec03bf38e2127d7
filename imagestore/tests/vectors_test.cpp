// Index vector arithmetic and stamps: caller memory only, no store.
#include "image_fixture.h"

using namespace storetest;

namespace vectors_test {

// Both ends belong to the range: from 1 to 3 means the positions 1, 2 and 3.
MM_NDROI rangeOf(MM_VECTOR start, MM_VECTOR end) {
    return MM_NDROI{start, end};
}

// Sizes 3, 2 and 2 in dimensions 2, 4 and 9 give 12 leaves. The index is p2 + 3 * (p4 + 2 * p9),
// so the last position (2, 1, 1) has index 2 + 3 + 6 = 11.
TEST(Vectors, IncrementVisitsEveryLeafOnceDimensionTwoFastest) {
    MM_VECTOR sizes = vec({1, 1, 3, 1, 2, 1, 1, 1, 1, 2});
    MM_NDROI range{};
    ASSERT_EQ(MM_InitBoundaries(0, &sizes, &range), 1);
    MM_VECTOR p{};
    std::vector<uint32_t> seen;
    do {
        seen.push_back(MM_CalculateVectorIndex(p, sizes));
        MM_VECTOR back{};
        // The index must lead back to the same position. Entries 0 and 1 are left out of the
        // comparison, since they are x and y and do not select a leaf.
        ASSERT_EQ(MM_CalculateIndexVector(seen.back(), &back, &sizes), 1);
        for (int d = 2; d < 10; ++d)
            EXPECT_EQ(back.Position[d], p.Position[d]);
    } while (MM_IncrementVector(&p, &range));
    // Comparing with 0 to 11 in order catches a skipped leaf, a repeated leaf and a wrong order
    // alike.
    std::vector<uint32_t> expected(12);
    for (uint32_t i = 0; i < 12; ++i)
        expected[i] = i;
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(MM_CalculateVectorLength(sizes), 12u);
    // After the last leaf the position stays where it is.
    EXPECT_EQ(p.Position[2], 2u);
    EXPECT_EQ(p.Position[9], 1u);
}

TEST(Vectors, SteppingAtTheEndsOfARange) {
    MM_VECTOR start = pos({1, 2}), end = pos({3, 4});
    MM_NDROI range = rangeOf(start, end);
    MM_VECTOR p = start;
    EXPECT_EQ(MM_DecrementVector(&p, &range), 0);
    EXPECT_EQ(p.Position[2], 1u);
    EXPECT_EQ(MM_IncrementVector(&p, &range), 1);
    EXPECT_EQ(p.Position[2], 2u);
    // Dimension 2 is already at its start, 1, so the step borrows from dimension 3: 3 becomes 2
    // there and dimension 2 jumps to its end, 3.
    p = pos({1, 3});
    EXPECT_EQ(MM_DecrementVector(&p, &range), 1);
    EXPECT_EQ(p.Position[2], 3u); // lower entries go to their ends
    EXPECT_EQ(p.Position[3], 2u);
    // With start and end equal there is one position, so the first step already reports the end.
    MM_NDROI point = rangeOf(start, start);
    p = start;
    EXPECT_EQ(MM_IncrementVector(&p, &point), 0);
}

TEST(Vectors, ArithmeticValidationAndClipping) {
    MM_VECTOR a = pos({5, 1}), b = pos({2, 4});
    a.Position[0] = 77;
    MM_VECTOR r{};
    r.Position[0] = 9;
    ASSERT_EQ(MM_SubtractVector(&r, &a, &b), 1);
    EXPECT_EQ(r.Position[2], 3u);
    // 1 - 4 stops at 0 instead of wrapping round in the unsigned entry.
    EXPECT_EQ(r.Position[3], 0u); // never wraps
    EXPECT_EQ(r.Position[0], 9u); // x untouched
    ASSERT_EQ(MM_AddVector(&r, &a, &b), 1);
    EXPECT_EQ(r.Position[2], 7u);
    EXPECT_EQ(r.Position[3], 5u);

    MM_NDROI range = rangeOf(pos({1, 1}), pos({3, 3}));
    MM_VECTOR inside = pos({2, 3});
    EXPECT_EQ(MM_ValidateVector(&inside, &range), 1);
    EXPECT_EQ(MM_ClipVector(&inside, &range), 1);
    MM_VECTOR outside = pos({0, 9});
    EXPECT_EQ(MM_ValidateVector(&outside, &range), 0);
    // The result 0 tells that the vector had to be moved: 0 rises to the start 1 and 9 falls to
    // the end 3.
    EXPECT_EQ(MM_ClipVector(&outside, &range), 0);
    EXPECT_EQ(outside.Position[2], 1u);
    EXPECT_EQ(outside.Position[3], 3u);

    MM_VECTOR v{};
    EXPECT_EQ(MM_InitVector(&v, 6), 1);
    // The product runs from the given dimension up to 9: from 8 it is 6 * 6 = 36, and from 10
    // nothing is left but the neutral 1.
    EXPECT_EQ(VectorSize(v, 8), 36u);
    EXPECT_EQ(VectorSize(v, 10), 1u);
    // Position (1, 2) in sizes (3, 4) is 1 + 2 * 3 = 7.
    EXPECT_EQ(VectorIndex(pos({1, 2}), vec({1, 1, 3, 4}), 2), 7u);
    EXPECT_EQ(VectorIndex(pos({1, 2}), vec({1, 1, 3, 4}), 10), 0u);
    // A size of 0 names no leaf: refused, the position unchanged.
    MM_VECTOR zero = vec({1, 1, 3, 0});
    MM_VECTOR out = pos({9, 9});
    EXPECT_EQ(MM_CalculateIndexVector(5, &out, &zero), 0);
    EXPECT_EQ(out.Position[2], 9u);
    MM_NDROI full{};
    MM_InitBoundaries(0, &zero, &full);
    // The end is the size less one, so a size of 0 wraps to the largest unsigned value.
    EXPECT_EQ(full.v_EndIndex.Position[3], 4294967295u);
}

TEST(Stamps, PositionsOfDimensionsTwoToNine) {
    MM_STAMP s{};
    struct Case {
        int dim;
        int32_t set;
    };
    // Dimensions 2 to 9 map to entries 0 to 7 of the stamp; 1 and 10 lie just outside on either
    // side.
    for (Case c : {Case{1, 0}, Case{2, 1}, Case{9, 1}, Case{10, 0}, Case{-1, 0}}) {
        EXPECT_EQ(MM_SetStampPosition(&s, c.dim, 4.5), c.set) << c.dim;
        // A refused dimension reads as 0.0, which could also be a real position; only the result
        // of the pointer form below tells the two apart.
        EXPECT_EQ(MM_GetStampPosition(&s, c.dim), c.set ? 4.5 : 0.0) << c.dim;
        double out = -1;
        EXPECT_EQ(MM_GetStampPosition_ptr(&s, c.dim, &out), c.set) << c.dim;
    }
    MM_STAMP copy{};
    EXPECT_EQ(MM_CopyStamp(&copy, &s), 1);
    EXPECT_EQ(copy.SpatialPosition[7], 4.5);
    MM_LEAF_RECORD rec{};
    EXPECT_EQ(MM_InitLeafStamp(&rec, pos({3, 0, 0, 0, 0, 0, 0, 8})), 1);
    EXPECT_EQ(rec.Stamp.SpatialPosition[0], 3.0);
    EXPECT_EQ(rec.Stamp.SpatialPosition[7], 8.0);
}

} // namespace vectors_test
