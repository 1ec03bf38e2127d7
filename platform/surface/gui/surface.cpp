/*
 * Fills, scales and loads pixels into a QImage of 32-bit rows with the top byte unused. Fills,
 * copies and DIB loads clip their target to the image first, then work row by row on raw scan-line
 * pointers, so no inner loop checks bounds. DIB rows go through one of three converters, picked by
 * bit count, which all write 0xFF in the top byte. A single process-wide counter, apart from the
 * surfaces, decides whether the next DirectDraw object is made.
 */
#include "platform/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/gdi.h"

namespace platform {

namespace {

// Number of coming Create calls that return null. Atomic because Create counts it down without a
// lock.
std::atomic<int> g_failedCreations{0};

bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// One DIB row into surface pixels, per bit count.
void Row8(const std::uint8_t* s, const std::uint32_t* table, int n, std::uint32_t* d) {
    for (int x = 0; x < n; ++x)
        d[x] = table[s[x]];
}

void Row24(const std::uint8_t* s, int n, std::uint32_t* d) {
    for (int x = 0; x < n; ++x)
        d[x] = 0xFF000000u | std::uint32_t(s[3 * x + 2]) << 16 | std::uint32_t(s[3 * x + 1]) << 8 |
               s[3 * x];
}

// Bytes 0, 1, 2 of each pixel are `b`, `g`, `r` positions given by the
// masks: 32-bit rows without masks hold blue, green, red.
void Row32(const std::uint8_t* s, int n, int redByte, int blueByte, std::uint32_t* d) {
    // Green is read from byte 1 in both byte orders that SetDibBits accepts; only red and blue
    // change places.
    for (int x = 0; x < n; ++x) {
        const std::uint8_t* p = s + 4 * x;
        d[x] =
            0xFF000000u | std::uint32_t(p[redByte]) << 16 | std::uint32_t(p[1]) << 8 | p[blueByte];
    }
}

} // namespace

// Sizes below 1 are raised to 1 so that the image has pixels to draw on. The fill is needed
// because QImage leaves new pixels uninitialised.
Surface::Surface(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
    image_.fill(0xFF000000u);
}

bool Surface::ColourFill(const RECT& area, std::uint32_t value) {
    const int left = std::max<int>(area.left, 0), top = std::max<int>(area.top, 0);
    const int right = std::min<int>(area.right, width()),
              bottom = std::min<int>(area.bottom, height());
    if (right <= left || bottom <= top)
        return false;
    // Format_RGB32 expects 0xFF in the top byte, so the caller's top byte is replaced: 0x00634F01
    // is stored as 0xFF634F01.
    const std::uint32_t pixel = 0xFF000000u | (value & 0x00FFFFFFu);
    for (int y = top; y < bottom; ++y) {
        auto* d = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
        std::fill(d + left, d + right, pixel);
    }
    return true;
}

bool Surface::Blit(const RECT& to, const Surface& source, const RECT& from, bool sourceKey) {
    // The source rectangle is checked, not clipped: once it lies inside the source, each column
    // and row computed below does too.
    if (Empty(to) || Empty(from) || from.left < 0 || from.top < 0 || from.right > source.width() ||
        from.bottom > source.height())
        return false;
    // The sizes are 64-bit so that the products of offset and source size below are formed in 64
    // bits before the division.
    const std::int64_t tw = to.right - to.left, th = to.bottom - to.top;
    const std::int64_t fw = from.right - from.left, fh = from.bottom - from.top;
    const int x0 = std::max<int>(to.left, 0), x1 = std::min<int>(to.right, width());
    const int y0 = std::max<int>(to.top, 0), y1 = std::min<int>(to.bottom, height());
    // A target wholly off the surface counts as success with nothing drawn, whereas ColourFill
    // returns false for an area clipped to nothing.
    if (x1 <= x0 || y1 <= y0)
        return true;
    std::vector<int> column(std::size_t(x1 - x0));
    // Source columns are worked out once and reused for each row. Offsets count from the unclipped
    // left edge, so clipping does not shift the picture: with `to` from -4 to 4 and `from` 0 to 4,
    // x = 0 takes column (0 + 4) * 4 / 8 = 2.
    for (int x = x0; x < x1; ++x)
        column[std::size_t(x - x0)] = int(from.left + (x - to.left) * fw / tw);
    const QImage& src = source.image_;
    for (int y = y0; y < y1; ++y) {
        const int sy = int(from.top + (y - to.top) * fh / th);
        const auto* s = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy));
        auto* d = reinterpret_cast<std::uint32_t*>(image_.scanLine(y)) + x0;
        const int n = x1 - x0;
        if (sourceKey) {
            for (int i = 0; i < n; ++i) {
                const std::uint32_t v = s[column[std::size_t(i)]];
                // The key compares colour only; the top byte has no say in whether a pixel is
                // black.
                if ((v & 0x00FFFFFFu) != 0)
                    d[i] = v;
            }
        } else {
            for (int i = 0; i < n; ++i)
                d[i] = s[column[std::size_t(i)]];
        }
    }
    return true;
}

