// Olympus GB200 files: the 256-byte header with its six kinds of file, the
// image it describes (sizes, dimension names, units, resolutions) and the
// ".com" companion with description, date and time.
#pragma once

#include "imagestore/imagestore.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace imgio {

constexpr size_t kGb200HeaderBytes = 256;
constexpr size_t kGb200CompanionBytes = 110;

enum class Gb200Refusal {
    None,
    ShortHeader, // also pixel data beyond the end of the file
    NotGb200,    // kind outside 0..5, or no channel
    BadSizes     // a width, height or plane count below 1
};

struct Gb200Layout {
    Gb200Refusal refusal = Gb200Refusal::None;
    int16_t kind = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t planes = 1;
    uint32_t channels = 0;
    // Kinds 1, 3 and 5 (sections or time points) are four-dimensional:
    // x, second axis, plane, channel; the others x, second axis, channel.
    bool fourD = false;
    std::array<const char*, 4> names{};
    std::array<const char*, 4> units{};
    // Resolutions of dimensions 0..2; the third only for the 4-D kinds.
    std::array<double, 3> resolution{};

    uint32_t channelDim() const { return fourD ? 3 : 2; }
    uint32_t dims() const { return fourD ? 4 : 3; }
    MM_VECTOR sizes() const;
    uint64_t planeBytes() const { return uint64_t{width} * height; }
    // Where the plane of (plane, channel) starts in the file.
    uint64_t planeOffset(uint32_t plane, uint32_t channel) const {
        return kGb200HeaderBytes + (uint64_t{plane} * channels + channel) * planeBytes();
    }
};

// The layout of a header of kGb200HeaderBytes bytes in a file of fileBytes
// bytes (the planes it describes must lie inside the file).
Gb200Layout gb200Parse(const uint8_t* header, uint64_t fileBytes);

struct Gb200Companion {
    std::string description; // with its "\n"
    std::string date;        // "%d:%d:%d" of the words at 94, 96, 92
    std::string time;        // "%d:%d:%d" of the words at 98, 100, 102
};

// The values of a companion's first kGb200CompanionBytes bytes.
Gb200Companion gb200ParseCompanion(const uint8_t* record);

// The image file's path with its extension replaced by ".com" (appended
// when the file name has none); "/" and "\" both separate folders.
std::string gb200CompanionPath(const std::string& path);

} // namespace imgio
