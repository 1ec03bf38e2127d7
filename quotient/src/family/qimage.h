// quotient's TImage: the family's pixel interface (TPixelPlane) with the
// operations the ratio engine needs (fill, copy, add, subtract, divide and
// mask in every operand form). The pixel classes are pixelfamily's
// TPixelImage over this base and quotient's table of ranges (qrows.h).
#pragma once

#include "pixelfamily/pixel_plane.h"

namespace quotient {

using pixelfamily::RGBTRIPLE_Class;

class TImage : public pixelfamily::TPixelPlane {
public:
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

protected:
    // The signature the shared pixel classes construct their base with.
    TImage(MM_IMAGE_HANDLE theImage, int Bytes, int Bits, ImageType newType, double MinVal,
           double MaxVal);
};

} // namespace quotient
