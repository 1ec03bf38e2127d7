// regionkit: regions of interest of image store images as chain codes (an
// outline: a start point and unit steps in eight directions), their length,
// perimeter and area, the calibration record every measurement takes, and
// small helpers for the host; run-length masks made from chains, with the
// measurements over them (area statistics, traces, integration, isometric
// grids) and the line profile along a chain. Every function is extern "C" and gives 1 (or
// a handle) on success and 0 on failure. Chains and all other blocks are
// movable global memory handles: whoever receives one frees it with
// GlobalFree (regionkit has no release function).
#pragma once

#include "histokit/histokit.h"
#include "imagestore/imagestore.h"
#include "platform/dib.h"
#include "platform/wintypes.h"

#include <cstddef>
#include <cstdint>

#ifndef REGIONKIT_EXPORT
#define REGIONKIT_EXPORT
#endif

// A chain block: segments of {int32 Object, int32 start x, int32 start y,
// one code 0..7 per unit step, byte 13}, the last followed by 255, 255.
using ROI_CHAIN_HANDLE = std::uint32_t;
// A run-length mask block: record 0 {Object, n, 0, 0}, then n runs in
// ascending rows, left to right within a row.
using ROI_RLE_HANDLE = std::uint32_t;

#pragma pack(push, 4)

struct ROI_CALIBRATION {
    double XUnitsPerPixel;
    double YUnitsPerPixel;
    double ZUnitsPerPixel; // one grey level in ZUnits
    char XName[16];
    char YName[16];
    char ZName[16];
    char XUnits[64];
    char YUnits[64];
    char ZUnits[64];
};

struct ROI_PROFILE {
    std::uint32_t NoPoints;
    double ySum;
    double yAverage;
    double ySD;
    double xMin;
    double xMax;
    double yMin;
    double yMax;
    std::uint32_t hProfile; // block of (x, y) double pairs
    std::uint32_t PlotColour;
    std::int32_t PlotNumber;
};

// One run of a run-length mask: pixels Start..End of row Line.
// Coordinates are 16-bit and a mask holds at most 32767 runs.
struct RLE {
    std::int16_t Object;
    std::int16_t Line;
    std::int16_t Start;
    std::int16_t End;
};

struct ROI_TRACE {
    std::uint32_t NoPoints;
    std::uint32_t NoProfiles; // at most 8
    std::uint32_t TraceColour[8];
    double ySum[8];
    double yAverage[8];
    double ySD[8];
    double xMin;
    double xMax;
    double yMin;
    double yMax;
    std::uint32_t hProfile;
    std::int32_t PlotNumber;
};

struct ROI_ISODATA {
    std::int32_t x; // cells per grid row
    std::int32_t y; // grid rows
    double zSum;
    double zAverage;
    double zSD;
    double xMin;
    double xMax;
    double yMin;
    double yMax;
    double zMin;
    double zMax;
    std::uint32_t hData; // uint16 grid values, row after row
    std::int32_t PlotNumber;
};

struct ROI_ISOPLOT {
    ROI_ISODATA Small; // at most 24 x 24 cells
    ROI_ISODATA Large; // at most 64 x 64 cells
};

#pragma pack(pop)

static_assert(sizeof(ROI_CALIBRATION) == 264 && offsetof(ROI_CALIBRATION, XUnits) == 72);
static_assert(sizeof(ROI_PROFILE) == 72 && offsetof(ROI_PROFILE, ySum) == 4 &&
              offsetof(ROI_PROFILE, hProfile) == 60);
static_assert(sizeof(RLE) == 8);
static_assert(sizeof(ROI_TRACE) == 272 && offsetof(ROI_TRACE, ySum) == 40 &&
              offsetof(ROI_TRACE, xMin) == 232 && offsetof(ROI_TRACE, hProfile) == 264);
static_assert(sizeof(ROI_ISODATA) == 88 && offsetof(ROI_ISODATA, hData) == 80);
static_assert(sizeof(ROI_ISOPLOT) == 176 && offsetof(ROI_ISOPLOT, Large) == 88);

