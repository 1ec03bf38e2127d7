// The arithmetic of the "Image Contrast" dialog and its min/max controls,
// without the widgets: spinner and step limits, spinner clicks, the gamma
// coefficient track bars, the level range of a channel by pixel type, the
// widened range of floating-point rows, map type flags, and the packed
// colour levels with their linked shifts.
#pragma once

#include "imagestore/imagestore.h"

#include <optional>
#include <string>

namespace tonescale {

// Spinner limits of a control with n levels: above 20000 levels one spinner
// unit is two levels.
struct RangeLimits {
    double stepUnit = 1.0;
    int spinnerMax = 0; // of the minimum and maximum spinners
    int stepMax = 0;    // of the step spinner (minimum 1)
};
RangeLimits RangeLimitsFor(int levels);

// The spinner has already moved one unit when its click arrives: the click
// moves it on by step - 1, clamped into min..max.
int SpinnerClickPosition(int position, int step, bool up, int minimum, int maximum);
// The level a spinner position stands for.
inline int SpinnerLevel(int position, double stepUnit) {
    return static_cast<int>(position * stepUnit);
}

// Gamma coefficients: 0.1 .. 8.0 on a track bar 10..800.
inline constexpr double kCoefficientLow = 0.1;
inline constexpr double kCoefficientHigh = 8.0;
struct CoefficientBar {
    int minimum = 10;
    int maximum = 800;
    int frequency = 39; // also the page size
    int position = 100;
};
// The track bar for a coefficient (clamped into 0.1 .. 8.0).
CoefficientBar CoefficientBarFor(double coefficient);
double TrackBarCoefficient(int position, int minimum, int maximum);
// A stored coefficient outside 0.1 .. 8.0 is not valid: 1.0 replaces it.
inline bool IsValidCoefficient(double c) {
    return c >= kCoefficientLow && c <= kCoefficientHigh;
}
// "0.00"
std::string CoefficientText(double coefficient);

// A typed number (blanks around it allowed); nothing for any other text.
std::optional<double> ParseTypedNumber(const std::string& text);

// The smoothing threshold typed as "n" or "n%": limited to 1..99; text
// that is no integer keeps the present value.
int SmoothingThresholdFromText(const std::string& text, int present);

// Levels of a row and the values of its histogram's bin 0 and bin 4096.
struct ChannelLevels {
    int levels = 256;
    double scale = 1.0;
    double offset = 0.0;
    double binLow = 0.0;
    double binHigh = 0.0;
};
struct BitStates {
    bool tenBit = false;
    bool elevenBit = false;
    bool fourteenBit = false;
};
// Nothing for a type the dialog does not show. MM_32_BIT_FLOAT rows take
// FloatRowLevels instead.
std::optional<ChannelLevels> ChannelRange(int pixelType, const BitStates& states);
// A histogram twice the map range, centred on it (equal ends are widened by
// 0.001 each way first).
ChannelLevels FloatRowLevels(double mapMin, double mapMax);

// Map types: the curve in bits 0..5, MM_MAP_EXCLUDE and MM_MAP_INVERT kept.
int TypeWithCurve(int oldType, int curve);
int TypeWithInvert(int oldType, bool on);
int TypeWithExclude(int oldType, bool on);

// Packed colour levels, red + 256 green + 65536 blue + 16777216, kept as
// doubles (the values lie in 2^24..2^25, beyond float precision).
int PackedLevel(double packed, int channel); // channel 0 red, 1 green, 2 blue
double PackLevels(double red, double green, double blue);
// The linked shift of a colour row: the sender's new level less its stored
// level, truncated.
int LinkedColourShift(double senderValue, double storedPacked, int channel);

// A grey row's caption: empty for a single row, else
// "name (coordinate units)" with the coordinate in general number form.
std::string RowCaption(bool singleRow, const std::string& name, double coordinate,
                       const std::string& units);
// A number in general form: up to 15 significant digits, no trailing zeros.
std::string GeneralNumberText(double value);

} // namespace tonescale
