// The ROI_ exports of masks, profiles, traces and isometric grids:
// argument checks and the guard that keeps exceptions inside the library.
#include "regionkit/regionkit.h"

#include "export_guard.h"
#include "measurements.h"
#include "rle_build.h"

using regionkit::Guarded;

extern "C" {

// There is no pointer to check here, so the chain handle goes to CreateMaskFromChain as it was
// passed.
REGIONKIT_EXPORT ROI_RLE_HANDLE ROI_CreateRLEFromChain(ROI_CHAIN_HANDLE hChain) {
    return Guarded([&] { return regionkit::CreateMaskFromChain(hChain); });
}

REGIONKIT_EXPORT int32_t ROI_CalculateRLEStats(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                               ROI_RLE_HANDLE hRLE, ROI_CALIBRATION* Calibration,
                                               double* Area, HC_HistoData* lpHistogram) {
    // The lambda turns these pointers into references, so null has to be refused before it runs.
    // The image and mask handles are passed on unchecked.
    if (!v_index || !Calibration || !Area || !lpHistogram)
        return 0;
    // The measurement returns bool and the stated return type makes it 1 or 0, so a caller cannot
    // tell a null argument from a failed measurement.
    return Guarded([&]() -> int32_t {
        return regionkit::MaskStatistics(hMMHeader, *v_index, hRLE, *Calibration, *Area,
                                         *lpHistogram);
    });
}

REGIONKIT_EXPORT int32_t ROI_CalculateChainProfile(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                                   ROI_CHAIN_HANDLE hChain,
                                                   ROI_CALIBRATION* Calibration,
                                                   ROI_PROFILE* lpProfile,
                                                   HC_HistoData* lpHistogram) {
    // Both output records are required; a caller that wants only the profile must still pass a
    // histogram.
    if (!v_index || !Calibration || !lpProfile || !lpHistogram)
        return 0;
    return Guarded([&]() -> int32_t {
        return regionkit::ChainProfile(hMMHeader, *v_index, hChain, *Calibration, *lpProfile,
                                       *lpHistogram);
    });
}

REGIONKIT_EXPORT int32_t ROI_ExtractTraceData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_StartIndex,
                                              MM_VECTOR* v_EndIndex, ROI_RLE_HANDLE* hRLE,
                                              double ThresholdValue, ROI_CALIBRATION* Calibration,
                                              ROI_TRACE* lpAverageTrace,
                                              ROI_TRACE* lpIntegratedTrace) {
    // hRLE points to an array of mask handles, and only the array pointer is checked here, not its
    // entries. Calibration is handed on as a non-const reference, so TraceData may change the
    // caller's record.
    if (!v_StartIndex || !v_EndIndex || !hRLE || !Calibration || !lpAverageTrace ||
        !lpIntegratedTrace)
        return 0;
    return Guarded([&]() -> int32_t {
        return regionkit::TraceData(hMMHeader, *v_StartIndex, *v_EndIndex, hRLE, ThresholdValue,
                                    *Calibration, *lpAverageTrace, *lpIntegratedTrace);
    });
}

REGIONKIT_EXPORT int32_t ROI_ExtractIntegrationData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                                    int Direction, ROI_RLE_HANDLE* hRLE,
                                                    double ThresholdValue,
                                                    ROI_CALIBRATION* Calibration,
                                                    ROI_TRACE* lpAverageTrace,
                                                    ROI_TRACE* lpIntegratedTrace) {
    // Direction is not checked here: 0 means columns and other values go through to
    // IntegrationData as they are.
    if (!v_index || !hRLE || !Calibration || !lpAverageTrace || !lpIntegratedTrace)
        return 0;
    return Guarded([&]() -> int32_t {
        return regionkit::IntegrationData(hMMHeader, *v_index, Direction, hRLE, ThresholdValue,
                                          *Calibration, *lpAverageTrace, *lpIntegratedTrace);
    });
}

REGIONKIT_EXPORT int32_t ROI_ExtractIsoData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                            ROI_RLE_HANDLE hRLE, ROI_ISOPLOT* lpIsoPlot) {
    // Both grids' hData must be zero or a live block before the call, because IsoData frees what
    // it finds there. A new record therefore has to be zeroed first. After success the caller owns
    // both blocks, unlocked, and frees them.
    if (!v_index || !lpIsoPlot)
        return 0;
    return Guarded(
        [&]() -> int32_t { return regionkit::IsoData(hMMHeader, *v_index, hRLE, *lpIsoPlot); });
}

} // extern "C"
