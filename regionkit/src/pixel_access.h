// Pixel values of a locked plane and the histogram record the measurements
// fill while they visit pixels.
#pragma once

#include "histokit/histokit.h"

#include <cstddef>
#include <cstdint>

namespace regionkit {

// The value of pixel `index` of a plane: a byte for 8-bit binary and grey,
// a little-endian uint16 for 12- and 16-bit grey, 0.0 for other types.
double GetPointValue(const void* plane, std::size_t index, int pixelType);

// Gives 8- and 12-bit grey images a new zero block of 256 or 4096 counts
// (the old one freed) with the full bin range; other types keep the record
// as the caller passed it when it holds a block, and a record without one
// gets a zero block of 65536 counts (16-bit grey) or 256 (the other types,
// whose values are bytes or read as 0). False when a new block cannot be
// had.
bool PrepareHistogram(HC_HistoData& record, int pixelType);

// The record's counts locked while pixels are added; a value at or beyond
// N counts in the last bin, never outside the block. Adds nothing when the
// record has no block of N counts.
class HistogramAdder {
public:
    explicit HistogramAdder(HC_HistoData& record);
    ~HistogramAdder();
    HistogramAdder(const HistogramAdder&) = delete;
    HistogramAdder& operator=(const HistogramAdder&) = delete;

    void add(double value);
    // Counts n values of an integer pixel type.
    template <class T> void addValues(const T* values, std::size_t n) {
        if (!counts_)
            return;
        const std::uint32_t last = record_.NumberOfCountsInHistogram - 1;
        std::uint32_t* counts = counts_;
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = values[i];
            ++counts[v < last ? v : last];
        }
    }

private:
    HC_HistoData& record_;
    std::uint32_t* counts_ = nullptr;
};

} // namespace regionkit
