// The rules behind the 3-D viewer's Render Options and Rectilinear Section
// dialogs, Qt-free: the intensity sliders' 0..255 scale, the window values
// normalised on Enter, the output size, the depth and sequence rows kept
// apart, and the section bounds that follow each other.
#pragma once

#include <cstdint>
#include <string>

#include "host/intensity_window.h"
#include "volume/volume_source.h"

namespace volrender {

// Position of an intensity slider (0..255) for a window value.
int IntensitySliderPosition(double value, double rangeTop);
double IntensitySliderValue(int position, double rangeTop);

// The window typed into the low and high edits: a low below 0 or above the
// pending high becomes 0; then a high below the low or above rangeTop
// becomes rangeTop. A text that is no number reads as 0.
IntensityWindow NormaliseWindow(const std::string& lowText, const std::string& highText,
                                double pendingHigh, double rangeTop);

struct OutputSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};
// The size typed into the two edits, each side kept where its text is no
// number; false when a side read lies outside 1 .. kMaxOutputSide (the size
// is then not taken at all).
bool ReadOutputSize(const std::string& widthText, const std::string& heightText, OutputSize& size);
inline constexpr const char* kOutputSizeRefused =
    "The output size must lie between 1 and 8192 pixels on each side.";

// A new depth or sequence row; when two or more rows exist and the other
// row is the same, that one moves to the first other row.
void ChooseDepthRow(DimensionTable& table, int row);
void ChooseSeqRow(DimensionTable& table, int row);

// A section bound moved by its slider: the low bound pushes the high one up
// to it, the high bound pulls the low one down.
void SetSectionLow(std::int32_t& low, std::int32_t& high, std::int32_t value);
void SetSectionHigh(std::int32_t& low, std::int32_t& high, std::int32_t value);

// Whether the section box is smaller than the volume on some axis.
bool SectionIsPartial(const VolumeSource& vs);

} // namespace volrender
