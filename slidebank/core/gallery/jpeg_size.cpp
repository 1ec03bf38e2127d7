#include "core/gallery/jpeg_size.h"

#include <fstream>
#include <vector>

namespace slidebank {

namespace {

// Start-of-frame markers: C0..CF without DHT (C4), JPG (C8) and DAC (CC).
bool IsFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, without a length field.
bool IsStandalone(std::uint8_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

enum class Scan { Found, NeedMore, Invalid };

// Walks the markers of data; on NeedMore, `wanted` is the byte count that
// would let the walk go on.
Scan FindFrame(const std::uint8_t* data, std::size_t size, ImageSize& out, std::size_t& wanted) {
    if (size < 2) {
        wanted = 2;
        return Scan::NeedMore;
    }
    if (data[0] != 0xFF || data[1] != 0xD8)
        return Scan::Invalid;
    std::size_t at = 2;
    for (;;) {
        // Fill bytes (0xFF runs) may come before a marker.
        while (at < size && data[at] == 0xFF && at + 1 < size && data[at + 1] == 0xFF)
            ++at;
        if (at + 2 > size) {
            wanted = at + 2;
            return Scan::NeedMore;
        }
        if (data[at] != 0xFF)
            return Scan::Invalid;
        const std::uint8_t marker = data[at + 1];
        at += 2;
        if (IsStandalone(marker))
            continue;
        if (marker == 0xD9 || marker == 0xDA || marker == 0x00)
            return Scan::Invalid; // end of image or scan data before any frame
        if (at + 2 > size) {
            wanted = at + 2;
            return Scan::NeedMore;
        }
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        if (length < 2)
            return Scan::Invalid;
        if (IsFrameMarker(marker)) {
            // Length, precision, height, width.
            if (length < 7)
                return Scan::Invalid;
            if (at + 7 > size) {
                wanted = at + 7;
                return Scan::NeedMore;
            }
            const int height = (data[at + 3] << 8) | data[at + 4];
            const int width = (data[at + 5] << 8) | data[at + 6];
            if (width == 0 || height == 0)
                return Scan::Invalid;
            out = {width, height};
            return Scan::Found;
        }
        at += length;
    }
}

} // namespace

std::optional<ImageSize> JpegSize(const std::uint8_t* data, std::size_t size) {
    ImageSize result;
    std::size_t wanted = 0;
    if (data == nullptr || FindFrame(data, size, result, wanted) != Scan::Found)
        return std::nullopt;
    return result;
}

std::optional<ImageSize> JpegFileSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    // Most headers end within the first few kilobytes; a longer one (a
    // large embedded profile) is read further in steps.
    std::vector<std::uint8_t> bytes;
    std::size_t wanted = 4096;
    for (;;) {
        const std::size_t had = bytes.size();
        const std::size_t goal = std::max(wanted, had * 2);
        bytes.resize(goal);
        in.read(reinterpret_cast<char*>(bytes.data() + had),
                static_cast<std::streamsize>(goal - had));
        bytes.resize(had + static_cast<std::size_t>(in.gcount()));
        ImageSize result;
        const Scan scan = FindFrame(bytes.data(), bytes.size(), result, wanted);
        if (scan == Scan::Found)
            return result;
        if (scan == Scan::Invalid || bytes.size() < goal)
            return std::nullopt;
    }
}

} // namespace slidebank
