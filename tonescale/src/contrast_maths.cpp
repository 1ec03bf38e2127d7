/*
 * Does the arithmetic behind the contrast controls without touching a widget or an image. Its
 * functions turn level counts into spinner limits, coefficients into track bar positions and back,
 * typed text into numbers, and packed colours into channel levels and back. They share no state,
 * so they can be called in any order. Text that does not parse yields an empty optional or the
 * present value.
 */
#include "contrast_maths.h"

#include "map_curve.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace tonescale {

RangeLimits RangeLimitsFor(int levels) {
    RangeLimits r;
    // Above 20000 levels one spinner unit stands for two levels: 65536 levels give a spinnerMax of
    // 32767 and a stepMax of 16384, while 4096 give 4095 and 1024.
    r.stepUnit = levels > 20000 ? 2.0 : 1.0;
    r.spinnerMax = static_cast<int>(levels / r.stepUnit - 1);
    r.stepMax = static_cast<int>(levels / r.stepUnit * 0.25);
    return r;
}

int SpinnerClickPosition(int position, int step, bool up, int minimum, int maximum) {
    // The position passed in has already moved one unit, so only step - 1 is added: from 50 with a
    // step of 10, up arrives as 51 and gives 60. The wide type keeps the sum from overflowing
    // before the clamp.
    const long long moved = up ? static_cast<long long>(position) + step - 1
                               : static_cast<long long>(position) - (step - 1);
    return static_cast<int>(std::clamp<long long>(moved, minimum, maximum));
}

CoefficientBar CoefficientBarFor(double coefficient) {
    CoefficientBar bar;
    bar.minimum = static_cast<int>(std::lround(kCoefficientLow * 100));
    bar.maximum = static_cast<int>(std::lround(kCoefficientHigh * 100));
    bar.frequency = (bar.maximum - bar.minimum) / 20;
    // NaN is caught first because the comparisons in std::clamp would let it through.
    const double c =
        std::isnan(coefficient) ? 1.0 : std::clamp(coefficient, kCoefficientLow, kCoefficientHigh);
    bar.position = static_cast<int>((c - kCoefficientLow) * (bar.maximum - bar.minimum) /
                                        (kCoefficientHigh - kCoefficientLow) +
                                    bar.minimum + 0.5);
    return bar;
}

double TrackBarCoefficient(int position, int minimum, int maximum) {
    if (maximum == minimum)
        return kCoefficientLow;
    return kCoefficientLow +
           (kCoefficientHigh - kCoefficientLow) * (position - minimum) / (maximum - minimum);
}

std::string CoefficientText(double coefficient) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", coefficient);
    return text;
}

namespace {

// The typed text without the white space around it.
std::string_view ContrastTypedText(const std::string& text) {
    std::string_view t = text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
        t.remove_suffix(1);
    return t;
}

} // namespace

std::optional<double> ParseTypedNumber(const std::string& text) {
    std::string_view t = ContrastTypedText(text);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    double value = 0;
    const char* first = t.data();
    const char* last = first + t.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // The parser also reads inf and nan, and it stops without an error at the first character that
    // does not fit, so 12a is refused by the ptr test.
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int SmoothingThresholdFromText(const std::string& text, int present) {
    std::string_view t = ContrastTypedText(text);
    if (!t.empty() && t.back() == '%')
        t.remove_suffix(1);
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    long long value = 0;
    const char* first = t.data();
    const char* last = first + t.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    // An overflow passes this test, since its sign still tells which limit to use. So 5.5 keeps
    // the present value, while 150% ends as 99 and 0 as 1.
    if (first == last || ptr != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return present;
    if (ec == std::errc::result_out_of_range)
        return *first == '-' ? 1 : 99;
    return static_cast<int>(std::clamp<long long>(value, 1, 99));
}

std::optional<ChannelLevels> ChannelRange(int pixelType, const BitStates& states) {
    auto levels = [](int n) {
        ChannelLevels c;
        c.levels = n;
        c.binHigh = n - 1;
        return c;
    };
    // A binary plane's channel is the 256 levels of its byte.
    const std::uint32_t n =
        pixelType == MM_8_BIT_BINARY
            ? 256
            : DepthLevels(pixelType, {states.tenBit, states.elevenBit, states.fourteenBit});
    if (n == 0)
        return std::nullopt;
    return levels(int(n));
}

ChannelLevels FloatRowLevels(double mapMin, double mapMax) {
    if (mapMin == mapMax) {
        mapMin -= 0.001;
        mapMax += 0.001;
    }
    const double w = mapMax - mapMin;
    ChannelLevels c;
    c.levels = 65536;
    // The window is twice as wide as the map range and shares its centre: a range of 0 to 10 gives
    // -5 to 15 over 65536 steps.
    c.offset = (mapMax + mapMin) / 2 - w;
    c.scale = 2 * w / 65536;
    // At large magnitudes the 0.001 widening is lost to rounding and w stays 0, so the scale falls
    // back to 1.
    if (c.scale == 0.0)
        c.scale = 1.0;
    c.binLow = c.offset;
    c.binHigh = c.offset + 2 * w;
    return c;
}

int TypeWithCurve(int oldType, int curve) {
    return curve | (oldType & (MM_MAP_INVERT | MM_MAP_EXCLUDE));
}

int TypeWithInvert(int oldType, bool on) {
    return (oldType & 127) | (on ? MM_MAP_INVERT : 0);
}

int TypeWithExclude(int oldType, bool on) {
    return on ? oldType | MM_MAP_EXCLUDE : oldType & 191;
}

int PackedLevel(double packed, int channel) {
    return (PackedFromDouble(packed) >> (8 * channel)) & 255;
}

double PackLevels(double red, double green, double blue) {
    // Each channel is cut to a whole number first, or the half in a green of 10.5 would add 128 to
    // red.
    return std::trunc(red) + 256.0 * std::trunc(green) + 65536.0 * std::trunc(blue) + 16777216.0;
}

int LinkedColourShift(double senderValue, double storedPacked, int channel) {
    return static_cast<int>(senderValue - PackedLevel(storedPacked, channel));
}

std::string GeneralNumberText(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15G", value);
    std::string s = text;
    // "1.5E-05" reads "1.5E-5" in the general form.
    if (const auto e = s.find('E'); e != std::string::npos) {
        // Starts past the letter and the sign and leaves at least one digit; dropping the plus
        // afterwards turns 1E+20 into 1E20.
        std::size_t digits = e + 2;
        while (digits + 1 < s.size() && s[digits] == '0')
            s.erase(digits, 1);
        if (s[e + 1] == '+')
            s.erase(e + 1, 1);
    }
    return s;
}

std::string RowCaption(bool singleRow, const std::string& name, double coordinate,
                       const std::string& units) {
    if (singleRow)
        return {};
    return name + " (" + GeneralNumberText(coordinate) + " " + units + ")";
}

} // namespace tonescale
