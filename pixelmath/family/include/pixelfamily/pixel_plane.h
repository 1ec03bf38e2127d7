// TPixelPlane: the pixel interface every library's TImage stands on. An
// object wraps one image-store image, holds the lock of exactly one of its
// planes at a time (plane 0 after construction, then the plane of the last
// SetVector) and reads and writes its pixels through random access, a pixel
// stream and whole rows. The pixel classes (TPixelImage, paccess.h)
// implement the access; each library's TImage adds its own operations and
// its Derived<class> the plane moves and the extremes.
//
// The plane is unlocked as modified only when it was written: SetPixel and
// the operations clear Clean; the stream writers leave Clean to the
// operation that uses them.
#pragma once

#include "pixelfamily/family_traits.h"

#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"
#include "pixelfamily/family_plane.h"

#include <cstdint>

namespace pixelfamily {

class TPixelPlane {
public:
    // Objects are deleted through their base, so the plane of every class
    // is released.
    virtual ~TPixelPlane();
    TPixelPlane(const TPixelPlane&) = delete;
    TPixelPlane& operator=(const TPixelPlane&) = delete;

    // Random pixel access; x and y lie inside the plane.
    virtual double GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, double newValue) = 0;
    // The pixel as text; valid until the next call on this object.
    virtual const char* GetPixelValueString(int x, int y) = 0;

    // The stream: each >> reads the pixel under the cursor and each <<
    // writes it, then the cursor moves one pixel on (past a row's end to the
    // next row).
    virtual void LocatePixelStream(long x, long y) = 0;
    virtual TPixelPlane& operator>>(double& value) = 0;
    virtual TPixelPlane& operator<<(double value) = 0;
    virtual TPixelPlane& operator>>(float& value) = 0;
    virtual TPixelPlane& operator<<(float value) = 0;
    virtual TPixelPlane& operator>>(std::uint32_t& value) = 0;
    virtual TPixelPlane& operator<<(std::uint32_t value) = 0;

    // Row y's first count pixels (count at most Width) converted as the
    // stream's readers convert them: one call per row of an operand.
    virtual void ReadRow(long y, long count, double* out) = 0;
    virtual void ReadRow(long y, long count, float* out) = 0;
    virtual void ReadRow(long y, long count, std::uint32_t* out) = 0;

    // Renames the image in the store (which may append a number to make the
    // name unique); Name then holds the store's name, accepted or not.
    virtual void SetName(const char* NewName);
    virtual const char* GetName();

    // Moves to the plane at NewValue's entries 2..9, unlocking the current
    // one; throws FamilyError when that plane cannot be locked.
    virtual void SetVector(MM_VECTOR NewValue, int Read) = 0;

    // Hands the plane to the store now, as written unless Clean, so that a
    // preview of it shows the result; the object holds no plane until the
    // next SetVector. Throws FamilyError when the plane could not be stored.
    void StorePlane();

    // Extremes over every plane of the image and over the locked plane, as
    // GetPixel reads them (a colour pixel counts as its luminance); computed
    // once and cached.
    virtual double GetMax() = 0;
    virtual double GetMin() = 0;
    virtual double GetPlaneMax() = 0;
    virtual double GetPlaneMin() = 0;

    const MM_IMAGE_HANDLE ImageHandle;
    const std::int32_t Height;
    const std::int32_t Width; // also the row stride in pixels
    const int BytesPerPixel;
    const int BitsPerPixel;
    const std::int32_t LineSize;
    // The range of the library's table for the pixel class.
    const double MinValue;
    const double MaxValue;
    const ImageType Type;
    int Clean = 1;
    // The store's names have up to 255 characters.
    char Name[256] = {};
    char ValueString[256] = {};
    MM_HANDLE DataHandle = 0;
    std::uint8_t* InternalPixelPointer = nullptr;
    std::uint8_t* DataStart = nullptr;
    MM_VECTOR MMVector{};
    MM_VECTOR MaxVector{};

protected:
    // The signature the pixel classes construct their base with: the bits
    // and the range are the library's table's row for the class.
    TPixelPlane(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
                double MaxVal);
    TPixelPlane(const char* theImageName, int Bytes, int Bits, ImageType newType, double MinVal,
                double MaxVal);

    // Unlocks the current plane (as modified unless Clean) and locks the
    // plane at MMVector; throws FamilyError, leaving no plane, on failure.
    void MovePlane();

private:
    // The image's ten sizes are read from the store in one call.
    TPixelPlane(MM_IMAGE_HANDLE theImage, const MM_VECTOR& sizes, int Bytes, int Bits,
                ImageType newType, double MinVal, double MaxVal);

    // False when a written plane could not be stored.
    bool ReleasePlane();

    FamilyPlane plane_;
};

} // namespace pixelfamily
