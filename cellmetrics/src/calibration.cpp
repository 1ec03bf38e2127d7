#include "calibration.h"

#include "psa_error.h"

#include <cmath>

namespace cellmetrics {

TCalibration::TCalibration(MM_IMAGE_HANDLE image, int32_t pixelType)
    : gamma_(MM_GetGamma(image)), gres_(MM_GetGres(image)), offset_(MM_GetOffset(image)) {
    if (!(gamma_ >= 0.1 && gamma_ <= 5.0))
        gamma_ = 1.0;
    std::size_t entries = 256;
    if (pixelType == MM_12_BIT_GREY)
        entries = 4096;
    else if (pixelType == MM_16_BIT_GREY)
        entries = 65536;
    cache_.assign(entries, 0.0f);
}

float TCalibration::compute(uint32_t v) const {
    return float(std::pow(double(v), gamma_) * gres_ + offset_);
}

double TCalibration::floatValue(float pixel) const {
    if (pixel < 0.0f || gamma_ != std::floor(gamma_))
        throw PsaError("Calibration Error!");
    return std::pow(double(pixel), gamma_) * gres_ + offset_;
}

} // namespace cellmetrics
