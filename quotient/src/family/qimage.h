// quotient's TImage: one plane of an image-store image at a time, with the
// operations the ratio engine needs (fill, copy, add, subtract, divide and
// mask in every operand form). The pixel classes are pixelfamily's
// TPixelImage over this base and quotient's table of ranges (qrows.h), so
// the pixel access and the stream are those of the shared family.
//
// The plane is unlocked as written only when an operation or SetPixel
// cleared Clean.
#pragma once

#include "pixelfamily/family_traits.h"

#include "imagestore/imagestore.h"
#include "pixel/plane_view.h"
#include "pixelfamily/family_plane.h"

#include <cstdint>

namespace quotient {

using pixelfamily::RGBTRIPLE_Class;

class TImage {
public:
    // Objects are deleted through TImage*, so the plane of every class is
    // released.
    virtual ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    // Pixel access of the current plane (x and y inside it).
    virtual double GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, double newValue) = 0;
    virtual const char* GetPixelValueString(int x, int y) = 0;

    // The pixel stream: each >> reads and each << writes the pixel under the
    // cursor, which then moves one pixel on.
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

    // Renames the image in the store; Name then holds the name it keeps.
    virtual void SetName(const char* NewName);
    virtual const char* GetName();

    // Moves to the plane at entries 2..9 of position, releasing the current
    // one; throws FamilyError when that plane cannot be locked.
    virtual void SetVector(MM_VECTOR position, int Read) = 0;

    // The operations on the current plane; each returns 1. Forms with image
    // operands work on the rectangle common to this object and its operands;
    // a divisor or mask value of 0 or NaN counts as 0; Subtract and Divide
    // store 0 for a result that is not at least 0. Divide by a constant 0
    // (or NaN) throws FamilyError before any pixel changes.
    virtual int Fill(float c) = 0;
    virtual int CopyFrom(TImage* o) = 0;
    virtual int Add(TImage* o) = 0;
    virtual int Subtract(TImage* o) = 0;
    virtual int Divide(TImage* o) = 0;
    virtual int Mask(TImage* o) = 0;
    virtual int Add(TImage* a, TImage* b) = 0;
    virtual int Subtract(TImage* a, TImage* b) = 0; // a and b read as float
    virtual int Divide(TImage* a, TImage* b) = 0;   // a and b read as float
    virtual int Mask(TImage* a, TImage* b) = 0;     // a and b read as float
    virtual int Add(float c) = 0;
    virtual int Subtract(float c) = 0;
    virtual int Divide(float c) = 0;
    virtual int Mask(float c) = 0; // kept where at least c
    virtual int Add(TImage* o, float c) = 0;
    virtual int Subtract(TImage* o, float c) = 0;
    virtual int Divide(TImage* o, float c) = 0;
    virtual int Mask(TImage* o, float c) = 0;

    const MM_IMAGE_HANDLE ImageHandle;
    const std::int32_t Height;
    const std::int32_t Width;
    const int BytesPerPixel;
    const std::int32_t LineSize;
    const ImageType Type;
    int Clean = 1;
    char Name[256] = {};
    char ValueString[255] = {};
    MM_HANDLE DataHandle = 0;
    std::uint8_t* InternalPixelPointer = nullptr;
    std::uint8_t* DataStart = nullptr;
    MM_VECTOR MMVector{};
    MM_VECTOR MaxVector{};

protected:
    // The signature the shared pixel classes construct their base with; the
    // bits and the range are quotient's table's, kept by no field.
    TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);

    // Releases the current plane and locks the one at MMVector; throws
    // FamilyError, holding no plane, when it cannot be locked.
    void MovePlane();

private:
    void ReleasePlane();

    pixelfamily::FamilyPlane plane_;
};

} // namespace quotient
