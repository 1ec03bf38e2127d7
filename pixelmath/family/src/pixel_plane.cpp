#include "pixelfamily/pixel_plane.h"

#include "pixelfamily/family_error.h"

#include <cstdio>

namespace pixelfamily {

namespace {

MM_VECTOR ImageSizes(MM_IMAGE_HANDLE image) {
    MM_VECTOR sizes{};
    MM_InitBoundaries(image, &sizes, nullptr);
    return sizes;
}

} // namespace

TPixelPlane::TPixelPlane(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType,
                         double MinVal, double MaxVal)
    : TPixelPlane(theImage, ImageSizes(theImage), Bytes, Bits, newType, MinVal, MaxVal) {}

TPixelPlane::TPixelPlane(MM_IMAGE_HANDLE theImage, const MM_VECTOR& sizes, int Bytes, int Bits,
                         ImageType newType, double MinVal, double MaxVal)
    : ImageHandle(theImage), Height(std::int32_t(sizes.Position[1])),
      Width(std::int32_t(sizes.Position[0])), BytesPerPixel(Bytes), BitsPerPixel(Bits),
      LineSize(Width * Bytes), MinValue(MinVal), MaxValue(MaxVal), Type(newType), MaxVector(sizes) {
    MM_GetName(theImage, Name);
    MM_InitVector(&MMVector, 0);
    MovePlane();
}

TPixelPlane::TPixelPlane(const char* theImageName, int Bytes, int Bits, ImageType newType,
                         double MinVal, double MaxVal)
    : TPixelPlane(MM_NameToHandle(theImageName), Bytes, Bits, newType, MinVal, MaxVal) {
    std::snprintf(Name, sizeof Name, "%s", theImageName);
}

TPixelPlane::~TPixelPlane() {
    ReleasePlane();
}

bool TPixelPlane::ReleasePlane() {
    const bool stored = plane_.Release(Clean != 0);
    DataHandle = 0;
    DataStart = nullptr;
    InternalPixelPointer = nullptr;
    return stored;
}

void TPixelPlane::StorePlane() {
    const bool stored = ReleasePlane();
    Clean = 1;
    if (!stored)
        throw FamilyError(kNoPlaneText);
}

void TPixelPlane::MovePlane() {
    // The plane held and not written is the one asked for: it stays, and a
    // new leaf is locked once (one taken to be overwritten is taken once).
    if (DataStart != nullptr && Clean != 0 && plane_.Holds(ImageHandle, MMVector))
        return;
    if (!ReleasePlane()) {
        Clean = 1;
        throw FamilyError(kNoPlaneText);
    }
    Clean = 1;
    DataStart = plane_.Lock(ImageHandle, MMVector, Type, BytesPerPixel);
    DataHandle = plane_.Leaf();
    InternalPixelPointer = DataStart;
}

void TPixelPlane::SetName(const char* NewName) {
    // The store may refuse the name or make it unique: Name is its answer.
    MM_SetName(ImageHandle, NewName);
    MM_GetName(ImageHandle, Name);
}

const char* TPixelPlane::GetName() {
    return Name;
}

} // namespace pixelfamily
