/*
 * Limits a window's corner to the work area, stores the chart window's placement in an ini file
 * and converts axis limits to and from text. The placement functions share one section and four
 * keys, and the number functions rest on the ini library's own float text.
 */
#include "chart_placement.h"

#include <algorithm>
#include <cstdio>

#include "platform/ini/ini_file.h"

namespace chart {
namespace {
constexpr const char* kPlacementSection = "OnLine Chart";
}

void KeepOnScreen(const WorkArea& area, int& top, int& left) {
    const int givenTop = top;
    const int givenLeft = left;
    // Both tests use the given value. With an area from 0 to 1040, a top of 1000 becomes 940 and
    // one of -20 becomes 0.
    if (givenTop < area.top)
        top = area.top;
    if (givenTop > area.bottom - 100)
        top = area.bottom - 100;
    if (givenLeft < area.left)
        left = area.left;
    if (givenLeft > area.right - 100)
        left = area.right - 100;
}

std::optional<Placement> ReadPlacement(const std::string& path) {
    // The suffix is appended, not swapped in: "a.b" gives "a.b.ini".
    const std::filesystem::path file(path + ".ini");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::nullopt;
    const platform::MemIniFile ini(file);
    const Placement d;
    return Placement{ini.ReadInteger(kPlacementSection, "Top", d.top),
                     ini.ReadInteger(kPlacementSection, "Left", d.left),
                     ini.ReadInteger(kPlacementSection, "Height", d.height),
                     ini.ReadInteger(kPlacementSection, "Width", d.width)};
}

void WritePlacement(const std::string& path, const Placement& placement) {
    const std::filesystem::path file(path + ".ini");
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    platform::MemIniFile ini(file);
    ini.WriteInteger(kPlacementSection, "Top", placement.top);
    ini.WriteInteger(kPlacementSection, "Left", placement.left);
    ini.WriteInteger(kPlacementSection, "Height", placement.height);
    ini.WriteInteger(kPlacementSection, "Width", placement.width);
    ini.UpdateFile();
}

std::string FormatGeneral(double value) {
    return platform::initext::FormatFloat(value);
}

std::string FormatScaleValue(double value) {
    std::string text = FormatGeneral(value);
    // "100000" has 6 characters and stays; "-100000" has 7, as the sign counts, and becomes
    // "-1.000E+05".
    if (text.size() <= 6)
        return text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3E", value);
    return buffer;
}

std::optional<double> ParseScaleValue(const std::string& text) {
    std::string dotted = text;
    // A comma is always a decimal separator, never a grouping mark: "1,234" reads as 1.234.
    std::replace(dotted.begin(), dotted.end(), ',', '.');
    return platform::initext::ParseFloat(dotted);
}

} // namespace chart
