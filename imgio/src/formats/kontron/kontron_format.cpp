// Kontron headers.
#include "kontron_format.h"

#include "fixed_source.h"

namespace imgio {

// Reads the first 14 bytes of `b`, which the caller must have there, and checks none of the
// values. The caller tests magicMatches() before it relies on the rest.
KtnHeader ktnParseHeader(const uint8_t* b) {
    KtnHeader h;
    h.blocks = fixedio::getField<uint16_t>(b, 0);
    h.magic1 = fixedio::getField<uint16_t>(b, 2);
    h.magic2 = fixedio::getField<uint16_t>(b, 4);
    h.width = fixedio::getField<uint16_t>(b, 6);
    h.height = fixedio::getField<uint16_t>(b, 8);
    h.framesValid = fixedio::getField<uint16_t>(b, 10);
    h.frameWord = fixedio::getField<uint16_t>(b, 12);
    return h;
}

std::array<uint8_t, kKtnHeaderSize> ktnBuildHeader(uint16_t width, uint16_t height,
                                                   uint16_t frames) {
    std::array<uint8_t, kKtnHeaderSize> h{};
    // One block, so dataOffset() gives 128 and the pixels follow this header directly.
    fixedio::putField<uint16_t>(h.data(), 0, 1);
    fixedio::putField<uint16_t>(h.data(), 2, kKtnMagic1);
    fixedio::putField<uint16_t>(h.data(), 4, kKtnMagic2);
    fixedio::putField<uint16_t>(h.data(), 6, width);
    fixedio::putField<uint16_t>(h.data(), 8, height);
    // For a single frame the word at 10 stays zero, and frames() then returns 1 without looking at
    // the frame word.
    if (frames > 1)
        fixedio::putField<uint16_t>(h.data(), 10, kKtnFramesValid);
    fixedio::putField<uint16_t>(h.data(), 12, frames);
    fixedio::putField<uint16_t>(h.data(), 32, 0);
    return h;
}

} // namespace imgio
