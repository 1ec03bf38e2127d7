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

// A box edited by its corner and its size.
RegionLayout Boxed(std::string title) {
    RegionLayout l;
    l.title = std::move(title);
    l.firstCaption = "( Left, Top)";
    l.secondCaption = "( Width, Height)";
    l.second = SecondGroup::Size;
    l.classColour = true;
    l.font = true;
    return l;
}

RegionLayout EndPoints(std::string title) {
    RegionLayout l;
    l.title = std::move(title);
    l.firstCaption = "( X1, Y1)";
    l.secondCaption = "( X2, Y2)";
    l.second = SecondGroup::EndPoint;
    l.classColour = true;
    l.font = true;
    l.lineWidth = true;
    return l;
}

RegionLayout Outline(std::string title) {
    RegionLayout l;
    l.title = std::move(title);
    l.classColour = true;
    l.font = true;
    l.lineWidth = true;
    return l;
}

LONG ToLong(long long v) {
    return LONG(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// One axis of a position edit: the object keeps its extent where the image
// allows.
void MoveAxis(LONG& first, LONG& second, long long value, long long limit) {
    const long long extent = (long long)second - first + 1;
    const long long at = std::max<long long>(std::min(value, limit - 2), 0);
    first = ToLong(at);
    second = ToLong(std::min(at + extent - 1, limit - 1));
}

// One axis of a size edit: the object keeps its position unless the size
// would pass the image's edge.
void SizeAxis(LONG& first, LONG& second, long long size, long long limit) {
    long long at = first;
    if (limit - size < at)
        at = limit - size;
    at = std::max<long long>(at, 0);
    size = std::max<long long>(std::min(size, limit), 1);
    first = ToLong(at);
    second = ToLong(at + size - 1);
}

LONG ClampedCoordinate(long long value, long long limit) {
    return ToLong(std::clamp<long long>(value, 0, std::max<long long>(limit - 1, 0)));
}

} // namespace

RegionLayout NoRegionLayout() {
    RegionLayout l;
    l.title = "Region Type : None";
    return l;
}

std::optional<RegionLayout> RegionLayoutOf(int type) {
    switch (type) {
    case otNone:
        return NoRegionLayout();
    case otPoint: {
        RegionLayout l;
        l.title = "Region Type : Point";
        l.firstCaption = "( X, Y)";
        l.classColour = true;
        l.font = true;
        return l;
    }
    case otLine:
        return EndPoints("Region Type : Line");
    case otScaleLine:
        return EndPoints("Region Type : Scale Line");
    case otRectangle: {
        RegionLayout l = Boxed("Region Type : Rectangle");
        l.lineWidth = true;
        return l;
    }
    case otEllipse: {
        RegionLayout l = Boxed("Region Type : Ellipse");
        l.lineWidth = true;
        return l;
    }
    case otPolygon:
        return Outline("Region Type : Polygon");
    case otPolyLine:
        return Outline("Region Type : PolyLine");
    case otText: {
        RegionLayout l = Boxed("Region Type : Text");
        l.memo = true;
        return l;
    }
    case otScaleBar: {
        RegionLayout l = Boxed("Region Type : Scale Bar");
        l.secondCaption = "Calibrated ( Width, Height)";
        l.second = SecondGroup::Calibrated;
        l.lineWidth = true;
        l.orientation = true;
        return l;
    }
    case otStamp: {
        RegionLayout l = Boxed("Region Type : Stamp");
        l.stamp = true;
        return l;
    }
    default:
        return std::nullopt;
    }
}

EditedGeometry ApplyGeometryEdit(int type, GeometryField field, long long value, EditedGeometry g,
                                 int imageWidth, int imageHeight) {
    const bool horizontal = field == GeometryField::Left || field == GeometryField::Width;
    const long long limit = horizontal ? imageWidth : imageHeight;
    LONG& first = horizontal ? g.p0.x : g.p0.y;
    LONG& second = horizontal ? g.p1.x : g.p1.y;
    const bool position = field == GeometryField::Left || field == GeometryField::Top;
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
    double pixels = length / resolution + 0.5;
    // NaN and negative lengths end at 0; the caller takes 0 as 1.
    if (!(pixels > 0.0))
        pixels = 0.0;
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
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return value;
}

namespace {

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
    std::vector<std::string> names = {"Image Name", "Creation Date", "Creation Time"};
    names.insert(names.end(), dimensionNames.begin(), dimensionNames.end());
    names.push_back("Current Date");
    names.push_back("Current Time");
    return names;
}

std::vector<std::string> StampMenuNames(const std::vector<std::string>& dimensionNames) {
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
        if (c == '\n')
            label += "\r\n";
        else
            label.push_back(c);
    }
    return label;
}

} // namespace plotpane
