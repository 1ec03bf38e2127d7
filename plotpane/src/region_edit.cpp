/*
 * Supplies the rules behind a region editing window: which controls a type shows, how typed
 * numbers are read, and how they change the object's geometry. Typed text goes through the parsers
 * first; a refused entry has a matching message, and an accepted number can go to
 * ApplyGeometryEdit, which fits it to the image. Layouts come from one table keyed by type. The
 * remaining functions build stamp lists and convert line breaks between labels and memo text.
 */
#include "region_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/ini/ini_document.h"
#include "platform/ini/ini_file.h"
#include "plotpane/OverlayTypes.h"

namespace plotpane {

namespace {

bool EditsEndPoints(int type) {
    return type == otLine || type == otScaleLine;
}

// The window's rows per type: the groups' captions (empty: hidden) and
// what else is shown. Every type here shows the class colour and the font
// button.
struct LayoutRow {
    int type;
    const char* title;
    const char* first;
    const char* second;
    SecondGroup kind;
    bool lineWidth, memo, orientation, stamp;
};

constexpr const char* kBox = "( Left, Top)";
constexpr const char* kSize = "( Width, Height)";
// RegionLayoutOf takes the first row whose type matches, and a type without a row yields no
// layout, so a new object type needs its row here.
constexpr LayoutRow kLayouts[] = {
    {otPoint, "Point", "( X, Y)", "", SecondGroup::Hidden, false, false, false, false},
    {otLine, "Line", "( X1, Y1)", "( X2, Y2)", SecondGroup::EndPoint, true, false, false, false},
    {otRectangle, "Rectangle", kBox, kSize, SecondGroup::Size, true, false, false, false},
    {otEllipse, "Ellipse", kBox, kSize, SecondGroup::Size, true, false, false, false},
    {otPolygon, "Polygon", "", "", SecondGroup::Hidden, true, false, false, false},
    {otPolyLine, "PolyLine", "", "", SecondGroup::Hidden, true, false, false, false},
    {otText, "Text", kBox, kSize, SecondGroup::Size, false, true, false, false},
    {otScaleBar, "Scale Bar", kBox, "Calibrated ( Width, Height)", SecondGroup::Calibrated, true,
     false, true, false},
    {otScaleLine, "Scale Line", "( X1, Y1)", "( X2, Y2)", SecondGroup::EndPoint, true, false, false,
     false},
    {otStamp, "Stamp", kBox, kSize, SecondGroup::Size, false, false, false, true},
};

LONG ToLong(long long v) {
    return LONG(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// One axis of a position edit: the object keeps its extent where the image
// allows.
void MoveAxis(LONG& first, LONG& second, long long value, long long limit) {
    const long long extent = (long long)second - first + 1;
    // The start stops at limit - 2, which leaves room for two pixels before the edge. With limit
    // 100, moving 10 to 29 to position 95 gives 95 to 99: the far end is cut and the extent
    // shrinks from 20 to 5.
    const long long at = std::max<long long>(std::min(value, limit - 2), 0);
    first = ToLong(at);
    second = ToLong(std::min(at + extent - 1, limit - 1));
}

// One axis of a size edit: the object keeps its position unless the size
// would pass the image's edge.
void SizeAxis(LONG& first, LONG& second, long long size, long long limit) {
    long long at = first;
    // An object that would pass the edge is first pushed back: start 80 with size 30 and limit 100
    // becomes 70 to 99. A size of 300 pushes the start below 0, so it is set to 0 and the size
    // held to 100.
    if (limit - size < at)
        at = limit - size;
    at = std::max<long long>(at, 0);
    size = std::max<long long>(std::min(size, limit), 1);
    first = ToLong(at);
    second = ToLong(at + size - 1);
}

LONG ClampedCoordinate(long long value, long long limit) {
    // The inner max keeps the upper bound from falling below 0, since clamp requires ordered
    // bounds.
    return ToLong(std::clamp<long long>(value, 0, std::max<long long>(limit - 1, 0)));
}

} // namespace

RegionLayout NoRegionLayout() {
    RegionLayout l;
    // All other fields keep the defaults of RegionLayout.
    l.title = "Region Type : None";
    return l;
}

std::optional<RegionLayout> RegionLayoutOf(int type) {
    if (type == otNone)
        return NoRegionLayout();
    for (const LayoutRow& row : kLayouts) {
        if (row.type != type)
            continue;
        RegionLayout l;
        l.title = std::string("Region Type : ") + row.title;
        l.firstCaption = row.first;
        l.secondCaption = row.second;
        l.second = row.kind;
        // Class colour and font are set for every row, which is why the table has no columns for
        // them.
        l.classColour = true;
        l.font = true;
        l.lineWidth = row.lineWidth;
        l.memo = row.memo;
        l.orientation = row.orientation;
        l.stamp = row.stamp;
        return l;
    }
    return std::nullopt;
}

EditedGeometry ApplyGeometryEdit(int type, GeometryField field, long long value, EditedGeometry g,
                                 int imageWidth, int imageHeight) {
    const bool horizontal = field == GeometryField::Left || field == GeometryField::Width;
    const long long limit = horizontal ? imageWidth : imageHeight;
    // Both references point into the by-value copy g, so the caller's geometry changes only
    // through the returned result.
    LONG& first = horizontal ? g.p0.x : g.p0.y;
    LONG& second = horizontal ? g.p1.x : g.p1.y;
    const bool position = field == GeometryField::Left || field == GeometryField::Top;
    // For lines the second pair of fields holds the other end's coordinates, not a size, so both
    // ends are clamped separately and may lie in any order.
    if (EditsEndPoints(type))
        (position ? first : second) = ClampedCoordinate(value, limit);
    else if (position)
        MoveAxis(first, second, value, limit);
    else
        SizeAxis(first, second, value, limit);
    return g;
}

int CalibratedPixels(double length, double resolution, int imageSize) {
    if (resolution == 0.0)
        resolution = 1.0;
    // Adding 0.5 before the cut rounds to the nearest pixel: length 10 at resolution 0.3 gives
    // 33.83 and so 33. A resolution of 0 counts as 1.
    double pixels = length / resolution + 0.5;
    // NaN and negative lengths end at 0; the caller takes 0 as 1.
    if (!(pixels > 0.0))
        pixels = 0.0;
    // Limiting the value before the cast keeps it within int, even for an infinite length.
    pixels = std::min(pixels, double(std::max(imageSize, 1)));
    return int(pixels);
}

std::optional<int> StrToInt(std::string_view text) {
    // The settings files' reading, but for blanks after the number, which
    // the class library refuses.
    if (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        return std::nullopt;
    return platform::initext::ParseInteger(text);
}

std::optional<double> StrToFloat(std::string_view text) {
    text = platform::TrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // Only digits, one point and an exponent: no "inf", "nan" or hex forms.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+';
    });
    if (!plain)
        return std::nullopt;
    const std::optional<double> value = platform::initext::ParseFloat(text);
    // The character filter looks only at the input, so the parsed result is checked for being
    // finite as well.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

namespace {

// The text is inserted as typed, without escaping quotes inside it.
std::string Quoted(std::string_view text, std::string_view rest) {
    std::string message;
    message.reserve(text.size() + rest.size() + 2);
    message.push_back('\'');
    message.append(text);
    message.push_back('\'');
    message.append(rest);
    return message;
}

} // namespace

std::string IntConversionMessage(std::string_view text) {
    return Quoted(text, " is not a valid integer value.");
}

std::string FloatConversionMessage(std::string_view text) {
    return Quoted(text, " is not a valid floating point value.");
}

std::vector<std::string> StampFieldNames(const std::vector<std::string>& dimensionNames) {
    // These names are titles that StampText recognises, regardless of case. Dimension names start
    // at index 3, and their order is kept.
    std::vector<std::string> names = {"Image Name", "Creation Date", "Creation Time"};
    names.insert(names.end(), dimensionNames.begin(), dimensionNames.end());
    names.push_back("Current Date");
    names.push_back("Current Time");
    return names;
}

std::vector<std::string> StampMenuNames(const std::vector<std::string>& dimensionNames) {
    // The order matches StampFieldNames, but empty entries set the groups apart, so dimension
    // names start at index 4 here. Indices of the two lists are therefore not interchangeable.
    std::vector<std::string> names = {"Image Name", "Creation Date", "Creation Time", ""};
    names.insert(names.end(), dimensionNames.begin(), dimensionNames.end());
    names.insert(names.end(), {"", "Current Date", "Current Time"});
    return names;
}

std::string MemoTextOfLabel(std::string_view label) {
    std::string memo;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '\r') {
            memo.push_back('\n');
            // The line feed of a CR LF pair is skipped, so the pair gives one break; a lone CR
            // gives one too, and a lone LF is copied as it is.
            if (i + 1 < label.size() && label[i + 1] == '\n')
                ++i;
        } else {
            memo.push_back(label[i]);
        }
    }
    return memo;
}

std::string LabelOfMemoText(std::string_view memo) {
    std::string label;
    for (const char c : memo) {
        // The memo is expected to hold bare line feeds, as MemoTextOfLabel produces them; an
        // existing "\r\n" would become "\r\r\n". A round trip turns a label's lone CR into CR LF.
        if (c == '\n')
            label += "\r\n";
        else
            label.push_back(c);
    }
    return label;
}

} // namespace plotpane
