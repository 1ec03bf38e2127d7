// Drawing services over Qt (platform_gui): device contexts that paint with
// QPainter on a QImage, a PDF printer or a widget in its paint event;
// palettes as data; bitmaps as QImages; solid brushes; the clipboard
// carrying packed DIBs; and the client area, text and scroll ranges of
// registered windows. Handles are 32-bit and never reused in a process, so a
// deleted or unknown handle reaches nothing and its calls fail.
#pragma once

#include "platform/platform_export.h"

#include "platform/dib.h"
#include "platform/global_memory.h"
#include "platform/winmsg.h"

#include <string>
#include <vector>

class QImage;
class QPaintDevice;
class QPainter;

using HPEN = std::uint32_t;

inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_NULL = 5;

// GetDeviceCaps: the bits per pixel of the device.
inline constexpr int BITSPIXEL = 12;
// SetStretchBltMode: HALFTONE averages source pixels; the others (GDI's
// colour-dropping modes) take the nearest source pixel.
inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr int SB_HORZ = 0;
inline constexpr int SB_VERT = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int GWL_STYLE = -16;
inline constexpr LONG WS_HSCROLL = 0x00100000;
inline constexpr LONG WS_VSCROLL = 0x00200000;

namespace TARVINE_PLATFORM_GUI_EXPORT platform {

// A colour value 0x00BBGGRR as Qt's opaque 0xFFRRGGBB (QRgb), and a QRgb
// as a colour value (its alpha dropped).
std::uint32_t QRgbOfColorref(COLORREF colour);
COLORREF ColorrefOfQRgb(std::uint32_t rgb);

// A device context painting on `device` (a QImage, a QPrinter, or a widget
// from inside its paint event) until DeleteDC; 0 when no painter can begin
// on it. The device must outlive the context.
HDC CreatePaintDC(QPaintDevice* device);
// A bitmap holding a copy of the image (converted to 32 bits); 0 for a null
// image.
HBITMAP CreateBitmapFromImage(const QImage& image);
// The bitmap's pixels, or null for a handle that is not a bitmap. Valid
// until the bitmap is deleted.
const QImage* BitmapImage(HBITMAP bitmap);
// The painting device of a context (null when none is selected).
QPaintDevice* DeviceOf(HDC dc);
// The painter of a context, its window origin applied, for drawing this
// layer has no call for (wrapped text, fonts, raster operations); null when
// the context paints nowhere. Valid until DeleteDC.
QPainter* PainterOfDC(HDC dc);
// Number of GDI objects and contexts alive (for leak checks in tests).
std::size_t GdiObjectCount();

// One drawing or object call as the recording keeps it: its name ("LineTo",
// "CreatePen", ...), the context (0 for object calls), its integer
// arguments in order, the colour of the pen and brush in force for drawing
// calls (of the pen created for "CreatePen"), the object handle it made,
// selected or deleted, and the text of "TextOutA".
struct GdiCall {
    std::string name;
    HDC dc = 0;
    std::vector<int> args;
    COLORREF pen = 0;
    COLORREF brush = 0;
    std::uint32_t object = 0;
    std::string text;
};

// Starts recording every drawing and pen call of the process (clearing an
// earlier recording); StopGdiRecording ends it and gives the calls in
// order. The test contract of code that draws.
void StartGdiRecording();
std::vector<GdiCall> StopGdiRecording();
// A context that paints nowhere: its drawing calls succeed and are only
// recorded. Ended with DeleteDC.
HDC CreateRecordingDC();

} // namespace platform

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    void* bmBits;
};

extern "C" {

// Contexts.
TARVINE_PLATFORM_GUI_EXPORT BOOL DeleteDC(HDC dc);
// A memory context; it paints on the bitmap selected into it.
TARVINE_PLATFORM_GUI_EXPORT HDC CreateCompatibleDC(HDC dc);
// Selects a bitmap or a brush; the previous one of that kind, or 0.
TARVINE_PLATFORM_GUI_EXPORT HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Window origin: logical (x, y) is drawn at device (0, 0).
TARVINE_PLATFORM_GUI_EXPORT BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
TARVINE_PLATFORM_GUI_EXPORT HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL background);
// Colours are true colour here: nothing to map; the palette's entry count.
TARVINE_PLATFORM_GUI_EXPORT UINT RealizePalette(HDC dc);

// What the device is: every context paints 32-bit pixels, so BITSPIXEL is
// 32; 0 for an unknown context or another index.
TARVINE_PLATFORM_GUI_EXPORT int GetDeviceCaps(HDC dc, int index);
// How StretchDIBits scales (BLACKONWHITE until set); the previous mode, 0
// for an unknown context or mode.
TARVINE_PLATFORM_GUI_EXPORT int SetStretchBltMode(HDC dc, int mode);

// Drawing. Packed DIB rows follow the BITMAPINFO the caller gives; for rows
// stored bottom-up the source origin is the lower-left corner. A header that
// cannot be drawn (see ReadDibLayout) draws nothing and gives 0.
TARVINE_PLATFORM_GUI_EXPORT int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width,
                                                  DWORD height, int xSrc, int ySrc, UINT startScan,
                                                  UINT lines, const void* bits,
                                                  const BITMAPINFO* info, UINT usage);
