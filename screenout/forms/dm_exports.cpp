// The DM_ exports: planes to DIBs, and drawing, printing, copying and
// describing packed DIBs and palettes. No exception leaves them.
#include <atomic>
#include <cstring>
#include <vector>

#include "dib_helpers.h"
#include "imagestore/imagestore.h"
#include "plane_to_dib.h"
#include "screenout/screenout.h"

using screenout::LockedDib;

namespace {

// R comes from the first argument alone, so callers spell out its type, as in HGLOBAL{0}. A body
// with several returns of different types names its own return type to match.
template <class F, class R> R Guarded(R failure, F&& f) noexcept {
    try {
        return f();
    } catch (...) {
        return failure;
    }
}

// LOGPALETTE already contains one entry, so the storage is one entry larger than needed. The count
// must fit the WORD palNumEntries, hence the 0xFFFF limit; an empty list gives 0 and no palette.
// The caller owns the result.
HPALETTE PaletteOf(const std::vector<PALETTEENTRY>& entries) {
    if (entries.empty() || entries.size() > 0xFFFF)
        return 0;
    std::vector<std::byte> storage(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
    auto* log = reinterpret_cast<LOGPALETTE*>(storage.data());
    log->palVersion = 0x300;
    log->palNumEntries = WORD(entries.size());
    std::memcpy(log->palPalEntry, entries.data(), entries.size() * sizeof(PALETTEENTRY));
    return CreatePalette(log);
}

// Shared by all windows and threads: while one DM_SetScrollRanges call runs, any other returns at
// once without setting anything.
std::atomic<int> g_scrollDepth{0};

} // namespace

extern "C" {

HGLOBAL DM_UpdateCurrentDIB(MM_IMAGE_HANDLE image, MM_VECTOR position, HGLOBAL dib) {
    return Guarded(HGLOBAL{0}, [&] { return screenout::UpdateCurrentDib(image, position, dib); });
}

HGLOBAL DM_UpdateCurrentDIB_ptr(MM_IMAGE_HANDLE image, MM_VECTOR* position, HGLOBAL dib) {
    // Without a position the result is 0 either way, but ownership differs: the block is freed
    // when an image is given and stays with the caller when the image is 0.
    if (!position) {
        if (image != 0)
            GlobalFree(dib);
        return 0;
    }
    return DM_UpdateCurrentDIB(image, *position, dib);
}

// The raster operation is used only when there is no DIB and the rectangle is filled with the
// current brush; SetDIBitsToDevice takes none. Negative sizes are raised to 0 because the cast to
// DWORD would turn -1 into 4294967295. With a usable layout the result is 1, whatever the drawing
// call returns.
int32_t DM_DibBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HGLOBAL dib,
                  int32_t xSrc, int32_t ySrc, DWORD rop) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (dib == 0)
            return PatBlt(dc, x, y, width, height, rop);
        const LockedDib locked(dib);
        if (!locked.layout())
            return 0;
        // All rows from scan line 0: the source position picks the part shown.
        SetDIBitsToDevice(dc, x, y, DWORD(std::max(0, width)), DWORD(std::max(0, height)), xSrc,
                          ySrc, 0, UINT(locked.layout()->height), locked.bits(), locked.info(),
                          DIB_RGB_COLORS);
        return 1;
    });
}

// Unlike DM_DibBlt this passes on the result of StretchDIBits, the number of scan lines copied,
// and applies the raster operation to the DIB too. Sizes are not clamped, since negative ones
// mirror the picture.
int32_t DM_StretchDibBlt(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, HGLOBAL dib,
                         int32_t xSrc, int32_t ySrc, int32_t srcWidth, int32_t srcHeight,
                         DWORD rop) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (dib == 0)
            return PatBlt(dc, x, y, width, height, rop);
        const LockedDib locked(dib);
        if (!locked.layout())
            return 0;
        return StretchDIBits(dc, x, y, width, height, xSrc, ySrc, srcWidth, srcHeight,
                             locked.bits(), locked.info(), DIB_RGB_COLORS, rop);
    });
}

int32_t DM_PrintDIB(HWND, HDC dc, HGLOBAL dib, int32_t x, int32_t y, int32_t width,
                    int32_t height) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (dib == 0)
            return 0;
        // The temporary lock ends with this statement; DM_StretchDibBlt takes its own. The layout
        // is needed here only to name the whole bitmap as the source.
        const auto layout = LockedDib(dib).layout();
        if (!layout)
            return 0;
        const int32_t w = layout->width, h = layout->height;
        DM_StretchDibBlt(dc, x, y, width, height, dib, 0, 0, w, h, SRCCOPY);
        return 1;
    });
}

