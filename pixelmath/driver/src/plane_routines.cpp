/*
 * Region arithmetic and plane copies for the image driver. CopyPlaneUnchanged chooses the way:
 * equal pixel types go through CopyImageLeaf as raw bytes, different ones through the pixel
 * objects with conversion. Both copies give 1 or 0, and the driver ends its run on 0.
 */
#include "pixeldriver/plane_routines.h"

#include "leaffill/leaf_fill.h"
#include "pixel/plane_view.h"
#include "pixelfamily/factory.h"

namespace pixelmath {

// The end is an inclusive index, so a size of 1 gives the range 0 to 0; sizes must be at least 1
// for the unsigned subtraction to hold.
void InitBoundaries(MM_IMAGE_HANDLE hSourceImage, MM_VECTOR* v_Size,
                    MM_NDROI* ImageBoundingVector) {
    for (int d = 0; d < 10; ++d) {
        const std::uint32_t size = MM_GetSize(hSourceImage, d);
        v_Size->Position[d] = size;
        ImageBoundingVector->v_StartIndex.Position[d] = 0;
        ImageBoundingVector->v_EndIndex.Position[d] = size - 1;
    }
}

// Start 3 and end 7 give 5. Start 4 and end 2 give 1, the same extent as the range 4 to 4 that
// NormalisedRegion makes of them.
std::uint32_t RegionExtent(const MM_NDROI& region, int d) {
    const std::uint32_t start = region.v_StartIndex.Position[d];
    const std::uint32_t end = region.v_EndIndex.Position[d];
    return end < start ? 1u : end - start + 1u;
}

MM_NDROI NormalisedRegion(const MM_NDROI& region) {
    MM_NDROI normal = region;
    for (int d = 0; d < 10; ++d)
        if (normal.v_EndIndex.Position[d] < normal.v_StartIndex.Position[d])
            normal.v_EndIndex.Position[d] = normal.v_StartIndex.Position[d];
    return normal;
}

int CopyImageLeaf(MM_IMAGE_HANDLE hSourceImage, MM_VECTOR* v_SourceIndex,
                  MM_IMAGE_HANDLE hDestinationImage, MM_VECTOR* v_DestinationIndex) {
    const std::int32_t type = MM_GetImageType(hSourceImage);
    // The product is widened to 64 bits first, because 70000 x 70000 pixels already exceed 32
    // bits. A type without a pixel class gives 0 bytes and is refused below.
    const std::uint64_t bytes =
        std::uint64_t(MM_GetWidth(hSourceImage)) * MM_GetHeight(hSourceImage) *
        (pixelfamily::IsPolymorphicType(type) ? pixel::PixelBytes(type) : 0);
    const MM_HANDLE from = MM_GetData(hSourceImage, *v_SourceIndex);
    const MM_HANDLE to = MM_GetData(hDestinationImage, *v_DestinationIndex);
    // The size is worked out from the source's type alone; the destination's type is not compared,
    // so callers must pass images of one pixel type.
    if (bytes == 0 || from == 0 || to == 0 || MM_GetHandleSize(from) < bytes ||
        MM_GetHandleSize(to) < bytes)
        return 0;
    // The destination is a plane of a new result: filled whole in scratch
    // (or a freed leaf's kept view) and stored, not faulted in page by page
    // through a fresh view.
    leaffill::LeafFill fill(hDestinationImage, *v_DestinationIndex, std::size_t(bytes));
    // Returning before commit leaves a plane that was not read in full uncommitted.
    if (fill.data() == nullptr || MM_ReadBufferFromLeafPart(hSourceImage, v_SourceIndex, 0,
                                                            fill.data(), std::uint32_t(bytes)) != 1)
        return 0;
    return fill.commit() ? 1 : 0;
}

int CopyPlaneUnchanged(pixelfamily::TImage& source, MM_VECTOR sourceIndex,
                       pixelfamily::TImage& result, MM_VECTOR destinationIndex) {
    if (source.Type == result.Type)
        return CopyImageLeaf(source.ImageHandle, &sourceIndex, result.ImageHandle,
                             &destinationIndex);
    source.SetVector(sourceIndex, 1);
    result.SetVector(destinationIndex, 1);
    // The result object is shared with the caller's plane steps, so its mode is put back after the
    // copy, whether Add gave 1 or 0.
    const pixelfamily::ImageResultType mode = result.GetResultType();
    result.SetResultType(pixelfamily::Clipped);
    // Adding 0 leaves the values as they are, so the operation serves purely as a conversion to
    // the result's pixel type.
    const int done = result.Add(&source, 0.0f);
    result.SetResultType(mode);
    return done;
}

} // namespace pixelmath
