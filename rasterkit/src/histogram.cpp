#include <array>

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "plane_levels.h"
#include "region_stats.h"

namespace rasterkit {

namespace {

using Counts = std::array<std::uint32_t, 256>;

// Bins of one row into four interleaved count tables, so that runs of equal
// pixels do not wait on one counter.
template <class Bin>
void CountRows(const pixel::LockedPlane& plane, const Bin& bin, std::uint32_t first,
               std::uint32_t end, Counts& total) {
    std::array<Counts, 4> part{};
    const std::size_t width = plane.width();
    for (std::uint32_t y = first; y < end; ++y) {
        const std::byte* row = plane.bytes() + std::size_t(y) * plane.rowBytes();
        std::size_t x = 0;
        for (; x + 4 <= width; x += 4) {
            ++part[0][bin(row, x)];
            ++part[1][bin(row, x + 1)];
            ++part[2][bin(row, x + 2)];
            ++part[3][bin(row, x + 3)];
        }
        for (; x < width; ++x)
            ++part[0][bin(row, x)];
    }
    for (std::size_t b = 0; b < 256; ++b)
        total[b] = part[0][b] + part[1][b] + part[2][b] + part[3][b];
}

template <class Bin>
void CountPlane(const pixel::LockedPlane& plane, const Bin& bin, std::int32_t* counts) {
    Counts total{};
    CountRows(plane, bin, 0, plane.height(), total);
    for (std::size_t b = 0; b < 256; ++b)
        counts[b] += std::int32_t(total[b]);
}

} // namespace

bool AddHistogram(MM_IMAGE_HANDLE image, std::int32_t* counts) {
    if (image == 0)
        return false;
    try {
        const pixel::LockedPlane plane(image, MM_VECTOR{});
        // The bins of the levels: bytes as they are, 12-bit levels x 50 /
        // 803, 16-bit and float levels (65535 at most, so that the bin
        // stays inside the caller's 256 counts) / 257.
        pixel::VisitPixelType(plane.type(), [&](auto tag) {
            using Tag = decltype(tag);
            using P = typename Tag::Pixel;
            constexpr ImageType kType = Tag::kType;
            if constexpr (pixel::kByteGreyTypes.contains(kType)) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) { return ByteLevels{}(row, x, 0); },
                    counts);
            } else if constexpr (kType == MM_12_BIT_GREY) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) {
                        return WordLevels<P(Tag::kMaximum)>{}(row, x, 0) * 50 / 803;
                    },
                    counts);
            } else if constexpr (kType == MM_16_BIT_GREY) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) {
                        return WordLevels<P(Tag::kMaximum)>{}(row, x, 0) / 257;
                    },
                    counts);
            } else if constexpr (kType == MM_32_BIT_FLOAT) {
                const FloatLevels level(MM_GetMapMin(image), MM_GetMapMax(image));
                CountPlane(
                    plane,
                    [&level](const std::byte* row, std::size_t x) {
                        return level(row, x, 0) / 257;
                    },
                    counts);
            }
        });
        return true;
    } catch (const pixel::PlaneError&) {
        return false;
    }
}

} // namespace rasterkit
