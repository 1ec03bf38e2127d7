/*
 * Scales point-marker masks by powers of two and derives marker names and cross sizes.
 */
#include "point_mask.h"

#include <algorithm>

namespace plotpane {

int ZoomedSize(int size, int zoom) {
    // The limits keep shift counts in range. Small sizes can vanish: 5 at zoom -3 gives 0.
    if (zoom >= 0)
        return zoom >= 16 ? 0 : size << zoom;
    return zoom <= -31 ? 0 : size >> -zoom;
}

PointMask ScaleMask(const PointMask& mask, int zoom) {
    PointMask out;
    out.width = ZoomedSize(mask.width, zoom);
    out.height = ZoomedSize(mask.height, zoom);
    out.bits.assign(std::size_t(out.width) * std::size_t(out.height), 1);
    for (int y = 0; y < out.height; ++y) {
        const int y0 = int(std::int64_t(y) * mask.height / out.height);
        // Each target row covers at least one source row, also when enlarging. Shrinking 5 rows to
        // 2 gives blocks 0-1 and 2-4, so no source row is skipped. A target size of 0 never
        // reaches these divisions.
        const int y1 = std::max(y0 + 1, int(std::int64_t(y + 1) * mask.height / out.height));
        for (int x = 0; x < out.width; ++x) {
            const int x0 = int(std::int64_t(x) * mask.width / out.width);
            const int x1 = std::max(x0 + 1, int(std::int64_t(x + 1) * mask.width / out.width));
            std::uint8_t bit = 1;
            for (int sy = y0; sy < y1 && bit; ++sy)
                for (int sx = x0; sx < x1 && bit; ++sx)
                    bit = mask.bits[std::size_t(sy) * std::size_t(mask.width) + std::size_t(sx)];
            out.bits[std::size_t(y) * std::size_t(out.width) + std::size_t(x)] = bit;
        }
    }
    return out;
}

int CrossArm(int zoom) {
    return ZoomedSize(4, zoom);
}

std::string MarkerName(std::string_view path) {
    // The folder goes first, so that a dot in a folder name cannot cut the marker's name short.
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    return std::string(path.substr(0, path.find('.')));
}

} // namespace plotpane
