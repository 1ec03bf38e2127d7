/*
 * Holds the rules behind the orthogonal viewer's options: how an intensity window is corrected and
 * shown, how a zoom maps to a list item, a sub-sampling step and pane sizes, how the section
 * trackbars push each other, and how mode and zooms are kept in the settings file. The functions
 * work on values or on structures the caller passes in; only the last two touch the disk.
 */
#include "ortho/ortho_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <exception>

#include "host/host_protocol.h"
#include "platform/ini/ini_file.h"

namespace volrender {
namespace {

constexpr const char* kOrthoSection = "Volrender";

bool Near(float zoom, float value, float within) {
    return std::fabs(zoom - value) <= within;
}

int TrackbarBound(int position, int size) {
    return int(double(position) / 255.0 * size + 0.5);
}

} // namespace

IntensityWindow NormaliseWindow(double low, double high, double pendingHigh, double maximum) {
    IntensityWindow w{low, high};
    // Low is corrected first because high is then compared with the corrected value. With maximum
    // 4095, low 300 and a pending high of 200, low becomes 0; a high of 0 or 5000 becomes 4095.
    if (w.low < 0 || w.low > pendingHigh)
        w.low = 0;
    if (w.high == 0 || w.high < w.low || w.high > maximum)
        w.high = maximum;
    return w;
}

int WindowTrackbar(double value, double maximum) {
    // Truncates, so 2048 of 4095 gives 127. The threshold keeps a zero or tiny maximum out of the
    // division.
    return maximum > 0.0001 ? int(value * 255 / maximum) : 0;
}

double EditNumber(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos)
        return 0;
    if (text[start] == '+')
        ++start;
    double value = 0;
    // Text after the number is ignored, and text without one gives 0, which a caller cannot tell
    // from a typed 0.
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), value);
    // "inf" and "nan" parse, but no window edge is infinite or no number.
    return result.ec == std::errc() && std::isfinite(value) ? value : 0;
}

std::string EditText(double value) {
    char text[64];
    // to_chars ignores the locale, so the separator is a point, as from_chars expects when the
    // text is read back; 12.5 becomes "12.50".
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, end.ptr);
}

int ZoomItem(float zoom) {
    for (std::size_t i = 0; i < kZoomValues.size(); ++i)
        if (Near(zoom, kZoomValues[i], 0.001f))
            return int(i);
    // No list entry lies within the tolerance.
    return -1;
}

int ZoomStep(float zoom, int step) {
    if (Near(zoom, 4.0f, 0.01f) || Near(zoom, 2.0f, 0.01f) || Near(zoom, 1.0f, 0.01f))
        return 1;
    if (Near(zoom, 0.5f, 0.01f))
        return 2;
    if (Near(zoom, 0.25f, 0.01f))
        return 4;
    // A zoom outside the five known ones keeps the step passed in.
    return step;
}

void ApplyZoomGeometry(OrthoGeometry& g, float xyZoom, float zZoom) {
    g.xyZoom = xyZoom;
    g.zZoom = zZoom;
    // The step is still 0 before a first load, and the sizes below divide by it.
    g.xyStep = std::max(1, ZoomStep(xyZoom, g.xyStep));
    g.zStep = std::max(1, ZoomStep(zZoom, g.zStep));
    g.paneX = int(g.width * double(xyZoom) + 0.5);
    g.paneY = int(g.height * double(xyZoom) + 0.5);
    // Kept at 1 or more, as a load does: the section box divides by them.
    g.sW = std::max(1, g.width / g.xyStep);
    g.sH = std::max(1, g.height / g.xyStep);
    g.sD = std::max(1, g.depth / g.zStep);
    g.paneZ = int(g.depth * g.aspect * double(zZoom) + 0.5);
}

// Moves one of the six trackbars and keeps its low and high in order by dragging the partner
// along. Even indices are low bounds, odd ones high, so index ^ 1 is the partner on the same axis.
void MoveSectionTrackbar(SectionTrackbars& t, int index, int position, const OrthoGeometry& g) {
    const int axis = index / 2;
    const int n = axis == 0 ? g.sW : axis == 1 ? g.sH : g.sD;
    if (n <= 0)
        return;
    const std::size_t self = std::size_t(index), other = std::size_t(index ^ 1);
    const bool low = index % 2 == 0;
    t[self] = std::clamp(position, 0, 255);
    int bound = TrackbarBound(t[self], n);
    if (bound >= n) {
        bound = n - 1;
        // Moves the trackbar back to the last sample's position. With 10 samples, position 250
        // gives bound 10, lowered to 9, and the trackbar goes to 230, which reads as 9 again.
        t[self] = int(bound * 255.0 / n + 0.5);
    }
    const int otherBound = TrackbarBound(t[other], n);
    // Compares samples, not positions, so two trackbars within the same sample do not push each
    // other.
    if (low ? bound > otherBound : bound < otherBound)
        t[other] = t[self];
    // On the depth axis a position that rounds to the first slice snaps to 0: with 10 slices, 12
    // becomes 0.
    if (axis == 2 && bound == 0)
        t[self] = 0;
}

OrthoSettings ReadOrthoSettings() {
    const platform::IniFile ini(SettingsFile());
    OrthoSettings s;
    // A missing key gives mode 0 and zooms of 1.
    s.mode = ini.ReadInteger(kOrthoSection, "OrthMode", 0);
    s.xyZoom = float(ini.ReadFloat(kOrthoSection, "OrthXyZoom", 1.0));
    s.zZoom = float(ini.ReadFloat(kOrthoSection, "OrthZZoom", 1.0));
    return s;
}

bool WriteOrthoSettings(int mode, float xyZoom, float zZoom) {
    try {
        platform::IniFile ini(SettingsFile());
        ini.WriteInteger(kOrthoSection, "OrthMode", mode);
        ini.WriteFloat(kOrthoSection, "OrthXyZoom", double(xyZoom));
        ini.WriteFloat(kOrthoSection, "OrthZZoom", double(zZoom));
        return true;
    } catch (const std::exception&) {
        // Failure to open or write the file becomes a result, so no standard exception reaches the
        // caller.
        return false;
    }
}

} // namespace volrender
