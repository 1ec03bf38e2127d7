#include "histogram_counts.h"

#include "pixel/pixel_types.h"
#include "platform/global_memory.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace histokit {

namespace {

// Eight interleaved partial counts keep neighbouring equal bytes from
// waiting on each other's increments; eight bytes are read at a time.
void CountBytes(const std::uint8_t* p, std::size_t pixels, std::uint32_t* counts,
                std::uint32_t bins) {
    std::array<std::array<std::uint32_t, 256>, 8> part{};
    std::size_t i = 0;
    for (; i + 8 <= pixels; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        ++part[0][w & 0xFF];
        ++part[1][(w >> 8) & 0xFF];
        ++part[2][(w >> 16) & 0xFF];
        ++part[3][(w >> 24) & 0xFF];
        ++part[4][(w >> 32) & 0xFF];
        ++part[5][(w >> 40) & 0xFF];
        ++part[6][(w >> 48) & 0xFF];
        ++part[7][w >> 56];
    }
    for (; i < pixels; ++i)
        ++part[0][p[i]];
    for (std::uint32_t v = 0; v < 256; ++v) {
        std::uint32_t n = 0;
        for (const auto& counted : part)
            n += counted[v];
        if (n != 0)
            counts[std::min(v, bins - 1)] += n;
    }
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
        if constexpr (T == MM_8_BIT_GREY || T == MM_12_BIT_GREY || T == MM_16_BIT_GREY)
            bins = std::uint32_t(decltype(tag)::kMaximum) + 1;
    });
    return bins;
}

void CountPlane(const void* plane, std::size_t pixels, int pixelType, std::uint32_t* counts,
                std::uint32_t bins) {
    if (bins == 0)
        return;
    const auto* p = static_cast<const std::uint8_t*>(plane);
    if (pixelType == MM_8_BIT_GREY || pixelType == MM_8_BIT_BINARY)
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