HDC Surface::GetDC() {
    return CreatePaintDC(&image_);
}

void Surface::ReleaseDC(HDC dc) {
    DeleteDC(dc);
}

// The pitch is in bytes and may be left out by passing null. QImage::bits() detaches shared pixel
// data, so a QImage copied earlier from image() does not see what is written here.
std::uint32_t* Surface::Lock(std::size_t* pitch) {
    if (pitch)
        *pitch = std::size_t(image_.bytesPerLine());
    return reinterpret_cast<std::uint32_t*>(image_.bits());
}

bool Surface::SetDibBits(HGLOBAL dib, const RowSplit& split) {
    const GlobalLockGuard block(dib, sizeof(BITMAPINFOHEADER));
    if (!block)
        return false;
    const auto layout = ReadDibLayout(block.bytes(), block.size());
    if (!layout || layout->core)
        return false;
    // Byte positions within a stored pixel. Bytes 11 22 33 (hex) give 0x332211 with these defaults
    // and 0x112233 when the masks put red in the lowest byte; other masks are refused.
    int redByte = 2, blueByte = 0;
    if (layout->bitCount == 32 && layout->compression == BI_BITFIELDS) {
        if (layout->masks[0] == 0x000000FF && layout->masks[1] == 0x0000FF00 &&
            layout->masks[2] == 0x00FF0000) {
            redByte = 0;
            blueByte = 2;
        } else if (!(layout->masks[0] == 0x00FF0000 && layout->masks[1] == 0x0000FF00 &&
                     layout->masks[2] == 0x000000FF)) {
            return false;
        }
    } else if (layout->compression != BI_RGB ||
               (layout->bitCount != 8 && layout->bitCount != 24 && layout->bitCount != 32)) {
        return false;
    }
    std::uint32_t table[256];
    // Indexes past the end of a short colour table come out black rather than as uninitialised
    // memory.
    std::fill(std::begin(table), std::end(table), 0xFF000000u);
    const auto* entries = reinterpret_cast<const std::uint8_t*>(block.bytes()) + layout->headerSize;
    // A table entry is four bytes: blue, green, red and one that is ignored. Entry 10 20 30 00
    // (hex) becomes 0xFF302010.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(layout->colours, 256); ++i)
        table[i] = 0xFF000000u | std::uint32_t(entries[4 * i + 2]) << 16 |
                   std::uint32_t(entries[4 * i + 1]) << 8 | entries[4 * i];
    // Only the right and bottom of the picture are cut off. The row mapping below uses the full
    // picture height, so a bottom-up picture of 10 rows on a surface of 4 supplies stored rows 9
    // down to 6.
    const int w = std::min(layout->width, width());
    const int h = std::min(layout->height, height());
    const auto* bits = reinterpret_cast<const std::uint8_t*>(block.bytes()) + layout->bitsOffset;
    // Rows are written through one address taken before any split, so that
    // no thread detaches the image.
    std::uint8_t* base = image_.bits();
    const std::size_t pitch = std::size_t(image_.bytesPerLine());
    // Captures locals by reference, so each band has to finish before `split` returns. Bands that
    // do not overlap write separate rows and need no lock.
    const auto rows = [&](std::uint32_t first, std::uint32_t end) {
        for (int y = int(first); y < int(end); ++y) {
            // Picture row y is stored row height - 1 - y of bottom-up rows.
            const int stored = layout->topDown ? y : layout->height - 1 - y;
            const std::uint8_t* s = bits + std::uint64_t(stored) * layout->stride;
            auto* d = reinterpret_cast<std::uint32_t*>(base + std::size_t(y) * pitch);
            if (layout->bitCount == 8)
                Row8(s, table, w, d);
            else if (layout->bitCount == 24)
                Row24(s, w, d);
            else
                Row32(s, w, redByte, blueByte, d);
        }
    };
    if (split && h > 1)
        split(std::uint32_t(h), rows);
    else
        rows(0, std::uint32_t(h));
    return true;
}

std::unique_ptr<DirectDraw> DirectDraw::Create() {
    // Takes one failure from the counter. When another thread changes it first, the exchange
    // reloads `pending` and the loop tests it again, so the count never drops below zero.
    int pending = g_failedCreations.load();
    while (pending > 0) {
        if (g_failedCreations.compare_exchange_weak(pending, pending - 1))
            return nullptr;
    }
    return std::make_unique<DirectDraw>();
}

std::unique_ptr<Surface> DirectDraw::CreateSurface(int width, int height) {
    // Checked here because the Surface constructor would turn such a size into 1 instead of
    // failing.
    if (width < 1 || height < 1)
        return nullptr;
    auto surface = std::make_unique<Surface>(width, height);
    // QImage is null when its pixels could not be allocated.
    if (surface->image().isNull())
        return nullptr;
    return surface;
}

void FailDirectDrawCreation(int count) {
    // Replaces failures still outstanding rather than adding to them; a negative count acts as 0.
    g_failedCreations.store(std::max(count, 0));
}

} // namespace platform
