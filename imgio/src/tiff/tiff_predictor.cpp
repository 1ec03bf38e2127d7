// Horizontal differencing, the predictor of LZW strips.
#include "tiff_codec_internal.h"

#include <cstring>

namespace imgio {

bool predictorSetup(const TifHandle& h, int& kind, uint16_t& stride) {
    const TifDirectory& d = h.dir;
    if (d.predictor == 1) {
        kind = 0;
        stride = 0;
        return true;
    }
    if (d.predictor != 2)
        return false;
    stride = d.planarConfig == 1 ? d.samplesPerPixel : 1;
    if (d.bitsPerSample == 8)
        kind = 2;
    else if (d.bitsPerSample == 16)
        kind = 4;
    else
        return false;
    return true;
}

void applyPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n) {
    if (kind == 2) {
        for (uint32_t i = n; i-- > stride;)
            row[i] = static_cast<uint8_t>(row[i] - row[i - stride]);
    } else if (kind == 4) {
        const uint32_t count = n / 2;
        for (uint32_t i = count; i-- > stride;) {
            uint16_t a, b;
            std::memcpy(&a, row + 2 * i, 2);
            std::memcpy(&b, row + 2 * (i - stride), 2);
            a = static_cast<uint16_t>(a - b);
            std::memcpy(row + 2 * i, &a, 2);
        }
    }
}

void undoPredictor(int kind, uint16_t stride, uint8_t* row, uint32_t n) {
    if (kind == 2) {
        for (uint32_t i = stride; i < n; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
    } else if (kind == 4) {
        const uint32_t count = n / 2;
        for (uint32_t i = stride; i < count; ++i) {
            uint16_t a, b;
            std::memcpy(&a, row + 2 * i, 2);
            std::memcpy(&b, row + 2 * (i - stride), 2);
            a = static_cast<uint16_t>(a + b);
            std::memcpy(row + 2 * i, &a, 2);
        }
    }
}

} // namespace imgio
