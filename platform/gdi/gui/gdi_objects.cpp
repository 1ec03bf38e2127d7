/*
 * Keeps palettes, bitmaps, brushes, pens and device contexts behind 32-bit handles, and builds the
 * calls that create, query and delete objects on that table. Objects and contexts sit in separate
 * maps but draw handles from one counter, so a number never names both. The mutex covers the maps
 * and the counter only: a pointer from a lookup is used after the lock is released, so its handle
 * must not be deleted meanwhile.
 */
#include "gdi_objects.h"

#include <cstring>

namespace platform::gdi {

// Never destroyed, so handles can still be looked up while static objects are torn down.
Table& Table::instance() {
    static Table* table = new Table;
    return *table;
}

// The caller must hold mutex_. Handles are not reused: the counter climbs from 0x100, skips two
// reserved values, and once it wraps to 0 it stays there, so every later request gets 0, meaning
// failure.
std::uint32_t Table::nextHandle() {
    while (next_ != 0) {
        const std::uint32_t h = next_++;
        if (h != 0xFFFEu && h != 0xFFFFFFFFu)
            return h;
    }
    return 0;
}

// When no handle is left, the object is dropped and 0 returned.
std::uint32_t Table::addObject(Object object) {
    std::lock_guard lock(mutex_);
    const std::uint32_t h = nextHandle();
    if (h != 0)
        objects_.emplace(h, std::make_unique<Object>(std::move(object)));
    return h;
}

std::uint32_t Table::addContext(std::unique_ptr<Context> context) {
    std::lock_guard lock(mutex_);
    const std::uint32_t h = nextHandle();
    if (h != 0)
        contexts_.emplace(h, std::move(context));
    return h;
}

Context* Table::context(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = contexts_.find(handle);
    return it == contexts_.end() ? nullptr : it->second.get();
}

// Looks among objects only, so a context's handle is refused here.
bool Table::removeObject(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = objects_.find(handle);
    if (it == objects_.end())
        return false;
    // A bitmap selected into a context stays until it is deselected.
    if (const auto* b = std::get_if<Bitmap>(it->second.get()); b && b->selections > 0)
        return false;
    objects_.erase(it);
    return true;
}

// Ownership passes to the caller, so the context and its painter are destroyed outside the table's
// lock.
std::unique_ptr<Context> Table::takeContext(std::uint32_t handle) {
    std::lock_guard lock(mutex_);
    const auto it = contexts_.find(handle);
    if (it == contexts_.end())
        return nullptr;
    auto c = std::move(it->second);
    contexts_.erase(it);
    return c;
}

std::size_t Table::count() {
    std::lock_guard lock(mutex_);
    return objects_.size() + contexts_.size();
}

// An inactive painter counts as none.
QPainter* PainterOf(Context& context) {
    if (!context.painter || !context.painter->isActive())
        return nullptr;
    // The transform replaces the previous one, so repeated calls don't add up and a changed origin
    // takes effect at the next drawing call. With origin (10, 20), the point (10, 20) lands on
    // device (0, 0).
    context.painter->setWorldTransform(
        QTransform::fromTranslate(-context.origin.x(), -context.origin.y()));
    return context.painter.get();
}

} // namespace platform::gdi

namespace platform {

HBITMAP CreateBitmapFromImage(const QImage& image) {
    if (image.isNull())
        return 0;
    // Converting to RGB32 keeps to the 32 bits per pixel that GetObject reports.
    return gdi::Table::instance().addObject(
        gdi::Bitmap{image.convertToFormat(QImage::Format_RGB32), 0});
}

// The pointer leads into the table's own bitmap, so it ends with the handle.
const QImage* BitmapImage(HBITMAP bitmap) {
    auto* b = gdi::Table::instance().object<gdi::Bitmap>(bitmap);
    return b ? &b->image : nullptr;
}

std::size_t GdiObjectCount() {
    return gdi::Table::instance().count();
}

} // namespace platform

using platform::gdi::Table;

extern "C" {

HPALETTE CreatePalette(const LOGPALETTE* palette) {
    if (!palette || palette->palNumEntries == 0)
        return 0;
    platform::gdi::Palette p;
    // palPalEntry is declared with one element, but palNumEntries of them must follow in the
    // caller's memory.
    p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return Table::instance().addObject(std::move(p));
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries) {
    const auto* p = Table::instance().object<platform::gdi::Palette>(palette);
    if (!p)
        return 0;
    const UINT size = UINT(p->entries.size());
    // Without a buffer the answer is the palette's full size, whatever start and count say.
    if (!entries)
        return size;
    if (start >= size)
        return 0;
    // start is below size here, so the subtraction can't wrap. Asking for 20 entries from 250 of
    // 256 copies 6.
    const UINT n = std::min(count, size - start);
    std::memcpy(entries, p->entries.data() + start, n * sizeof(PALETTEENTRY));
    return n;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    return Table::instance().addObject(
        platform::gdi::Brush{QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF)});
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return 0;
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return 0;
    // A new QImage has undefined pixels; this makes them black.
    image.fill(0);
    return Table::instance().addObject(platform::gdi::Bitmap{std::move(image), 0});
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT, const void*) {
    return CreateCompatibleBitmap(0, width, height);
}

// The kind of object decides the answer: a palette gives its entry count as a WORD, a bitmap a
// BITMAP without a pixel pointer, and a pen or brush 0. A buffer too small for the whole answer is
// left untouched.
int GetObject(HGDIOBJ object, int size, void* out) {
    auto& table = Table::instance();
    if (const auto* p = table.object<platform::gdi::Palette>(object)) {
        if (!out || size < int(sizeof(WORD)))
            return 0;
        const WORD count = WORD(p->entries.size());
        std::memcpy(out, &count, sizeof count);
        return sizeof count;
    }
    if (const auto* b = table.object<platform::gdi::Bitmap>(object)) {
        if (!out || size < int(sizeof(BITMAP)))
            return 0;
        BITMAP bm{0,  b->image.width(), b->image.height(), LONG(b->image.bytesPerLine()), 1,
                  32, nullptr};
        std::memcpy(out, &bm, sizeof bm);
        return sizeof bm;
    }
    return 0;
}

// Failed attempts are recorded too, with 0 as argument, for instance when a bitmap is still
// selected.
BOOL DeleteObject(HGDIOBJ object) {
    const bool removed = Table::instance().removeObject(object);
    platform::gdi::Record({"DeleteObject", 0, {removed ? 1 : 0}, 0, 0, object, {}});
    return removed ? 1 : 0;
}

HPEN CreatePen(int style, int width, COLORREF colour) {
    // The stored width is at least 1, while the record keeps the width as passed.
    const HPEN pen =
        Table::instance().addObject(platform::gdi::Pen{style, width < 1 ? 1 : width, colour});
    platform::gdi::Record({"CreatePen", 0, {style, width}, colour, 0, pen, {}});
    return pen;
}

} // extern "C"
