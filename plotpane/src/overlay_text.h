// The texts and coordinates overlay rendering works out: measurement
// numbers, stamp times, stamp texts from the shown image's details, the
// image-to-screen mapping and the label threshold.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/wintypes.h"

namespace plotpane {

// Numbers of measurements: digits by the size of the value, and the
// scientific form "0.000E+00" for very small or large values or when the
// text would pass 7 characters.
std::string ConvertFloatToString(double value);
// Milliseconds as H:MM:SS.mmm.
std::string MsToHmsms(int milliseconds);

// What stamps show of the shown image and plane.
struct ImageDetails {
    std::string ImageName;
    std::string CreatedDate;
    std::string CreatedTime;
    std::string CurrentDate;
    std::string CurrentTime;
    double XResolution = 0.0;
    double YResolution = 0.0;
    // Dimensions 2 to 9.
    std::array<std::string, 8> DimNames;
    std::array<std::string, 8> DimUnits;
    std::array<double, 8> StampValues{};
    std::string EventText;
};

// The text a stamp with this title shows; nullopt when the title names
// nothing, and the title itself is shown.
std::optional<std::string> StampText(const ImageDetails& details, std::string_view title,
                                     bool showValue, bool showName, bool showUnits);

// The key of an event marker's text in the image comment: "Marker " and
// the stamp's whole part, held to the range of int (a stamp that is no
// number is marker 0).
std::string MarkerKey(double value);

// The view's mapping of image pixels to back-surface pixels.
struct ScreenMapping {
    RECT SourceRect{};
    RECT DestRect{};
    int SourceWidth = 0, SourceHeight = 0, DestWidth = 0, DestHeight = 0;
};
POINT ToScreen(const ScreenMapping& m, POINT p);
// A pen width in screen pixels.
int ScreenPenWidth(const ScreenMapping& m, int width);
// Labels whose anchor lies above this row move down by 2.
int LabelThreshold(long zoomPercent);

} // namespace plotpane