// Every path returns 0, so the result says nothing about success. The window origin stays changed
// in the caller's device context.
int32_t DM_AppPaint(HWND, HDC dc, HGLOBAL dib, HPALETTE palette, int16_t x, int16_t y,
                    int32_t foreground) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        // The DIB is drawn at logical (0, 0), so the origin scrolls it: with x = 10 and y = 20 its
        // pixel (10, 20) lands at the device's top left corner.
        SetWindowOrgEx(dc, x, y, nullptr);
        if (dib == 0)
            return 0;
        // The third argument forces a background palette, so it is set when the window is not in
        // the foreground. The previous palette is kept to be selected back after drawing.
        const HPALETTE previous = SelectPalette(dc, palette, foreground == 0);
        RealizePalette(dc);
        const auto layout = LockedDib(dib).layout();
        if (layout)
            DM_DibBlt(dc, 0, 0, layout->width, layout->height, dib, 0, 0, SRCCOPY);
        SelectPalette(dc, previous, 0);
        return 0;
    });
}

// The handles themselves are handed over, not copies. By the clipboard's rules the system owns
// them once SetClipboardData succeeds, so the caller must not free them then. The result is 0 on
// every path.
int32_t DM_CopyToClipboard(HWND owner, HGLOBAL dib, HPALETTE palette) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (!OpenClipboard(owner))
            return 0;
        // Emptying comes first: it drops the former contents and makes the window the clipboard's
        // owner.
        EmptyClipboard();
        SetClipboardData(CF_DIB, dib);
        SetClipboardData(CF_PALETTE, palette);
        CloseClipboard();
        return 0;
    });
}

// Swaps edges in place so that left <= right and top <= bottom: (10, 5, 2, 8) becomes (2, 5, 10,
// 8).
int32_t DM_NormalizeRect(RECT* rect) {
    if (!rect)
        return 0;
    if (rect->left > rect->right)
        std::swap(rect->left, rect->right);
    if (rect->top > rect->bottom)
        std::swap(rect->top, rect->bottom);
    return 0;
}

// Sets the title and scroll ranges and asks for a repaint; it does not itself resize the window.
// Image 0 gives an empty title.
int32_t DM_SizeWindow(HWND window, MM_IMAGE_HANDLE image) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        char name[256] = "";
        if (image != 0)
            MM_GetName(image, name);
        // Ends the text even if the name filled the whole buffer.
        name[sizeof name - 1] = '\0';
        SetWindowText(window, name);
        DM_SetScrollRanges(window, image);
        InvalidateRect(window, nullptr, 1);
        return 0;
    });
}

// GetClientRect leaves out visible scroll bars; adding them back gives the area the window would
// have without them. A 300 x 200 client area with two 17-pixel bars gives 317 x 217. The result is
// 0 on success and failure alike.
int32_t DM_GetRealClientRect(HWND window, RECT* out) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (!out || !GetClientRect(window, out))
            return 0;
        const LONG style = GetWindowLong(window, GWL_STYLE);
        if (style & WS_HSCROLL)
            out->bottom += GetSystemMetrics(SM_CYHSCROLL);
        if (style & WS_VSCROLL)
            out->right += GetSystemMetrics(SM_CXVSCROLL);
        return 0;
    });
}

int32_t DM_SetScrollRanges(HWND window, MM_IMAGE_HANDLE image) {
    // Setting a range can show or hide a bar, which resizes the window and may bring its handler
    // back here; the counter stops that recursion.
    if (g_scrollDepth.fetch_add(1) != 0) {
        --g_scrollDepth;
        return 0;
    }
    Guarded(0, [&] {
        const auto width = int32_t(std::min<uint32_t>(MM_GetWidth(image), 0x7FFFFFFF));
        const auto height = int32_t(std::min<uint32_t>(MM_GetHeight(image), 0x7FFFFFFF));
        RECT client{};
        DM_GetRealClientRect(window, &client);
        // The first pass measures without bars, the second with the bars the first one brought up.
        // For a 400 x 300 image in a 317 x 217 area with 17-pixel bars, both ranges are first 83;
        // the bars leave 300 x 200, and both become 100.
        for (int pass = 0; pass < 2; ++pass) {
            const int vertical = std::max(0, height - client.bottom);
            const int horizontal = std::max(0, width - client.right);
            // Checked before the ranges are set, because SetScrollRange pulls a position beyond
            // the new end back into range, and the picture shifts with it.
            if (GetScrollPos(window, SB_VERT) > vertical ||
                GetScrollPos(window, SB_HORZ) > horizontal)
                InvalidateRect(window, nullptr, 1);
            SetScrollRange(window, SB_VERT, 0, vertical, 1);
            SetScrollRange(window, SB_HORZ, 0, horizontal, 1);
            GetClientRect(window, &client);
        }
        return 0;
    });
    // Reached even after an exception, since Guarded swallows it; otherwise the counter would
    // block all later calls.
    --g_scrollDepth;
    return 0;
}

