// The isometric exports: the plots of the Small and Large grids and the
// data file of the Large grid.
#include "regionkit/regionkit.h"

#include "export_guard.h"
#include "plots.h"

extern "C" {

REGIONKIT_EXPORT int32_t ROI_Isometric(HWND hWnd, HDC hDC, ROI_ISOPLOT* lpIsoPlot,
                                       ROI_CALIBRATION* Calibration, int Iso_Angle, int Iso_Tilt) {
    return regionkit::Guarded([&]() -> int32_t {
        if (lpIsoPlot == nullptr || Calibration == nullptr)
            return 0;
        return regionkit::IsometricPlot(hWnd, hDC, *lpIsoPlot, *Calibration, Iso_Angle, Iso_Tilt,
                                        false);
    });
}

REGIONKIT_EXPORT int32_t ROI_LargeIsometric(HWND hWnd, HDC hDC, ROI_ISOPLOT* lpIsoPlot,
                                            ROI_CALIBRATION* Calibration, int Iso_Angle,
                                            int Iso_Tilt) {
    return regionkit::Guarded([&]() -> int32_t {
        if (lpIsoPlot == nullptr || Calibration == nullptr)
            return 0;
        return regionkit::IsometricPlot(hWnd, hDC, *lpIsoPlot, *Calibration, Iso_Angle, Iso_Tilt,
                                        true);
    });
}

REGIONKIT_EXPORT int32_t ROI_SaveIsometric(char* FileName, ROI_ISOPLOT* lpIsoPlot,
                                           ROI_CALIBRATION* Calibration) {
    return regionkit::Guarded([&]() -> int32_t {
        if (FileName == nullptr || lpIsoPlot == nullptr || Calibration == nullptr)
            return 0;
        return regionkit::SaveIsometricFile(FileName, *lpIsoPlot, *Calibration);
    });
}

} // extern "C"
