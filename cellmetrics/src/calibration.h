// TCalibration: the calibrated grey value of a pixel, v^gamma x Gres +
// offset, from the image's header. Integer pixel values are rounded to
// float precision and cached per value; float pixels are calibrated in
// double precision and must be non-negative with a whole-number gamma.
#pragma once

#include "imagestore/imagestore.h"

#include <cstdint>
#include <vector>

namespace cellmetrics {

class TCalibration {
public:
    TCalibration(MM_IMAGE_HANDLE image, int32_t pixelType);

    // The calibrated value of integer pixel value v.
    float lookup(uint32_t v) {
        if (v < cache_.size()) {
            float& entry = cache_[v];
            if (entry == 0.0f)
                entry = compute(v);
            return entry;
        }
        return compute(v);
    }
    // The calibrated value of a float pixel; "Calibration Error!" for a
    // negative pixel or a gamma that is not a whole number.
    double floatValue(float pixel) const;

    double gamma() const { return gamma_; }

private:
    float compute(uint32_t v) const;

    double gamma_;
    double gres_;
    double offset_;
    std::vector<float> cache_;
};

} // namespace cellmetrics
