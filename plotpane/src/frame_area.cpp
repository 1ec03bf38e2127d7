/*
 * Makes the published copy of an area and swaps it in under the mutex that Current takes. Each
 * copy's handle belongs to a Mask, which deletes it when the last shared pointer goes. Publish
 * reads and writes source_ outside the lock, so it must stay on one thread.
 */
#include "frame_area.h"

#include "overlay_shape.h"

namespace plotpane {

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SamePoints(const std::vector<POINT>& a, const std::vector<POINT>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

// The area's pixels under a new handle; 0 when there are none to be had.
HRGN CopyOfArea(const FrameArea::Source& source) {
    if (source.kept != 0) {
        // When the kept handle yields no pixels, the outline below is used instead.
        if (const auto pixels = platform::RegionOf(source.kept))
            return platform::AddRegion(*pixels);
    }
    const std::vector<POINT> outline = RegionOutline(source.type, source.points, source.box);
    if (outline.empty())
        return 0;
    return CreatePolygonRgn(outline.data(), int(outline.size()), WINDING);
}

} // namespace

bool FrameArea::Source::operator==(const Source& other) const {
    return object == other.object && type == other.type && kept == other.kept &&
           SameRect(box, other.box) && SamePoints(points, other.points);
}

FrameArea::Mask::~Mask() {
    if (handle_ != 0)
        platform::DeleteRegion(handle_);
}

void FrameArea::Publish(const std::optional<Source>& source) {
    if (source == source_)
        return;
    source_ = source;
    std::shared_ptr<const Mask> made;
    if (source) {
        // If no copy can be made, null is published and frame threads find no area.
        if (const HRGN copy = CopyOfArea(*source))
            made = std::make_shared<const Mask>(copy);
    }
    // The copy is already made, so Current waits for no more than the swap. As made is declared
    // before the lock, the mutex is released before the old copy is let go.
    const std::lock_guard<std::mutex> lock(mutex_);
    current_.swap(made);
    // The copy replaced is released here or by the last frame holding it.
}

std::shared_ptr<const FrameArea::Mask> FrameArea::Current() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

} // namespace plotpane
