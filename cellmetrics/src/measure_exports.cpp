// PSA_MeasureImage and PSA_MeasureImagePlane: one measuring context per
// plane, its cells and aggregate summaries added to the caller's lists. An
// error of the engine ends the call with PSA_ERR_MEASURE after its text
// went to the message callback; what earlier planes added stays.
#include "cellmetrics/cellmetrics.h"

#include "cell_list.h"
#include "plane_scan.h"
#include "progress.h"

#include "pixelfamily/dimmgr.h"

#include <cstdio>
#include <new>

namespace cellmetrics {

namespace {

// The pixel type of the image being measured: module state, so that two
// measuring calls must not run at once in one process.
int32_t g_pixelType = 0;

bool BadImage(MM_IMAGE_HANDLE image) {
    return image == 0 || (MM_IsValidImageHandle(image) == 0 && MM_IsValidGrabHandle(image) == 0);
}

void MeasurePlane(MM_IMAGE_HANDLE image, const MM_VECTOR& plane, PSA_CELL* cells,
                  PSA_AGGREGATE* aggregates, const ScanParameters& parameters,
                  const char* countText) {
    TPSA scan(image, plane, g_pixelType, parameters);
    if (countText != nullptr)
        Report(countText);
    AppendCells(cells, scan, image, plane);
    FoldAggregates(aggregates, scan);
    if (countText != nullptr)
        Report(countText);
}

template <class Body> int32_t Guarded(Body body) {
    try {
        return body();
    } catch (const PsaError& error) {
        RelayMessage(error.what());
    } catch (const std::bad_alloc&) {
        RelayMessage("PSA: Out of memory!");
    } catch (const std::exception& error) {
        RelayMessage(error.what());
    } catch (...) {
    }
    Pump();
    return PSA_ERR_MEASURE;
}

// Notes the image's pixel type; types the scan cannot read are refused
// before any plane is touched.
void CheckPixelType(MM_IMAGE_HANDLE image) {
    g_pixelType = MM_GetImageType(image);
    if (!MeasurablePixelType(g_pixelType))
        throw PsaError("PSA: Unsupported image type!");
}

ScanParameters Parameters(double background1, double background2, PSA_RECT rect,
                          char useBackground1) {
    return {useBackground1, rect, background1, background2};
}

} // namespace

} // namespace cellmetrics

using namespace cellmetrics;

extern "C" CELLMETRICS_API int32_t PSA_MeasureImage(MM_IMAGE_HANDLE image, PSA_CELL* cells,
                                                    PSA_AGGREGATE* aggregates, double Background1,
                                                    double Background2, PSA_RECT MeasureRect,
                                                    char UseBackground1) {
    return Guarded([&]() -> int32_t {
        RelayMessage("Measure Image");
        if (BadImage(image)) {
            RelayMessage("Error In Measure Image");
            return PSA_ERR_BAD_IMAGE;
        }
        CheckPixelType(image);
        MM_VECTOR sizes{};
        for (int32_t d = 2; d < 10; ++d)
            sizes.Position[d] = MM_GetSize(image, d);
        sizes.Position[0] = 1;
        sizes.Position[1] = 1;
        Pump();
        const ScanParameters parameters =
            Parameters(Background1, Background2, MeasureRect, UseBackground1);
        pixelfamily::TDimManager planes(sizes);
        int planeCount = 0;
        char text[64];
        while (!planes.Finished()) {
            const MM_VECTOR plane = planes.Next();
            ++planeCount;
            Pump();
            std::snprintf(text, sizeof text, "Measure Image : %d", planeCount);
            MeasurePlane(image, plane, cells, aggregates, parameters, text);
        }
        Report("End");
        return 0;
    });
}

extern "C" CELLMETRICS_API int32_t PSA_MeasureImagePlane(MM_IMAGE_HANDLE image, MM_VECTOR plane,
                                                         PSA_CELL* cells, PSA_AGGREGATE* aggregates,
                                                         double Background1, double Background2,
                                                         PSA_RECT MeasureRect,
                                                         char UseBackground1) {
    return Guarded([&]() -> int32_t {
        Report("Measure Image Plane");
        if (BadImage(image))
            return PSA_ERR_BAD_IMAGE;
        CheckPixelType(image);
        MeasurePlane(image, plane, cells, aggregates,
                     Parameters(Background1, Background2, MeasureRect, UseBackground1), nullptr);
        Report("End");
        return 0;
    });
}
