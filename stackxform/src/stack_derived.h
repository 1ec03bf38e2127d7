// The pixel classes of stackxform: the family's TPixelImage over this
// library's TImage and its ranges, and Derived<class>, which moves between
// planes, runs the ND operations of its class and caches the extremes of
// the image and of the locked plane. Objects are made only as
// Derived<class> (stack_factory.h).
#pragma once

#include "nd_differences.h"
#include "nd_extremes.h"
#include "nd_sums.h"
#include "stack_image.h"
#include "stack_rows.h"

#include "pixelfamily/dimmgr.h"
#include "pixelfamily/paccess.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace stackxform {

// T picks both the pixel type and its StackRow, so a type needs a row in stack_rows.h before it
// can be used here.
template <ImageType T> using StackPixelImage = pixelfamily::TPixelImage<T, TImage, StackRow>;

using T8BitBinaryImage = StackPixelImage<MM_8_BIT_BINARY>;
using T8BitGreyImage = StackPixelImage<MM_8_BIT_GREY>;
using T12BitImage = StackPixelImage<MM_12_BIT_GREY>;
using T16BitImage = StackPixelImage<MM_16_BIT_GREY>;
using T24BitColourImage = StackPixelImage<MM_24_BIT_COLOUR>;
using T32BitFloatImage = StackPixelImage<MM_32_BIT_FLOAT>;

// The caches are empty while their minimum exceeds their maximum.
inline constexpr double kEmptyMin = std::numeric_limits<double>::infinity();
// Starting from infinities, the first finite pixel replaces both bounds, also in a plane of
// negative values, where a maximum started at 0 would be wrong.
inline constexpr double kEmptyMax = -std::numeric_limits<double>::infinity();

template <class T> class Derived final : public T {
public:
    explicit Derived(MM_IMAGE_HANDLE theImage) : T(theImage) {}

    // The new position is stored before MovePlane, which gets no argument. The plane's extremes
    // are then emptied, so the next GetPlaneMin or GetPlaneMax scans the new plane; Min and Max
    // stay, since they cover the whole image.
    void SetVector(MM_VECTOR NewValue, int /*Read*/) override {
        this->MMVector = NewValue;
        this->MovePlane();
        PlaneMin = kEmptyMin;
        PlaneMax = kEmptyMax;
    }

    // The first flag asks for the running form, the second for the average instead of the sum.
    MM_IMAGE_HANDLE LumpedSum() override { return SumPlanes(*this, false, false); }
    MM_IMAGE_HANDLE RunningSum() override { return SumPlanes(*this, true, false); }
    MM_IMAGE_HANDLE LumpedAverage() override { return SumPlanes(*this, false, true); }
    MM_IMAGE_HANDLE RunningAverage() override { return SumPlanes(*this, true, true); }
    MM_IMAGE_HANDLE LumpedDifference() override { return DifferencePlanes(*this, false); }
    MM_IMAGE_HANDLE RunningDifference() override { return DifferencePlanes(*this, true); }
    MM_IMAGE_HANDLE DeInterlace() override { return DeInterlacePlanes(*this); }
    // The template argument chooses brightest (true) or darkest (false), the flag the running
    // form.
    MM_IMAGE_HANDLE LumpedBrightest() override { return ExtremePlanes<true>(*this, false); }
    MM_IMAGE_HANDLE RunningBrightest() override { return ExtremePlanes<true>(*this, true); }
    MM_IMAGE_HANDLE LumpedDarkest() override { return ExtremePlanes<false>(*this, false); }
    MM_IMAGE_HANDLE RunningDarkest() override { return ExtremePlanes<false>(*this, true); }
    MM_IMAGE_HANDLE LumpedBrightestEncoding() override {
        return EncodingPlanes<true>(*this, false);
    }
    MM_IMAGE_HANDLE RunningBrightestEncoding() override {
        return EncodingPlanes<true>(*this, true);
    }
    MM_IMAGE_HANDLE LumpedDarkestEncoding() override { return EncodingPlanes<false>(*this, false); }
    MM_IMAGE_HANDLE RunningDarkestEncoding() override { return EncodingPlanes<false>(*this, true); }

    double GetMax() override {
        ScanImage();
        return Max;
    }
    double GetMin() override {
        ScanImage();
        return Min;
    }
    double GetPlaneMax() override {
        ScanPlane();
        return PlaneMax;
    }
    double GetPlaneMin() override {
        ScanPlane();
        return PlaneMin;
    }

    double Min = kEmptyMin;
    double Max = kEmptyMax;
    double PlaneMin = kEmptyMin;
    double PlaneMax = kEmptyMax;

private:
    // Folds the locked plane's pixels, as GetPixel reads them, into lo, hi.
    void FoldPlane(double& lo, double& hi) const {
        // Both factors are widened before the multiplication, so the pixel count is formed in
        // size_t.
        const std::size_t count = std::size_t(this->Width) * std::size_t(this->Height);
        const auto* pixels = this->Pixels();
        for (std::size_t i = 0; i < count; ++i) {
            const double v = pixelfamily::ReadDouble(pixels[i]);
            // A NaN pixel changes neither bound: its comparisons are false, and std::min and
            // std::max then return their first argument.
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    void ScanPlane() {
        if (PlaneMin > PlaneMax)
            FoldPlane(PlaneMin, PlaneMax);
    }
    // One walk over the planes fills both Min and Max, so GetMin after GetMax needs no second
    // scan.
    void ScanImage() {
        if (!(Min > Max))
            return;
        const MM_VECTOR here = this->MMVector;
        // MaxVector holds the sizes. With width and height set to 1 the positions run over planes
        // rather than pixels: 64 x 64 x 12 gives 12 steps.
        MM_VECTOR limits = this->MaxVector;
        limits.Position[0] = 1;
        limits.Position[1] = 1;
        pixelfamily::TDimManager positions(limits);
        while (!positions.Finished()) {
            SetVector(positions.Next(), 1);
            FoldPlane(Min, Max);
        }
        // Goes back to the caller's plane. SetVector has emptied the plane cache on the way, so a
        // later GetPlaneMax scans again.
        SetVector(here, 1);
    }
};

} // namespace stackxform
