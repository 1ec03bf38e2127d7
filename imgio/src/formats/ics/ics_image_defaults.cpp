/*
 * Copies the default header first and sets the grey ramp and grey scale after it, so these hold
 * whatever the copy brings.
 */
#include "ics_image_defaults.h"

#include <array>

namespace imgio {

void SetIcsImageDefaults(MM_IMAGE_HANDLE image) {
    MM_CopyDefHeader(image);
    std::array<RGBQUAD, 256> ramp{};
    for (size_t i = 0; i < ramp.size(); ++i) {
        const auto v = static_cast<uint8_t>(i);
        ramp[i] = {v, v, v, 0};
    }
    MM_SetLUT(image, ramp.data());
    MM_SetGorg(image, 0.0);
    MM_SetGres(image, 1.0);
}

} // namespace imgio
