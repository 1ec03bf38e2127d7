// The pixel size of a JPEG image read from its header alone: the markers up
// to the first start-of-frame, without decoding any scan data. The gallery
// measures every cell image this way before showing any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace slidebank {

struct ImageSize {
    int width = 0;
    int height = 0;
};

// Nothing when the bytes are no JPEG or end before a frame header with a
// non-zero size.
std::optional<ImageSize> JpegSize(const std::uint8_t* data, std::size_t size);
// The same for a file, reading only as far as the frame header.
std::optional<ImageSize> JpegFileSize(const std::filesystem::path& file);

} // namespace slidebank
