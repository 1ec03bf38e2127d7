#include "stack_image.h"

#include <strings.h>

namespace stackxform {

TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int /*Bits*/, ImageType newType, double MinVal,
               double MaxVal)
    : ImageHandle(theImage), Height(std::int32_t(MM_GetHeight(theImage))),
      Width(std::int32_t(MM_GetWidth(theImage))), BytesPerPixel(Bytes), MinValue(MinVal),
      MaxValue(MaxVal), Type(newType) {
    MM_GetName(theImage, Name);
    MM_InitVector(&MMVector, 0);
    for (int d = 0; d < 10; ++d)
        MaxVector.Position[d] = MM_GetSize(theImage, d);
    Range = std::int32_t(MaxVector.Position[2]);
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
    // The store may refuse the name or make it unique: Name is its answer.
    MM_SetName(ImageHandle, NewName);
    MM_GetName(ImageHandle, Name);
}

const char* TImage::GetName() {
    return Name;
}

bool TImage::ParseResultMode(const char* text) {
    static constexpr struct {
        const char* text;
        ImageResultType type;
        std::uint8_t invert;
    } kModes[] = {
        {"Clipped", pixelfamily::Clipped, 0},     {"Modulus", pixelfamily::Modulus, 0},
        {"Signed", pixelfamily::Signed, 0},       {"Clipped.Inv", pixelfamily::Clipped, 1},
        {"Modulus.Inv", pixelfamily::Modulus, 1}, {"Signed.Inv", pixelfamily::Signed, 1}};
    if (text == nullptr)
        return false;
    for (const auto& mode : kModes) {
        if (strcasecmp(text, mode.text) == 0) {
            ResultType = mode.type;
            Invert = mode.invert;
            return true;
        }
    }
    return false;
}

bool TImage::SetResultType(ImageResultType type) {
    switch (type) {
    case pixelfamily::Clipped:
    case pixelfamily::Modulus:
    case pixelfamily::Signed:
        ResultType = type;
        return true;
    }
    return false;
}

} // namespace stackxform
