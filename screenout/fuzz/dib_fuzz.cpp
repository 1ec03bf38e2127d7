// Hostile packed DIBs for the header, palette and blit helpers: whatever
// the block holds, they read inside it and draw inside the target.
#include <QImage>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "screenout/screenout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!dib)
        return 0;
    if (size != 0)
        std::memcpy(GlobalLock(dib), data, size);
    GlobalUnlock(dib);

    BITMAPINFOHEADER info{};
    DM_DibInfo(dib, &info);
    if (const HPALETTE palette = DM_CreateDibPalette(dib))
        DeleteObject(palette);
    if (size >= sizeof(BITMAPINFOHEADER)) {
        // The bare-header helpers read the header and, for the palette, at
        // most a 256-colour table after it: give them that much.
        std::uint8_t header[sizeof(BITMAPINFOHEADER) + 1024] = {};
        std::memcpy(header, data, std::min(size, sizeof header));
        DM_PaletteSize(header);
        DM_DibNumColors(header);
        if (const HPALETTE palette =
                DM_CreateBIPalette(reinterpret_cast<BITMAPINFOHEADER*>(header)))
            DeleteObject(palette);
    }

    QImage target(16, 16, QImage::Format_RGB32);
    target.fill(0);
    const HDC dc = platform::CreatePaintDC(&target);
    DM_DibBlt(dc, 0, 0, 16, 16, dib, 1, 2, SRCCOPY);
    DM_StretchDibBlt(dc, -3, 0, 20, 15, dib, 0, 1, 7, 5, SRCCOPY);
    DM_StretchDibBlt(dc, 16, 16, -16, -16, dib, 5, 5, -4, 9, SRCINVERT);
    DM_PrintDIB(0, dc, dib, 0, 0, 16, 16);
    DeleteDC(dc);

    const HGLOBAL copy = DM_CopyHandle(dib);
    GlobalFree(copy);
    GlobalFree(dib);
    return 0;
}
