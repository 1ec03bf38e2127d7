/*
 * Adds an image's first plane to a 256-bin histogram. AddHistogram locks the plane and chooses the
 * bin rule for its pixel type; CountPlane applies that rule row by row and collects the counts,
 * which reach the caller's array only after the last row.
 */
#include <vector>

#include "pixel/byte_counts.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "plane_levels.h"
#include "region_stats.h"

namespace rasterkit {

namespace {

// The bins of each row, then their counts, added to counts[bin].
template <class Bin>
void CountPlane(const pixel::LockedPlane& plane, const Bin& bin, std::int32_t* counts) {
    const std::size_t width = plane.width();
    // One row buffer serves the whole plane: the bin rule turns each pixel into a byte here, so
    // that ByteCounts can count wider pixel types as plain bytes too.
    std::vector<std::uint8_t> bins(width);
    pixel::ByteCounts byteCounts;
    for (std::uint32_t y = 0; y < plane.height(); ++y) {
        const std::byte* row = plane.bytes() + std::size_t(y) * plane.rowBytes();
        for (std::size_t x = 0; x < width; ++x)
            bins[x] = std::uint8_t(bin(row, x));
        byteCounts.add(bins.data(), width);
    }
    byteCounts.addTo(counts);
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
            // A type without a branch here, such as 24-bit colour, adds nothing, yet the function
            // still returns true.
            if constexpr (pixel::kByteGreyTypes.contains(kType)) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) { return ByteLevels{}(row, x, 0); },
                    counts);
            } else if constexpr (kType == MM_12_BIT_GREY) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) {
                        // Multiplying first keeps the precision of the integer division: 4095
                        // gives 204750 / 803 = 254, the highest bin a 12-bit level reaches, and
                        // 1000 gives 62.
                        return WordLevels<P(Tag::kMaximum)>{}(row, x, 0) * 50 / 803;
                    },
                    counts);
            } else if constexpr (kType == MM_16_BIT_GREY) {
                CountPlane(
                    plane,
                    [](const std::byte* row, std::size_t x) {
                        // 65535 / 257 is exactly 255, so the full 16-bit range fits the byte the
                        // bin is stored in.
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
