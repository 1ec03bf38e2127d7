/*
 * Runs a caller's plane step over an image of up to ten dimensions and builds the result beside
 * it. ProcessImage sizes and creates the result, copies what belongs to the whole image, then
 * moves one pixel object over the source and another over the result in step. The destination
 * index drives the loop, and the source index is derived from it after each plane. Until the loop
 * has finished, a failure or a cancel goes through one clean-up path, so a caller gets either a
 * finished image or handle 0.
 */
#include "pixeldriver/image_driver.h"

#include "pixeldriver/plane_routines.h"

#include "pixelfamily/factory.h"
#include "platform/global_memory.h"
#include "progress/progress.h"

#include <cstring>
#include <exception>
#include <memory>

namespace pixelmath {

namespace {

using pixelfamily::TImage;

// The match is exact, so "copy" or a null pointer selects the region layout.
bool IsCopyLayout(const char* DestinationType) {
    return DestinationType != nullptr && std::strcmp(DestinationType, "Copy") == 0;
}

} // namespace

void CopyComment(MM_IMAGE_HANDLE from, MM_IMAGE_HANDLE to) {
    const std::uint32_t CommentSize = MM_GetCommentSize(from);
    const HGLOBAL block = GlobalAlloc(GHND, CommentSize);
    if (block == 0)
        return;
    // When the lock gives null nothing is copied, but the block is still freed below.
    if (auto* text = static_cast<char*>(GlobalLock(block))) {
        MM_ReadCommentExt(from, text, CommentSize);
        MM_WriteComment(to, text, CommentSize);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

// The first 20 percent stand for creating the result and copying its header, so four planes show
// 20, 40, 60 and 80; 100 is left to the end of ProcessImage. The count of planes must not be 0,
// which holds in the loop because it does not run for 0 planes.
std::int32_t PlanePercent(std::uint32_t current, std::uint32_t planes) {
    return std::int32_t(20u + (80u * current) / planes);
}

DriverResult ProcessImage(MM_IMAGE_HANDLE hSourceImage, std::int32_t ResultantImageType,
                          const MM_NDROI* BoundingVector, const char* DestinationType,
                          const ResultSetup& setup, const PlaneStep& step) {
    if (BoundingVector == nullptr)
        return {};
    const MM_NDROI& region = *BoundingVector;
    const bool copyLayout = IsCopyLayout(DestinationType);
    MM_VECTOR v_Size{};
    MM_NDROI ImageBoundingVector{};
    if (copyLayout) {
        InitBoundaries(hSourceImage, &v_Size, &ImageBoundingVector);
    } else {
        v_Size.Position[0] = MM_GetWidth(hSourceImage);
        v_Size.Position[1] = MM_GetHeight(hSourceImage);
        // Ends are inclusive and the starts stay 0: a region of 3 to 5 in dimension 2 gives size 3
        // and result indices 0 to 2.
        for (int d = 2; d < 10; ++d)
            v_Size.Position[d] = RegionExtent(region, d);
        for (int d = 0; d < 10; ++d)
            ImageBoundingVector.v_EndIndex.Position[d] = v_Size.Position[d] - 1;
    }
    const MM_IMAGE_HANDLE result =
        MM_CreateNDIM(v_Size, ResultantImageType, MM_GetNumberOfColours(hSourceImage));
    // No pixel object or image exists yet, so there is nothing for the clean-up to release.
    if (result == 0)
        return {};
    DriverResult outcome;
    std::unique_ptr<TImage> SourceImage;
    std::unique_ptr<TImage> DestinationImage;
    // The pixel objects hold planes of the result, so they must go before the image itself is
    // deleted.
    auto fail = [&](bool cancelled) {
        DestinationImage.reset();
        SourceImage.reset();
        MM_DeleteImage(result);
        return DriverResult{0, cancelled};
    };
    MM_CopyHeader(result, hSourceImage);
    MM_CopyLUT(result, hSourceImage);
    UpdateProgressPercent(20);
    if (Cancelled())
        return fail(true);
    const std::uint32_t NumberOfImages = MM_CalculateVectorLength(v_Size);
    CopyComment(hSourceImage, result);
    MM_VECTOR v_SourceIndex{};
    MM_VECTOR v_DestinationIndex{};
    // Entries 0 and 1 stay 0, since an index names a whole plane; the region picks planes in
    // dimensions 2 to 9.
    if (!copyLayout)
        for (int d = 2; d < 10; ++d)
            v_SourceIndex.Position[d] = region.v_StartIndex.Position[d];
    try {
        SourceImage = pixelfamily::CreatePolymorphicImage(hSourceImage);
        // Each result plane is computed or copied whole, once.
        DestinationImage = pixelfamily::CreateNewImageObject(result, true);
        // The order of the tests matters: setup gets a reference to the result object, so that
        // object must be known to exist.
        if (!SourceImage || !DestinationImage || !setup(*DestinationImage))
            return fail(false);
        for (std::uint32_t CurrentImage = 0; CurrentImage < NumberOfImages;) {
            UpdateProgressPercent(PlanePercent(CurrentImage, NumberOfImages));
            ++CurrentImage;
            if (Cancelled())
                return fail(true);
            if (!copyLayout || MM_ValidateVector(&v_SourceIndex, &region)) {
                SourceImage->SetVector(v_SourceIndex, 1);
                DestinationImage->SetVector(v_DestinationIndex, 1);
                if (!step(*DestinationImage, *SourceImage))
                    return fail(false);
            } else if (!CopyPlaneUnchanged(*SourceImage, v_SourceIndex, *DestinationImage,
                                           v_DestinationIndex)) {
                return fail(false);
            }
            // The result plane may still lie in scratch memory, so it is handed to the store
            // before the progress box is given its position.
            DestinationImage->StorePlane();
            MM_STAMP Stamp{};
            if (MM_GetStamp(hSourceImage, &Stamp, v_SourceIndex))
                MM_SetStamp(result, &Stamp, v_DestinationIndex);
            UpdateProgressImage(result, v_DestinationIndex);
            // The stamp and the display above need the old indices, so the step to the next plane
            // comes last. With a region starting at 3, destination planes 0, 1, 2 read source
            // planes 3, 4, 5.
            MM_IncrementVector(&v_DestinationIndex, &ImageBoundingVector);
            if (copyLayout)
                v_SourceIndex = v_DestinationIndex;
            else
                for (int d = 2; d < 10; ++d)
                    v_SourceIndex.Position[d] =
                        region.v_StartIndex.Position[d] + v_DestinationIndex.Position[d];
        }
        // Both objects let go of their planes before the caller receives the handle.
        DestinationImage.reset();
        SourceImage.reset();
    } catch (const std::exception&) {
        return fail(false);
    }
    UpdateProgressPercent(100);
    outcome.image = result;
    return outcome;
}

} // namespace pixelmath
