/*
 * Prepares and finishes traces: counts the mask handles, replaces the records' global memory
 * blocks and keeps them locked while points are written, copies the image's calibration, and
 * reduces the points to a box and figures per region. NoProfiles must be set before the blocks are
 * made, as it decides their size, and both NoProfiles and NoPoints before the statistics, which
 * find the points by them. The statistics read through a locked pointer, so they belong inside the
 * lifetime of the TraceBlocks object.
 */
#include "trace_records.h"

#include "platform/global_memory.h"
#include "platform/msgbox.h"

#include <cmath>
#include <cstring>

namespace regionkit {
namespace {

void ShowTraceFailure(const char* text) {
    platform::ShowMessageBox(text, "", MB_OK);
}

void ReplaceTraceBlock(std::uint32_t& handle, std::uint64_t bytes) {
    if (handle != 0)
        GlobalFree(handle);
    // GHND memory starts out zeroed. On failure the handle becomes 0, so the record does not keep
    // the freed block.
    handle = GlobalAlloc(GHND, static_cast<std::size_t>(bytes));
}

// The text cut to the field, terminated, the rest of the field zero.
template <std::size_t N> void CopyCalibrationText(char (&field)[N], const char* text) {
    // Taking at most N - 1 characters leaves at least one byte for the ending zero.
    const std::size_t n = strnlen(text, N - 1);
    std::memcpy(field, text, n);
    std::memset(field + n, 0, N - n);
}

} // namespace

std::optional<std::uint32_t> CountRegions(const std::uint32_t* masks) {
    std::uint32_t n = 0;
    while (masks[n] != 0) {
        // Eight handles and a 0 give 8; a ninth entry other than 0 gives nothing.
        if (n == kMaxTraceRegions)
            return std::nullopt;
        ++n;
    }
    return n;
}

TraceBlocks::TraceBlocks(ROI_TRACE& average, ROI_TRACE& integrated, std::uint64_t points,
                         bool withCounts)
    : averageRecord_(average), integratedRecord_(integrated) {
    // 2 regions of 100 points take 2 x 100 x 16 = 3200 bytes. The counts take 4 bytes a point,
    // whatever the number of regions.
    const std::uint64_t bytes = std::uint64_t(average.NoProfiles) * points * sizeof(TracePoint);
    ok_ = make(bytes, points * 4, withCounts);
}

bool TraceBlocks::make(std::uint64_t bytes, std::uint64_t countBytes, bool withCounts) {
    ReplaceTraceBlock(averageRecord_.hProfile, bytes);
    if (averageRecord_.hProfile == 0)
        return false;
    ReplaceTraceBlock(integratedRecord_.hProfile, bytes);
    if (integratedRecord_.hProfile == 0) {
        ShowTraceFailure("Integrated Lock Failure");
        return false;
    }
    if (withCounts) {
        countBlock_ = GlobalAlloc(GHND, static_cast<std::size_t>(countBytes));
        if (countBlock_ == 0) {
            ShowTraceFailure("Pixel Count Lock Failure");
            return false;
        }
    }
    average_ = static_cast<TracePoint*>(GlobalLock(averageRecord_.hProfile));
    if (average_ == nullptr)
        return false;
    integrated_ = static_cast<TracePoint*>(GlobalLock(integratedRecord_.hProfile));
    if (integrated_ == nullptr) {
        ShowTraceFailure("Average Lock Failure");
        return false;
    }
    if (withCounts) {
        counts_ = static_cast<std::uint32_t*>(GlobalLock(countBlock_));
        if (counts_ == nullptr) {
            ShowTraceFailure("Pixel Count Lock Failure");
            return false;
        }
    }
    return true;
}

TraceBlocks::~TraceBlocks() {
    // A pointer is set only by a successful lock, so after a make that stopped halfway just the
    // locked blocks are unlocked.
    if (average_ != nullptr)
        GlobalUnlock(averageRecord_.hProfile);
    if (integrated_ != nullptr)
        GlobalUnlock(integratedRecord_.hProfile);
    if (counts_ != nullptr)
        GlobalUnlock(countBlock_);
    if (countBlock_ != 0)
        GlobalFree(countBlock_);
}

void FillTraceCalibration(MM_IMAGE_HANDLE image, int dimension, ROI_CALIBRATION& c) {
    char text[256] = {};
    c.XUnitsPerPixel = c.YUnitsPerPixel = MM_GetResolution(image, dimension);
    c.ZUnitsPerPixel = MM_GetGres(image);
    MM_GetDimName(image, dimension, text);
    CopyCalibrationText(c.XName, text);
    CopyCalibrationText(c.YName, text);
    // Cleared between queries so that no rest of the previous text can reach the next field.
    std::memset(text, 0, sizeof text);
    MM_GetGname(image, text);
    CopyCalibrationText(c.ZName, text);
    std::memset(text, 0, sizeof text);
    MM_GetUnits(image, dimension, text);
    CopyCalibrationText(c.XUnits, text);
    CopyCalibrationText(c.YUnits, text);
    std::memset(text, 0, sizeof text);
    MM_GetGunits(image, text);
    CopyCalibrationText(c.ZUnits, text);
}

void FinishTraceStatistics(ROI_TRACE& record, const TracePoint* points) {
    const std::uint64_t n = record.NoPoints;
    if (record.NoProfiles == 0 || n == 0)
        return;
    // The box starts at a real point: started at 0, values from 5 to 9 would give a yMin of 0.
    record.xMin = record.xMax = points[0].x;
    record.yMin = record.yMax = points[0].y;
    for (std::uint32_t r = 0; r < record.NoProfiles; ++r) {
        double sum = 0.0, squares = 0.0;
        for (std::uint64_t i = 0; i < n; ++i) {
            const TracePoint& p = points[r * n + i];
            record.xMin = p.x < record.xMin ? p.x : record.xMin;
            record.xMax = p.x > record.xMax ? p.x : record.xMax;
            record.yMin = p.y < record.yMin ? p.y : record.yMin;
            record.yMax = p.y > record.yMax ? p.y : record.yMax;
            sum += p.y;
            squares += p.y * p.y;
        }
        const double count = double(n);
        record.ySum[r] = sum;
        record.yAverage[r] = sum / count;
        // For y values 1 and 3 the sum is 4 and the squares 10, so (10 - 16 / 2) / 2 = 1 and the
        // deviation is 1. fabs keeps a rounding result just below 0 from turning into NaN.
        record.ySD[r] = std::sqrt(std::fabs((squares - sum * sum / count) / count));
    }
}

} // namespace regionkit
