// Kontron headers.
#include "kontron_format.h"

#include "fixed_source.h"

namespace imgio {

// Each field is a 16-bit word at a fixed even offset, the last ending at byte 14, so `b` must hold
// at least that much. No value is judged here; bad magic words are passed through for
// magicMatches() to find.
KtnHeader ktnParseHeader(const uint8_t* b) {
    using fixedio::getField;
    KtnHeader h;
    h.blocks = getField<uint16_t>(b, 0);
    h.magic1 = getField<uint16_t>(b, 2);
    h.magic2 = getField<uint16_t>(b, 4);
    h.width = getField<uint16_t>(b, 6);
    h.height = getField<uint16_t>(b, 8);
    h.framesValid = getField<uint16_t>(b, 10);
    h.frameWord = getField<uint16_t>(b, 12);
    return h;
}

std::array<uint8_t, kKtnHeaderSize> ktnBuildHeader(uint16_t width, uint16_t height,
                                                   uint16_t frames) {
    using fixedio::putField;
    // Starts as zeros, so bytes no field covers are written as 0.
    std::array<uint8_t, kKtnHeaderSize> h{};
    putField<uint16_t>(h.data(), 0, 1);
    putField<uint16_t>(h.data(), 2, kKtnMagic1);
    putField<uint16_t>(h.data(), 4, kKtnMagic2);
    putField<uint16_t>(h.data(), 6, width);
    putField<uint16_t>(h.data(), 8, height);
    // Three frames set this word and frames() reads back 3. One frame leaves it 0 and frames()
    // falls back to 1.
    if (frames > 1)
        putField<uint16_t>(h.data(), 10, kKtnFramesValid);
    putField<uint16_t>(h.data(), 12, frames);
    putField<uint16_t>(h.data(), 32, 0);
    return h;
}

} // namespace imgio
