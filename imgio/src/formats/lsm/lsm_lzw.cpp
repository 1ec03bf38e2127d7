// LSM strips through the TIFF engine's LZW decoder and differencing, by
// the reader's own rules: one whole strip at a time with a fresh decoder,
// never the older code form, the last table entry 4095 made too, and no
// code read past the strip's bit limit.
#include "lsm_layout.h"

#include "tiff_codec_internal.h"
#include "tiff_lzw_decoder.h"

#include <memory>

namespace imgio {

size_t lsmDecodeLzw(const uint8_t* in, size_t inBytes, uint64_t bitLimit, uint8_t* out,
                    size_t outBytes) {
    auto decoder = std::make_unique<LzwDecoder>();
    decoder->start({.oldStyle = false, .lastEntry = kLzwTableSize - 1, .bitLimit = bitLimit});
    return decoder->decode(in, inBytes, out, outBytes);
}

void lsmUndoDifferencing(uint8_t* plane, uint32_t width, uint32_t height, uint32_t sampleBytes) {
    if (sampleBytes != 1 && sampleBytes != 2)
        return;
    const int kind = sampleBytes == 1 ? 2 : 4;
    const size_t rowBytes = size_t{width} * sampleBytes;
    for (uint32_t y = 0; y < height; ++y)
        undoPredictor(kind, 1, plane + y * rowBytes, static_cast<uint32_t>(rowBytes));
}

} // namespace imgio
