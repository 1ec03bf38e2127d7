/*
 * Turns the stored pixel rows of a packed DIB into a 32-bit image, one pixel at a time. The bit
 * count picks the route: 1, 4 and 8 bits index the colour table behind the header, 16 bits and
 * 32-bit bit fields go through channel masks, and the rest copy their bytes. Nothing here compares
 * offsets with a block size, so the layout must describe this header and `bits` must hold `rows`
 * full strides.
 */
#include <bit>
#include <cstring>

#include "gdi_objects.h"

namespace platform::gdi {

namespace {

struct Channel {
    DWORD mask = 0;
    int shift = 0;
    DWORD maximum = 0;

    // A zero mask keeps shift and maximum at 0, since countr_zero would give 32, too far to shift
    // a DWORD. Mask 0x03E0 gives shift 5 and maximum 31.
    explicit Channel(DWORD m) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            maximum = mask >> shift;
        }
    }
    // The channel's value scaled to 0..255.
    int operator()(DWORD pixel) const {
        if (maximum == 0)
            return 0;
        // 64 bits keep v * 255 from overflowing under a wide mask.
        const std::uint64_t v = (pixel & mask) >> shift;
        // Adding half the maximum rounds to nearest: 16 of 31 gives (4080 + 15) / 31 = 132.
        return int((v * 255 + maximum / 2) / maximum);
    }
};

// Entries are stored blue, green, red; an index past the table gives black instead of reading
// beyond it.
QRgb TableColour(const std::byte* table, const DibLayout& layout, std::uint32_t index) {
    if (index >= layout.colours)
        return qRgb(0, 0, 0);
    const auto* e = reinterpret_cast<const std::uint8_t*>(table) + index * layout.colourBytes;
    return qRgb(e[2], e[1], e[0]);
}

} // namespace

QImage DibRowsToImage(const DibLayout& layout, const std::byte* header, const std::byte* bits,
                      int rows) {
    QImage image(layout.width, rows, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const std::byte* table = header + layout.headerSize;
    DWORD masks[3] = {layout.masks[0], layout.masks[1], layout.masks[2]};
    // Plain 16-bit rows carry no masks, so five bits per channel are set here.
    if (layout.compression == BI_RGB && layout.bitCount == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    for (int r = 0; r < rows; ++r) {
        // Stored row r; bottom-up rows fill the image from its last line.
        const auto* s =
            reinterpret_cast<const std::uint8_t*>(bits) + std::uint64_t(r) * layout.stride;
        auto* d = reinterpret_cast<QRgb*>(image.scanLine(layout.topDown ? r : rows - 1 - r));
        for (int x = 0; x < layout.width; ++x) {
            switch (layout.bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 5.
                d[x] = TableColour(table, layout, (s[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                d[x] = TableColour(table, layout, (s[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
                break;
            case 8:
                d[x] = TableColour(table, layout, s[x]);
                break;
            case 16: {
                const DWORD v = DWORD(s[2 * x]) | DWORD(s[2 * x + 1]) << 8;
                d[x] = qRgb(red(v), green(v), blue(v));
                break;
            }
            case 24:
                d[x] = qRgb(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
                break;
            default: {
                DWORD v;
                std::memcpy(&v, s + 4 * x, 4);
                d[x] = layout.compression == BI_BITFIELDS
                           ? qRgb(red(v), green(v), blue(v))
                           : qRgb(s[4 * x + 2], s[4 * x + 1], s[4 * x]);
            }
            }
        }
    }
    return image;
}

} // namespace platform::gdi
