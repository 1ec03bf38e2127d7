// stackxform's TImage: one image of the store with one of its planes locked
// at a time (plane 0 after construction, then the plane of the last
// SetVector), the settings of an ND operation (DimensionOfInterest, Range,
// ResultType, Invert) and its cancel flag Status, and the ND operations the
// pixel classes implement (Derived, stack_derived.h).
//
// The pixel access (GetPixel ... ReadRow) is the family's TPixelImage over
// this base and stackxform's table of ranges (stack_rows.h). A plane is
// unlocked as written only when Clean was cleared: SetPixel and the
// operations clear it, the stream writers leave it to their user.
#pragma once

#include "pixelfamily/family_traits.h"

#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"
#include "pixelfamily/family_plane.h"

#include <cstdint>

namespace stackxform {

using pixelfamily::ImageResultType;

class TImage {
public:
    // Virtual, so that an object deleted as a TImage releases its plane
    // through its own class.
    virtual ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    virtual double GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, double newValue) = 0;
    // The pixel as text; valid until the next call on this object.
    virtual const char* GetPixelValueString(int x, int y) = 0;

    // The stream: each >> reads the pixel under the cursor and each <<
    // writes it, then the cursor moves one pixel on.
    virtual void LocatePixelStream(long x, long y) = 0;
    virtual TImage& operator>>(double& value) = 0;
    virtual TImage& operator<<(double value) = 0;
    virtual TImage& operator>>(float& value) = 0;
    virtual TImage& operator<<(float value) = 0;
    virtual TImage& operator>>(std::uint32_t& value) = 0;
    virtual TImage& operator<<(std::uint32_t value) = 0;
    // Row y's first count pixels as the stream's readers convert them.
    virtual void ReadRow(long y, long count, double* out) = 0;
    virtual void ReadRow(long y, long count, float* out) = 0;
    virtual void ReadRow(long y, long count, std::uint32_t* out) = 0;

    // Renames the image in the store; Name then holds the store's name,
    // accepted or not.
    virtual void SetName(const char* NewName);
    virtual const char* GetName();

    // Moves the lock to the plane at NewValue's entries 2..9 (the current
    // one unlocked, as written unless Clean); throws FamilyError with
    // "Error getting data start address!" when that plane cannot be locked.
    // Read is not used: the unlock mode follows Clean alone.
    virtual void SetVector(MM_VECTOR NewValue, int Read) = 0;
    // Unlocks the plane held (as written unless Clean); none is held until
    // the next SetVector.
    void ReleasePlane();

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

    // Extremes of every plane of the image and of the locked plane, as
    // GetPixel reads them; computed once and cached.
    virtual double GetMax() = 0;
    virtual double GetMin() = 0;
    virtual double GetPlaneMax() = 0;
    virtual double GetPlaneMin() = 0;

    // One of "Clipped", "Modulus", "Signed", each alone or followed by
    // ".Inv", case ignored: sets ResultType and Invert and answers true;
    // any other text (or null) answers false and changes nothing.
    bool ParseResultMode(const char* text);
    // Stores Clipped, Modulus or Signed; false for any other value.
    bool SetResultType(ImageResultType type);
    ImageResultType GetResultType() const { return ResultType; }

    const MM_IMAGE_HANDLE ImageHandle;
    const std::int32_t Height;
    const std::int32_t Width;
    const std::int32_t BytesPerPixel;
    const double MinValue;
    const double MaxValue;
    const ImageType Type;
    std::uint8_t Clean = 1;
    char Name[256] = {};
    char ValueString[256] = {};
    MM_HANDLE DataHandle = 0;
    std::uint8_t* InternalPixelPointer = nullptr;
    std::uint8_t* DataStart = nullptr;
    MM_VECTOR MMVector{};
    MM_VECTOR MaxVector{};
    std::int32_t DimensionOfInterest = 2;
    std::int32_t Range = 0;
    ImageResultType ResultType = pixelfamily::Clipped;
    std::uint8_t Invert = 0;
    std::int32_t Status = 0;

protected:
    // Reads the plane size, name and sizes from the store and locks plane 0.
    // Bits is the family's number of significant bits, which this family
    // does not keep.
    TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);

    // Unlocks the current plane and locks the plane at MMVector; throws
    // FamilyError, leaving no plane locked, on failure.
    void MovePlane();

private:
    pixelfamily::FamilyPlane plane_;
};

} // namespace stackxform
