// Photometrics image files: a 172-byte header ("PMIS", its length, origins,
// width, height, file name) and one plane of 16-bit pixels, rows top to
// bottom.
#pragma once

#include "tiff_io.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace imgio::pmi {

constexpr size_t kPmiHeaderSize = 172;
// The name field ends where the field at 170 begins: 149 characters and
// the NUL.
constexpr size_t kPmiNameOffset = 20;
constexpr size_t kPmiNameMost = 149;

struct PmiLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t planeBytes() const { return uint64_t{width} * height * 2; }
};

// The layout of a header of `size` bytes: the exact magic "PMIS" with the
// header length 172, and a width and height above 0; none otherwise.
std::optional<PmiLayout> parsePmiHeader(const uint8_t* header, size_t size);

using PmiHeader = std::array<uint8_t, kPmiHeaderSize>;
// The writer's header; bytes no field names stay 0.
PmiHeader buildPmiHeader(int16_t xOrigin, int16_t yOrigin, uint16_t width, uint16_t height,
                         std::string_view fileName);

// True when the file holds at least the plane's first row.
bool pmiDataFits(const PmiLayout& layout, uint64_t fileBytes);

// The plane's pixels into dst (planeBytes() bytes); what the file does not
// hold stays 0.
void readPmiPixels(TifIo& io, const PmiLayout& layout, uint8_t* dst);

} // namespace imgio::pmi
