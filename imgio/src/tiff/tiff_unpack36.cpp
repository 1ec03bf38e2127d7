// The 12-bit RGB unpacking kernel: six samples from each nine-byte group.
#include "tiff_unpack36.h"

namespace imgio {

void unpack36BitRow(const uint8_t* row, uint32_t width, uint16_t* red, uint16_t* green,
                    uint16_t* blue) {
    const uint32_t pairs = width / 2;
    for (uint32_t p = 0; p < pairs; ++p) {
        const uint8_t* b = row + size_t{9} * p;
        red[2 * p] = static_cast<uint16_t>(b[0] << 4 | b[1] >> 4);
        green[2 * p] = static_cast<uint16_t>((b[1] & 0x0F) << 8 | b[2]);
        blue[2 * p] = static_cast<uint16_t>(b[3] << 4 | b[4] >> 4);
        red[2 * p + 1] = static_cast<uint16_t>((b[4] & 0x0F) << 8 | b[5]);
        green[2 * p + 1] = static_cast<uint16_t>(b[6] << 4 | b[7] >> 4);
        blue[2 * p + 1] = static_cast<uint16_t>((b[7] & 0x0F) << 8 | b[8]);
    }
    if (width & 1) {
        const uint8_t* b = row + size_t{9} * pairs;
        const uint32_t x = width - 1;
        red[x] = static_cast<uint16_t>(b[0] << 4 | b[1] >> 4);
        green[x] = static_cast<uint16_t>((b[1] & 0x0F) << 8 | b[2]);
        blue[x] = static_cast<uint16_t>(b[3] << 4 | b[4] >> 4);
    }
}

} // namespace imgio
