/*
 * Maps the numeric handles to regions and puts the handle functions on top of ScanRegion. The
 * table holds shared pointers to constant regions, and its mutex is held only to look up or change
 * an entry. Readers work on the pointer they fetched, so replacing or deleting a handle does not
 * disturb them.
 */
#include "platform/region.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

struct Table {
    std::mutex mutex;
    std::map<HRGN, std::shared_ptr<const ScanRegion>> regions;
    HRGN next = 1;
};

// Never destroyed, so that regions can be deleted by objects that end at
// process exit.
Table& table() {
    static Table& t = *new Table;
    return t;
}

} // namespace

HRGN AddRegion(ScanRegion region) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    // 0 is what the create functions return on failure, so it is not handed out. Once the 32-bit
    // counter wraps, handles still in use are skipped too.
    while (t.next == 0 || t.regions.count(t.next) != 0)
        ++t.next;
    HRGN handle = t.next++;
    t.regions.emplace(handle, std::make_shared<const ScanRegion>(std::move(region)));
    return handle;
}

std::shared_ptr<const ScanRegion> RegionOf(HRGN region) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    auto it = t.regions.find(region);
    return it == t.regions.end() ? nullptr : it->second;
}

BOOL ReplaceRegion(HRGN handle, ScanRegion region) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    auto it = t.regions.find(handle);
    if (it == t.regions.end())
        return 0;
    // Swaps the pointer instead of changing the region, which others may be reading without the
    // lock.
    it->second = std::make_shared<const ScanRegion>(std::move(region));
    return 1;
}

BOOL DeleteRegion(HRGN region) {
    Table& t = table();
    std::lock_guard<std::mutex> g(t.mutex);
    return t.regions.erase(region) != 0 ? 1 : 0;
}

} // namespace platform

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return platform::AddRegion(platform::ScanRegion::Rectangle(left, top, right, bottom));
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    auto region = platform::ScanRegion::Ellipse(left, top, right, bottom);
    // A null result means that the shape was refused; it becomes handle 0 and takes no table
    // entry.
    return region ? platform::AddRegion(std::move(*region)) : 0;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    auto region = platform::ScanRegion::Polygon(points, count, fillMode);
    return region ? platform::AddRegion(std::move(*region)) : 0;
}

namespace {

int RegionKind(const platform::ScanRegion& r) {
    if (r.empty())
        return NULLREGION;
    const auto& bands = r.bands();
    // One band with one span is a plain rectangle. Two separate spans in a row, or two bands, make
    // the region complex.
    return bands.size() == 1 && bands.front().spans.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace

int GetRgnBox(HRGN region, RECT* box) {
    auto r = platform::RegionOf(region);
    // On an error the caller's box is left as it was.
    if (!r || box == nullptr)
        return RGN_ERROR;
    *box = r->box();
    return RegionKind(*r);
}

int CombineRgn(HRGN destination, HRGN source1, HRGN source2, int mode) {
    if (mode < RGN_AND || mode > RGN_COPY || !platform::RegionOf(destination))
        return RGN_ERROR;
    const auto a = platform::RegionOf(source1);
    // RGN_COPY ignores source2, so even a handle that names nothing is accepted there; reusing a
    // satisfies the check below.
    const auto b = mode == RGN_COPY ? a : platform::RegionOf(source2);
    if (!a || !b)
        return RGN_ERROR;
    // The result is complete before the destination changes, so the destination may also be a
    // source.
    platform::ScanRegion result = platform::ScanRegion::Combine(*a, *b, mode);
    const int kind = RegionKind(result);
    // The kind is read before result is moved from. Replacing can still fail if another thread has
    // deleted the destination since the first check.
    return platform::ReplaceRegion(destination, std::move(result)) ? kind : RGN_ERROR;
}

BOOL PtInRegion(HRGN region, int x, int y) {
    auto r = platform::RegionOf(region);
    // An unknown handle counts as holding no pixel. Each call locks and searches the table, so
    // loops do better to fetch the region once.
    return r && r->contains(x, y) ? 1 : 0;
}
