/*
 * Reads single pixel values from a plane and counts values in a histogram kept in a global memory
 * block. PrepareHistogram gives the record its block and bin range; a HistogramAdder then locks
 * that block, counts into it and unlocks it when destroyed. Both work on the caller's record, so
 * its block and count must stay unchanged while an adder lives.
 */
#include "pixel_access.h"

#include "platform/global_memory.h"

#include <cstring>

namespace regionkit {

double GetPointValue(const void* plane, std::size_t index, int pixelType) {
    const auto* p = static_cast<const std::uint8_t*>(plane);
    switch (pixelType) {
    case 2:
    case 3:
        return p[index];
    case 4:
    case 5: {
        std::uint16_t v;
        // Copied bytewise because the plane pointer need not be aligned for 16-bit reads.
        std::memcpy(&v, p + 2 * index, 2);
        return v;
    }
    default:
        return 0.0;
    }
}

bool PrepareHistogram(HC_HistoData& record, int pixelType) {
    std::uint32_t bins = 0;
    if (pixelType == 3)
        bins = 256;
    else if (pixelType == 4)
        bins = 4096;
    else if (record.Histogram != 0)
        return true;
    else
        bins = pixelType == 5 ? 65536 : 256;
    if (record.Histogram != 0)
        GlobalFree(record.Histogram);
    record.Histogram = GlobalAlloc(GHND, std::size_t{bins} * 4);
    if (record.Histogram == 0)
        return false;
    record.NumberOfCountsInHistogram = bins;
    record.FirstIndex = 0;
    record.LastIndex = bins - 1;
    return true;
}

HistogramAdder::HistogramAdder(HC_HistoData& record) : record_(record) {
    const std::uint32_t n = record.NumberOfCountsInHistogram;
    // A block smaller than its stated count is never locked, so counts_ stays null and adding does
    // nothing.
    if (record.Histogram != 0 && n != 0 && GlobalSize(record.Histogram) >= std::size_t{n} * 4)
        counts_ = static_cast<std::uint32_t*>(GlobalLock(record.Histogram));
}

HistogramAdder::~HistogramAdder() {
    if (counts_)
        GlobalUnlock(record_.Histogram);
}

void HistogramAdder::add(double value) {
    if (!counts_)
        return;
    const std::uint32_t last = record_.NumberOfCountsInHistogram - 1;
    // With 256 bins, -2 goes to bin 0, 17.9 to 17 and 300 to 255.
    const std::uint32_t bin = value <= 0.0            ? 0
                              : value >= double(last) ? last
                                                      : std::uint32_t(value);
    ++counts_[bin];
}

} // namespace regionkit
