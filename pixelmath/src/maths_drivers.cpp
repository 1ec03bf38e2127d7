/*
 * Applies the selected operator plane by plane, either to an image and a constant or to two
 * images. The operator and result mode come from the shared ModuleState, so they must be set
 * before a driver runs. The constant driver hands callbacks to ProcessImage, while the two-image
 * driver creates the result and walks the planes itself.
 */
#include "maths_drivers.h"

#include "pixeldriver/plane_routines.h"

#include "pixelfamily/factory.h"
#include "progress/progress.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace pixelmath {

namespace {

std::int32_t ResultTypeFor(std::int32_t asked) {
    return State().ResultsType == pixelfamily::Signed ? std::int32_t(MM_32_BIT_FLOAT) : asked;
}

} // namespace

ModuleState& State() {
    // Being local to the function, the object is initialised by the time another source file asks
    // for it. Nothing locks its fields, so calls must not overlap.
    static ModuleState state;
    return state;
}

DriverResult AL_ProcessImage(MM_IMAGE_HANDLE hSourceImage, double value,
                             std::int32_t ResultantImageType, const MM_NDROI* BoundingVector,
                             const char* DestinationType) {
    // Local copies keep one operator and one mode for the whole run, even if the module state
    // changes meanwhile.
    const MathsOperators op = State().Operator;
    const pixelfamily::ImageResultType mode = State().ResultsType;
    return ProcessImage(
        hSourceImage, ResultTypeFor(ResultantImageType), BoundingVector, DestinationType,
        [&](pixelfamily::TImage& result) { return result.SetResultType(mode); },
        [&](pixelfamily::TImage& D, pixelfamily::TImage& S) {
            return ApplyWithConstant(op, D, S, value);
        });
}

DriverResult AL_ProcessImageImage(MM_IMAGE_HANDLE hSourceImage1, const MM_NDROI* BoundingVector1,
                                  MM_IMAGE_HANDLE hSourceImage2, const MM_NDROI* BoundingVector2,
                                  std::int32_t ResultantImageType, const char*) {
    if (BoundingVector1 == nullptr || BoundingVector2 == nullptr)
        return {};
    const MathsOperators op = State().Operator;
    const pixelfamily::ImageResultType mode = State().ResultsType;
    // A reversed region shrinks to its start plane here, so that the extents and the later
    // clipping agree: planes 7 to 3 become 7 to 7.
    const MM_NDROI region1 = NormalisedRegion(*BoundingVector1);
    const MM_NDROI region2 = NormalisedRegion(*BoundingVector2);
    MM_VECTOR sizes{};
    sizes.Position[0] = std::min(MM_GetWidth(hSourceImage1), MM_GetWidth(hSourceImage2));
    sizes.Position[1] = std::min(MM_GetHeight(hSourceImage1), MM_GetHeight(hSourceImage2));
    for (int d = 2; d < 10; ++d) {
        const std::uint32_t e1 = RegionExtent(region1, d);
        const std::uint32_t e2 = RegionExtent(region2, d);
        // Planes 3 to 7 of image 1 have extent 5. Against planes 0 to 2 of image 2 the result gets
        // min(5, 3) = 3 planes; against plane 2 alone it gets max(5, 1) = 5.
        sizes.Position[d] = e1 > 1 && e2 > 1 ? std::min(e1, e2) : std::max(e1, e2);
    }
    const MM_IMAGE_HANDLE result = MM_CreateNDIM(sizes, ResultTypeFor(ResultantImageType),
                                                 MM_GetNumberOfColours(hSourceImage1));
    if (result == 0)
        return {};
    std::unique_ptr<pixelfamily::TImage> S1, S2, D;
    // Once the result exists, a failure or cancel must return through here to delete the
    // unfinished image. The pixel objects working on it are released first.
    auto fail = [&](bool cancelled) {
        D.reset();
        S2.reset();
        S1.reset();
        MM_DeleteImage(result);
        return DriverResult{0, cancelled};
    };
    MM_CopyHeader(result, hSourceImage1);
    MM_CopyLUT(result, hSourceImage1);
    UpdateProgressPercent(20);
    if (Cancelled())
        return fail(true);
    const std::uint32_t NumberOfImages = MM_CalculateVectorLength(sizes);
    CopyComment(hSourceImage1, result);
    MM_NDROI resultRegion{};
    for (int d = 2; d < 10; ++d)
        resultRegion.v_EndIndex.Position[d] = sizes.Position[d] - 1;
    MM_VECTOR index{};
    MM_VECTOR index1 = region1.v_StartIndex;
    MM_VECTOR index2 = region2.v_StartIndex;
    try {
        S1 = pixelfamily::CreatePolymorphicImage(hSourceImage1);
        S2 = pixelfamily::CreatePolymorphicImage(hSourceImage2);
        // The result is as wide and high as the narrower source: each plane
        // is computed whole, once.
        D = pixelfamily::CreateNewImageObject(result, true);
        if (!S1 || !S2 || !D || !D->SetResultType(mode))
            return fail(false);
        for (std::uint32_t CurrentImage = 0; CurrentImage < NumberOfImages;) {
            UpdateProgressPercent(PlanePercent(CurrentImage, NumberOfImages));
            ++CurrentImage;
            if (Cancelled())
                return fail(true);
            S1->SetVector(index1, 1);
            S2->SetVector(index2, 1);
            D->SetVector(index, 1);
            if (!ApplyWithImages(op, *D, *S1, *S2))
                return fail(false);
            D->StorePlane();
            // The stamp is read before the indexes move on, so it belongs to the plane just
            // stored.
            MM_STAMP Stamp{};
            if (MM_GetStamp(hSourceImage1, &Stamp, index1))
                MM_SetStamp(result, &Stamp, index);
            UpdateProgressImage(result, index);
            MM_IncrementVector(&index, &resultRegion);
            // Source indexes are rebuilt from the new result index, not stepped on their own. With
            // region 1 at planes 3 to 7 and region 2 at plane 2, result plane 1 takes source plane
            // 3 + 1 = 4 and 2 + 1 = 3, which clipping brings back to 2.
            MM_AddVector(&index1, &index, &region1.v_StartIndex);
            MM_AddVector(&index2, &index, &region2.v_StartIndex);
            MM_ClipVector(&index1, &region1);
            MM_ClipVector(&index2, &region2);
        }
        D.reset();
        S2.reset();
        S1.reset();
    } catch (const std::exception&) {
        return fail(false);
    }
    UpdateProgressPercent(100);
    return DriverResult{result, false};
}

} // namespace pixelmath
