#include "calibration.h"

#include <cstring>

namespace regionkit {

void ReadCalibration(MM_IMAGE_HANDLE image, ROI_CALIBRATION& c) {
    std::memset(&c, 0, sizeof c);
    c.XUnitsPerPixel = MM_GetXres(image);
    c.YUnitsPerPixel = MM_GetYres(image);
    c.ZUnitsPerPixel = MM_GetGres(image);
    MM_GetDimName(image, 0, c.XName);
    MM_GetDimName(image, 1, c.YName);
    MM_GetGname(image, c.ZName);
    MM_GetXunits(image, c.XUnits);
    MM_GetYunits(image, c.YUnits);
    MM_GetGunits(image, c.ZUnits);
    // The store terminates them; a last terminator keeps every reader of
    // the record inside its fields whatever the store gave.
    c.XName[15] = c.YName[15] = c.ZName[15] = '\0';
    c.XUnits[63] = c.YUnits[63] = c.ZUnits[63] = '\0';
}

} // namespace regionkit
