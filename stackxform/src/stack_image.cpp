#include "stack_image.h"

#include "pixelfamily/family_error.h"
#include "pixelfamily/plane_lock_hook.h"

#include <strings.h>

namespace stackxform {

using pixelfamily::FamilyError;
using pixelfamily::kNoPlaneText;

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
    if (pixelfamily::PlaneLockRefused(ImageHandle, MMVector))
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
