// The Kontron file layout: a header of whole 128-byte blocks (the first
// 128 bytes carry the fields), then 8-bit frames one after another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace imgio {

constexpr size_t kKtnHeaderSize = 128;
constexpr uint16_t kKtnMagic1 = 0x1247;
constexpr uint16_t kKtnMagic2 = 0xB06D;
constexpr uint16_t kKtnFramesValid = 0x1234;

struct KtnHeader {
    uint16_t blocks = 0;
    uint16_t magic1 = 0, magic2 = 0;
    uint16_t width = 0, height = 0;
    uint16_t framesValid = 0;
    uint16_t frameWord = 0;

    bool magicMatches() const { return magic1 == kKtnMagic1 && magic2 == kKtnMagic2; }
    // The frame count only counts when word 10 says so.
    uint32_t frames() const { return framesValid == kKtnFramesValid ? frameWord : 1; }
    uint64_t dataOffset() const { return uint64_t{blocks} * 128; }
    uint64_t frameBytes() const { return uint64_t{width} * height; }
};

KtnHeader ktnParseHeader(const uint8_t* bytes);
std::array<uint8_t, kKtnHeaderSize> ktnBuildHeader(uint16_t width, uint16_t height,
                                                   uint16_t frames);

} // namespace imgio
