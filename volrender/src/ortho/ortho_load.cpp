/*
 * Readies a viewer for the volume in its source: measures the depth spacing, sizes the panes, and
 * resets the section, cursor, intensity window and remembered projection state before creating a
 * new bitmap. A result of 1 means the volume is empty or the bitmap has no memory, 0 that the
 * viewer is ready.
 */
#include <cmath>

#include "ortho/ortho_viewer.h"
#include "volume/dimension_names.h"

namespace volrender {

double DepthAspect(MM_IMAGE_HANDLE image) {
    int zDim = 0;
    for (int d = 2; d <= 9 && zDim == 0; ++d)
        if (SameNameNoCase(DimensionName(image, d), "z"))
            zDim = d;
    if (zDim == 0)
        return 1.0;
    const std::uint32_t n = MM_GetSize(image, zDim);
    if (n < 2)
        return 1.0;
    MM_VECTOR at{};
    MM_STAMP first{}, last{};
    MM_GetStamp(image, &first, at);
    at.Position[zDim] = n - 1;
    MM_GetStamp(image, &last, at);
    // Spatial positions start at dimension 2, hence the - 2.
    const double span = std::fabs(first.SpatialPosition[zDim - 2] - last.SpatialPosition[zDim - 2]);
    // The mean slice distance over the pixel size: a span of 20 over 11 slices with resolutions 1
    // and 0.5 gives 20 / 10 / 0.5 = 4.
    const double aspect =
        span * MM_GetResolution(image, zDim) / double(n - 1) / MM_GetResolution(image, 0);
    // A zero pixel size gives infinity or NaN, and equal stamps give 0; these fall back to 1, as
    // DragTarget divides by the aspect.
    return std::isfinite(aspect) && aspect >= 1e-6 ? aspect : 1.0;
}

int PrepareOrthoVolume(OrthoViewer& v) {
    const VolumeSource& vs = v.vs;
    v.bitmap = Dib24{};
    if (vs.width <= 0 || vs.height <= 0 || vs.depth <= 0)
        return 1;
    SizeOrthoGeometry(v.geo, vs.width, vs.height, vs.depth, DepthAspect(vs.image));
    v.section = kWholeSection;
    v.windowLow = vs.windowLow;
    v.windowHigh = vs.windowHigh;
    // Zooms and steps in use are positive, so none of them equals these remembered values.
    v.projectionLow = v.projectionHigh = -1.0;
    v.lastXyZoom = v.lastZZoom = -1.0f;
    v.projectionXyStep = v.projectionZStep = -1;
    FreeProjectionBuffers(v);
    FreeSnapBuffers(v);
    v.bitmap = CreateDib24(vs.width + vs.depth, vs.height + vs.depth);
    if (v.bitmap.bits.empty())
        return 1;
    v.cursor = {};
    v.viewsComplete = false;
    return 0;
}

} // namespace volrender
