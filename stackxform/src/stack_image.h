// stackxform's TImage: the family's pixel interface (TPixelPlane) with the
// settings of an ND operation (DimensionOfInterest, Range, ResultType,
// Invert), its cancel flag Status, and the ND operations the pixel classes
// implement (Derived, stack_derived.h). The pixel access is the family's
// TPixelImage over this base and stackxform's table of ranges
// (stack_rows.h).
#pragma once

#include "pixelfamily/pixel_plane.h"

#include <cstdint>

namespace stackxform {

using pixelfamily::ImageResultType;

class TImage : public pixelfamily::TPixelPlane {
public:
    // The ND operations: each makes a new image from this one along
    // DimensionOfInterest and returns its handle (0 when none was made);
    // after a cancel the handle is returned with Status 1. Failures throw
    // FamilyError with the text the user is shown.
    virtual MM_IMAGE_HANDLE LumpedSum() = 0;
    virtual MM_IMAGE_HANDLE RunningSum() = 0;
    virtual MM_IMAGE_HANDLE LumpedAverage() = 0;
    virtual MM_IMAGE_HANDLE RunningAverage() = 0;
    virtual MM_IMAGE_HANDLE LumpedDifference() = 0;
    virtual MM_IMAGE_HANDLE RunningDifference() = 0;
    virtual MM_IMAGE_HANDLE DeInterlace() = 0;
    virtual MM_IMAGE_HANDLE LumpedBrightest() = 0;
    virtual MM_IMAGE_HANDLE RunningBrightest() = 0;
    virtual MM_IMAGE_HANDLE LumpedDarkest() = 0;
    virtual MM_IMAGE_HANDLE RunningDarkest() = 0;
    virtual MM_IMAGE_HANDLE LumpedBrightestEncoding() = 0;
    virtual MM_IMAGE_HANDLE RunningBrightestEncoding() = 0;
    virtual MM_IMAGE_HANDLE LumpedDarkestEncoding() = 0;
    virtual MM_IMAGE_HANDLE RunningDarkestEncoding() = 0;

    // One of "Clipped", "Modulus", "Signed", each alone or followed by
    // ".Inv", case ignored: sets ResultType and Invert and answers true;
    // any other text (or null) answers false and changes nothing.
    bool ParseResultMode(const char* text);
    // Stores Clipped, Modulus or Signed; false for any other value.
    bool SetResultType(ImageResultType type);
    ImageResultType GetResultType() const { return ResultType; }

    std::int32_t DimensionOfInterest = 2;
    std::int32_t Range = 0;
    ImageResultType ResultType = pixelfamily::Clipped;
    std::uint8_t Invert = 0;
    std::int32_t Status = 0;

protected:
    // Locks plane 0; Range starts as the number of planes along dimension 2.
    TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);
};

} // namespace stackxform
