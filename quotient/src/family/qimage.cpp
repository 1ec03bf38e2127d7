#include "family/qimage.h"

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
    plane_.Release(Clean != 0);
    DataHandle = 0;
    DataStart = nullptr;
    InternalPixelPointer = nullptr;
}

void TImage::MovePlane() {
    ReleasePlane();
    Clean = 1;
    DataStart = plane_.Lock(ImageHandle, MMVector, Type, BytesPerPixel);
    DataHandle = plane_.Leaf();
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
