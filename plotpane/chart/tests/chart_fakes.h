// Stand-ins for the options form and the overlay view's region list, for
// driving the chart engine without windows.
#pragma once

#include <optional>
#include <vector>

#include "plotpane/ChartSources.h"

namespace charttest {

// Plain fields take the place of the options form's controls and the overlay view's list: a test
// sets a field, and the engine reads it through the matching override.
struct FakeOptions : chart::ChartOptionsAccess {
    int channels = 1;
    // IsChannelSelected checks a row against channels and not against this length, so a test with
    // more than 16 channels must lengthen the list too.
    std::vector<bool> selected = std::vector<bool>(16, true);
    struct Ratio {
        bool selected;
        int numerator;
        int denominator;
    };
    std::vector<Ratio> ratios;
    int history = 65535;
    bool channelAuto = true;
    bool ratioAuto = true;
    bool legend = true;
    bool allRegions = true;
    bool group = false;
    bool background = false;
    double channelMin = 0, channelMax = 256, ratioMin = 0, ratioMax = 3;
    bool events = false;
    // 0 plots against the time stamps, 1 against a running frame number; animationAxis uses the
    // same values.
    int acquisitionAxis = 1;
    int animationAxis = 1;
    std::vector<int> channelStyles;
    std::vector<int> ratioStyles;

    int ChannelCount() const override { return channels; }
    bool IsChannelSelected(int row) const override {
        return row >= 0 && row < channels && selected[std::size_t(row)];
    }
    bool IsRatioSelected(int row) const override {
        return row >= 0 && row < int(ratios.size()) && ratios[std::size_t(row)].selected;
    }
    // On false, n and d are left as they were. A selected row hands on a -1 as it is, and the
    // engine takes that as no choice made.
    bool GetRatio(int row, int& n, int& d) const override {
        if (!IsRatioSelected(row))
            return false;
        n = ratios[std::size_t(row)].numerator;
        d = ratios[std::size_t(row)].denominator;
        return true;
    }
    // A row past the end of the list answers its own number as its style. Rows must be 0 or more.
    int GetChannelLineType(int row) const override {
        return row < int(channelStyles.size()) ? channelStyles[std::size_t(row)] : row;
    }
    int GetRatioLineType(int row) const override {
        return row < int(ratioStyles.size()) ? ratioStyles[std::size_t(row)] : row;
    }
    int GetHistoryPoints() const override { return history; }
    bool IsChannelAutoScale() const override { return channelAuto; }
    bool IsRatioAutoScale() const override { return ratioAuto; }
    bool IsLegendShown() const override { return legend; }
    bool IsAllRegionsShown() const override { return allRegions; }
    bool IsGroupRegions() const override { return group; }
    bool IsBackgroundCorrection() const override { return background; }
    double ChannelMin() const override { return channelMin; }
    double ChannelMax() const override { return channelMax; }
    double RatioMin() const override { return ratioMin; }
    double RatioMax() const override { return ratioMax; }
    bool EventLabelsShown() const override { return events; }
    int AcquisitionAxis() const override { return acquisitionAxis; }
    int AnimationAxis() const override { return animationAxis; }
    // Ignored, so channels stays as the test set it when a new image comes in.
    void SetImageChannels(std::uint32_t) override {}
};

struct RegionList : chart::ChartRegionSource {
    std::vector<chart::ChartRegion> regions;
    int current = -1;

    int RegionCount() const override { return int(regions.size()); }
    // The record is copied, but the region handle in it stays the property of whoever filled the
    // list.
    std::optional<chart::ChartRegion> RegionAt(int index) const override {
        if (index < 0 || index >= int(regions.size()))
            return std::nullopt;
        return regions[std::size_t(index)];
    }
    // The value -1 fails RegionAt's range check and so comes out as no current region.
    std::optional<chart::ChartRegion> CurrentRegion() const override { return RegionAt(current); }
};

} // namespace charttest
