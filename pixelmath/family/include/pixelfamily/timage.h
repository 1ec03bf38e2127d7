// TImage: the typed view of one plane of an image-store image. An object
// wraps one image, holds the lock of exactly one of its planes at a time
// (plane 0 after construction, then the plane of the last SetVector) and
// reads and writes its pixels through random access and a pixel stream.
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

class TImage {
public:
    virtual ~TImage();
    TImage(const TImage&) = delete;
    TImage& operator=(const TImage&) = delete;

    // Random pixel access; x and y lie inside the plane.
    virtual double GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, double newValue) = 0;
    // The pixel as text; valid until the next call on this object.
    virtual const char* GetPixelValueString(int x, int y) = 0;

    // The stream: each >> reads the pixel under the cursor and each <<
    // writes it, then the cursor moves one pixel on (past a row's end to the
    // next row).
    virtual void LocatePixelStream(long x, long y) = 0;
    virtual TImage& operator>>(double& value) = 0;
    virtual TImage& operator<<(double value) = 0;
    virtual TImage& operator>>(float& value) = 0;
    virtual TImage& operator<<(float value) = 0;
    virtual TImage& operator>>(std::uint32_t& value) = 0;
    virtual TImage& operator<<(std::uint32_t value) = 0;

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

    // The operations: each writes its result into the locked plane and
    // returns 1, or 0 (nothing written) for an unknown result mode. The
    // image forms work on the rectangle common to all images; Divide by a
    // zero constant throws FamilyError before any pixel.
    virtual int Add(TImage* SecondImage) = 0; // this + second
    virtual int Subtract(TImage* SecondImage) = 0;
    virtual int Multiply(TImage* SecondImage) = 0;
    virtual int Divide(TImage* SecondImage) = 0;
    virtual int AND(TImage* SecondImage) = 0;
    virtual int OR(TImage* SecondImage) = 0;
    virtual int XOR(TImage* SecondImage) = 0;
    virtual int Add(TImage* FirstImage, TImage* SecondImage) = 0; // first + second
    virtual int Subtract(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int Multiply(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int Divide(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int AND(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int OR(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int XOR(TImage* FirstImage, TImage* SecondImage) = 0;
    virtual int Add(float Num) = 0; // this + Num
    virtual int Subtract(float Num) = 0;
    virtual int Multiply(float Num) = 0;
    virtual int Divide(float Num) = 0;
    virtual int LShift(unsigned Num) = 0;
    virtual int RShift(unsigned Num) = 0;
    virtual int NOT() = 0;
    virtual int AND(unsigned Num) = 0;
    virtual int OR(unsigned Num) = 0;
    virtual int XOR(unsigned Num) = 0;
    virtual int Add(TImage* SourceImage, float Num) = 0; // source + Num
    virtual int Subtract(TImage* SourceImage, float Num) = 0;
    virtual int Multiply(TImage* SourceImage, float Num) = 0;
    virtual int Divide(TImage* SourceImage, float Num) = 0;
    virtual int LShift(TImage* SourceImage, unsigned Num) = 0;
    virtual int RShift(TImage* SourceImage, unsigned Num) = 0;
    virtual int NOT(TImage* SourceImage) = 0;
    virtual int AND(TImage* SourceImage, unsigned Num) = 0;
    virtual int OR(TImage* SourceImage, unsigned Num) = 0;
    virtual int XOR(TImage* SourceImage, unsigned Num) = 0;

    // The 3x3 filter pass (the filter chosen by SetFilterType) from the
    // source's locked plane into this object's locked plane, over the
    // rectangle common to both, border rows and columns repeated; always 1.
    // The source is read as its stream reads it, except that a colour
    // source of a colour result is filtered channel by channel; a value for
    // a colour result from any other source goes to all three channels.
    virtual int Filter(TImage* SourceImage) = 0;
    // Filters nothing: 0.
    virtual int Filter() = 0;
    // 1 and the filter stored for a number of OperationType (filter_kernel.h);
    // 0, the filter unchanged, for any other number.
    int SetFilterType(int Operator);
    // The chosen filter's formula on PixelKernel.
    double ProcessKernel();

    // Extremes over every plane of the image and over the locked plane,
    // computed once and cached.
    virtual double GetMax() = 0;
    virtual double GetMin() = 0;
    virtual double GetPlaneMax() = 0;
    virtual double GetPlaneMin() = 0;

    // 1 for Clipped, Modulus and Signed; 0 (mode unchanged) for anything
    // else. The name form ignores case.
    int SetResultType(ImageResultType type);
    int SetResultType(const char* name);
    ImageResultType GetResultType() const { return ResultType; }

    const MM_IMAGE_HANDLE ImageHandle;
    const std::int32_t Height;
    const std::int32_t Width; // also the row stride in pixels
    const int BytesPerPixel;
    const int BitsPerPixel;
    const std::int32_t LineSize;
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
    MM_NDROI MMBoundingVector{};
    ImageResultType ResultType = Clipped;
    int FilterType = 0;
    // The current 3x3 window of source values, row-major from the top left.
    double PixelKernel[9] = {};
    int Status = 0;

protected:
    TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);
    TImage(const char* theImageName, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);

    // Unlocks the current plane (as modified unless Clean) and locks the
    // plane at MMVector; throws FamilyError, leaving no plane, on failure.
    void MovePlane();

private:
    // False when a written plane could not be stored.
    bool ReleasePlane();

    FamilyPlane plane_;
};

} // namespace pixelfamily
