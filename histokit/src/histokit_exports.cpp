// The HC_ exports: argument checks and the guard that keeps exceptions
// inside the library.
#include "histokit/histokit.h"

#include "histogram_calc.h"
#include "histogram_file.h"
#include "histogram_plot.h"
#include "progress.h"

namespace histokit {

namespace {

// Callers may be C code that cannot handle a C++ exception, so whatever is thrown becomes the
// failure value 0. Changes made to a record before the throw remain.
template <class F> int32_t Guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        return 0;
    }
}

} // namespace

} // namespace histokit

extern "C" {

// Only the pointers are checked here; an image handle of 0 is refused further in, before progress
// is reported or the record is touched.
HISTOKIT_EXPORT int32_t HC_CalculateHistogram(MM_IMAGE_HANDLE hSourceImage,
                                              MM_NDROI* BoundingVector, LPHC_HistoData HistoData) {
    if (!BoundingVector || !HistoData)
        return 0;
    return histokit::Guarded(
        [&] { return histokit::CalculateHistogram(hSourceImage, *BoundingVector, *HistoData); });
}

// Gives 1 for any non-null record, even when there is no usable block and the old range was kept.
HISTOKIT_EXPORT int32_t HC_CalculateHistogramMinMax(LPHC_HistoData HistoData) {
    if (!HistoData)
        return 0;
    return histokit::Guarded([&] {
        histokit::CalculateMinMax(*HistoData);
        return 1;
    });
}

// The library has a single relay, so this replaces the callbacks for all later calculations and
// plots. Saving reports no progress.
HISTOKIT_EXPORT int32_t
HC_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                             MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction) {
    histokit::Progress().registerCallbacks(ProgressMessageFunction, ProgressPercentFunction);
    return 1;
}

// A null FileName is refused by SaveHistogram itself.
HISTOKIT_EXPORT int32_t HC_SaveHistogram(char* FileName, LPHC_HistoData HistoData,
                                         LPHC_HistoData HistoData2) {
    if (!HistoData)
        return 0;
    return histokit::Guarded(
        [&] { return histokit::SaveHistogram(FileName, *HistoData, HistoData2); });
}

// The window supplies only the size; the drawing goes into hDC.
HISTOKIT_EXPORT int32_t HC_PlotHistogram(HWND hWnd, HDC hDC, LPHC_HistoData HistoData,
                                         LPHC_HistoData HistoData2) {
    if (!HistoData)
        return 0;
    return histokit::Guarded([&] {
        return histokit::PlotHistogram(histokit::PlotKind::Plain, hWnd, hDC, *HistoData,
                                       HistoData2);
    });
}

// The spelling is part of the exported symbol, so changing it would break callers that link to it.
HISTOKIT_EXPORT int32_t HC_PlotLabledHistogram(HWND hWnd, HDC hDC, LPHC_HistoData HistoData,
                                               LPHC_HistoData HistoData2) {
    if (!HistoData)
        return 0;
    return histokit::Guarded([&] {
        return histokit::PlotHistogram(histokit::PlotKind::Labelled, hWnd, hDC, *HistoData,
                                       HistoData2);
    });
}

} // extern "C"
