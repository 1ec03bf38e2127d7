/*
 * Fills in a result image's defaults; the grey ramp is set after MM_CopyDefLUT, which would
 * otherwise overwrite it.
 */
#include "volume/volume_source.h"

namespace volrender {

void PrepareResultHeader(MM_IMAGE_HANDLE image) {
    MM_CopyDefHeader(image);
    MM_CopyDefLUT(image);
    RGBQUAD ramp[256];
    for (int i = 0; i < 256; ++i)
        ramp[i] = RGBQUAD{std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    MM_SetLUT(image, ramp);
    MM_SetGorg(image, 0.0);
    MM_SetGres(image, 1.0);
}

} // namespace volrender
