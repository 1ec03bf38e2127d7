// What the trace and integration exports share: the region list, the
// record blocks with their failure messages, the calibration of the
// measured dimension and the statistics of a finished trace.
#pragma once

#include "regionkit/regionkit.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace regionkit {

inline constexpr std::uint32_t kMaxTraceRegions = 8;

// One point of a trace block.
struct TracePoint {
    double x;
    double y;
};
static_assert(sizeof(TracePoint) == 16);

// Handles before the ending 0 handle; nothing for more than
// kMaxTraceRegions (the list is not read beyond the ninth entry).
std::optional<std::uint32_t> CountRegions(const std::uint32_t* masks);

// The average and integrated blocks (and, for the integration, a block of
// counts), made and locked in the order of the failure table; each
// record's old block is freed before its new one is made. Blocks made stay
// in the records; the count block is freed when the object goes.
class TraceBlocks {
public:
    TraceBlocks(ROI_TRACE& average, ROI_TRACE& integrated, std::uint64_t points, bool withCounts);
    ~TraceBlocks();
    TraceBlocks(const TraceBlocks&) = delete;
    TraceBlocks& operator=(const TraceBlocks&) = delete;

    explicit operator bool() const { return ok_; }
    TracePoint* average() const { return average_; }
    TracePoint* integrated() const { return integrated_; }
    std::uint32_t* counts() const { return counts_; }

private:
    bool make(std::uint64_t bytes, std::uint64_t countBytes, bool withCounts);

    ROI_TRACE& averageRecord_;
    ROI_TRACE& integratedRecord_;
    std::uint32_t countBlock_ = 0;
    TracePoint* average_ = nullptr;
    TracePoint* integrated_ = nullptr;
    std::uint32_t* counts_ = nullptr;
    bool ok_ = false;
};

// Resolution, name and units of dimension d for x and y, and of the grey
// axis for z.
void FillTraceCalibration(MM_IMAGE_HANDLE image, int dimension, ROI_CALIBRATION& calibration);

// Box of all points and each region's sum, mean and population deviation.
void FinishTraceStatistics(ROI_TRACE& record, const TracePoint* points);

} // namespace regionkit
