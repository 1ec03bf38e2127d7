// What the orthogonal viewer's options and section dialogs work out,
// Qt-free: the intensity window typed into the edits made valid, the
// trackbar positions of the window, the zoom items and the steps and sizes
// a zoom sets, a section trackbar's move with its bounds, and the settings
// kept in the library's settings file.
#pragma once

#include <array>
#include <string>

#include "host/intensity_window.h"
#include "ortho/ortho_geometry.h"

namespace volrender {

// A low below 0 or above the pending high becomes 0; then a high of 0,
// below the low or above the maximum becomes the maximum.
IntensityWindow NormaliseWindow(double low, double high, double pendingHigh, double maximum);
// A window value's trackbar position on the 0..255 scale (0 for a maximum
// of 0.0001 or less).
int WindowTrackbar(double value, double maximum);
// An edit's text as a finite number ("." as the decimal point, 0 when it is
// none or not finite),
// and a value as the edits show it (two decimals).
double EditNumber(const std::string& text);
std::string EditText(double value);

inline constexpr std::array<const char*, 5> kZoomItems = {"4", "2", "1", "1/2", "1/4"};
inline constexpr std::array<float, 5> kZoomValues = {4.0f, 2.0f, 1.0f, 0.5f, 0.25f};
// The item whose value lies within 0.001 of the zoom, -1 for none.
int ZoomItem(float zoom);
// The step a zoom within 0.01 of 4, 2 or 1 (1), 1/2 (2) or 1/4 (4) sets;
// any other zoom keeps the step.
int ZoomStep(float zoom, int step);
// The zooms' steps, sub-sampled sizes (each at least 1) and pane sizes.
void ApplyZoomGeometry(OrthoGeometry& g, float xyZoom, float zZoom);

// Trackbar `index` (0, 1 x low and high; 2, 3 y; 4, 5 depth) moved to
// `position`: a bound at or past its size is kept below it, a low bound
// past its high bound pulls the high one along (and the other way round),
// and a depth bound of 0 puts its trackbar at 0.
void MoveSectionTrackbar(SectionTrackbars& trackbars, int index, int position,
                         const OrthoGeometry& g);

// Display mode and zooms of section "Volrender" in the settings file.
struct OrthoSettings {
    int mode = 0;
    float xyZoom = 1.0f, zZoom = 1.0f;
};
// The defaults for a missing file or key.
OrthoSettings ReadOrthoSettings();
// False when the file cannot be written (its folder is never made here).
bool WriteOrthoSettings(int mode, float xyZoom, float zZoom);

} // namespace volrender
