// The byte order of pixels read from files written on machines of the
// other order.
#include "imgio/imgio.h"

#include <algorithm>
#include <cstddef>

extern "C" IMGIO_API void SwapPixelBytes(void* bytes, uint32_t length, int32_t bytesPerPixel) {
    if (bytes == nullptr || bytesPerPixel < 2 || bytesPerPixel > 4)
        return;
    auto* p = static_cast<unsigned char*>(bytes);
    const size_t step = static_cast<size_t>(bytesPerPixel);
    const size_t whole = length / step * step;
    for (size_t i = 0; i < whole; i += step)
        std::reverse(p + i, p + i + step);
}
