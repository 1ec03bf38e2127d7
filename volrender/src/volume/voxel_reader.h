// How a voxel's samples are read for each pixel type the volume reads,
// picked once per call through the pixel-type dispatch: 24-bit colour gives
// red, green, blue per channel (stored blue, green, red), types 0 and 1 give
// 0, every other type one number per channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixel/pixel_types.h"
#include "volume/volume_source.h"

namespace volrender {

template <ImageType T> struct VoxelReader {
    using Pixel = pixel::PixelOf<T>;
    static constexpr bool kColour = T == MM_24_BIT_COLOUR;
    static constexpr bool kZero = pixel::kNarrowBinaryTypes.contains(T);
    static constexpr int kPerChannel = kColour ? 3 : 1;

    // The samples of pixel `index` of the planes at `planes` (one per channel).
    static void read(const void* const* planes, int channels, std::size_t index, double* samples) {
        for (int c = 0; c < channels; ++c) {
            if constexpr (kZero) {
                samples[c] = 0.0;
            } else if constexpr (kColour) {
                const auto* p = static_cast<const pixel::Bgr24*>(planes[c]) + index;
                samples[3 * c] = p->red;
                samples[3 * c + 1] = p->green;
                samples[3 * c + 2] = p->blue;
            } else {
                samples[c] = double(static_cast<const Pixel*>(planes[c])[index]);
            }
        }
    }
};

// Calls f(VoxelReader<T>{}) for the volume's pixel type; false for a type the
// volume does not read.
template <class F> bool VisitVolumeType(std::int32_t type, F&& f) {
    if (!IsVolumeType(type))
        return false;
    return pixel::VisitPixelType(type, [&](auto tag) {
        constexpr ImageType kType = decltype(tag)::kType;
        if constexpr (kVolumeTypes.contains(kType))
            f(VoxelReader<kType>{});
    });
}

} // namespace volrender
