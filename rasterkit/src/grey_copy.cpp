/*
 * Makes an 8-bit grey image from the first plane of a 24-bit colour image: it creates the target,
 * gives it the source's calibration and header with a map and a grey LUT over 0 to 255, then
 * weighs the colours pixel by pixel. The caller owns the image returned.
 */
#include "burning.h"
#include "pixel/plane_view.h"
#include "tonecompat/tonecompat.h"

namespace rasterkit {

MM_IMAGE_HANDLE GreyCopy(MM_IMAGE_HANDLE colour) {
    const std::uint32_t width = MM_GetWidth(colour), height = MM_GetHeight(colour);
    const MM_IMAGE_HANDLE grey = MM_CreateImage(width, height, MM_8_BIT_GREY, 256);
    if (grey == 0)
        return 0;
    CopyPlaneCalibration(grey, colour);
    MM_SetMap(grey, 256);
    MM_SetMapMin(grey, 0.0);
    MM_SetMapMax(grey, 255.0);
    MM_CopyHeader(grey, colour);
    MAP_InitialiseMap(grey);
    MM_LUT ramp{};
    for (int i = 0; i < 256; ++i)
        ramp.Entry[i] = {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i), 0};
    MM_SetLUT(grey, ramp.Entry);
    try {
        const pixel::PlaneView<MM_24_BIT_COLOUR> in(colour, MM_VECTOR{});
        pixel::PlaneView<MM_8_BIT_GREY> out(grey, MM_VECTOR{}, pixel::PlaneAccess::ReadWrite);
        for (std::uint32_t y = 0; y < height; ++y) {
            const auto* from = reinterpret_cast<const std::uint8_t*>(in.row(y));
            std::uint8_t* to = out.writableRow(y);
            for (std::uint32_t x = 0; x < width; ++x) {
                const std::uint8_t* p = from + 3 * std::size_t(x);
                // The weights for blue, green and red add up to 1, so the sum fits a byte, and the
                // fraction is cut: 10, 20, 30 give 21.9, stored as 21.
                to[x] = std::uint8_t(0.11 * p[0] + 0.59 * p[1] + 0.30 * p[2]);
            }
        }
    } catch (const pixel::PlaneError&) {
        MM_DeleteImage(grey);
        return 0;
    }
    return grey;
}

} // namespace rasterkit
