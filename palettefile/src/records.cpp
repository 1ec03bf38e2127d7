/*
 * Turns channel numbers, colour tables and map ranges into comment text and back. The two parsers
 * share no state: each makes its own NumberScan, which moves forward through the text, so the
 * order of the calls on it is the pattern that is accepted.
 */
#include "records.h"

#include <cstdio>

#include "number_scan.h"

namespace palettefile {

std::string lutSection(std::int32_t channel) {
    return "LUT Ch" + std::to_string(channel);
}

std::string oldLutSection(std::int32_t channel) {
    return "LUT " + std::to_string(channel);
}

std::string mapKey(std::int32_t channel) {
    return "Map Ch" + std::to_string(channel) + ": Range";
}

std::string oldMapKey(std::int32_t channel) {
    return "Map " + std::to_string(channel) + ": Range";
}

std::string formatLutBody(const LUT_RGB& lut) {
    std::string body;
    // 256 lines of 18 fixed bytes plus 658 index digits make 5266 bytes, so the string need not
    // grow while the lines are added.
    body.reserve(5400);
    char line[64];
    for (int i = 0; i < 256; ++i) {
        const LUT_RGB_ENTRY& e = lut.Entry[i];
        std::snprintf(line, sizeof line, "RGB %d=%03d\t%03d\t%03d\r\n", i, int(e.Red), int(e.Green),
                      int(e.Blue));
        body += line;
    }
    return body;
}

bool parseLutBody(std::string_view body, LUT_RGB& lut) {
    NumberScan scan(body);
    for (int i = 0; i < 256; ++i) {
        if (i > 0 && !scan.nextLine())
            return false;
        if (!scan.literal("RGB"))
            return false;
        if (!scan.number() || !scan.literal('='))
            return false;
        // A number is asked for only when the one before it was found, so testing blue covers all
        // three. The entry is then written whole, which keeps half-read lines out of the table.
        const auto red = scan.number();
        const auto green = red ? scan.number() : std::nullopt;
        const auto blue = green ? scan.number() : std::nullopt;
        if (!blue)
            return false;
        lut.Entry[i] = {std::uint8_t(*red), std::uint8_t(*green), std::uint8_t(*blue)};
    }
    return true;
}

std::string formatMapRange(MapRange range) {
    char value[32];
    // Five digits are a minimum width: 100000 keeps its six. The longest text, two ten-digit
    // numbers around " to ", takes 24 bytes plus the NUL.
    std::snprintf(value, sizeof value, "%05u to %05u", unsigned(range.min), unsigned(range.max));
    return value;
}

std::optional<MapRange> parseMapRange(std::string_view value) {
    NumberScan scan(value);
    const auto min = scan.number();
    if (!min)
        return std::nullopt;
    scan.skipSpace();
    if (!scan.literal("to"))
        return std::nullopt;
    const auto max = scan.number();
    if (!max)
        return std::nullopt;
    return MapRange{*min, *max};
}

} // namespace palettefile
