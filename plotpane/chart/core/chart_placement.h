// Where the chart's windows stand: the keep-on-screen rule, the
// "LastSession.ini" placement of the chart window and the text of the
// manual axis limits.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace chart {

struct WorkArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct Placement {
    int top = 583;
    int left = 418;
    int height = 180;
    int width = 607;
};

// The top and left a window at (left, top) takes so that at least 100
// pixels of it stay on the work area: each coordinate below the area's
// start goes to the start, each above its end less 100 to that.
void KeepOnScreen(const WorkArea& area, int& top, int& left);

// Section "OnLine Chart" of path + ".ini"; empty when the file does not
// exist (missing keys take the defaults of Placement).
std::optional<Placement> ReadPlacement(const std::string& path);
// Writes the four values, creating the file's folders. Throws on failure.
void WritePlacement(const std::string& path, const Placement& placement);

// The general text of a number: up to 15 significant digits, "." as the
// decimal separator.
std::string FormatGeneral(double value);
// The general text of a limit; past 6 characters the form "0.000E+00"
// (123.456 shows as 1.235E+02).
std::string FormatScaleValue(double value);
// A typed limit: "." or "," as decimal separator; empty when it is no number.
std::optional<double> ParseScaleValue(const std::string& text);

} // namespace chart
