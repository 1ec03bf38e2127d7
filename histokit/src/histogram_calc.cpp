/*
 * Fills a histogram record from the planes of an image region. CalculateHistogram replaces the
 * record's block, adds the planes one by one to the same counts and then derives the count range
 * from them. The record changes step by step, so a plane that fails leaves the new block with the
 * counts so far and the old count range.
 */
#include "histogram_calc.h"

#include "histogram_counts.h"
#include "progress.h"

#include "pixel/plane_view.h"
#include "platform/global_memory.h"

namespace histokit {

namespace {

// Adds the plane at `position` to the record's counts; false when the
// plane or the counts cannot be locked or the leaf is short.
bool HistoAddImageLeaf(MM_IMAGE_HANDLE image, const MM_VECTOR& position, HC_HistoData& record) {
    const int type = MM_GetImageType(image);
    const std::size_t pixels = std::size_t{MM_GetWidth(image)} * MM_GetHeight(image);
    // More than 256 bins means two bytes per pixel: a 67 by 45 plane with 4096 bins needs 6030
    // bytes.
    const std::size_t bytes = pixels * (BinsForType(type) > 256 ? 2 : 1);
    const MM_HANDLE leaf = MM_GetData(image, position);
    if (leaf == 0)
        return false;
    const pixel::StoreLock data(leaf, bytes);
    if (!data)
        return false;
    LockedCounts counts(record);
    if (!counts)
        return false;
    CountPlane(data.bytes(), pixels, type, counts.data(), record.NumberOfCountsInHistogram);
    return true;
}

} // namespace

void CalculateMinMax(HC_HistoData& record) {
    LockedCounts counts(record);
    // With N = 0 the range becomes that of an empty search; with N above 0 but no usable block the
    // old range stays.
    if (!counts) {
        if (record.NumberOfCountsInHistogram == 0) {
            record.MinimumCount = 4294967295u;
            record.MaximumCount = 0;
        }
        return;
    }
    const auto [low, high] = CountRange(counts.data(), record.NumberOfCountsInHistogram);
    record.MinimumCount = low;
    record.MaximumCount = high;
}

int CalculateHistogram(MM_IMAGE_HANDLE image, const MM_NDROI& region, HC_HistoData& record) {
    if (image == 0)
        return 0;
    Progress().percent(0);
    Progress().message("Calculating Histogram");
    // The type is checked before the old block is freed, so an unsupported type leaves the record
    // unchanged.
    const std::uint32_t bins = BinsForType(MM_GetImageType(image));
    if (bins == 0)
        return 0;
    if (record.Histogram != 0)
        GlobalFree(record.Histogram);
    // GHND zero-fills the block, so planes can simply be added. The result is stored even when it
    // is 0, so that the freed handle does not stay in the record.
    record.Histogram = GlobalAlloc(GHND, std::size_t{bins} * sizeof(std::uint32_t));
    if (record.Histogram == 0)
        return 0;
    record.NumberOfCountsInHistogram = bins;
    record.FirstIndex = 0;
    record.LastIndex = bins - 1;
    MM_VECTOR position = region.v_StartIndex;
    Progress().percent(20);
    do {
        if (!HistoAddImageLeaf(image, position, record))
            return 0;
    } while (MM_IncrementVector(&position, &region) != 0);
    CalculateMinMax(record);
    Progress().percent(100);
    return 1;
}

} // namespace histokit
