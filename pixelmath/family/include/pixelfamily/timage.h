// TImage: the base of pixelmath's pixel classes: the family's pixel
// interface (TPixelPlane) with pixelmath's operations, its 3x3 filter pass
// and the result mode and filter they follow.
#pragma once

#include "pixelfamily/pixel_plane.h"

namespace pixelfamily {

class TImage : public TPixelPlane {
public:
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

    // 1 for Clipped, Modulus and Signed; 0 (mode unchanged) for anything
    // else. The name form ignores case.
    int SetResultType(ImageResultType type);
    int SetResultType(const char* name);
    ImageResultType GetResultType() const { return ResultType; }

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
};

} // namespace pixelfamily
