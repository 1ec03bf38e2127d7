// The ROI_ exports: argument checks and the guard that keeps exceptions
// inside the library.
#include "regionkit/regionkit.h"

#include "calibration.h"
#include "chain_block.h"
#include "chain_measure.h"
#include "export_guard.h"
#include "number_format.h"
#include "progress.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace regionkit {
namespace {

const Point* AsPoints(const POINT* points) {
    static_assert(sizeof(Point) == sizeof(POINT));
    return reinterpret_cast<const Point*>(points);
}

// (v x scale + 0.5) truncated toward zero, held inside the int range.
int Rescaled(int v, double scale) {
    const double r = std::trunc(double(v) * scale + 0.5);
    if (!(r > double(INT_MIN)))
        return INT_MIN;
    if (r > double(INT_MAX))
        return INT_MAX;
    return static_cast<int>(r);
}

} // namespace
} // namespace regionkit

using namespace regionkit;

extern "C" {

REGIONKIT_EXPORT int32_t
ROI_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                              MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction) {
    Progress().registerCallbacks(ProgressMessageFunction, ProgressPercentFunction);
    return 1;
}

REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_CreateChainFromPoints(POINT* lpPoint, int NoCoords,
                                                            int CloseLoop) {
    return Guarded(
        [&] { return CreateChain(AsPoints(lpPoint), NoCoords, CloseLoop != 0, "Creating Chain"); });
}

REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_CreateChainFromXY(int* xCoords, int* yCoords, int NoCoords) {
    if (!xCoords || !yCoords || NoCoords < 1)
        return 0;
    return Guarded([&]() -> ROI_CHAIN_HANDLE {
        std::vector<Point> points(static_cast<std::size_t>(NoCoords));
        for (int i = 0; i < NoCoords; ++i)
            points[i] = {xCoords[i], yCoords[i]};
        return CreateChain(points.data(), NoCoords, false, "Creating Chain");
    });
}

REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_AppendChainFromPoints(ROI_CHAIN_HANDLE hChain, POINT* lpPoint,
                                                            int NoCoords, int CloseLoop) {
    return Guarded(
        [&] { return AppendChain(hChain, AsPoints(lpPoint), NoCoords, CloseLoop != 0); });
}

REGIONKIT_EXPORT int32_t ROI_CalculateChainLength(ROI_CHAIN_HANDLE hChain,
                                                  ROI_CALIBRATION* Calibration, double* Length) {
    if (!Calibration || !Length)
        return 0;
    return Guarded([&]() -> int32_t {
        const PixelSize size = PixelSizeOf(*Calibration);
        Progress().percent(0);
        Progress().message("Calculating Chain Length");
        const auto counts = CountSteps(hChain);
        if (!counts)
            return 0;
        Progress().percent(50);
        *Length = counts->length(size);
        Progress().percent(100);
        return 1;
    });
}

REGIONKIT_EXPORT int32_t ROI_CalculateChainArea(ROI_CHAIN_HANDLE hChain,
                                                ROI_CALIBRATION* Calibration, double* Area,
                                                double* Perimeter) {
    if (!Calibration || !Area || !Perimeter)
        return 0;
    return Guarded([&]() -> int32_t {
        const PixelSize size = PixelSizeOf(*Calibration);
        Progress().percent(0);
        Progress().message("Calculating Area");
        const auto result = ChainArea(hChain, size);
        if (!result)
            return 0;
        Progress().percent(50);
        *Perimeter = result->perimeter;
        *Area = result->area;
        Progress().percent(100);
        return 1;
    });
}

REGIONKIT_EXPORT int32_t ROI_GetCalibration(MM_IMAGE_HANDLE hMMHeader,
                                            ROI_CALIBRATION* Calibration) {
    if (!Calibration)
        return 0;
    return Guarded([&] {
        ReadCalibration(hMMHeader, *Calibration);
        return 1;
    });
}

REGIONKIT_EXPORT int32_t ROI_RescalePoints(POINT* lpPoint, int NoCoords, double XScale,
                                           double YScale) {
    if (!lpPoint && NoCoords > 0)
        return 0;
    for (int i = 0; i < NoCoords; ++i) {
        lpPoint[i].x = Rescaled(lpPoint[i].x, XScale);
        lpPoint[i].y = Rescaled(lpPoint[i].y, YScale);
    }
    return 1;
}

REGIONKIT_EXPORT int32_t ROI_Sprintf(double Value, char* FormatString, char* DestinationString) {
    if (!DestinationString)
        return 0;
    return Guarded([&]() -> int32_t {
        const auto text = FormatNumber(Value, FormatString);
        if (!text)
            return 0;
        std::memcpy(DestinationString, text->c_str(), text->size() + 1);
        return static_cast<int32_t>(text->size());
    });
}

} // extern "C"
