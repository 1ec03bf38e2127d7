// The profile and trace plots and their text files, the isometric
// projection, plot and data file. The plots and files of profiles and
// traces are regionkit's own (not exported); the isometric exports call
// the functions here. Every function gives 1 on success and 0 otherwise;
// a record whose block does not hold what its counts claim is refused with
// nothing drawn or written.
#pragma once

#include "regionkit/regionkit.h"

#include "platform/gdi.h"

namespace regionkit {

int ROI_PlotProfile(HWND hWnd, HDC hDC, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                    ROI_CALIBRATION* Calibration);
int ROI_PlotLargeProfile(HWND hWnd, HDC hDC, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                         ROI_CALIBRATION* Calibration);
int ROI_PlotAverageIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                             ROI_CALIBRATION* Calibration);
int ROI_PlotLargeAverageIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                  ROI_CALIBRATION* Calibration);
int ROI_PlotIntegratedIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                ROI_CALIBRATION* Calibration);
int ROI_PlotLargeIntegratedIntensity(HWND hWnd, HDC hDC, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                     ROI_CALIBRATION* Calibration);

// Text files with carriage return and line feed line ends; 0 when any
// write, the flush or the close fails (the file keeps what was written).
int ROI_SaveProfile(char* FileName, ROI_PROFILE* lpProfile, ROI_PROFILE* lpProfile2,
                    ROI_CALIBRATION* Calibration);
int ROI_SaveAverageIntensity(char* FileName, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                             ROI_CALIBRATION* Calibration);
int ROI_SaveIntegratedIntensity(char* FileName, ROI_TRACE* lpTrace, ROI_TRACE* lpTrace2,
                                ROI_CALIBRATION* Calibration);

// Screen offsets of a model point, computed in extended precision and
// truncated once (values beyond the int range give its ends).
int transx(double x, double z, double angcos, double angsin, double scalx);
int transy(double x, double z, double y, double angcos, double angsin, double tangcos,
           double tangsin, double scalx, double scaly);

// The isometric surface of the Small grid in a box, or of the Large grid
// with an axis indicator and a range key.
int IsometricPlot(HWND hWnd, HDC hDC, const ROI_ISOPLOT& plot, const ROI_CALIBRATION& calibration,
                  int angle, int tilt, bool large);
int SaveIsometricFile(const char* fileName, const ROI_ISOPLOT& plot,
                      const ROI_CALIBRATION& calibration);

} // namespace regionkit
