// Tonescale's automatic-mapping switches set so that a mapping takes the
// exact range it samples (through the region of interest, no smoothing
// against the present range, no trimming of the histogram's tails) for as
// long as the object lives; then they are put back.
#pragma once

#include "tonescale/tonescale.h"

namespace plotpanetest {

class ExactAutoMap {
public:
    ExactAutoMap()
        : roi_(TONESCALE_UseROIForAutoMap()), smooth_(TONESCALE_GetSmoothAutoMapEnabled()),
          contrast_(TONESCALE_GetContrastEnhancementAutoMapEnabled()) {
        TONESCALE_SetROIForAutoMap(1);
        TONESCALE_SetSmoothAutoMapEnabled(0);
        TONESCALE_SetContrastEnhancementAutoMapEnabled(0);
    }
    ~ExactAutoMap() {
        TONESCALE_SetROIForAutoMap(roi_);
        TONESCALE_SetSmoothAutoMapEnabled(smooth_);
        TONESCALE_SetContrastEnhancementAutoMapEnabled(contrast_);
    }
    ExactAutoMap(const ExactAutoMap&) = delete;
    ExactAutoMap& operator=(const ExactAutoMap&) = delete;

private:
    int roi_, smooth_, contrast_;
};

} // namespace plotpanetest
