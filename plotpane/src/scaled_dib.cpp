#include "scaled_dib.h"

#include <cstring>
#include <limits>

namespace plotpane {

namespace {

// The source offset of a scaled distance: divided by a magnification,
// multiplied by a reduction (so 0 for a scale of 0).
std::int64_t SourceOffset(std::int64_t distance, int scale) {
    if (scale > 0)
        return distance / scale;
    return -std::int64_t(scale) * distance;
}

} // namespace

std::uint64_t ScaledDibStride(std::uint64_t width) {
    return (3 * width + 3) & ~std::uint64_t(3);
}

HGLOBAL MakeScaledDib(long long width, long long height) {
    constexpr long long kLimit = std::numeric_limits<LONG>::max();
    if (width < 1 || height < 1 || width > kLimit || height > kLimit)
        return 0;
    const std::uint64_t stride = ScaledDibStride(std::uint64_t(width));
    if (stride > (std::numeric_limits<std::uint64_t>::max() - sizeof(BITMAPINFOHEADER)) /
                     std::uint64_t(height))
        return 0;
    const std::uint64_t bytes = sizeof(BITMAPINFOHEADER) + stride * std::uint64_t(height);
    if (bytes > std::numeric_limits<std::size_t>::max())
        return 0;
    const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, std::size_t(bytes));
    if (dib == 0)
        return 0;
    const platform::GlobalLockGuard lock(dib, sizeof(BITMAPINFOHEADER));
    if (!lock) {
        GlobalFree(dib);
        return 0;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = LONG(width);
    header.biHeight = LONG(height);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    std::memcpy(lock.bytes(), &header, sizeof header);
    return dib;
}

void SampleScaled(std::uint8_t* bits, int width, int height, const RECT& source, int scale,
                  const SampledImage& image) {
    const std::int64_t sourceWidth = std::int64_t(source.right) - source.left;
    const std::int64_t sourceHeight = std::int64_t(source.bottom) - source.top;
    const std::int64_t sw = scale < 0 ? sourceWidth / -std::int64_t(scale) : scale * sourceWidth;
    const std::int64_t sh = scale < 0 ? sourceHeight / -std::int64_t(scale) : scale * sourceHeight;
    const std::int64_t ox = (width - sw) >> 1;
    const std::int64_t oy = (height - sh) >> 1;
    const std::uint64_t stride = ScaledDibStride(std::uint64_t(width));
    for (int j = 0; j < height; ++j) {
        const std::int64_t sy = source.top + SourceOffset(height - 1 - j - oy, scale);
        const bool rowInside = sy >= 0 && sy < image.height;
        const auto* row = rowInside ? reinterpret_cast<const std::uint32_t*>(
                                          reinterpret_cast<const std::uint8_t*>(image.pixels) +
                                          std::size_t(sy) * image.pitch)
                                    : nullptr;
        std::uint8_t* out = bits + std::uint64_t(j) * stride;
        for (int i = 0; i < width; ++i, out += 3) {
            const std::int64_t sx = source.left + SourceOffset(i - ox, scale);
            if (row == nullptr || sx < 0 || sx >= image.width) {
                out[0] = out[1] = out[2] = 255;
                continue;
            }
            const std::uint32_t v = row[sx];
            out[0] = std::uint8_t(v);
            out[1] = std::uint8_t(v >> 8);
            out[2] = std::uint8_t(v >> 16);
        }
    }
}

} // namespace plotpane
