// Files read as raw pixels with a layout the user types: sizes, bits per
// pixel, byte order, and the lengths of a header before and a tail after
// the pixels. The layout is kept per process; the dialog opens with it.
#pragma once

#include "tiff_io.h"

#include "imagestore/imagestore.h"

#include <cstdint>
#include <optional>

namespace imgio::raw {

struct RawLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    int16_t bitsPerPixel = 8;
    int16_t swap = 0;
    uint32_t headerLength = 0;
    uint32_t tailLength = 0;
    // The chosen file's size, and what the layout accounts for; 64-bit, so
    // that no layout wraps round to a file's size.
    uint64_t fileSize = 0;
    uint64_t expectedSize = 0;
};

// The process's layout record.
RawLayout& rawLayout();

struct RawPixelType {
    int32_t type = 0;
    uint32_t storedBytes = 0; // per pixel in the image
    int32_t colours = 0;
};
// The image a number of bits per pixel gives; none outside 1..24.
std::optional<RawPixelType> rawPixelType(int32_t bitsPerPixel);

// ceil(bits / 8) x width x height + header + tail (bits of 0 or below count
// no bytes).
uint64_t rawExpectedSize(int32_t bitsPerPixel, uint32_t width, uint32_t height,
                         uint32_t headerLength, uint32_t tailLength);

// The pixels of the layout into dst (width x height x storedBytes bytes),
// their bytes reversed when the layout says so; what the file does not hold
// stays 0.
void readRawPixels(TifIo& io, const RawLayout& layout, const RawPixelType& type, uint8_t* dst);

// The file as a new image with the layout, no questions asked; 0 when the
// layout names no image or the file cannot be read.
MM_IMAGE_HANDLE readRawWithLayout(const char* path, const RawLayout& layout);

} // namespace imgio::raw
