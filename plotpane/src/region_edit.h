// The region details editor's rules without its widgets: what the window
// shows for each kind of object, how a typed position or size lands on the
// object's points within the image, the calibrated scale-bar sizes, the
// class library's number conversions and the stamp field names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

namespace plotpane {

// What the second group of edits shows.
enum class SecondGroup { Hidden, EndPoint, Size, Calibrated };

// The window's layout for one kind of object.
struct RegionLayout {
    std::string title;
    // Empty: the group and its edits are hidden.
    std::string firstCaption;
    std::string secondCaption;
    SecondGroup second = SecondGroup::Hidden;
    bool classColour = false;
    bool font = false;
    bool lineWidth = false;
    bool memo = false;
    bool orientation = false;
    bool stamp = false;
};

// The layout of an object type; none (layout left as it is) for types the
// editor does not know. Type 0 is laid out as "nothing selected".
std::optional<RegionLayout> RegionLayoutOf(int type);
RegionLayout NoRegionLayout();

// The geometry edits.
enum class GeometryField { Left, Top, Width, Height };

// The first two points of an object and the size of its image.
struct EditedGeometry {
    POINT p0{};
    POINT p1{};
};

// Applies a typed value to the points: positions move the object keeping
// its size where the image allows, sizes keep the position where they can;
// a line's or scale line's edits set one coordinate of an end point within
// the image. A size of 0 or less counts as 1, so the second point never
// falls before the first.
EditedGeometry ApplyGeometryEdit(int type, GeometryField field, long long value,
                                 EditedGeometry points, int imageWidth, int imageHeight);

// A calibrated length in pixels, rounded half up: length / resolution.
// A resolution of 0 counts as 1, and the result is limited to 0 ..
// imageSize (at least 1) before it is made an integer.
int CalibratedPixels(double length, double resolution, int imageSize);

// The class library's conversions of a whole text: an optional sign and
// decimal digits (or '$' and hexadecimal digits) after leading blanks,
// within 32 bits; a decimal number with an optional exponent, blanks
// allowed around it. Nothing for any other text.
std::optional<int> StrToInt(std::string_view text);
std::optional<double> StrToFloat(std::string_view text);
// The messages of their conversion errors, as the application shows them.
std::string IntConversionMessage(std::string_view text);
std::string FloatConversionMessage(std::string_view text);

// The stamp fields: "Image Name", "Creation Date", "Creation Time", the
// dimension names, "Current Date", "Current Time". The menu form has
// separators (empty names) before and after the dimension names.
std::vector<std::string> StampFieldNames(const std::vector<std::string>& dimensionNames);
std::vector<std::string> StampMenuNames(const std::vector<std::string>& dimensionNames);

// The label's lines as a memo shows them, and the memo's text as a label:
// lines joined by CR LF.
std::string MemoTextOfLabel(std::string_view label);
std::string LabelOfMemoText(std::string_view memo);

} // namespace plotpane
