#include "pixelfamily/timage.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/filter_kernel.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

namespace pixelfamily {

TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : ImageHandle(theImage), Height(std::int32_t(MM_GetHeight(theImage))),
      Width(std::int32_t(MM_GetWidth(theImage))), BytesPerPixel(Bytes), BitsPerPixel(Bits),
      LineSize(Width * Bytes), MinValue(MinVal), MaxValue(MaxVal), Type(newType) {
    MM_GetName(theImage, Name);
    MM_InitVector(&MMVector, 0);
    for (int d = 0; d < 10; ++d)
        MaxVector.Position[d] = MM_GetSize(theImage, d);
    MovePlane();
}

TImage::TImage(const char* theImageName, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : TImage(MM_NameToHandle(theImageName), Bytes, Bits, newType, MinVal, MaxVal) {
    std::snprintf(Name, sizeof Name, "%s", theImageName);
}

TImage::~TImage() {
    ReleasePlane();
}

bool TImage::ReleasePlane() {
    const bool stored = plane_.Release(Clean != 0);
    DataHandle = 0;
    DataStart = nullptr;
    InternalPixelPointer = nullptr;
    return stored;
}

void TImage::StorePlane() {
    const bool stored = ReleasePlane();
    Clean = 1;
    if (!stored)
        throw FamilyError(kNoPlaneText);
}

void TImage::MovePlane() {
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

void TImage::SetName(const char* NewName) {
    MM_SetName(ImageHandle, NewName);
    MM_GetName(ImageHandle, Name);
}

const char* TImage::GetName() {
    return Name;
}

int TImage::SetResultType(ImageResultType type) {
    switch (type) {
    case Clipped:
    case Modulus:
    case Signed:
        ResultType = type;
        return 1;
    }
    return 0;
}

int TImage::SetResultType(const char* name) {
    static constexpr struct {
        const char* text;
        ImageResultType type;
    } kNames[] = {{"Clipped", Clipped}, {"Modulus", Modulus}, {"Signed", Signed}};
    if (name == nullptr)
        return 0;
    for (const auto& entry : kNames)
        if (strcasecmp(name, entry.text) == 0)
            return SetResultType(entry.type);
    return 0;
}

int TImage::SetFilterType(int Operator) {
    if (unsigned(Operator) >= unsigned(kFilterCount))
        return 0;
    FilterType = Operator;
    return 1;
}

double TImage::ProcessKernel() {
    return KernelValue(FilterType, PixelKernel);
}

} // namespace pixelfamily
