// Princeton Instruments SPE files: a 4100-byte header, then the frames one
// after another, each of height rows stored bottom to top.
#pragma once

#include "last_error.h"
#include "tiff_io.h"

#include "imagestore/imagestore.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace imgio {

namespace spe {

constexpr size_t kSpeHeaderSize = 4100;
// The store keeps at most this many characters of a dimension's name.
constexpr size_t kSpeNameMost = 15;

struct SpeLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    int32_t type = 0; // ImageType
    uint32_t pixelBytes = 0;
    std::string dim0Name, dim1Name, greyName;

    uint64_t rowBytes() const { return uint64_t{width} * pixelBytes; }
    uint64_t frameBytes() const { return rowBytes() * height; }
};

// The layout of a header of `size` bytes, or the reason to refuse it:
// SpeReadError for a short header or sizes or a frame count of 0 or below,
// SpeNotSpe for a data type outside the table.
Err parseSpeHeader(const uint8_t* header, size_t size, SpeLayout& out);

// Frame `frame` into dst (frameBytes() bytes, rows top to bottom); what the
// file does not hold is 0. rows (the row addresses) is reused between frames.
void readSpeFrame(TifIo& io, const SpeLayout& layout, uint32_t frame, uint8_t* dst,
                  std::vector<uint8_t*>& rows);

} // namespace spe

// The whole file as a new image (width, height, frames), or 0 with the last
// error recorded. Not exported: the open roads reach it by its open type.
MM_IMAGE_HANDLE ReadPI(const char* path);

} // namespace imgio
