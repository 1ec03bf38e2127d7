/*
 * Builds float ratio images in three ways: one image over another, one plane of an image over a
 * second plane of it, and all planes over a mean plane. Arguments are checked first, so a refused
 * call opens no progress box; after that a local RatioRun owns what is made. The order on a run is
 * Start, Prepare, then NextPlane, a division and PlaneDone for each result plane, and End last. An
 * early return destroys the run and the unfinished result with it. Operand and result positions
 * are separate vectors that must stay in step.
 */
#include "engine/ratio_engine.h"

#include "engine/ratio_run.h"

#include "platform/msgbox.h"

#include <algorithm>

namespace quotient {

namespace {

bool IsImage(MM_IMAGE_HANDLE image) {
    return image != 0 && MM_IsValidImageHandle(image) != 0;
}

// The dimension of interest must be one of 2..9 with at least two planes;
// otherwise the user is told and nothing is made.
bool CheckDimension(MM_IMAGE_HANDLE image, int dimension) {
    // The range test stands first, so the store is asked for a size only in dimensions 2 to 9; 0
    // and 1 are width and height.
    if (dimension >= 2 && dimension <= 9 && MM_GetSize(image, dimension) >= 2)
        return true;
    platform::ShowMessageBox(kInvalidDimensionText, kInvalidDimensionCaption,
                             MB_OK | MB_SYSTEMMODAL);
    return false;
}

// Makes `at` the object's plane. An object that already stands on it,
// unwritten, keeps its lock: locking the same plane again would give the
// same pixels, and a fresh mapping of it would fault in every page anew.
void MoveTo(TImage& image, const MM_VECTOR& at) {
    // Clean is 0 once a plane has been written, and such a plane is moved even to its own
    // position. Positions 0 and 1 are not compared, since they run within a plane.
    bool same = image.Clean == 1;
    for (int d = 2; d < 10 && same; ++d)
        same = image.MMVector.Position[d] == at.Position[d];
    if (!same)
        image.SetVector(at, 1);
}

// One result plane: numerator over denominator, both read as floats.
bool DividePlane(RatioRun& run, const MM_VECTOR& numeratorAt, const MM_VECTOR& denominatorAt,
                 const MM_VECTOR& resultAt) {
    // First and Second are separate objects even when both were made from one image, so each can
    // stand on its own plane.
    MoveTo(run.First(), numeratorAt);
    MoveTo(run.Second(), denominatorAt);
    return run.DividePlane(run.First(), run.Second(), resultAt);
}

MM_VECTOR PlaneAt(int dimension, std::uint32_t index) {
    MM_VECTOR at{};
    at.Position[dimension] = index;
    return at;
}

} // namespace

MM_IMAGE_HANDLE RatioDiadic(MM_IMAGE_HANDLE numerator, MM_IMAGE_HANDLE denominator) {
    if (!IsImage(numerator) || !IsImage(denominator))
        return 0;
    MM_VECTOR numeratorSizes{}, denominatorSizes{};
    MM_NDROI numeratorRange{}, denominatorRange{};
    MM_InitBoundaries(numerator, &numeratorSizes, &numeratorRange);
    MM_InitBoundaries(denominator, &denominatorSizes, &denominatorRange);
    MM_VECTOR sizes{};
    for (int d = 0; d < 10; ++d) {
        const std::uint32_t n = numeratorSizes.Position[d];
        const std::uint32_t m = denominatorSizes.Position[d];
        // From dimension 2 on, a size of 0 or 1 yields to the other: 1 against 5 gives 5, while 3
        // against 5 gives 3. Width and height take the smaller in every case, so 1 against 512
        // gives 1.
        const bool reused = d >= 2 && (n <= 1 || m <= 1);
        sizes.Position[d] = reused ? std::max(n, m) : std::min(n, m);
    }
    RatioRun run(numerator);
    if (!run.Start(sizes, nullptr) ||
        !run.Prepare(MM_CalculateVectorLength(sizes), numerator, denominator))
        return 0;
    MM_VECTOR at{};
    do {
        if (!run.NextPlane())
            return 0;
        MM_VECTOR numeratorAt{}, denominatorAt{};
        // The result index is shifted to each operand's own start. The clip then brings every
        // index back to the single plane of an operand that is reused.
        MM_AddVector(&numeratorAt, &at, &numeratorRange.v_StartIndex);
        MM_ClipVector(&numeratorAt, &numeratorRange);
        MM_AddVector(&denominatorAt, &at, &denominatorRange.v_StartIndex);
        MM_ClipVector(&denominatorAt, &denominatorRange);
        if (!DividePlane(run, numeratorAt, denominatorAt, at))
            return 0;
        run.PlaneDone(numerator, numeratorAt, at);
    } while (MM_IncrementVector(&at, &run.ResultRange()));
    return run.End();
}

MM_IMAGE_HANDLE RatioND(MM_IMAGE_HANDLE image, int dimension, double numeratorPosition,
                        double denominatorPosition) {
    if (!IsImage(image) || !CheckDimension(image, dimension))
        return 0;
    const std::uint32_t size = MM_GetSize(image, dimension);
    // -1 stands for not found; 64 signed bits also hold every 32-bit index.
    std::int64_t numeratorIndex = -1, denominatorIndex = -1;
    for (std::uint32_t p = 0; p < size; ++p) {
        MM_STAMP stamp{};
        // Stamps are read at index 0 of the other dimensions only, and the indices found there
        // serve for all of them. A plane without a stamp cannot match.
        if (!MM_GetStamp(image, &stamp, PlaneAt(dimension, p)))
            continue;
        const double position = MM_GetStampPosition(&stamp, dimension);
        if (position == numeratorPosition)
            numeratorIndex = p;
        if (position == denominatorPosition)
            denominatorIndex = p;
    }
    // Without a plane at either position there is nothing to divide.
    if (numeratorIndex < 0 || denominatorIndex < 0)
        return 0;
    MM_VECTOR sizes{};
    MM_NDROI range{};
    MM_InitBoundaries(image, &sizes, &range);
    // Start and end are both pinned to the found index, so stepping never leaves that plane. As
    // the result has size 1 there, all three vectors walk through the other dimensions in the same
    // order.
    MM_NDROI numeratorRange = range, denominatorRange = range;
    numeratorRange.v_StartIndex.Position[dimension] = std::uint32_t(numeratorIndex);
    numeratorRange.v_EndIndex.Position[dimension] = std::uint32_t(numeratorIndex);
    denominatorRange.v_StartIndex.Position[dimension] = std::uint32_t(denominatorIndex);
    denominatorRange.v_EndIndex.Position[dimension] = std::uint32_t(denominatorIndex);
    sizes.Position[dimension] = 1;

    RatioRun run(image);
    if (!run.Start(sizes, "RatioImage") ||
        !run.Prepare(MM_CalculateVectorLength(sizes), image, image))
        return 0;
    MM_VECTOR numeratorAt = numeratorRange.v_StartIndex;
    MM_VECTOR denominatorAt = denominatorRange.v_StartIndex;
    MM_VECTOR at{};
    do {
        if (!run.NextPlane())
            return 0;
        if (!DividePlane(run, numeratorAt, denominatorAt, at))
            return 0;
        run.PlaneDone(image, numeratorAt, at);
        MM_IncrementVector(&numeratorAt, &numeratorRange);
        MM_IncrementVector(&denominatorAt, &denominatorRange);
    } while (MM_IncrementVector(&at, &run.ResultRange()));
    return run.End();
}

MM_IMAGE_HANDLE RatioSelf(MM_IMAGE_HANDLE image, int dimension, int first, int last) {
    if (!IsImage(image) || !CheckDimension(image, dimension))
        return 0;
    // A frame range outside the dimension averages no plane.
    const std::int64_t size = MM_GetSize(image, dimension);
    // Both ends are inclusive: with size 5 the largest last is 4. The 64-bit size keeps the
    // comparison signed.
    if (first < 0 || last < first || last >= size)
        return 0;
    MM_VECTOR sizes{};
    MM_NDROI range{};
    MM_InitBoundaries(image, &sizes, &range);
    MM_NDROI averaged = range;
    averaged.v_StartIndex.Position[dimension] = std::uint32_t(first);
    averaged.v_EndIndex.Position[dimension] = std::uint32_t(last);

    RatioRun run(image);
    if (!run.Start(sizes, nullptr) ||
        !run.Prepare(MM_CalculateVectorLength(sizes), image, image, true))
        return 0;
    TImage& mean = run.Mean();
    // Add builds on the pixels already there, so the sum has to start from 0.
    mean.Fill(0.0f);
    std::uint32_t count = 0;
    MM_VECTOR at = averaged.v_StartIndex;
    do {
        if (!run.NextPlane())
            return 0;
        MoveTo(run.Second(), at);
        mean.Add(&run.Second());
        ++count;
    } while (MM_IncrementVector(&at, &averaged));
    // The loop has run at least once, so count is not 0 and Divide does not throw. Planes of 2, 4
    // and 6 sum to 12, and 12 / 3 gives 4.
    mean.Divide(float(count));

    MM_VECTOR sourceAt = range.v_StartIndex;
    MM_VECTOR resultAt{};
    do {
        if (!run.NextPlane())
            return 0;
        MoveTo(run.First(), sourceAt);
        if (!run.DividePlane(run.First(), mean, resultAt))
            return 0;
        run.PlaneDone(image, sourceAt, resultAt);
        MM_IncrementVector(&sourceAt, &range);
    } while (MM_IncrementVector(&resultAt, &run.ResultRange()));
    return run.End();
}

} // namespace quotient
