// quotient's pixel classes and Derived<T>, which implements the operations
// for each of them and caches the extremes of the current plane and of the
// whole image (a colour pixel counts as its luminance).
//
// A cache is empty while its minimum lies above its maximum; SetVector
// empties the plane cache, nothing empties the image cache.
#pragma once

#include "family/qimage.h"
#include "family/qrows.h"

#include "pixelfamily/paccess.h"

#include <cstddef>
#include <vector>

namespace quotient {

template <ImageType T> using TPixelImage = pixelfamily::TPixelImage<T, TImage, QuotientRow>;

using T8BitBinaryImage = TPixelImage<MM_8_BIT_BINARY>;
using T8BitGreyImage = TPixelImage<MM_8_BIT_GREY>;
using T12BitImage = TPixelImage<MM_12_BIT_GREY>;
using T16BitImage = TPixelImage<MM_16_BIT_GREY>;
using T24BitColourImage = TPixelImage<MM_24_BIT_COLOUR>;
using T32BitFloatImage = TPixelImage<MM_32_BIT_FLOAT>;

template <class T> class Derived final : public T {
public:
    explicit Derived(MM_IMAGE_HANDLE theImage);

    void SetVector(MM_VECTOR position, int Read) override;

    int Fill(float c) override;
    int CopyFrom(TImage* o) override;
    int Add(TImage* o) override;
    int Subtract(TImage* o) override;
    int Divide(TImage* o) override;
    int Mask(TImage* o) override;
    int Add(TImage* a, TImage* b) override;
    int Subtract(TImage* a, TImage* b) override;
    int Divide(TImage* a, TImage* b) override;
    int Mask(TImage* a, TImage* b) override;
    int Add(float c) override;
    int Subtract(float c) override;
    int Divide(float c) override;
    int Mask(float c) override;
    int Add(TImage* o, float c) override;
    int Subtract(TImage* o, float c) override;
    int Divide(TImage* o, float c) override;
    int Mask(TImage* o, float c) override;

    double GetMax() override;
    double GetMin() override;
    double GetPlaneMax() override;
    double GetPlaneMin() override;

    double Min;
    double Max;
    double PlaneMin;
    double PlaneMax;

private:
    using Pixel = typename T::Pixel;

    // pixel := f(pixel) over the whole plane.
    template <class F> int OnPlane(F f);
    // pixel := f(pixel, o) over the common rectangle, o read as double.
    template <class F> int WithOperand(TImage& o, F f);
    // pixel := f(a, b) over the common rectangle, a and b read as V.
    template <class V, class F> int FromPair(TImage& a, TImage& b, F f);
    void ScanPlane(double& low, double& high) const;

    // One operand row each, sized once for the plane's width.
    std::vector<double> rowA_;
    std::vector<double> rowB_;
    std::vector<float> floatRowA_;
    std::vector<float> floatRowB_;
};

extern template class Derived<T8BitBinaryImage>;
extern template class Derived<T8BitGreyImage>;
extern template class Derived<T12BitImage>;
extern template class Derived<T16BitImage>;
extern template class Derived<T24BitColourImage>;
extern template class Derived<T32BitFloatImage>;

} // namespace quotient
