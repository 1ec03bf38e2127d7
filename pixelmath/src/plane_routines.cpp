/*
 * Provides the region arithmetic and whole-plane copying that image drivers build on. Regions have
 * inclusive ends, and a reversed one counts as its start plane alone. CopyPlaneUnchanged chooses
 * between a raw byte copy for equal pixel types and a conversion through the pixel objects for
 * different ones.
 */
#include "plane_routines.h"

namespace pixelmath {

namespace {

// Bytes per pixel of the six types the drivers handle; 0 for the others.
std::uint32_t DriverPixelBytes(std::int32_t type) {
    switch (type) {
    case MM_8_BIT_BINARY:
    case MM_8_BIT_GREY:
        return 1;
    case MM_12_BIT_GREY:
    case MM_16_BIT_GREY:
        return 2;
    case MM_24_BIT_COLOUR:
        return 3;
    case MM_32_BIT_FLOAT:
        return 4;
    default:
        return 0;
    }
}

} // namespace

void InitBoundaries(MM_IMAGE_HANDLE hSourceImage, MM_VECTOR* v_Size,
                    MM_NDROI* ImageBoundingVector) {
    for (int d = 0; d < 10; ++d) {
        const std::uint32_t size = MM_GetSize(hSourceImage, d);
        v_Size->Position[d] = size;
        ImageBoundingVector->v_StartIndex.Position[d] = 0;
        // End indexes are inclusive, so a dimension of size 5 runs from 0 to 4.
        ImageBoundingVector->v_EndIndex.Position[d] = size - 1;
    }
}

std::uint32_t RegionExtent(const MM_NDROI& region, int d) {
    const std::uint32_t start = region.v_StartIndex.Position[d];
    const std::uint32_t end = region.v_EndIndex.Position[d];
    // Planes 3 to 7 give 7 - 3 + 1 = 5. The order is tested first because the unsigned subtraction
    // would wrap for a reversed region.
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
    // The product is taken in 64 bits so that it cannot wrap to a small number and pass the size
    // tests: 70000 x 70000 one-byte pixels need 4900000000 bytes, more than 32 bits hold.
    const std::uint64_t bytes = std::uint64_t(MM_GetWidth(hSourceImage)) *
                                MM_GetHeight(hSourceImage) *
                                DriverPixelBytes(MM_GetImageType(hSourceImage));
    const MM_HANDLE from = MM_GetData(hSourceImage, *v_SourceIndex);
    const MM_HANDLE to = MM_GetData(hDestinationImage, *v_DestinationIndex);
    // An unhandled pixel type gives 0 bytes and stops here. The size tests only make sure that the
    // bytes fit; matching type and layout are up to the caller.
    if (bytes == 0 || from == 0 || to == 0 || MM_GetHandleSize(from) < bytes ||
        MM_GetHandleSize(to) < bytes)
        return 0;
    void* source = MM_Lock(from, 1);
    if (source == nullptr)
        return 0;
    void* destination = MM_Lock(to, 1);
    if (destination == nullptr) {
        // The source is already locked at this point and must be released before giving up.
        MM_Unlock(from, 0);
        return 0;
    }
    MM_CopyHugeData(destination, source, std::uint32_t(bytes));
    MM_Unlock(to, 1);
    MM_Unlock(from, 0);
    return 1;
}

int CopyPlaneUnchanged(pixelfamily::TImage& source, MM_VECTOR sourceIndex,
                       pixelfamily::TImage& result, MM_VECTOR destinationIndex) {
    if (source.Type == result.Type)
        return CopyImageLeaf(source.ImageHandle, &sourceIndex, result.ImageHandle,
                             &destinationIndex);
    source.SetVector(sourceIndex, 1);
    result.SetVector(destinationIndex, 1);
    // Adding 0 converts the pixels to the result's type. Clipped mode is set for this step alone,
    // since Modulus or Signed would treat out-of-range values differently, and the former mode is
    // restored for the planes computed later.
    const pixelfamily::ImageResultType mode = result.GetResultType();
    result.SetResultType(pixelfamily::Clipped);
    const int done = result.Add(&source, 0.0f);
    result.SetResultType(mode);
    return done;
}

} // namespace pixelmath
