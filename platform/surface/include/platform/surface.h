// Pixel surfaces as the image views draw with them: a surface is a block of
// 32-bit pixels 0x00RRGGBB (a QImage in RGB32) that can be colour-filled,
// copied into with nearest-pixel scaling (with or without black as the
// source colour key), painted on through a device context, locked for its
// rows, and filled from a packed DIB. A DirectDraw object makes surfaces;
// its creation can be made to fail, as when a display has no driver, so
// that the views' paths without surfaces can be tested.
#pragma once

#include "platform/platform_export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>

#include "platform/dib.h"
#include "platform/global_memory.h"

// A surface's pixel format as the display reports it (32 bytes).
struct DDPIXELFORMAT {
    DWORD dwSize = 32;
    DWORD dwFlags = 0x40; // RGB
    DWORD dwFourCC = 0;
    DWORD dwRGBBitCount = 32;
    DWORD dwRBitMask = 0x00FF0000;
    DWORD dwGBitMask = 0x0000FF00;
    DWORD dwBBitMask = 0x000000FF;
    DWORD dwRGBAlphaBitMask = 0;
};
static_assert(sizeof(DDPIXELFORMAT) == 32);

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

class Surface {
public:
    Surface(int width, int height);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return image_.width(); }
    int height() const { return image_.height(); }
    // The pixels (for the view's presentation and for tests).
    const QImage& image() const { return image_; }

    // Sets every pixel of the area (clipped to the surface) to the raw
    // value (its top byte ignored). False for an empty area.
    bool ColourFill(const RECT& area, std::uint32_t value);
    // Copies the `from` rectangle of the source into the `to` rectangle,
    // scaled by nearest pixel: destination pixel (x, y) takes source pixel
    // (from.left + (x - to.left) * fromWidth / toWidth, ...). With the
    // source key, black source pixels leave the destination as it is.
    // Destination pixels outside the surface are skipped; false when a
    // rectangle is empty or `from` passes the source.
    bool Blit(const RECT& to, const Surface& source, const RECT& from, bool sourceKey = false);
    // A device context painting on the surface until ReleaseDC.
    HDC GetDC();
    void ReleaseDC(HDC dc);
    // The rows: pixel (x, y) at Lock()[y * pitch / 4 + x].
    std::uint32_t* Lock(std::size_t* pitch);
    void Unlock() {}
    // Runs work(first, end) over bands covering rows [0, rows), on as many
    // threads as the caller chooses; every band done when it returns.
    using RowSplit = std::function<void(
        std::uint32_t rows, const std::function<void(std::uint32_t, std::uint32_t)>& work)>;
    // The packed DIB (8 bits with its colour table, 24 bits, 32 bits with
    // or without byte masks) at the top-left corner; what the surface does
    // not cover is cut off. False for a DIB that cannot be read or is of
    // another form. `split` spreads the rows over threads (none: all on the
    // calling thread); the pixels are the same either way.
    bool SetDibBits(HGLOBAL dib, const RowSplit& split = {});

private:
    QImage image_;
};

// Makes surfaces. Create gives nothing while creations are made to fail.
class DirectDraw {
public:
    static std::unique_ptr<DirectDraw> Create();
    std::unique_ptr<Surface> CreateSurface(int width, int height);
};

// Makes the next `count` DirectDraw creations fail (0 ends it). For tests.
void FailDirectDrawCreation(int count);

} // namespace platform
