/* histokit: histograms of the grey levels of image regions, their smallest
 * and largest counts, and the histogram text file. Every function is
 * extern "C" and gives 1 on success, 0 on failure. The counts live in a
 * movable global memory block that belongs to the record: its owner frees
 * it with GlobalFree (histokit has no release function). */
#ifndef HISTOKIT_HISTOKIT_H
#define HISTOKIT_HISTOKIT_H

#include "imagestore/imagestore.h"
#ifdef __cplusplus
#include "platform/dib.h"
#else
#include "platform/dib_types.h"
#endif
#include "platform/wintypes.h"

#include <stdint.h>

#ifndef HISTOKIT_EXPORT
#define HISTOKIT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 4)
typedef struct HistoData {
    uint32_t NumberOfCountsInHistogram; /* N bins; bin i counts the value i */
    uint32_t FirstIndex;                /* displayed and saved bins, inclusive */
    uint32_t LastIndex;
    uint32_t MinimumCount; /* displayed count range */
    uint32_t MaximumCount;
    uint32_t Histogram; /* movable block of N uint32 counts; 0 = none */
} HC_HistoData, *LPHC_HistoData;
#pragma pack(pop)

HISTOKIT_EXPORT int32_t HC_CalculateHistogram(MM_IMAGE_HANDLE hSourceImage,
                                              MM_NDROI* BoundingVector, LPHC_HistoData HistoData);
HISTOKIT_EXPORT int32_t HC_CalculateHistogramMinMax(LPHC_HistoData HistoData);
HISTOKIT_EXPORT int32_t
HC_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                             MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction);
/* Draws the record as a blue curve, and HistoData2 (may be null) when it
 * holds a histogram as a red one, into hDC: plain over the client area of
 * hWnd, labelled (axes, ticks, texts) over its window rectangle. Both
 * records' ranges are normalised in place first. */
HISTOKIT_EXPORT int32_t HC_PlotHistogram(HWND hWnd, HDC hDC, LPHC_HistoData HistoData,
                                         LPHC_HistoData HistoData2);
HISTOKIT_EXPORT int32_t HC_PlotLabledHistogram(HWND hWnd, HDC hDC, LPHC_HistoData HistoData,
                                               LPHC_HistoData HistoData2);
/* Writes one record, and a second when HistoData2 (may be null) holds a
 * histogram, as text with CR LF line ends. */
HISTOKIT_EXPORT int32_t HC_SaveHistogram(char* FileName, LPHC_HistoData HistoData,
                                         LPHC_HistoData HistoData2);

#ifdef __cplusplus
}

static_assert(sizeof(HC_HistoData) == 24, "HC_HistoData crosses deliverables");
#endif

#endif
