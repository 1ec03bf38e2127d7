/*
 * Plays GDI device-context calls on QPainter. Handles lead through one table to contexts, which
 * draw on a given paint device or, for memory contexts, on the bitmap selected into them. The DIB
 * calls read the header, turn the rows into an image and convert source coordinates to its
 * top-down lines. They and BitBlt end in DrawImage, while PatBlt fills areas itself; both put the
 * shared painter's settings back.
 */
#include <QPaintDevice>
#include <QPaintEngine>

#include <cstring>

#include "gdi_objects.h"

namespace platform {

// The painter begun here is ended by DeleteDC, so the device must outlive the DC. A device that
// cannot be painted on gives 0, and the context is dropped without entering the table.
HDC CreatePaintDC(QPaintDevice* device) {
    if (!device)
        return 0;
    auto context = std::make_unique<gdi::Context>();
    context->device = device;
    context->painter = std::make_unique<QPainter>();
    if (!context->painter->begin(device))
        return 0;
    return gdi::Table::instance().addContext(std::move(context));
}

QPaintDevice* DeviceOf(HDC dc) {
    auto* c = gdi::Table::instance().context(dc);
    return c ? c->device : nullptr;
}

QPainter* PainterOfDC(HDC dc) {
    auto* c = gdi::Table::instance().context(dc);
    return c ? gdi::PainterOf(*c) : nullptr;
}

} // namespace platform

using platform::gdi::Context;
using platform::gdi::Table;

namespace {

// The composition that plays a raster operation on a true-colour device;
// false for operations not drawn here.
bool SourceMode(DWORD rop, QPainter::CompositionMode* mode) {
    switch (rop) {
    // Source replaces the target's pixels, whereas Qt's default SourceOver would blend by alpha.
    case SRCCOPY:
        *mode = QPainter::CompositionMode_Source;
        return true;
    case SRCPAINT:
        *mode = QPainter::RasterOp_SourceOrDestination;
        return true;
    case SRCAND:
        *mode = QPainter::RasterOp_SourceAndDestination;
        return true;
    case SRCINVERT:
        *mode = QPainter::RasterOp_SourceXorDestination;
        return true;
    case NOTSRCCOPY:
        *mode = QPainter::RasterOp_NotSource;
        return true;
    default:
        return false;
    }
}

// Draws the part `source` of the image into `target`, mirrored where asked.
bool DrawImage(HDC dc, const QRect& target, const QImage& image, const QRect& source, bool flipX,
               bool flipY, DWORD rop) {
    Context* c = Table::instance().context(dc);
    QPainter* p = c ? platform::gdi::PainterOf(*c) : nullptr;
    QPainter::CompositionMode mode;
    if (!p || !SourceMode(rop, &mode))
        return false;
    // Where `source` reaches beyond the image, copy() fills with zero pixels, so the part keeps
    // its size and the scale to `target` stays right.
    QImage part = image.copy(source);
    if (flipX || flipY)
        part = part.mirrored(flipX, flipY);
    // The painter lives on between calls, so the composition mode and the smoothing hint are noted
    // here and restored after drawing.
    const QPainter::CompositionMode before = p->compositionMode();
    // Only plain copies reach a printer; raster operations need pixels.
    if (p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster)
        p->setCompositionMode(mode);
    const bool smooth = p->testRenderHint(QPainter::SmoothPixmapTransform);
    // Smooth scaling is used only in HALFTONE mode; the other modes pick existing pixels and keep
    // hard edges.
    p->setRenderHint(QPainter::SmoothPixmapTransform, c->stretchMode == HALFTONE);
    p->drawImage(target, part);
    p->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p->setCompositionMode(before);
    return true;
}

// A checked layout with the header it came from, which the row conversion also needs. The pointer
// refers to the caller's BITMAPINFO, so this must not outlive it.
struct PackedRows {
    platform::DibLayout layout;
    const std::byte* header;
};

std::optional<PackedRows> ReadInfo(const BITMAPINFO* info) {
    if (!info)
        return std::nullopt;
    // As the system does, the caller vouches that the header is followed by
    // the colour table and masks it describes; only they are read.
    auto layout = platform::ReadDibLayout(info, std::size_t{1} << 40, false);
    if (!layout)
        return std::nullopt;
    return PackedRows{*layout, reinterpret_cast<const std::byte*>(info)};
}

} // namespace

