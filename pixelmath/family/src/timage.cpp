/*
 * Adds a result mode and a filter choice to a pixel plane; the setters return 1 once the value is
 * stored, or 0 with the earlier one kept, and ProcessKernel evaluates the kernel by the stored
 * filter.
 */
#include "pixelfamily/timage.h"

#include "pixelfamily/filter_kernel.h"

#include <strings.h>

namespace pixelfamily {

TImage::TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : TPixelPlane(theImage, Bytes, Bits, newType, MinVal, MaxVal) {}

TImage::TImage(const char* theImageName, int Bytes, int Bits, ImageType newType, double MinVal,
               double MaxVal)
    : TPixelPlane(theImageName, Bytes, Bits, newType, MinVal, MaxVal) {}

int TImage::SetResultType(ImageResultType type) {
    // A number cast to the enum that matches none of the three modes falls out to the 0 below.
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
    // The cast turns a negative number into a huge one, so a single comparison refuses both ends:
    // -1 becomes 4294967295.
    if (unsigned(Operator) >= unsigned(kFilterCount))
        return 0;
    FilterType = Operator;
    return 1;
}

double TImage::ProcessKernel() {
    return KernelValue(FilterType, PixelKernel);
}

} // namespace pixelfamily