extern "C" {

REGIONKIT_EXPORT int32_t
ROI_RegisterProgressFunctions(MM_PROGRESS_TEXT_CALLBACK ProgressMessageFunction,
                              MM_PROGRESS_PERCENT_CALLBACK ProgressPercentFunction);

// A one-segment chain through the points, closed back to the first when
// CloseLoop is not 0; 0 for no points or no memory.
REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_CreateChainFromPoints(POINT* lpPoint, int NoCoords,
                                                            int CloseLoop);
// The same through (xCoords[i], yCoords[i]), never closed.
REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_CreateChainFromXY(int* xCoords, int* yCoords, int NoCoords);
// Adds one segment to the chain; the chain's current handle (it may
// change), or 0 with the chain as it was.
REGIONKIT_EXPORT ROI_CHAIN_HANDLE ROI_AppendChainFromPoints(ROI_CHAIN_HANDLE hChain, POINT* lpPoint,
                                                            int NoCoords, int CloseLoop);
REGIONKIT_EXPORT int32_t ROI_CalculateChainLength(ROI_CHAIN_HANDLE hChain,
                                                  ROI_CALIBRATION* Calibration, double* Length);
// 0, outputs untouched, when a segment does not return to its start.
REGIONKIT_EXPORT int32_t ROI_CalculateChainArea(ROI_CHAIN_HANDLE hChain,
                                                ROI_CALIBRATION* Calibration, double* Area,
                                                double* Perimeter);
// Draws the first segment with the context's pen, one line per step; 0
// for a chain that cannot be read.
REGIONKIT_EXPORT int32_t ROI_PaintChain(HDC hDC, ROI_CHAIN_HANDLE hChain);
REGIONKIT_EXPORT int32_t ROI_GetCalibration(MM_IMAGE_HANDLE hMMHeader,
                                            ROI_CALIBRATION* Calibration);
REGIONKIT_EXPORT int32_t ROI_RescalePoints(POINT* lpPoint, int NoCoords, double XScale,
                                           double YScale);
// Formats Value through a pattern of literal text, "%%" and exactly one
// floating-point conversion (e, f, g, E, F, G with flags, width, precision
// and an optional l); at most 255 characters and the terminator are
// written. The number of characters, 0 for any other pattern.
REGIONKIT_EXPORT int32_t ROI_Sprintf(double Value, char* FormatString, char* DestinationString);

// The mask of a chain: each segment's outline filled by the winding rule
// (a pixel is inside when its centre is; see platform/region.h), the
// segments combined by exclusive or. 0 for a chain that cannot be read, an
// open segment, a vertex outside -32768 .. 32767, more than 32767 runs or
// no memory.
REGIONKIT_EXPORT ROI_RLE_HANDLE ROI_CreateRLEFromChain(ROI_CHAIN_HANDLE hChain);
// Area (pixels x X x Y) and histogram of the mask's pixels in the plane
// v_index, the runs cut to the plane. 0 for a mask, plane or histogram
// block that cannot be had.
REGIONKIT_EXPORT int32_t ROI_CalculateRLEStats(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                               ROI_RLE_HANDLE hRLE, ROI_CALIBRATION* Calibration,
                                               double* Area, HC_HistoData* lpHistogram);
// Each run as a line from (Start, Line) to (End, Line) with the current pen
// (the line leaves out its end pixel).
REGIONKIT_EXPORT int32_t ROI_PaintRLE(HDC hDC, ROI_RLE_HANDLE hRLE);
// hRLEPoints holds one double per mask pixel in mask order; they are drawn
// in false colour over the mask's box stretched to the window. Calibration
// is not read.
REGIONKIT_EXPORT int32_t ROI_PaintRLEProfile(HWND hWnd, HDC hDC, ROI_RLE_HANDLE hRLE,
                                             std::uint32_t hRLEPoints,
                                             ROI_CALIBRATION* Calibration);
// The values along the chain's first segment in the plane v_index. 0, with
// no block in the record and its other fields untouched, when the chain
// cannot be read, its first segment leaves the plane or the plane cannot be
// had.
REGIONKIT_EXPORT int32_t ROI_CalculateChainProfile(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                                   ROI_CHAIN_HANDLE hChain,
                                                   ROI_CALIBRATION* Calibration,
                                                   ROI_PROFILE* lpProfile,
                                                   HC_HistoData* lpHistogram);
// hRLE lists at most 8 masks, ended by a 0 handle. Pixels at or above the
// threshold are summed per mask: per plane of the range (traces) or per
// column (Direction 0) or row of one plane (integration).
REGIONKIT_EXPORT int32_t ROI_ExtractTraceData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_StartIndex,
                                              MM_VECTOR* v_EndIndex, ROI_RLE_HANDLE* hRLE,
                                              double ThresholdValue, ROI_CALIBRATION* Calibration,
                                              ROI_TRACE* lpAverageTrace,
                                              ROI_TRACE* lpIntegratedTrace);
REGIONKIT_EXPORT int32_t ROI_ExtractIntegrationData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                                    int Direction, ROI_RLE_HANDLE* hRLE,
                                                    double ThresholdValue,
                                                    ROI_CALIBRATION* Calibration,
                                                    ROI_TRACE* lpAverageTrace,
                                                    ROI_TRACE* lpIntegratedTrace);
// The Small and Large height grids of the mask's pixels in plane v_index;
// 0 for a mask without runs in the plane.
REGIONKIT_EXPORT int32_t ROI_ExtractIsoData(MM_IMAGE_HANDLE hMMHeader, MM_VECTOR* v_index,
                                            ROI_RLE_HANDLE hRLE, ROI_ISOPLOT* lpIsoPlot);
// The grid's grey values as a shaded surface seen from Iso_Angle degrees
// about the vertical and Iso_Tilt degrees above the side, with a colour
// legend: the Small grid inside a wire box, or the Large grid with an axis
// indicator and a key of its calibrated ranges. 0, nothing drawn, for a
// grid without block, without rows or columns, or without a positive
// largest value.
REGIONKIT_EXPORT int32_t ROI_Isometric(HWND hWnd, HDC hDC, ROI_ISOPLOT* lpIsoPlot,
                                       ROI_CALIBRATION* Calibration, int Iso_Angle, int Iso_Tilt);
REGIONKIT_EXPORT int32_t ROI_LargeIsometric(HWND hWnd, HDC hDC, ROI_ISOPLOT* lpIsoPlot,
                                            ROI_CALIBRATION* Calibration, int Iso_Angle,
                                            int Iso_Tilt);
// The Large grid, calibrated, as tab-separated text with carriage return
// and line feed line ends. 0 for a grid without block (no file is made)
// or when a write, the flush or the close fails.
REGIONKIT_EXPORT int32_t ROI_SaveIsometric(char* FileName, ROI_ISOPLOT* lpIsoPlot,
                                           ROI_CALIBRATION* Calibration);

} // extern "C"
