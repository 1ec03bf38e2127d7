#include "histogram_counts.h"

#include "pixel/pixel_types.h"
#include "pixel/type_sets.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace histokit {

namespace {

// Eight interleaved partial counts keep runs of one value from waiting on
// one counter's increment (with four, some processors still wait most of
// the time on a plane of few distinct values). The partial counts are
// 16-bit, so the eight tables stay within 4 KiB, and are folded into 32-bit
// totals before any of them can overflow.
void CountBytes(const std::uint8_t* p, std::size_t pixels, std::uint32_t* counts,
                std::uint32_t bins) {
    constexpr std::size_t kLanes = 8;
    constexpr std::size_t kUnroll = 16;
    // A table takes one byte in eight: at most 65535 per bin in a block.
    constexpr std::size_t kBlock = 65535 * kLanes / kUnroll * kUnroll;
    std::uint16_t part[kLanes][256];
    std::array<std::uint32_t, 256> total{};
    std::size_t i = 0;
    while (pixels - i >= kUnroll) {
        std::memset(part, 0, sizeof part);
        const std::size_t end = i + std::min(kBlock, (pixels - i) / kUnroll * kUnroll);
        for (; i < end; i += kUnroll) {
            std::uint64_t w[kUnroll / 8];
            std::memcpy(w, p + i, kUnroll);
#pragma GCC unroll 16
            for (std::size_t k = 0; k < kUnroll; ++k)
                ++part[k % kLanes][(w[k / 8] >> (8 * (k % 8))) & 0xFF];
        }
        for (std::size_t v = 0; v < 256; ++v)
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                total[v] += part[lane][v];
    }
    for (; i < pixels; ++i)
        ++total[p[i]];
    for (std::uint32_t v = 0; v < 256; ++v)
        if (total[v] != 0)
            counts[std::min(v, bins - 1)] += total[v];
}

void CountWords(const std::uint8_t* p, std::size_t pixels, std::uint32_t* counts,
                std::uint32_t bins) {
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
        ++counts[std::min<std::uint32_t>(v, last)];
    }
}

} // namespace

std::uint32_t BinsForType(int pixelType) {
    std::uint32_t bins = 0;
    pixel::VisitPixelType(pixelType, [&](auto tag) {
        constexpr ImageType T = decltype(tag)::kType;
        if constexpr (pixel::kGreyLevelTypes.contains(T))
            bins = std::uint32_t(decltype(tag)::kMaximum) + 1;
    });
    return bins;
}

void CountPlane(const void* plane, std::size_t pixels, int pixelType, std::uint32_t* counts,
                std::uint32_t bins) {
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
    std::uint32_t low = 4294967295u;
    std::uint32_t high = 0;
    for (std::uint32_t i = 0; i < bins; ++i) {
        low = std::min(low, counts[i]);
        high = std::max(high, counts[i]);
    }
    return {low, high};
}

void Normalise(HC_HistoData& record) {
    if (record.LastIndex >= record.NumberOfCountsInHistogram)
        record.LastIndex = record.NumberOfCountsInHistogram - 1;
    if (record.LastIndex < record.FirstIndex)
        std::swap(record.LastIndex, record.FirstIndex);
    if (record.MaximumCount < record.MinimumCount)
        std::swap(record.MaximumCount, record.MinimumCount);
}

LockedCounts::LockedCounts(const HC_HistoData& record) {
    const std::uint32_t n = record.NumberOfCountsInHistogram;
    if (record.Histogram == 0 || n == 0 ||
        GlobalSize(record.Histogram) < std::size_t{n} * sizeof(std::uint32_t))
        return;
    block_ = platform::GlobalLockGuard(record.Histogram);
}

} // namespace histokit
