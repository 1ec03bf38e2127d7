// The GDI objects and device contexts behind their 32-bit handles, shared by
// the units of the drawing service.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPoint>

#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/gdi.h"

namespace platform::gdi {

struct Palette {
    std::vector<PALETTEENTRY> entries;
};

struct Bitmap {
    QImage image;
    int selections = 0; // memory contexts it is selected into
};

struct Brush {
    QColor colour;
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF colour = 0;
};

using Object = std::variant<Palette, Bitmap, Brush, Pen>;

struct Context {
    QPaintDevice* device = nullptr;
    std::unique_ptr<QPainter> painter;
    bool memory = false;
    HBITMAP bitmap = 0;
    HBRUSH brush = 0;
    HPALETTE palette = 0;
    HPEN pen = 0;
    QPoint origin;
    QPoint position; // current position of MoveToEx and LineTo
    int stretchMode = BLACKONWHITE;
    bool recordOnly = false; // a recording context: draws nowhere
};

// One table per process. Lookups hand out pointers that stay valid until
// the handle is deleted; contexts and objects are used on the thread that
// made them.
class Table {
public:
    static Table& instance();

    std::uint32_t addObject(Object object);
    std::uint32_t addContext(std::unique_ptr<Context> context);
    template <class T> T* object(std::uint32_t handle) {
        std::lock_guard lock(mutex_);
        const auto it = objects_.find(handle);
        return it == objects_.end() ? nullptr : std::get_if<T>(it->second.get());
    }
    Context* context(std::uint32_t handle);
    bool removeObject(std::uint32_t handle);
    std::unique_ptr<Context> takeContext(std::uint32_t handle);
    std::size_t count();

private:
    std::uint32_t nextHandle();

    std::mutex mutex_;
    std::map<std::uint32_t, std::unique_ptr<Object>> objects_;
    std::map<std::uint32_t, std::unique_ptr<Context>> contexts_;
    std::uint32_t next_ = 0x100;
};

// The context's painter with the window origin applied, or null when the
// context paints nowhere.
QPainter* PainterOf(Context& context);

// Adds one call to the recording when one is running.
void Record(GdiCall call);

// The pixels of a packed DIB's rows as a 32-bit image, top row first; rows
// [firstRow, firstRow + rows) of the DIB counted from its first stored row.
QImage DibRowsToImage(const DibLayout& layout, const std::byte* header, const std::byte* bits,
                      int rows);

} // namespace platform::gdi
