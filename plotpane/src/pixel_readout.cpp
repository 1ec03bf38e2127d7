#include "pixel_readout.h"

#include <charconv>
#include <cstring>
#include <type_traits>

#include "pixel/pixel_types.h"
#include "textfile/number_text.h"

namespace plotpane {

namespace {

template <class T> T Read(const std::uint8_t* pixel) {
    T value;
    std::memcpy(&value, pixel, sizeof value);
    return value;
}

} // namespace

std::optional<std::string> PixelReadoutText(int type, const std::uint8_t* pixel, int x, int y) {
    const std::string at = "(X = " + std::to_string(x) + ", Y = " + std::to_string(y) + ")";
    std::optional<std::string> text;
    pixel::VisitPixelType(type, [&](auto tag) {
        using P = typename decltype(tag)::Pixel;
        constexpr ImageType kType = decltype(tag)::kType;
        const auto intensity = [&](const std::string& value) {
            text = at + " Intensity = " + value;
        };
        if constexpr (kType == MM_8_BIT_BINARY || kType == MM_8_BIT_GREY ||
                      kType == MM_16_BIT_GREY) {
            intensity(std::to_string(Read<P>(pixel)));
        } else if constexpr (kType == MM_12_BIT_GREY) {
            // Only the low 12 bits of the word belong to the value.
            intensity(std::to_string(Read<P>(pixel) & 0x0FFF));
        } else if constexpr (kType == MM_32_BIT_FLOAT) {
            intensity(textfile::FloatToText(Read<P>(pixel)));
        } else if constexpr (std::is_same_v<P, pixel::Bgr24> || std::is_same_v<P, pixel::Rgb24>) {
            const P v = Read<P>(pixel);
            text = at + " Intensity (RGB) = (" + std::to_string(v.red) + ", " +
                   std::to_string(v.green) + ", " + std::to_string(v.blue) + ")";
        }
    });
    return text;
}

std::string ZoomEntryPrompt() {
    return "Enter Zoom (" + std::to_string(MinZoomPercent) + "% to" +
           std::to_string(MaxZoomPercent) + "%)";
}

std::optional<int> ZoomPercentOfText(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    if (value < MinZoomPercent || value > MaxZoomPercent)
        return std::nullopt;
    return value;
}

} // namespace plotpane
