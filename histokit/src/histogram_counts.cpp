/*
 * Turns pixel values into counts and keeps the rules that calculating, saving and plotting share.
 * BinsForType fixes the number of bins, and CountPlane picks the byte or word loop by pixel type
 * and clamps values to the last bin. LockedCounts is the test the other code uses for a usable
 * record, and it has to pass before Normalise is called.
 */
#include "histogram_counts.h"

#include "pixel/byte_counts.h"
#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace histokit {

namespace {

void CountBytes(const std::uint8_t* p, std::size_t pixels, std::uint32_t* counts,
                std::uint32_t bins) {
    // Counts go to a table of 256 first, because the caller's array may have fewer bins: with 100
    // bins, value 200 is added to bin 99.
    pixel::ByteCounts byteCounts;
    byteCounts.add(p, pixels);
    std::array<std::uint32_t, 256> total{};
    byteCounts.addTo(total.data());
    for (std::uint32_t v = 0; v < 256; ++v)
        if (total[v] != 0)
            counts[std::min(v, bins - 1)] += total[v];
}

void CountWords(const std::uint8_t* p, std::size_t pixels, std::uint32_t* counts,
                std::uint32_t bins) {
    // With 65536 bins each uint16 is a valid index, so this loop needs no clamp.
    if (bins >= 65536) {
        for (std::size_t i = 0; i < pixels; ++i) {
            std::uint16_t v;
            std::memcpy(&v, p + 2 * i, 2);
            ++counts[v];
        }
        return;
    }
    const std::uint32_t last = bins - 1;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        // With 4096 bins, the value 65535 counts in bin 4095.
        ++counts[std::min<std::uint32_t>(v, last)];
    }
}

} // namespace

std::uint32_t BinsForType(int pixelType) {
    std::uint32_t bins = 0;
    // The result stays 0 unless the type is in the grey level set; a maximum of 4095 gives 4096
    // bins.
    pixel::VisitPixelType(pixelType, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        if constexpr (pixel::kGreyLevelTypes.contains(T))
            bins = std::uint32_t(decltype(tag)::kMaximum) + 1;
    });
    return bins;
}

void CountPlane(const void* plane, std::size_t pixels, int pixelType, std::uint32_t* counts,
                std::uint32_t bins) {
    // Both loops use bins - 1 as the last index, which would wrap around for 0.
    if (bins == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(plane);
    if (pixel::kByteGreyTypes.contains(pixelType))
        CountBytes(p, pixels, counts, bins);
    else
        CountWords(p, pixels, counts, bins);
}

std::pair<std::uint32_t, std::uint32_t> CountRange(const std::uint32_t* counts,
                                                   std::uint32_t bins) {
    // The start values are the wrong way round on purpose, so the first count replaces both.
    std::uint32_t low = 4294967295u;
    std::uint32_t high = 0;
    for (std::uint32_t i = 0; i < bins; ++i) {
        low = std::min(low, counts[i]);
        high = std::max(high, counts[i]);
    }
    return {low, high};
}

void Normalise(HC_HistoData& record) {
    // N must not be 0 here, or N - 1 wraps to 4294967295. With N = 256, a range of 0 to 999
    // becomes 0 to 255.
    if (record.LastIndex >= record.NumberOfCountsInHistogram)
        record.LastIndex = record.NumberOfCountsInHistogram - 1;
    if (record.LastIndex < record.FirstIndex)
        std::swap(record.LastIndex, record.FirstIndex);
    if (record.MaximumCount < record.MinimumCount)
        std::swap(record.MaximumCount, record.MinimumCount);
}

LockedCounts::LockedCounts(const HC_HistoData& record) {
    const std::uint32_t n = record.NumberOfCountsInHistogram;
    // A refused record leaves block_ empty and is not locked at all.
    if (record.Histogram == 0 || n == 0 ||
        GlobalSize(record.Histogram) < std::size_t{n} * sizeof(std::uint32_t))
        return;
    block_ = platform::GlobalLockGuard(record.Histogram);
}

} // namespace histokit
