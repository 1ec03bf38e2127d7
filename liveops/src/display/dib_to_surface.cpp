// A packed DIB drawn on a drawing surface through its device context:
// unscaled when the destination has the source's size and the device is
// deeper than 8 bits, else stretched (nearest pixel on deep devices, the
// averaging halftone on palette ones).
#include <cstdlib>

#include "plane_dib.h"
#include "platform/gdi.h"

namespace liveops {

HRESULT DibToSurface(IDirectDrawSurface* surface, const RECT* destination, HGLOBAL dib,
                     const RECT* source) {
    const platform::GlobalLockGuard block(dib, sizeof(BITMAPINFOHEADER));
    if (!block)
        return E_FAIL;
    HDC dc = 0;
    const HRESULT got = surface->GetDC(&dc);
    if (FAILED(got))
        return got;

    const auto* info = block.as<const BITMAPINFO>();
    const BITMAPINFOHEADER& header = info->bmiHeader;
    const std::byte* bits = block.bytes() + header.biSize + header.biClrUsed * 4 +
                            (header.biCompression == BI_BITFIELDS ? 3 * sizeof(DWORD) : 0);
    const int rows = std::abs(header.biHeight);
    RECT from{0, 0, header.biWidth, rows};
    if (source)
        from = *source;
    RECT to{0, 0, 0, 0};
    if (destination) {
        to = *destination;
    } else {
        DDSURFACEDESC desc;
        if (SUCCEEDED(surface->GetSurfaceDesc(&desc)))
            to = RECT{0, 0, LONG(desc.dwWidth), LONG(desc.dwHeight)};
    }
    const int width = from.right - from.left, height = from.bottom - from.top;
    const int toWidth = to.right - to.left, toHeight = to.bottom - to.top;

    // Each call answers the scan lines it was given: all of the DIB's rows
    // for the unscaled copy, the source's for the stretch.
    const int bitsPixel = GetDeviceCaps(dc, BITSPIXEL);
    int drawn = 0, asked = 0;
    if (bitsPixel > 8 && toWidth == width && toHeight == height) {
        asked = rows;
        drawn = SetDIBitsToDevice(dc, to.left, to.top, DWORD(width), DWORD(height), from.left,
                                  from.top, 0, UINT(rows), bits, info, DIB_RGB_COLORS);
    } else {
        SetStretchBltMode(dc, bitsPixel > 8 ? COLORONCOLOR : HALFTONE);
        asked = height;
        drawn = StretchDIBits(dc, to.left, to.top, toWidth, toHeight, from.left, from.top, width,
                              height, bits, info, DIB_RGB_COLORS, SRCCOPY);
    }
    surface->ReleaseDC(dc);
    return drawn == asked ? S_OK : E_FAIL;
}

} // namespace liveops
