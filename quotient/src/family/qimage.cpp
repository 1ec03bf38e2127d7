#include "family/qimage.h"

#include "pixelfamily/family_error.h"

namespace quotient {

TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int /*Bits*/, ImageType newType,
               double /*MinVal*/, double /*MaxVal*/)
    : ImageHandle(theImage), Height(std::int32_t(MM_GetHeight(theImage))),
      Width(std::int32_t(MM_GetWidth(theImage))), BytesPerPixel(Bytes), LineSize(Width * Bytes),
      Type(newType) {
    MM_GetName(theImage, Name);
    for (int d = 0; d < 10; ++d)
        MaxVector.Position[d] = MM_GetSize(theImage, d);
    MovePlane();
}

TImage::~TImage() {
    ReleasePlane();
}

void TImage::ReleasePlane() {
    if (plane_) {
        plane_->setAccess(Clean ? pixel::PlaneAccess::ReadOnly : pixel::PlaneAccess::ReadWrite);
        plane_.reset();
    }
    DataHandle = 0;
    DataStart = nullptr;
    InternalPixelPointer = nullptr;
}

void TImage::MovePlane() {
    ReleasePlane();
    Clean = 1;
    try {
        plane_.emplace(ImageHandle, MMVector);
    } catch (const pixel::PlaneError&) {
        throw pixelfamily::FamilyError(pixelfamily::kNoPlaneText);
    }
    if (plane_->type() != Type) {
        plane_.reset();
        throw pixelfamily::FamilyError(pixelfamily::kNoPlaneText);
    }
    DataHandle = plane_->leaf();
    DataStart = reinterpret_cast<std::uint8_t*>(plane_->bytes());
    InternalPixelPointer = DataStart;
}

void TImage::SetName(const char* NewName) {
    MM_SetName(ImageHandle, NewName);
    MM_GetName(ImageHandle, Name);
}

const char* TImage::GetName() {
    return Name;
}

} // namespace quotient