HGLOBAL DM_CopyHandle(HGLOBAL block) {
    return Guarded(HGLOBAL{0}, [&] { return screenout::CopyBlock(block); });
}

HPALETTE DM_CopyPalette(HPALETTE palette) {
    return Guarded(HPALETTE{0}, [&]() -> HPALETTE {
        WORD count = 0;
        // For a palette, GetObject yields its entry count as a WORD.
        if (!palette || !GetObject(palette, sizeof count, &count) || count == 0)
            return 0;
        std::vector<PALETTEENTRY> entries(count);
        GetPaletteEntries(palette, 0, count, entries.data());
        return PaletteOf(entries);
    });
}

// The right and bottom edges are exclusive, and the rectangle is expected in normal order. The new
// bitmap has the source's planes and depth and belongs to the caller.
HBITMAP DM_CropBitmap(HBITMAP bitmap, RECT* rect) {
    return Guarded(HBITMAP{0}, [&]() -> HBITMAP {
        BITMAP bm{};
        if (!bitmap || !rect || !GetObject(bitmap, sizeof bm, &bm))
            return 0;
        const HBITMAP crop = CreateBitmap(rect->right - rect->left, rect->bottom - rect->top,
                                          bm.bmPlanes, bm.bmBitsPixel, nullptr);
        if (!crop)
            return 0;
        const HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
        const HGDIOBJ oldFrom = SelectObject(from, bitmap), oldTo = SelectObject(to, crop);
        BitBlt(to, 0, 0, rect->right - rect->left, rect->bottom - rect->top, from, rect->left,
               rect->top, SRCCOPY);
        // The old objects go back before the contexts are deleted, so that neither bitmap is left
        // selected in one.
        SelectObject(from, oldFrom);
        SelectObject(to, oldTo);
        DeleteDC(from);
        DeleteDC(to);
        return crop;
    });
}

HBITMAP DM_CopyBitmap(HBITMAP bitmap) {
    BITMAP bm{};
    if (!bitmap || !GetObject(bitmap, sizeof bm, &bm))
        return 0;
    RECT whole{0, 0, bm.bmWidth, bm.bmHeight};
    return DM_CropBitmap(bitmap, &whole);
}

// Gives a fresh copy the caller owns, as a plain number; the originals stay untouched. An unknown
// format, or CF_PALETTE without a palette, gives 0.
uint32_t DM_RenderFormat(UINT format, HGLOBAL dib, HPALETTE palette) {
    if (dib == 0)
        return 0;
    if (format == CF_DIB)
        return DM_CopyHandle(dib);
    if (format == CF_PALETTE && palette != 0)
        return DM_CopyPalette(palette);
    return 0;
}

int32_t DM_DibInfo(HGLOBAL dib, BITMAPINFOHEADER* out) {
    return Guarded(int32_t{0}, [&]() -> int32_t {
        if (!out)
            return 0;
        const auto info = screenout::DibInfo(dib);
        if (!info)
            return 0;
        *out = *info;
        return 1;
    });
}

HPALETTE DM_CreateBIPalette(BITMAPINFOHEADER* header) {
    // A bare header: its table is trusted up to the 256 colours a palette
    // takes.
    return Guarded(HPALETTE{0}, [&]() -> HPALETTE {
        // The limit is 40 + 256 x 4 = 1064 bytes. No block size is known here, so the caller must
        // supply the table that the header calls for.
        const auto entries =
            screenout::PaletteEntriesFor(header, sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        return entries ? PaletteOf(*entries) : 0;
    });
}

HPALETTE DM_CreateDibPalette(HGLOBAL dib) {
    return Guarded(HPALETTE{0}, [&]() -> HPALETTE {
        const LockedDib locked(dib);
        if (!locked.layout())
            return 0;
        // Here the real block size is the limit, and the entries are taken while the block is
        // still locked.
        const auto entries = screenout::PaletteEntriesFor(
            reinterpret_cast<const BITMAPINFOHEADER*>(locked.data()), locked.size());
        return entries ? PaletteOf(*entries) : 0;
    });
}

WORD DM_PaletteSize(const void* header) {
    return screenout::PaletteSize(header);
}

WORD DM_DibNumColors(const void* header) {
    return screenout::DibNumColors(header);
}

} // extern "C"