extern "C" {

BOOL DeleteDC(HDC dc) {
    // Taking the context out of the table makes the handle invalid at once, and the context is
    // destroyed when this function returns.
    auto c = Table::instance().takeContext(dc);
    if (!c)
        return 0;
    // The painter must finish while its paint device still exists.
    if (c->painter && c->painter->isActive())
        c->painter->end();
    if (c->bitmap)
        if (auto* b = Table::instance().object<platform::gdi::Bitmap>(c->bitmap))
            --b->selections;
    return 1;
}

HDC CreateCompatibleDC(HDC) {
    auto context = std::make_unique<Context>();
    // The context starts without a surface; selecting a bitmap gives it both device and painter.
    context->memory = true;
    return Table::instance().addContext(std::move(context));
}

// Finds the object's kind by trying brush, pen and bitmap in turn, and returns the handle it
// displaces so the caller can select it back. A result of 0 can mean failure or that nothing of
// that kind was selected before.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    auto& table = Table::instance();
    Context* c = table.context(dc);
    if (!c)
        return 0;
    if (table.object<platform::gdi::Brush>(object)) {
        const HBRUSH previous = c->brush;
        c->brush = object;
        platform::gdi::Record({"SelectObject", dc, {}, 0, 0, object, {}});
        return previous;
    }
    if (table.object<platform::gdi::Pen>(object)) {
        const HPEN previous = c->pen;
        c->pen = object;
        platform::gdi::Record({"SelectObject", dc, {}, 0, 0, object, {}});
        return previous;
    }
    auto* bitmap = table.object<platform::gdi::Bitmap>(object);
    // Only memory contexts accept a bitmap, since the others are bound to their paint device.
    if (!bitmap || !c->memory)
        return 0;
    const HBITMAP previous = c->bitmap;
    // An image takes one active painter at a time, so the old one ends before a new one begins,
    // which matters when the same bitmap is selected again.
    if (c->painter && c->painter->isActive())
        c->painter->end();
    // Lowering the old count before raising the new one also works for reselecting the same
    // bitmap: 1 goes to 0 and back to 1.
    if (auto* old = table.object<platform::gdi::Bitmap>(previous))
        --old->selections;
    c->bitmap = object;
    ++bitmap->selections;
    // Device and painter point at the image inside the table's bitmap object, so that object must
    // stay in place while it is selected.
    c->device = &bitmap->image;
    c->painter = std::make_unique<QPainter>(&bitmap->image);
    return previous;
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous) {
    Context* c = Table::instance().context(dc);
    if (!c)
        return 0;
    // The old origin is handed back before it is overwritten.
    if (previous)
        *previous = POINT{c->origin.x(), c->origin.y()};
    c->origin = QPoint(x, y);
    return 1;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL) {
    Context* c = Table::instance().context(dc);
    if (!c)
        return 0;
    const HPALETTE previous = c->palette;
    c->palette = palette;
    return previous;
}

UINT RealizePalette(HDC dc) {
    Context* c = Table::instance().context(dc);
    // No colours are mapped; the result is just the number of entries in the selected palette.
    return c ? GetPaletteEntries(c->palette, 0, 0, nullptr) : 0;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!Table::instance().context(dc) || index != BITSPIXEL)
        return 0;
    // Every live context reports 32 bits per pixel, whatever it draws on.
    return 32;
}

int SetStretchBltMode(HDC dc, int mode) {
    Context* c = Table::instance().context(dc);
    // A mode out of range returns 0 and leaves the current one in force.
    if (!c || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = c->stretchMode;
    c->stretchMode = mode;
    return previous;
}

// Draws a band of a bitmap unscaled and returns the number of scan lines used. A caller can send a
// tall bitmap in several bands with the same source and target values, and each call paints only
// the part its band covers.
int SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT lines, const void* bits, const BITMAPINFO* info, UINT) {
    const auto rows = ReadInfo(info);
    // Width and height are unsigned, so they are bounded before the casts to int below.
    if (!rows || !bits || width > 65535 || height > 65535)
        return 0;
    const platform::DibLayout& d = rows->layout;
    if (startScan >= UINT(d.height) || lines == 0)
        return 0;
    const int available = int(std::min<UINT>(lines, UINT(d.height) - startScan));
    const QImage image = platform::gdi::DibRowsToImage(
        d, rows->header, static_cast<const std::byte*>(bits), available);
    // Image line 0 is the top of the rows given. Bottom-up rows count their
    // source origin from the lower-left corner of the whole bitmap.
    const int top =
        d.topDown ? ySrc - int(startScan) : int(startScan) + available - ySrc - int(height);
    QRect source(xSrc, top, int(width), int(height));
    const QRect clipped = source & image.rect();
    // The band was accepted though none of it is visible, so its lines still count.
    if (clipped.isEmpty())
        return available;
    // The target moves by what was clipped off the left and top: xSrc -5 clips to 0 and shifts the
    // target 5 to the right, keeping the scale 1:1.
    const QRect target(xDest + clipped.x() - source.x(), yDest + clipped.y() - source.y(),
                       clipped.width(), clipped.height());
    DrawImage(dc, target, image, clipped, false, false, SRCCOPY);
    return available;
}

int StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT,
                  DWORD rop) {
    const auto rows = ReadInfo(info);
    if (!rows || !bits)
        return 0;
    const platform::DibLayout& d = rows->layout;
    bool flipX = false, flipY = false;
    // Turns a negative extent into a positive one from the other end and notes the mirroring: at
    // 10 with size -4 becomes at 6 with size 4. Source and target share a flag per axis, so two
    // negative extents cancel out.
    auto normalise = [](int& at, int& size, bool& flip) {
        if (size < 0) {
            at += size;
            size = -size;
            flip = !flip;
        }
    };
    normalise(xSrc, srcWidth, flipX);
    normalise(ySrc, srcHeight, flipY);
    normalise(xDest, destWidth, flipX);
    normalise(yDest, destHeight, flipY);
    if (srcWidth == 0 || srcHeight == 0 || destWidth == 0 || destHeight == 0)
        return 0;
    const QImage image = platform::gdi::DibRowsToImage(
        d, rows->header, static_cast<const std::byte*>(bits), d.height);
    const int top = d.topDown ? ySrc : d.height - ySrc - srcHeight;
    if (!DrawImage(dc, QRect(xDest, yDest, destWidth, destHeight), image,
                   QRect(xSrc, top, srcWidth, srcHeight), flipX, flipY, rop))
        return 0;
    // The height has been made positive by now, so a mirrored source also returns a positive
    // count.
    return srcHeight;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
    Context* c = Table::instance().context(dc);
    QPainter* p = c ? platform::gdi::PainterOf(*c) : nullptr;
    if (!p)
        return 0;
    const auto* brush = Table::instance().object<platform::gdi::Brush>(c->brush);
    // With no valid brush selected, white stands in.
    const QColor pattern = brush ? brush->colour : QColor(Qt::white);
    QColor colour = pattern;
    QPainter::CompositionMode mode = QPainter::CompositionMode_Source;
    switch (rop) {
    case PATCOPY:
        break;
    case BLACKNESS:
        colour = Qt::black;
        break;
    case WHITENESS:
        colour = Qt::white;
        break;
    case DSTINVERT:
        // This mode inverts what is already there, so the fill colour has no effect on the result.
        mode = QPainter::RasterOp_NotDestination;
        break;
    case PATINVERT:
        mode = QPainter::RasterOp_SourceXorDestination;
        break;
    default:
        return 0;
    }
    // Negative extents reach left or up from the point; normalized() turns them into an ordinary
    // rectangle.
    const QRect area = QRect(x, y, width, height).normalized();
    const QPainter::CompositionMode before = p->compositionMode();
    // As in DrawImage, only the raster engine is given the operation.
    if (p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Raster)
        p->setCompositionMode(mode);
    p->fillRect(area, colour);
    p->setCompositionMode(before);
    return 1;
}

BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int xSrc, int ySrc,
            DWORD rop) {
    Context* s = Table::instance().context(source);
    // Pixels are read straight from the source, so it must be backed by a QImage; this check is
    // also what makes the cast below valid.
    if (!s || !s->device || s->device->devType() != QInternal::Image)
        return 0;
    const QImage& image = *static_cast<QImage*>(s->device);
    const QRect from(xSrc + s->origin.x(), ySrc + s->origin.y(), width, height);
    // DrawImage copies the source part before painting, so source and target may be the same DC
    // with overlapping areas.
    return DrawImage(dc, QRect(x, y, width, height), image, from, false, false, rop) ? 1 : 0;
}

} // extern "C"
