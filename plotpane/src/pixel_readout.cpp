/*
 * Turns a stored pixel into its read-out text and checks typed zoom percentages. ReadPlanePixel
 * finds and locks the pixel's bytes, then hands them to PixelReadoutText, which chooses the
 * wording by pixel type. The zoom functions are independent of this and share only the two
 * percentage bounds.
 */
#include "pixel_readout.h"

#include <charconv>
#include <cstring>
#include <type_traits>

#include "pixel/pixel_types.h"
#include "pixel/plane_view.h"
#include "pixel/type_sets.h"
#include "textfile/number_text.h"

namespace plotpane {

namespace {

template <class T> T Read(const std::uint8_t* pixel) {
    T value;
    // Copying the bytes works at any address, whereas reading through a cast pointer would need
    // the alignment of T.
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
        // The branches are chosen at compile time because P differs per type: a colour pixel has
        // no to_string and a grey one no red field. A type matching no branch leaves text empty.
        if constexpr (pixel::kByteOrWordGreyTypes.contains(kType)) {
            // Only the low 12 bits of a 12-bit grey word belong to the value.
            intensity(std::to_string(Read<P>(pixel) & P(decltype(tag)::kMaximum)));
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

PlaneReadout ReadPlanePixel(MM_IMAGE_HANDLE image, const MM_VECTOR& position, int x, int y) {
    const int type = MM_GetImageType(image);
    const std::uint64_t width = MM_GetWidth(image);
    const std::uint32_t bytes = pixel::PixelBytes(type);
    // Negative coordinates must be refused before the casts below, which would turn them into huge
    // unsigned offsets.
    if (x < 0 || y < 0 || bytes == 0)
        return {};
    // The lock asks for the block to reach past the pixel read, so a point
    // beyond the plane reads nothing.
    const std::uint64_t offset = (std::uint64_t(y) * width + std::uint64_t(x)) * bytes;
    const pixel::StoreLock plane(MM_GetData(image, position), offset + bytes);
    if (!plane)
        return {};
    // The text is built while the lock is still held. A true flag with no text means that the
    // pixel was reached but its type has no read-out.
    return {true, PixelReadoutText(type, plane.as<const std::uint8_t>() + offset, x, y)};
}

std::string ZoomEntryPrompt() {
    return "Enter Zoom (" + std::to_string(MinZoomPercent) + "% to" +
           std::to_string(MaxZoomPercent) + "%)";
}

std::optional<int> ZoomPercentOfText(std::string_view text) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars does not accept a leading plus, so it is stepped over by hand.
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Demanding that parsing stops at the end refuses "100%" and "100 "; a number too large for
    // int arrives as an error.
    if (error != std::errc() || stop != end || begin == end)
        return std::nullopt;
    if (value < MinZoomPercent || value > MaxZoomPercent)
        return std::nullopt;
    return value;
}

} // namespace plotpane
