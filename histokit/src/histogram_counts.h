// Counting grey levels into bins and the record's shared rules: bins per
// pixel type, the in-place normalisation of the display range and the
// smallest and largest count. Qt-free, without calls to the store.
#pragma once

#include "histokit/histokit.h"
#include "platform/global_memory.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace histokit {

// Bins of a histogram of the pixel type: 256, 4096, 65536 for 8-, 12- and
// 16-bit grey; 0 for every type that gets none.
std::uint32_t BinsForType(int pixelType);

// Adds `pixels` values of one plane (bytes for 8-bit grey and binary,
// little-endian uint16 otherwise) to `counts` of `bins` entries. A value
// at or above `bins` counts in the last bin, so no count outside the block
// is ever touched.
void CountPlane(const void* plane, std::size_t pixels, int pixelType, std::uint32_t* counts,
                std::uint32_t bins);

// Smallest and largest count over all bins (4294967295 and 0 for none).
std::pair<std::uint32_t, std::uint32_t> CountRange(const std::uint32_t* counts, std::uint32_t bins);

// Lowers LastIndex to N - 1 and puts both ranges in ascending order.
void Normalise(HC_HistoData& record);

// The record's counts, locked for the holder's lifetime, or empty when the
// record has no block or the block is shorter than N counts (or N is 0).
class LockedCounts {
public:
    explicit LockedCounts(const HC_HistoData& record);

    explicit operator bool() const { return bool(block_); }
    const std::uint32_t* data() const { return block_.as<std::uint32_t>(); }
    std::uint32_t* data() { return block_.as<std::uint32_t>(); }

private:
    platform::GlobalLockGuard block_;
};

} // namespace histokit
