// The C exports of the Qt-free core. No exception leaves an export: each
// answers its failure result instead.
#include <exception>

#include "burning.h"
#include "dib_to_image.h"
#include "lut_tables.h"
#include "region_stats.h"
#include "render24.h"
#include "scatter_plots.h"
#include "short_args.h"

namespace {

// Runs the body and turns a std::exception into the export's failure result. Callers name Result
// themselves, so a bool or a handle from the body is converted to the C return type here. A null
// pointer that a body would dereference has to be tested before the call, since using it would
// raise no C++ exception to catch.
template <class Result, class Body> Result GuardedExport(Result failure, Body&& body) {
    try {
        return body();
    } catch (const std::exception&) {
        return failure;
    }
}

// Lets a C caller pass null for a result it does not need. T is deduced from both arguments, so
// the value must have exactly the type the pointer points to.
template <class T> void PutIfWanted(T* out, T value) {
    if (out)
        *out = value;
}

} // namespace

extern "C" {

RASTERKIT_EXPORT int32_t GETINTLUT(uint32_t image, LUT_INT16_RGB* out) {
    if (out == nullptr)
        return 0;
    // 256 is the number of entries filled; on failure ReadIntLut returns before it touches the
    // caller's table.
    return GuardedExport<int32_t>(0, [&] { return rasterkit::ReadIntLut(image, *out) ? 256 : 0; });
}

RASTERKIT_EXPORT int32_t SETINTLUT(uint32_t image, const LUT_INT16_RGB* lut) {
    if (lut == nullptr)
        return 0;
    return GuardedExport<int32_t>(0, [&] { return rasterkit::WriteIntLut(image, *lut); });
}

RASTERKIT_EXPORT int32_t SAVELUTFILE(const char* path, const LUT_INT16_RGB* lut) {
    if (path == nullptr || lut == nullptr)
        return -1;
    // 0 means success here, so failure has to be -1, unlike in the two exports above.
    return GuardedExport<int32_t>(-1, [&] { return rasterkit::SaveLutFile(path, *lut); });
}

RASTERKIT_EXPORT int32_t READLUTFILE(const char* path, LUT_INT16_RGB* out) {
    // Only the output needs a test: ReadLutFile answers -1 itself for a null path.
    if (out == nullptr)
        return -1;
    return GuardedExport<int32_t>(-1, [&] { return rasterkit::ReadLutFile(path, *out); });
}

RASTERKIT_EXPORT uint32_t MAKEWEDGE(int32_t orientation, const LUT_INT16_RGB* lut) {
    if (lut == nullptr)
        return 0;
    // After ShortArg, orientation 1 gives the vertical wedge and every other value the horizontal
    // one; the DIB is the caller's to free.
    return GuardedExport<uint32_t>(
        0, [&] { return rasterkit::MakeWedge(rasterkit::ShortArg(orientation), *lut); });
}

RASTERKIT_EXPORT uint32_t UPDATEDIBLUT(uint32_t dib, const LUT_INT16_RGB* lut) {
    // The order of these tests counts: dib 0 answers 0 even when the LUT is null too, and only a
    // nonzero handle gets the error code.
    if (dib == 0)
        return 0;
    if (lut == nullptr)
        return RASTERKIT_DIB_NOT_LOCKED;
    return GuardedExport<uint32_t>(RASTERKIT_DIB_NOT_LOCKED,
                                   [&] { return rasterkit::UpdateDibLut(dib, *lut); });
}

RASTERKIT_EXPORT uint32_t DIBToMMim(uint32_t dib, int32_t mode) {
    return GuardedExport<uint32_t>(
        0, [&] { return rasterkit::DibToImage(dib, rasterkit::ShortArg(mode)); });
}

RASTERKIT_EXPORT uint32_t BIT8TOBIT24(uint32_t image) {
    return GuardedExport<uint32_t>(0, [&] { return rasterkit::Bit8ToBit24(image); });
}

RASTERKIT_EXPORT uint32_t CREATE24DIB(uint32_t image) {
    return GuardedExport<uint32_t>(0, [&] { return rasterkit::Create24Dib(image); });
}

RASTERKIT_EXPORT int32_t ANNOTATEDIB(uint32_t target, uint32_t picture, uint32_t mask) {
    return GuardedExport<int32_t>(0, [&] { return rasterkit::AnnotateDib(target, picture, mask); });
}

RASTERKIT_EXPORT int32_t ImageIntensity(uint32_t image, int32_t x, int32_t y, int16_t* red,
                                        int16_t* green, int16_t* blue, float* value) {
    rasterkit::PixelValue pixel;
    // The pixel is captured by reference, so a failed read may leave it half filled; the reset
    // below makes sure the caller then gets the defaults and not such remains.
    const int32_t result = GuardedExport<int32_t>(0, [&] {
        return rasterkit::ReadPixel(image, rasterkit::ShortArg(x), rasterkit::ShortArg(y), pixel);
    });
    if (result == 0)
        pixel = rasterkit::PixelValue{};
    PutIfWanted(red, pixel.red);
    PutIfWanted(green, pixel.green);
    PutIfWanted(blue, pixel.blue);
    PutIfWanted(value, pixel.value);
    return result;
}

RASTERKIT_EXPORT int32_t ANALYSEROI(uint32_t image, int32_t x, int32_t y, int32_t width,
                                    int32_t height, int32_t* mean, int32_t* meanGreen,
                                    int32_t* meanBlue, double* deviation, double* deviationGreen,
                                    double* deviationBlue, float* floatMean, int32_t* count) {
    rasterkit::RegionMeans m;
    const rasterkit::RegionBox box{rasterkit::ShortArg(x), rasterkit::ShortArg(y),
                                   rasterkit::ShortArg(width), rasterkit::ShortArg(height)};
    // As in ImageIntensity, failure clears partial results and the wanted outputs are still
    // written, so a caller must look at the return value to tell a failed call from a measured
    // result.
    const int32_t result =
        GuardedExport<int32_t>(0, [&] { return rasterkit::AnalyseRegion(image, box, m); });
    if (result == 0)
        m = rasterkit::RegionMeans{};
    PutIfWanted(mean, m.mean[0]);
    PutIfWanted(meanGreen, m.mean[1]);
    PutIfWanted(meanBlue, m.mean[2]);
    PutIfWanted(deviation, m.deviation[0]);
    PutIfWanted(deviationGreen, m.deviation[1]);
    PutIfWanted(deviationBlue, m.deviation[2]);
    PutIfWanted(floatMean, m.floatMean);
    // The caller's count keeps its old value unless the analysis marked it as counted.
    if (m.counted)
        PutIfWanted(count, m.count);
    return result;
}

RASTERKIT_EXPORT int32_t ROI_GETMAXMIN(uint32_t image, int32_t x, int32_t y, int32_t width,
                                       int32_t height, double* min, double* minGreen,
                                       double* minBlue, double* max, double* maxGreen,
                                       double* maxBlue) {
    rasterkit::RegionExtremes e;
    const rasterkit::RegionBox box{rasterkit::ShortArg(x), rasterkit::ShortArg(y),
                                   rasterkit::ShortArg(width), rasterkit::ShortArg(height)};
    const int32_t result =
        GuardedExport<int32_t>(0, [&] { return rasterkit::RegionMinMax(image, box, e); });
    if (result == 0)
        e = rasterkit::RegionExtremes{};
    PutIfWanted(min, e.min[0]);
    PutIfWanted(minGreen, e.min[1]);
    PutIfWanted(minBlue, e.min[2]);
    PutIfWanted(max, e.max[0]);
    PutIfWanted(maxGreen, e.max[1]);
    PutIfWanted(maxBlue, e.max[2]);
    return result;
}

RASTERKIT_EXPORT int32_t IMAGEHISTOGRAM(uint32_t image, int32_t* counts) {
    if (counts == nullptr)
        return 0;
    // counts needs room for 256 bins and is added to, not cleared, so the caller zeroes it for a
    // single image or passes it again to sum several.
    return GuardedExport<int32_t>(0,
                                  [&] { return rasterkit::AddHistogram(image, counts) ? 1 : 0; });
}

RASTERKIT_EXPORT uint32_t BiVarPlot(uint32_t image, int32_t pair) {
    return GuardedExport<uint32_t>(
        0, [&] { return rasterkit::ScatterPlotDib(image, rasterkit::ShortArg(pair)); });
}

RASTERKIT_EXPORT int32_t BiVarPlot2(uint32_t image, uint32_t* plotRedGreen, uint32_t* plotRedBlue,
                                    uint32_t* plotGreenBlue) {
    // Kept outside the guarded body so that plots made before a failure can still be found and
    // deleted below.
    MM_IMAGE_HANDLE plots[3] = {0, 0, 0};
    const int32_t result = GuardedExport<int32_t>(
        0, [&] { return rasterkit::ScatterPlotImages(image, plots) ? 1 : 0; });
    if (result == 0) {
        for (MM_IMAGE_HANDLE plot : plots) {
            if (plot != 0)
                MM_DeleteImage(plot);
        }
        return 0;
    }
    // The outputs are written only after all went well; on failure the caller's handles stay as
    // they were.
    PutIfWanted(plotRedGreen, plots[0]);
    PutIfWanted(plotRedBlue, plots[1]);
    PutIfWanted(plotGreenBlue, plots[2]);
    return 1;
}

} // extern "C"
