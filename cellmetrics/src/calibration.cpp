/*
 * Turns raw pixel values into calibrated grey values using the gamma, scale and offset of the
 * image. The constructor reads these once and sizes a cache to the pixel type, which integer
 * lookups then fill on demand.
 */
#include "calibration.h"

#include "psa_error.h"

#include "pixel/pixel_types.h"

#include <cmath>
#include <type_traits>

namespace cellmetrics {

TCalibration::TCalibration(MM_IMAGE_HANDLE image, int32_t pixelType)
    : gamma_(MM_GetGamma(image)), gres_(MM_GetGres(image)), offset_(MM_GetOffset(image)) {
    // Written as a negated range test so that a NaN gamma also falls back to 1.
    if (!(gamma_ >= 0.1 && gamma_ <= 5.0))
        gamma_ = 1.0;
    // One entry per level of the 8-, 12- and 16-bit types; float values are
    // computed each time.
    std::size_t entries = 256;
    pixel::VisitPixelType(pixelType, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        if constexpr (std::is_integral_v<P> && sizeof(P) <= 2)
            entries = std::size_t(decltype(tag)::kMaximum) + 1;
    });
    cache_.assign(entries, 0.0f);
}

// With gamma 1, scale 0.5 and offset 2, a pixel of 10 gives 7.
float TCalibration::compute(uint32_t v) const {
    return float(std::pow(double(v), gamma_) * gres_ + offset_);
}

double TCalibration::floatValue(float pixel) const {
    if (pixel < 0.0f || gamma_ != std::floor(gamma_))
        throw PsaError("Calibration Error!");
    return std::pow(double(pixel), gamma_) * gres_ + offset_;
}

} // namespace cellmetrics
