// The two comment records of a channel: the keyless LUT section of 256
// "RGB" lines, and the map range kept as one key of "Intensity Mapping".
// Names, values and their parsing; where the text lives is record_places'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "palettefile/palettefile.h"

namespace palettefile {

// Bodies are read through a work block of this size, NUL included.
inline constexpr std::uint32_t kRecordBlockSize = 8192;
// Map range values are read through a block of this size, NUL included.
inline constexpr std::uint32_t kRangeBlockSize = 32;

std::string lutSection(std::int32_t channel);    // "LUT Ch<n>"
std::string oldLutSection(std::int32_t channel); // "LUT <n>", read only

inline constexpr const char* kMapSection = "Intensity Mapping";
std::string mapKey(std::int32_t channel);    // "Map Ch<n>: Range"
std::string oldMapKey(std::int32_t channel); // "Map <n>: Range", read only

// 256 lines "RGB <i>=<rrr>\t<ggg>\t<bbb>\r\n".
std::string formatLutBody(const LUT_RGB& lut);
// Reads 256 lines of the pattern "RGB %d=%d %d %d" (the index is not
// compared, colours keep their low 8 bits), each from the start of a line;
// false when a line does not give four numbers or the lines run out, with
// the entries read so far filled.
bool parseLutBody(std::string_view body, LUT_RGB& lut);

struct MapRange {
    std::uint32_t min = 0;
    std::uint32_t max = 0;
};
std::string formatMapRange(MapRange range); // "%05u to %05u"
std::optional<MapRange> parseMapRange(std::string_view value);

} // namespace palettefile
