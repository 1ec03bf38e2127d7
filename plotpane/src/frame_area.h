// The area a frame thread maps live frames through. The overlay objects
// belong to the window's thread, which changes, moves and deletes them at
// any time; a frame thread must not read them. So the window's thread
// publishes, under a lock, a copy of the current area's pixels under a
// region handle of the copy's own, whenever the current object or its
// geometry changes, and a frame thread takes the published copy: it keeps
// its handle valid for as long as the frame thread holds it, whatever the
// window's thread does meanwhile.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/region.h"
#include "platform/wintypes.h"

namespace plotpane {

class FrameArea {
public:
    // What an area is made of: the object (by identity), its type, points
    // and box, and the region it keeps (0 for none). The pixels are those
    // of the kept region when there is one, else those of the outline of
    // the points, as the object's own region would have them.
    struct Source {
        const void* object = nullptr;
        std::uint8_t type = 0;
        std::vector<POINT> points;
        RECT box{};
        HRGN kept = 0;
        bool operator==(const Source& other) const;
    };

    // A copy of an area's pixels under its own region handle, deleted with
    // the copy.
    class Mask {
    public:
        explicit Mask(HRGN handle) : handle_(handle) {}
        ~Mask();
        Mask(const Mask&) = delete;
        Mask& operator=(const Mask&) = delete;
        HRGN handle() const { return handle_; }

    private:
        HRGN handle_;
    };

    // The window's thread: the area of the source, or none. The same source
    // as the last one published keeps the copy it has.
    void Publish(const std::optional<Source>& source);
    // Any thread: the published copy (null for none).
    std::shared_ptr<const Mask> Current() const;

private:
    std::optional<Source> source_;
    mutable std::mutex mutex_;
    std::shared_ptr<const Mask> current_;
};

} // namespace plotpane
