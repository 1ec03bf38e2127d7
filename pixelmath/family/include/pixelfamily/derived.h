// Derived<T>: the object made over each pixel class. It moves between
// planes and caches the extremes of the locked plane and of the whole image
// (a colour pixel counts as its luminance).
//
// A cache is computed once its minimum no longer exceeds its maximum; it
// starts at minimum +infinity, maximum -infinity, so a plane of zeros
// reports 0 for both. The plane cache is reset by SetVector; the image cache
// is never reset.
#pragma once

#include "pixelfamily/dimmgr.h"
#include "pixelfamily/paccess.h"

#include <cstddef>
#include <limits>

namespace pixelfamily {

inline constexpr double kUncomputedMin = std::numeric_limits<double>::infinity();
inline constexpr double kUncomputedMax = -std::numeric_limits<double>::infinity();

template <class T> class Derived final : public T {
public:
    explicit Derived(MM_IMAGE_HANDLE theImage) : T(theImage) {}
    explicit Derived(const char* theImageName) : T(theImageName) {}

    void SetVector(MM_VECTOR NewValue, int /*Read*/) override {
        // The store locks alike for reading and writing; whether the plane
        // was written is told at unlock through Clean.
        this->MMVector = NewValue;
        this->MovePlane();
        PlaneMin = kUncomputedMin;
        PlaneMax = kUncomputedMax;
    }

    double GetPlaneMax() override {
        if (PlaneMin > PlaneMax)
            ScanPlane(PlaneMin, PlaneMax);
        return PlaneMax;
    }
    double GetPlaneMin() override {
        if (PlaneMin > PlaneMax)
            ScanPlane(PlaneMin, PlaneMax);
        return PlaneMin;
    }
    double GetMax() override {
        if (Min > Max)
            ScanImage();
        return Max;
    }
    double GetMin() override {
        if (Min > Max)
            ScanImage();
        return Min;
    }

    double Min = kUncomputedMin;
    double Max = kUncomputedMax;
    double PlaneMin = kUncomputedMin;
    double PlaneMax = kUncomputedMax;

private:
    void ScanPlane(double& low, double& high) const {
        const auto* p = this->Pixels();
        const std::size_t count = std::size_t(this->Width) * std::size_t(this->Height);
        for (std::size_t i = 0; i < count; ++i) {
            const double v = ReadDouble(p[i]);
            if (!(high > v))
                high = v;
            if (low >= v)
                low = v;
        }
    }

    void ScanImage() {
        const MM_VECTOR saved = this->MMVector;
        MM_VECTOR limits = this->MaxVector;
        limits.Position[0] = 1;
        limits.Position[1] = 1;
        TDimManager positions(limits);
        while (!positions.Finished()) {
            SetVector(positions.Next(), 1);
            ScanPlane(Min, Max);
        }
        SetVector(saved, 1);
    }
};

} // namespace pixelfamily
