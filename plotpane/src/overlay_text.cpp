/*
 * Formats the numbers, times and stamp texts of overlays and maps image coordinates to the screen.
 * StampText draws on the number and time formatters, while the mapping functions work on the
 * ScreenMapping alone. Nothing here keeps state, so results depend only on the arguments.
 */
#include "overlay_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "pixel/pixel_types.h"
#include "platform/ini/ini_document.h"

namespace plotpane {

namespace {

// "0...0.#...#": at least `whole` integer digits and up to `decimals`
// decimals, trailing zeros dropped.
std::string FixedDigits(double v, int whole, int decimals) {
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    std::string text = buffer;
    // Zeros are dropped only behind a decimal point; otherwise "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    const std::size_t point = std::min(text.find('.'), text.size());
    if (point < std::size_t(whole))
        text.insert(0, std::size_t(whole) - point, '0');
    return text;
}

std::string Scientific(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3E", v);
    return buffer;
}

} // namespace

std::string ConvertFloatToString(double value) {
    const bool negative = value < 0;
    const double v = std::fabs(value);
    // k is the decimal exponent cut towards zero, so 0.5 and 5 both have k = 0. Zero is set apart
    // because its logarithm is not finite.
    const int k = v == 0.0 ? 0 : int(std::trunc(std::log10(v)));
    std::string digits;
    if (k >= -3 && k <= 0)
        digits = FixedDigits(v, 1, 5);
    else if (k >= 1 && k <= 4)
        digits = FixedDigits(v, k + 1, 5 - k);
    else
        digits = Scientific(v);
    const auto sign = [negative](std::string text) {
        if (negative)
            text.insert(text.begin(), '-');
        return text;
    };
    std::string text = sign(digits);
    // The sign counts towards the limit: 3.14159 fits with 7 characters, but its negative needs 8
    // and becomes "-3.142E+00".
    if (text.size() > 7)
        text = sign(Scientific(v));
    return text;
}

std::string MsToHmsms(int ms) {
    char buffer[64];
    // Hours are not wrapped at 24. For example, 3723004 gives "1:02:03.004".
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d.%03d", ms / 3600000, (ms / 60000) % 60,
                  (ms / 1000) % 60, ms % 1000);
    return buffer;
}

std::optional<std::string> StampText(const ImageDetails& d, std::string_view title, bool showValue,
                                     bool showName, bool showUnits) {
    using platform::EqualsNoCase;
    if (EqualsNoCase(title, "IMAGE NAME"))
        return d.ImageName;
    if (EqualsNoCase(title, "CREATION DATE"))
        return d.CreatedDate;
    if (EqualsNoCase(title, "CREATION TIME"))
        return d.CreatedTime;
    if (EqualsNoCase(title, "CURRENT DATE"))
        return d.CurrentDate;
    if (EqualsNoCase(title, "CURRENT TIME"))
        return d.CurrentTime;
    if (EqualsNoCase(title, "EVENT"))
        return d.EventText;
    // The fixed titles were tested first, so they win over a dimension of the same name; among
    // dimensions the first match counts.
    for (std::size_t i = 0; i < d.DimNames.size(); ++i) {
        if (!EqualsNoCase(title, d.DimNames[i]))
            continue;
        const double v = d.StampValues[i];
        const std::string value = EqualsNoCase(d.DimNames[i], "time")
                                      ? MsToHmsms(pixel::SaturateCast<int>(v))
                                      : ConvertFloatToString(v);
        // Both blanks stay when parts are switched off, so a value of 12.5 shown alone gives "
        // 12.5 ".
        std::string text = (showName ? d.DimNames[i] : std::string()) + " " +
                           (showValue ? value : std::string()) + " " +
                           (showUnits ? d.DimUnits[i] : std::string());
        if (text.size() > 255)
            text.resize(255);
        return text;
    }
    return std::nullopt;
}

std::string MarkerKey(double value) {
    return "Marker " + std::to_string(pixel::SaturateCast<int>(value));
}

namespace {

long FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division cuts towards zero, so a negative inexact quotient is lowered by one.
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return long(q);
}

int MapAxis(int v, int sourceStart, int sourceSize, int destSize, int destStart) {
    // Adding half of destSize aims at the middle of the enlarged pixel: at 100 to 400, pixel 10
    // maps to 4200 / 100 = 42. At 100 to 50, pixel -1 gives -25 / 100, floored to -1; cutting to 0
    // would put it on top of pixel 0.
    std::int64_t n = std::int64_t(v - sourceStart) * destSize + destSize / 2;
    if (sourceSize != 0)
        n = FloorDiv(n, sourceSize);
    return int(n + destStart);
}

} // namespace

POINT ToScreen(const ScreenMapping& m, POINT p) {
    return POINT{MapAxis(p.x, m.SourceRect.left, m.SourceWidth, m.DestWidth, m.DestRect.left),
                 MapAxis(p.y, m.SourceRect.top, m.SourceHeight, m.DestHeight, m.DestRect.top)};
}

int ScreenPenWidth(const ScreenMapping& m, int width) {
    if (m.SourceWidth == 0)
        return width;
    // The 64-bit product avoids overflow, and the result is cut, so width 3 at half size gives 1.
    return int(std::int64_t(width) * m.DestWidth / m.SourceWidth);
}

int LabelThreshold(long zoomPercent) {
    // The mask keeps the shift count within 0 to 31, where shifting an int is defined.
    return 14 >> (zoomPercent & 31);
}

} // namespace plotpane
