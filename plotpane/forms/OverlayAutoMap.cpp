// Automatic display mapping restricted to the selected area region, for the
// shown plane and for live frames, and the new mapping after an area object
// was drawn, closed or changed.
#include "../overlay/object_access.h"
#include "frame_area.h"
#include "plotpane/ZQImageViewWithOverlay.h"
#include "tonescale/tonescale.h"

namespace {

bool IsArea(const TTarvineOverlayObject& object) {
    const ZQOverlayType type = object.GetOverlayType();
    return type == otRectangle || type == otEllipse || type == otPolygon;
}

std::function<void()>& FrameAreaProbe() {
    static std::function<void()> probe;
    return probe;
}

} // namespace

void plotpane::SetFrameAreaProbe(std::function<void()> probe) {
    FrameAreaProbe() = std::move(probe);
}

void TZQImageViewWithOverlay::PublishFrameArea() {
    const TTarvineOverlayObject* current = OverlayHandler ? OverlayHandler->CurrentRegion : nullptr;
    if (current == nullptr || !IsArea(*current)) {
        FrameArea_->Publish(std::nullopt);
        return;
    }
    RECT box{};
    current->GetBoundingRect(&box);
    FrameArea_->Publish(plotpane::FrameArea::Source{current, current->GetOverlayType(),
                                                    plotpane::PointsOf(*current), box,
                                                    current->GetRegion()});
}

HRGN TZQImageViewWithOverlay::AreaRegion() {
    TTarvineOverlayObject* current = OverlayHandler ? OverlayHandler->CurrentRegion : nullptr;
    if (current == nullptr || !IsArea(*current))
        return 0;
    const HRGN region = current->GetRegion();
    return region != 0 ? region : current->CreateRegion();
}

bool TZQImageViewWithOverlay::AutoMapData(unsigned long image, MM_VECTOR position, bool force) {
    return AutoMapDataWithRegion(image, position,
                                 reinterpret_cast<void*>(std::uintptr_t(AreaRegion())), force);
}

// Runs on the host's frame thread: the frame holds the published area (its
// region stays valid meanwhile) and reads no object.
bool TZQImageViewWithOverlay::AutoMapCurrentBits(unsigned long image, void* bits) {
    const std::shared_ptr<const plotpane::FrameArea::Mask> area = FrameArea_->Current();
    if (FrameAreaProbe())
        FrameAreaProbe()();
    const HRGN region = area ? area->handle() : 0;
    return AutoMapCurrentBitsWithRegion(image, bits,
                                        reinterpret_cast<void*>(std::uintptr_t(region)));
}

bool TZQImageViewWithOverlay::UpdateMappingForRegionMouseUp() {
    const TTarvineOverlayObject* current = OverlayHandler->CurrentRegion;
    if (current != nullptr && !IsArea(*current))
        return false;
    if (TONESCALE_AutoMapOnRegionMouseUp() == 0 || TONESCALE_UseROIForAutoMap() == 0)
        return false;
    SetMMVector(ViewPosition);
    return true;
}
