/*
 * Presents the overlay view's objects as the region records the chart engine reads. Callbacks
 * supply the count and the objects, and nothing is cached, so each query reflects the view at that
 * moment.
 */
#include "plotpane/OverlayObjectRegions.h"

#include <utility>

namespace plotpane {

OverlayObjectRegions::OverlayObjectRegions(std::function<int()> count,
                                           std::function<TTarvineOverlayObject*(int)> at,
                                           std::function<TTarvineOverlayObject*()> current)
    : count_(std::move(count)), at_(std::move(at)), current_(std::move(current)) {}

int OverlayObjectRegions::RegionCount() const {
    // Calling an empty std::function throws, so a missing callback counts as no regions; the
    // lookups below guard theirs alike.
    return count_ ? count_() : 0;
}

std::optional<chart::ChartRegion> OverlayObjectRegions::RegionAt(int index) const {
    TTarvineOverlayObject* object = at_ ? at_(index) : nullptr;
    if (object == nullptr)
        return std::nullopt;
    return Describe(*object);
}

std::optional<chart::ChartRegion> OverlayObjectRegions::CurrentRegion() const {
    TTarvineOverlayObject* object = current_ ? current_() : nullptr;
    if (object == nullptr)
        return std::nullopt;
    return Describe(*object);
}

chart::ChartRegion OverlayObjectRegions::Describe(TTarvineOverlayObject& object) {
    chart::ChartRegion r;
    r.storedColour = object.GetActualOverlayColour();
    r.drawColour = object.GetOverlayColour();
    r.region = object.GetRegion();
    // Zero means the object has no region yet, so it is asked to create one; an existing region is
    // used as it is.
    if (r.region == 0)
        r.region = object.CreateRegion();
    char text[256] = {};
    r.className = object.GetClassNameA(text, sizeof text);
    r.label = object.GetLabel(text, sizeof text);
    r.uniqueId = object.GetUniqueID();
    return r;
}

} // namespace plotpane
