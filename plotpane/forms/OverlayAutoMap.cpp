// Automatic display mapping restricted to the selected area region, and the
// new mapping after an area object was drawn, closed or changed.
#include "plotpane/ZQImageViewWithOverlay.h"
#include "tonescale/tonescale.h"

namespace {

bool IsArea(const TTarvineOverlayObject& object) {
    const ZQOverlayType type = object.GetOverlayType();
    return type == otRectangle || type == otEllipse || type == otPolygon;
}

} // namespace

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

bool TZQImageViewWithOverlay::AutoMapCurrentBits(unsigned long image, void* bits) {
    return AutoMapCurrentBitsWithRegion(image, bits,
                                        reinterpret_cast<void*>(std::uintptr_t(AreaRegion())));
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
