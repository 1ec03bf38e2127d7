// What the chart engine asks of the world around it: the options it plots
// by, and the regions of the overlay view it measures.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/region.h"

namespace chart {

// The options form as the chart reads it whenever it plots.
class ChartOptionsAccess {
public:
    virtual ~ChartOptionsAccess() = default;
    virtual int ChannelCount() const = 0;
    virtual bool IsChannelSelected(int row) const = 0;
    virtual bool IsRatioSelected(int row) const = 0;
    // The row's numerator and denominator (-1 without a choice); false for
    // a row that does not exist or is not checked.
    virtual bool GetRatio(int row, int& numerator, int& denominator) const = 0;
    virtual int GetChannelLineType(int row) const = 0;
    virtual int GetRatioLineType(int row) const = 0;
    virtual int GetHistoryPoints() const = 0;
    virtual bool IsChannelAutoScale() const = 0;
    virtual bool IsRatioAutoScale() const = 0;
    virtual bool IsLegendShown() const = 0;
    virtual bool IsAllRegionsShown() const = 0;
    virtual bool IsGroupRegions() const = 0;
    virtual bool IsBackgroundCorrection() const = 0;
    virtual double ChannelMin() const = 0;
    virtual double ChannelMax() const = 0;
    virtual double RatioMin() const = 0;
    virtual double RatioMax() const = 0;
    virtual bool EventLabelsShown() const = 0;
    // 0 "Time", 1 "Frame Number".
    virtual int AcquisitionAxis() const = 0;
    // 0 "Dimension", 1 "Frame Number".
    virtual int AnimationAxis() const = 0;
    // Rebuilds the channel and ratio rows from the image's channels.
    virtual void SetImageChannels(std::uint32_t image) = 0;
};

// One overlay object as the chart measures it.
struct ChartRegion {
    std::uint32_t storedColour = 0; // 0x00BBGGRR as stored
    std::uint32_t drawColour = 0;   // as drawn
    HRGN region = 0;                // its pixels (made on demand)
    std::string className;
    std::string label;
    int uniqueId = 0;
};

// The overlay view's objects in list order, and the current one.
class ChartRegionSource {
public:
    virtual ~ChartRegionSource() = default;
    virtual int RegionCount() const = 0;
    // The object at a 0-based list position; empty outside the list.
    virtual std::optional<ChartRegion> RegionAt(int index) const = 0;
    virtual std::optional<ChartRegion> CurrentRegion() const = 0;
};

} // namespace chart