TARVINE_PLATFORM_GUI_EXPORT int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth,
                                              int destHeight, int xSrc, int ySrc, int srcWidth,
                                              int srcHeight, const void* bits,
                                              const BITMAPINFO* info, UINT usage, DWORD rop);
TARVINE_PLATFORM_GUI_EXPORT BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
TARVINE_PLATFORM_GUI_EXPORT BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source,
                                        int xSrc, int ySrc, DWORD rop);

// Objects.
TARVINE_PLATFORM_GUI_EXPORT HPALETTE CreatePalette(const LOGPALETTE* palette);
// Copies entries [start, start + count) out; with entries null, the count.
TARVINE_PLATFORM_GUI_EXPORT UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count,
                                                   PALETTEENTRY* entries);
TARVINE_PLATFORM_GUI_EXPORT HBRUSH CreateSolidBrush(COLORREF colour);
// A bitmap of 32 bits per pixel whatever the asked depth, filled with 0.
TARVINE_PLATFORM_GUI_EXPORT HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
TARVINE_PLATFORM_GUI_EXPORT HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits,
                                                 const void* pixels);
// A palette gives its entry count as a WORD; a bitmap fills a BITMAP.
// Bytes written, 0 for an unknown handle or a short buffer.
TARVINE_PLATFORM_GUI_EXPORT int GetObject(HGDIOBJ object, int size, void* out);
TARVINE_PLATFORM_GUI_EXPORT BOOL DeleteObject(HGDIOBJ object);
// A pen of the style, width (0 is 1) and colour; SelectObject takes it.
TARVINE_PLATFORM_GUI_EXPORT HPEN CreatePen(int style, int width, COLORREF colour);

// Lines and shapes in the selected pen (outline) and brush (inside); with
// none selected a black pen of width 1 and a white brush. LineTo draws from
// the current position to the point, without the point's own pixel, and
// moves there. Rectangle and Ellipse cover [left, right) x [top, bottom).
TARVINE_PLATFORM_GUI_EXPORT BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
TARVINE_PLATFORM_GUI_EXPORT BOOL LineTo(HDC dc, int x, int y);
TARVINE_PLATFORM_GUI_EXPORT BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
TARVINE_PLATFORM_GUI_EXPORT BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
TARVINE_PLATFORM_GUI_EXPORT BOOL Polygon(HDC dc, const POINT* points, int count);
// The colour set, or 0xFFFFFFFF when the context cannot paint.
TARVINE_PLATFORM_GUI_EXPORT COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
// `length` characters of the text with their cell's top-left at (x, y) in
// the painter's font, black.
TARVINE_PLATFORM_GUI_EXPORT BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);

// Clipboard. CF_DIB data is a packed DIB in global memory and CF_PALETTE a
// palette; the clipboard takes both over on SetClipboardData. Handles that
// GetClipboardData returns belong to the clipboard until CloseClipboard.
// Opening fails without a GUI application.
TARVINE_PLATFORM_GUI_EXPORT BOOL OpenClipboard(HWND owner);
TARVINE_PLATFORM_GUI_EXPORT BOOL EmptyClipboard();
TARVINE_PLATFORM_GUI_EXPORT std::uint32_t SetClipboardData(UINT format, std::uint32_t data);
TARVINE_PLATFORM_GUI_EXPORT std::uint32_t GetClipboardData(UINT format);
TARVINE_PLATFORM_GUI_EXPORT BOOL CloseClipboard();

// Windows registered with platform::RegisterWindow (widgets). A scroll area
// answers for its viewport and its scroll bars.
TARVINE_PLATFORM_GUI_EXPORT BOOL GetClientRect(HWND window, RECT* out);
// The window's outer rectangle, frame included, in screen coordinates.
TARVINE_PLATFORM_GUI_EXPORT BOOL GetWindowRect(HWND window, RECT* out);
TARVINE_PLATFORM_GUI_EXPORT BOOL SetWindowText(HWND window, const char* text);
TARVINE_PLATFORM_GUI_EXPORT int GetWindowText(HWND window, char* out, int size);
TARVINE_PLATFORM_GUI_EXPORT BOOL InvalidateRect(HWND window, const RECT* area, BOOL erase);
TARVINE_PLATFORM_GUI_EXPORT LONG GetWindowLong(HWND window, int index);
TARVINE_PLATFORM_GUI_EXPORT int GetSystemMetrics(int index);
TARVINE_PLATFORM_GUI_EXPORT BOOL SetScrollRange(HWND window, int bar, int minimum, int maximum,
                                                BOOL redraw);
TARVINE_PLATFORM_GUI_EXPORT BOOL GetScrollRange(HWND window, int bar, int* minimum, int* maximum);
TARVINE_PLATFORM_GUI_EXPORT int GetScrollPos(HWND window, int bar);
TARVINE_PLATFORM_GUI_EXPORT int SetScrollPos(HWND window, int bar, int position, BOOL redraw);

} // extern "C"
