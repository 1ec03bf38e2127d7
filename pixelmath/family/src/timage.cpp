#include "pixelfamily/timage.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/filter_kernel.h"
#include "pixelfamily/plane_lock_hook.h"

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
    if (PlaneLockRefused(ImageHandle, MMVector))
        throw FamilyError(kNoPlaneText);
    try {
        plane_.emplace(ImageHandle, MMVector);
    } catch (const pixel::PlaneError&) {
        throw FamilyError(kNoPlaneText);
    }
    // Typed pixels need their natural alignment (1 for the 3-byte colour).
    const auto align =
        std::uintptr_t((BytesPerPixel & (BytesPerPixel - 1)) == 0 ? BytesPerPixel : 1);
    if (plane_->type() != Type || reinterpret_cast<std::uintptr_t>(plane_->bytes()) % align != 0) {
        plane_.reset();
        throw FamilyError(kNoPlaneText);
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
