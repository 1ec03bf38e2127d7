// The chart's view of a list of overlay objects: how many there are, the
// object at a list position and the current one, as the overlay handler
// gives them. Each object is described by its stored and drawn colour, its
// region (made when it has none yet), class name, label and unique id.
#pragma once

#include <functional>

#include "plotpane/ChartSources.h"
#include "plotpane/TarvineOverlayObject.h"

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

namespace plotpane {

class PLOTPANE_EXPORT OverlayObjectRegions : public chart::ChartRegionSource {
public:
    OverlayObjectRegions(std::function<int()> count,
                         std::function<TTarvineOverlayObject*(int index)> at,
                         std::function<TTarvineOverlayObject*()> current);

    int RegionCount() const override;
    std::optional<chart::ChartRegion> RegionAt(int index) const override;
    std::optional<chart::ChartRegion> CurrentRegion() const override;

    static chart::ChartRegion Describe(TTarvineOverlayObject& object);

private:
    std::function<int()> count_;
    std::function<TTarvineOverlayObject*(int)> at_;
    std::function<TTarvineOverlayObject*()> current_;
};

} // namespace plotpane
