/*
 * Sets up the state the ND operations share and checks the result mode before storing it, so
 * ResultType keeps its old value when a text or number is refused.
 */
#include "stack_image.h"

#include <strings.h>

namespace stackxform {

// Range can read MaxVector here because the base class is constructed first.
TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : TPixelPlane(theImage, Bytes, Bits, newType, MinVal, MaxVal),
      Range(std::int32_t(MaxVector.Position[2])) {}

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
        // The whole text must match, so "Inv" alone is refused, and "Signed" also sets Invert back
        // to 0.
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
